// mirk plot: a well-formed SVG image with one panel per variable, named by
// the default or the given labels, a value at every centre, texts that
// never stand on each other, and the data's spread under the functions.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/FileText.h"
#include "support/MirkToolTest.h"

namespace mirk::test {
namespace {

namespace fs = std::filesystem;

// Runs xmllint on the file; empty when it is well-formed XML.
std::string XmlProblems(const fs::path& svg, const fs::path& dir) {
  const ProgramResult r = RunProgram("/usr/bin/xmllint", {"--noout", svg.string()}, dir);
  return r.status == 0 ? std::string() : "xmllint status " + std::to_string(r.status) + ": " + r.err;
}

// The texts of the image's text elements whose attributes hold marker, in
// order.
std::vector<std::string> Texts(const std::string& svg, const std::string& marker) {
  std::vector<std::string> texts;
  for (size_t at = svg.find(marker); at != std::string::npos; at = svg.find(marker, at + 1)) {
    const size_t start = svg.find('>', at) + 1;
    texts.push_back(svg.substr(start, svg.find("</text>", start) - start));
  }
  return texts;
}

// A text element as drawn: a box 7.5 px a character wide (an entity or a
// UTF-8 sequence is one character) and 12 px high above its baseline.
struct TextBox {
  std::string text;
  double left, top, right, bottom;
};

std::vector<TextBox> TextBoxes(const std::string& svg) {
  static const std::regex element(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)"([^>]*)>([^<]*)</text>)re");
  std::vector<TextBox> boxes;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const std::string text = m[4];
    const std::string drawn = std::regex_replace(text, std::regex("&[a-z]+;"), "_");
    double characters = 0;
    for (const char c : drawn) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    const double width = 7.5 * characters, x = std::stod(m[1]), y = std::stod(m[2]);
    const std::string attributes = m[3];
    const double left = attributes.find("\"middle\"") != std::string::npos ? x - width / 2
                        : attributes.find("\"end\"") != std::string::npos  ? x - width
                                                                           : x;
    boxes.push_back({text, left, y - 12, left + width, y});
  }
  return boxes;
}

// Every pair of texts that overlap, and every text that leaves the image.
std::vector<std::string> Collisions(const std::string& svg) {
  const std::vector<TextBox> boxes = TextBoxes(svg);
  std::vector<std::string> found;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const TextBox& a = boxes[i];
    if (a.left < 0 || a.right > 640 || a.top < 0) found.push_back(a.text + " leaves the image");
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const TextBox& b = boxes[j];
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
        found.push_back(a.text + " on " + b.text);
      }
    }
  }
  return found;
}

TEST_F(MirkToolTest, PlotDrawsOnePanelPerVariableWithItsLabelsAndCentres) {
  const fs::path svg = Path("fan.svg");
  ExpectResult(Run({"plot", Fan(), "-o", svg.string()}), 0, "", "");
  EXPECT_EQ(XmlProblems(svg, dir_), "");
  const std::string image = ReadFile(svg);
  EXPECT_EQ(Texts(image, "font-weight=\"bold\""),
            (std::vector<std::string>{"InputA (input 0)", "InputB (input 1)", "OutputA (output 0)"}));
  EXPECT_EQ(Texts(image, "fill=\"#1f77b4\""), (std::vector<std::string>{"A", "A", "A"}));
  EXPECT_EQ(Texts(image, "fill=\"#2ca02c\""), (std::vector<std::string>{"C", "C"}));
  // A value at every centre, with three digits.
  EXPECT_EQ(Texts(image, "fill=\"#444\""),
            (std::vector<std::string>{"0.0814", "0.474", "0.928", "0.117", "0.861", "0.0473", "0.519", "0.962"}));
  EXPECT_EQ(Collisions(image), std::vector<std::string>{});
  // Nothing fetched from elsewhere.
  for (const char* outside : {"<script", "href", "@import", "url("}) EXPECT_EQ(image.find(outside), std::string::npos);
  // Standard output holds the same image.
  ExpectResult(Run({"plot", Fan()}), 0, image, "");
}

// Each axis runs from the first centre to the last with a twentieth of that
// span on either side: those centres stand at x = 50 + 560 / 22 = 75.45 and
// 610 - 560 / 22 = 584.55. The first membership function is a left
// shoulder, the last a right one, the middle one a triangle between its
// neighbours' centres, 90 px from full membership down to the axis.
TEST_F(MirkToolTest, PlotTrianglesStandOnTheNeighbouringCentres) {
  const ProgramResult r = Run({"plot", Fan()});
  ASSERT_EQ(r.status, 0);
  static const std::regex polyline(R"re(<polyline [^>]*points="([^"]*)")re");
  std::vector<std::string> points;
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), polyline); it != std::sregex_iterator(); ++it) {
    points.push_back((*it)[1]);
  }
  // Input A: centres 0.0814, 0.474, 0.928; full membership at y = 44.
  ASSERT_EQ(points.size(), 8U);
  EXPECT_EQ(points[0], "50.00,44.00 75.45,44.00 311.45,134.00");
  EXPECT_EQ(points[1], "75.45,134.00 311.45,44.00 584.55,134.00");
  EXPECT_EQ(points[2], "311.45,134.00 584.55,44.00 610.00,44.00");
  // Two functions: two shoulders.
  EXPECT_NE(points[3].find(" 75.45,"), std::string::npos) << points[3];
  EXPECT_NE(points[4].find(" 584.55,"), std::string::npos) << points[4];
  // A tick on the axis under every centre.
  EXPECT_NE(r.out.find("<line x1=\"311.45\" y1=\"134.00\" x2=\"311.45\" y2=\"138.00\""), std::string::npos);
}

TEST_F(MirkToolTest, PlotKeepsCrowdedNamesAndValuesApart) {
  // cold and mild 0.009 apart, slow and medium on one centre, with the
  // example's long names.
  const ProgramResult r = Run({"plot", Data("mirk/crowded.mirk"), "--labels", Data("mirk/fan-named.labels")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Collisions(r.out), std::vector<std::string>{});
  EXPECT_EQ(Texts(r.out, "fill=\"#444\""),
            (std::vector<std::string>{"0.0814", "0.09", "0.928", "0.117", "0.861", "0.0598", "0.0598", "0.999"}));
  // Names far longer than the room between centres.
  const fs::path labels = Path("long.labels");
  std::string text = ReadFile(Data("mirk/fan-named.labels"));
  for (const char* name : {"Label=slow ", "Label=medium ", "Label=fast "}) {
    const std::string from(name);
    text.replace(text.find(from), from.size(), from.substr(0, from.size() - 1) + "_and_a_very_long_name ");
  }
  WriteFile(labels, text);
  const ProgramResult longNames = Run({"plot", Data("mirk/crowded.mirk"), "--labels", labels.string()});
  ASSERT_EQ(longNames.status, 0) << longNames.err;
  EXPECT_EQ(Collisions(longNames.out), std::vector<std::string>{});
}

// The bars' heights, panel after panel.
std::vector<double> Bars(const std::string& svg) {
  static const std::regex bar(
      R"re(<rect x="[-0-9.]+" y="[-0-9.]+" width="[-0-9.]+" height="([-0-9.]+)" fill="#ddd"/>)re");
  std::vector<double> heights;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it) {
    heights.push_back(std::stod((*it)[1]));
  }
  return heights;
}

TEST_F(MirkToolTest, PlotDrawsTheInputsOfADataFileUnderTheirFunctions) {
  const fs::path svg = Path("data.svg");
  ExpectResult(Run({"plot", Fan(), "--data", Data("mirk/fan.data"), "-o", svg.string()}), 0, "", "");
  EXPECT_EQ(XmlProblems(svg, dir_), "");
  // Ten rows of two inputs in 40 bins a panel: the fullest bin of each
  // panel reaches 0.8 of full membership.
  const std::vector<double> bars = Bars(ReadFile(svg));
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(*std::max_element(bars.begin(), bars.end()), 72.0);
  EXPECT_EQ(Bars(Run({"plot", Fan()}).out), std::vector<double>{});

  // A CSV file, its columns found by the network's names in any order;
  // a column more than the network reads.
  const fs::path csv = Path("rows.csv");
  WriteFile(csv, "InputB,InputA,extra\n0.2,0.1,7\n0.8,0.9,7\n");
  const ProgramResult fromCsv = Run({"plot", Fan(), "--data", csv.string()});
  EXPECT_EQ(fromCsv.status, 0) << fromCsv.err;
  EXPECT_EQ(Bars(fromCsv.out), (std::vector<double>{72, 72, 72, 72}));

  ExpectResult(Run({"plot", Fan(), "--data", Data("mirk/classes.data")}), 1, "",
               "mirk: " + Data("mirk/classes.data") + ": the data set has 1 input columns where the network reads 2\n");
}

TEST_F(MirkToolTest, PlotTakesNamesFromALabelFileAndEscapesThem) {
  // Names with XML's special characters, and a network file whose name is
  // neither XML-safe nor UTF-8.
  const fs::path net = Path("fan&\xff.mirk");
  fs::copy_file(Fan(), net);
  const fs::path svg = Path("named.svg");
  ExpectResult(Run({"plot", net.string(), "--labels", Data("mirk/fan-named.labels"), "-o", svg.string()}), 0, "", "");
  EXPECT_EQ(XmlProblems(svg, dir_), "");
  const std::string image = ReadFile(svg);
  EXPECT_EQ(
      Texts(image, "font-weight=\"bold\""),
      (std::vector<std::string>{"temperature (input 0)", "humidity&amp;more (input 1)", "&quot;fan&quot; (output 0)"}));
  EXPECT_EQ(Texts(image, "fill=\"#d62728\""), (std::vector<std::string>{"&apos;mild&apos;", "wet", "medium"}));
  EXPECT_NE(image.find("<title>Membership functions of fan&amp;?.mirk</title>"), std::string::npos);
}

TEST_F(MirkToolTest, PlotRefusesLabelsThatDoNotFitTheNetwork) {
  const std::string misfit = Data("mirk/misfit.labels");
  const std::string missing = Path("missing.labels").string();
  ExpectResult(
      Run({"plot", Fan(), "--labels", misfit}), 1, "",
      "mirk: " + misfit + ": the labels do not fit the network (other inputs, outputs or membership counts)\n");
  ExpectResult(Run({"plot", Fan(), "--labels", missing}), 1, "",
               "mirk: cannot open " + missing + ": No such file or directory\n");
  ExpectResult(Run({"plot", Fan(), "--labels", Fan()}), 1, "", "mirk: " + Fan() + ":3: [MirkLabels] expected\n");
}

}  // namespace
}  // namespace mirk::test

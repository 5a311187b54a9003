// mirk plot NET [-o FILE.svg] [--labels FILE] [--data DATA]: one panel per
// input and per output with its membership triangles, as a self-contained
// SVG image; with a data file, the distribution of each input's values
// under its functions.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Common/NumberText.h"
#include "DataObject/Data.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/RuleExtraction/FaithfulRules.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "Mirk/TMirk.h"
#include "MirkTool/CommandError.h"
#include "MirkTool/CsvInput.h"
#include "MirkTool/DataFiles.h"
#include "MirkTool/InputFile.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"
#include "MirkTool/Text.h"

namespace mirk::tool {

namespace {

constexpr double kWidth = 640;
constexpr double kLeft = 50;
constexpr double kRight = 30;
constexpr double kPlotHeight = 90;  // from full membership down to the axis
constexpr double kMargin = 0.05;    // of the centres' span, on either side
constexpr int kBins = 40;
constexpr int kStretch = 4096;
// Text is laid out as boxes of this width a character and the font's size
// high (from the baseline up), a little wider than the sans-serif face
// draws most characters at 12 px.
constexpr double kFontSize = 12;
constexpr double kCharWidth = 7.5;
constexpr double kGap = 4;       // kept free between two labels
constexpr double kRowStep = 15;  // between rows of labels
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf"};

struct Panel {
  std::string title;
  std::vector<double> centres;
  std::vector<std::string> labels;
  std::vector<double> counts;  // the histogram of the data, kBins bins; empty without data
};

// The byte length of the valid UTF-8 sequence at the start of text, 0 when
// it is not one.
size_t Utf8Length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t n = lead < 0x80                   ? 1
             : lead >= 0xC2 && lead < 0xE0 ? 2
             : lead >= 0xE0 && lead < 0xF0 ? 3
             : lead >= 0xF0 && lead < 0xF5 ? 4
                                           : 0;
  if (n == 0 || n > text.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and values past U+10FFFF.
  if (n == 3 && ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0))) return 0;
  if (n == 4 && ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))) return 0;
  return n;
}

// Characters as drawn: a UTF-8 sequence or a byte that stands for one.
size_t Characters(std::string_view text) {
  size_t count = 0;
  while (!text.empty()) {
    text.remove_prefix(std::max<size_t>(Utf8Length(text), 1));
    ++count;
  }
  return count;
}

// Text as XML character data. Bytes that XML cannot hold (control
// characters, broken UTF-8) become '?', so any label gives a valid image.
void AppendEscaped(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const size_t n = Utf8Length(text);
    if (n > 1) {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
      continue;
    }
    const char c = text[0];
    text.remove_prefix(1);
    if (n == 0 || (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
      out += '?';
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
}

std::string Px(double v) { return FormatFixed(v, 2); }

// The domain shown: the centres' span with a margin on either side.
struct Scale {
  double low;
  double high;
  // Halved first, so that centres near the largest double do not overflow.
  double X(double v) const {
    return kLeft + (v * 0.5 - low * 0.5) / (high * 0.5 - low * 0.5) * (kWidth - kLeft - kRight);
  }
};

Scale ScaleOf(const std::vector<double>& centres) {
  const auto [lowest, highest] = std::minmax_element(centres.begin(), centres.end());
  double margin = (*highest * 0.5 - *lowest * 0.5) * 2.0 * kMargin;
  // One centre, or all in one place: a unit around them, or a share of
  // their size where a unit would vanish in the rounding.
  if (!(margin > 0.0)) margin = std::max(0.5, std::abs(*lowest) * kMargin);
  const Scale s{*lowest - margin, *highest + margin};
  return std::isfinite(s.low) && std::isfinite(s.high) && s.low < s.high ? s : Scale{*lowest, *highest + 1.0};
}

// The triangle of membership function k: its feet are the neighbouring
// centres; the first and the last stay at full membership out to the edge.
std::vector<std::pair<double, double>> Outline(const std::vector<double>& c, size_t k, const Scale& s) {
  const size_t m = c.size();
  if (m == 1) return {{s.low, 1}, {s.high, 1}};
  if (k == 0) return {{s.low, 1}, {c[0], 1}, {c[1], 0}};
  if (k + 1 == m) return {{c[k - 1], 0}, {c[k], 1}, {s.high, 1}};
  return {{c[k - 1], 0}, {c[k], 1}, {c[k + 1], 0}};
}

// Where a text stands and what it takes up, so that no two overlap.
struct Label {
  double x;
  double baseline;
  std::string text;
  const char* anchor;  // "start", "middle" or "end"
  std::string style;   // more attributes
};

struct Box {
  double left, top, right, bottom;
};

Box BoxOf(const Label& l, double pad) {
  const double width = kCharWidth * static_cast<double>(Characters(l.text));
  const double left = l.anchor[0] == 'm' ? l.x - width / 2 : l.anchor[0] == 'e' ? l.x - width : l.x;
  return {left - pad, l.baseline - kFontSize, left + width + pad, l.baseline};
}

bool Overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Labels of one panel in coordinates from its line of full membership.
class Layout {
 public:
  void Fix(Label label) { labels_.push_back(std::move(label)); }
  // Centred on x, on the first row (from `first`, a row step further in
  // `direction` each) where it overlaps no label placed before; kept
  // within the image's width.
  void Place(Label label, double first, double direction) {
    const double half = kCharWidth * static_cast<double>(Characters(label.text)) / 2 + kGap;
    label.x = std::clamp(label.x, std::min(half, kWidth / 2), std::max(kWidth - half, kWidth / 2));
    for (int row = 0;; ++row) {
      label.baseline = first + direction * kRowStep * row;
      const Box box = BoxOf(label, kGap / 2);
      if (std::none_of(labels_.begin(), labels_.end(),
                       [&](const Label& l) { return Overlap(BoxOf(l, kGap / 2), box); }))
        break;
    }
    labels_.push_back(std::move(label));
  }
  const std::vector<Label>& Labels() const { return labels_; }
  double Top() const {
    double top = 0;
    for (const Label& l : labels_) top = std::min(top, l.baseline - kFontSize);
    return top;
  }
  double Bottom() const {
    double bottom = kPlotHeight;
    for (const Label& l : labels_) bottom = std::max(bottom, l.baseline + 4);
    return bottom;
  }

 private:
  std::vector<Label> labels_;
};

void AppendText(std::string& svg, const Label& l, double dy) {
  svg += "<text x=\"" + Px(l.x) + "\" y=\"" + Px(l.baseline + dy) + "\"";
  if (l.anchor[0] != 's') svg += std::string(" text-anchor=\"") + l.anchor + "\"";
  svg += l.style + ">";
  AppendEscaped(svg, l.text);
  svg += "</text>\n";
}

// One panel below `top`; returns its height.
double AppendPanel(std::string& svg, const Panel& panel, double top) {
  const Scale s = ScaleOf(panel.centres);
  Layout layout;
  // Full membership is at 0 in the layout's coordinates, the axis below.
  layout.Fix({kLeft - 6, 4, "1", "end", ""});
  layout.Fix({kLeft - 6, kPlotHeight + 4, "0", "end", ""});
  for (size_t k = 0; k < panel.centres.size(); ++k) {
    layout.Place({s.X(panel.centres[k]), 0, panel.labels[k], "middle",
                  std::string(" fill=\"") + kColours[k % std::size(kColours)] + "\""},
                 -8, -1);
  }
  std::vector<double> ticks = panel.centres;
  std::sort(ticks.begin(), ticks.end());
  for (const double c : ticks)
    layout.Place({s.X(c), 0, FormatCentre(c), "middle", " fill=\"#444\""}, kPlotHeight + 16, 1);
  // The title above every name.
  const Label title{kLeft, layout.Top() - 8, panel.title, "start", " font-weight=\"bold\""};
  const double dy = top - (title.baseline - kFontSize) + 4;
  const double y1 = dy, y0 = dy + kPlotHeight;

  if (!panel.counts.empty()) {
    const double most = *std::max_element(panel.counts.begin(), panel.counts.end());
    const double bin = (s.X(s.high) - s.X(s.low)) / kBins;
    for (int b = 0; b < kBins && most > 0; ++b) {
      const double h = 0.8 * kPlotHeight * panel.counts[static_cast<size_t>(b)] / most;
      if (h <= 0) continue;
      svg += "<rect x=\"" + Px(s.X(s.low) + b * bin) + "\" y=\"" + Px(y0 - h) + "\" width=\"" + Px(bin) +
             "\" height=\"" + Px(h) + "\" fill=\"#ddd\"/>\n";
    }
  }
  const std::string axisY = Px(y0);
  svg += "<line x1=\"" + Px(s.X(s.low)) + "\" y1=\"" + axisY + "\" x2=\"" + Px(s.X(s.high)) + "\" y2=\"" + axisY +
         "\" stroke=\"#444\"/>\n";
  svg += "<line x1=\"" + Px(s.X(s.low)) + "\" y1=\"" + Px(y1) + "\" x2=\"" + Px(s.X(s.high)) + "\" y2=\"" + Px(y1) +
         "\" stroke=\"#ccc\" stroke-dasharray=\"4 4\"/>\n";
  for (const double c : ticks) {
    svg += "<line x1=\"" + Px(s.X(c)) + "\" y1=\"" + axisY + "\" x2=\"" + Px(s.X(c)) + "\" y2=\"" + Px(y0 + 4) +
           "\" stroke=\"#444\"/>\n";
  }
  for (size_t k = 0; k < panel.centres.size(); ++k) {
    svg += "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"";
    svg += kColours[k % std::size(kColours)];
    svg += "\" points=\"";
    for (const auto& [x, m] : Outline(panel.centres, k, s)) svg += Px(s.X(x)) + "," + Px(y0 - m * kPlotHeight) + " ";
    svg.pop_back();
    svg += "\"/>\n";
  }
  AppendText(svg, title, dy);
  for (const Label& l : layout.Labels()) AppendText(svg, l, dy);
  return layout.Bottom() + dy - top + 10;
}

std::vector<Panel> Panels(const TMirk& network, const TMirkLabel& labels) {
  int inputs, conditions, rules, actions, outputs;
  std::vector<int> inputMF, outputMF;
  network.GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
  std::vector<Panel> panels;
  const auto add = [&](const std::vector<double>& centres, const std::vector<int>& counts, bool input) {
    size_t next = 0;
    for (size_t v = 0; v < counts.size(); ++v) {
      const int index = static_cast<int>(v);
      Panel panel;
      panel.title = input ? NameOfInput(labels, index) : NameOfOutput(labels, index);
      panel.title += input ? " (input " : " (output ";
      panel.title += std::to_string(v) + ")";
      for (int k = 0; k < counts[v]; ++k, ++next) {
        const int number = static_cast<int>(next);
        panel.centres.push_back(centres.at(next));
        panel.labels.push_back(input ? NameOfCondition(labels, number) : NameOfAction(labels, number));
      }
      panels.push_back(std::move(panel));
    }
  };
  add(network.GetWeightLayer(1), inputMF, true);
  add(network.GetWeightLayer(4), outputMF, false);
  return panels;
}

// Counts the rows' values of each input into the bins of its panel's axis;
// values beyond the axis count in its end bins. The rows may hold more
// inputs than the network reads.
void CountInputs(std::vector<Panel>& panels, const Data& rows, int inputs) {
  std::vector<double> x(static_cast<size_t>(rows.GetNumInputs()));
  for (int k = 0; k < rows.GetNumDataRows(); ++k) {
    rows.GetInputRow((rows.GetFirstRow() + k) % std::max(rows.GetNumRows(), 1), x);
    for (size_t i = 0; i < static_cast<size_t>(inputs); ++i) {
      if (std::isnan(x[i])) continue;
      Panel& panel = panels[i];
      const Scale s = ScaleOf(panel.centres);
      const double at = (x[i] * 0.5 - s.low * 0.5) / (s.high * 0.5 - s.low * 0.5) * kBins;
      panel.counts[static_cast<size_t>(std::clamp(at, 0.0, kBins - 1.0))] += 1;
    }
  }
}

// The input panels' histograms of a data set or CSV file, read a stretch
// at a time; a CSV file's columns are found by the network's names.
void CountData(std::vector<Panel>& panels, const TMirk& network, const std::string& networkPath,
               const StoredLabels& names, const std::string& path, const DataFileOptions& files) {
  const int inputs = names.labels->GetNumInputs();
  for (int i = 0; i < inputs; ++i) panels[static_cast<size_t>(i)].counts.assign(kBins, 0.0);
  auto file = std::make_unique<InputFile>(path);
  if (IsCsvInput(*file, path, files)) {
    CsvInput input(*file, path, files, network, networkPath, names);
    TCsvRowSource& source = input.Source();
    while (!source.Done()) {
      std::unique_ptr<Data> rows;
      const int n = AboutFile(file->Name(), nullptr, [&] { return source.ReadRows(kStretch, rows); });
      if (n > 0) CountInputs(panels, *rows, inputs);
    }
    return;
  }
  DataSetInput input(std::move(file));
  CheckDataFits(input.Name(), input.Header().inputs, 0, inputs, 0, false);
  while (input.RowsLeft() > 0) {
    std::unique_ptr<Data> rows;
    if (input.Read(kStretch, rows) == 0) break;
    if (rows != nullptr) CountInputs(panels, *rows, inputs);
  }
}

std::string Svg(const std::vector<Panel>& panels, std::string_view title) {
  std::string body;
  double height = 0;
  for (const Panel& panel : panels) height += AppendPanel(body, panel, height);
  height += 10;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Px(kWidth) + "\" height=\"" + Px(height) +
         "\" viewBox=\"0 0 " + Px(kWidth) + " " + Px(height) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n<title>";
  AppendEscaped(svg, title);
  svg += "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += body;
  svg += "</svg>\n";
  return svg;
}

struct PlotOptions {
  std::string network;
  std::string output = "-";
  std::string labels;
  std::string data;
  DataFileOptions files;
};

}  // namespace

Action SetupPlot(CLI::App& command) {
  auto options = std::make_shared<PlotOptions>();
  command.add_option("NET", options->network, "Mirk network file")->required()->type_name("");
  command.add_option("-o,--output", options->output, "SVG file to write ('-': standard output, the default)")
      ->type_name("FILE");
  command.add_option("--labels", options->labels, "Label file naming the variables (default: the one beside NET)")
      ->type_name("FILE");
  command
      .add_option("--data", options->data,
                  "Data set or CSV file whose inputs are drawn under their membership functions, as histograms "
                  "('-': standard input)")
      ->type_name("DATA");
  AddDataFileOptions(command, options->files, false);
  command.footer(
      "Draws one panel per input and per output with its triangular membership functions\n"
      "(the first and the last are shoulders), each named by its label, and a tick with its\n"
      "value at every centre. Each axis runs from the first centre to the last, with a margin\n"
      "of a twentieth of that span on either side; outputs are in the units of their centres.\n"
      "With --data, grey bars show how the file's values of each input spread over its axis\n"
      "(a CSV file's columns found by the network's names); values beyond the axis count at\n"
      "its ends. No two texts overlap. The image is plain SVG without external fonts or scripts.");
  return [options] {
    const std::unique_ptr<TMirk> network = LoadMirkNetwork(options->network);
    const StoredLabels names = FindLabels(options->labels, options->network, *network);
    const std::unique_ptr<TMirkLabel> labels = DecodedLabels(*names.labels);
    std::vector<Panel> panels = AboutFile(options->network, nullptr, [&] { return Panels(*network, *labels); });
    for (const Panel& panel : panels) {
      for (const double c : panel.centres) {
        if (!std::isfinite(c)) {
          throw CommandError(options->network + ": membership centre " + Shortest(c) + " of " + panel.title +
                             " cannot be drawn");
        }
      }
    }
    if (!options->data.empty()) CountData(panels, *network, options->network, names, options->data, options->files);
    const std::string name = std::filesystem::path(options->network).filename().string();
    WriteOutput(options->output, Svg(panels, "Membership functions of " + name));
    return 0;
  };
}

}  // namespace mirk::tool

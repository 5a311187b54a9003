// mirk recall: a data set file through a network, a stretch at a time, with
// the same rows whatever the stretch, the source (file, standard input, a
// pipe) or the pieces the data set was split into.
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/NumberText.h"
#include "FileHandler/Filer.h"
#include "FileHandler/NetworkFile.h"
#include "FileHandler/NetworkWriter.h"
#include "FileHandler/ParseTools.h"
#include "Mirk/TMirk.h"
#include "support/MirkToolTest.h"

namespace mirk::test {
namespace {

std::string FanData() { return MIRK_TEST_DATA_DIR "/mirk/fan.data"; }

std::unique_ptr<TMirk> LoadFan() {
  ScratchBuffer buffer;
  std::unique_ptr<TBasicNetwork> net = LoadNetwork(buffer, MIRK_TEST_DATA_DIR "/mirk/fan.mirk");
  return std::unique_ptr<TMirk>(dynamic_cast<TMirk*>(net.release()));
}

// What recall must write for the fan data, made row by row with the
// network's single-vector pass and written in one piece; and the summary
// line with the RMS error of the library's own error form.
struct Expected {
  std::string file;
  std::string summary;
};

Expected ExpectedFanRecall() {
  ScratchBuffer buffer;
  std::unique_ptr<Data> data;
  EXPECT_EQ(LoadDataSet(buffer, FanData(), data), SUCCESS);
  const std::unique_ptr<TMirk> fan = LoadFan();
  const int rows = data->GetNumDataRows();
  Data second(rows, 1, 1, false);
  for (int r = 0; r < rows; ++r) {
    const double in[] = {data->GetInputDatum(r, 0), data->GetInputDatum(r, 1)};
    double out[1];
    fan->Recall(in, out);
    const double error[] = {data->GetOutputDatum(r, 0) - out[0]};
    second.AppendRow(out, error);
  }
  std::ostringstream file;
  EXPECT_EQ(WriteDataSets(file, data.get(), &second), SUCCESS);
  double rms = 0;
  fan->RecallOutputOnly(data.get(), rms);
  return {file.str(), "recalled 10 rows, RMS error " + FormatGeneral(rms, 6) + "\n"};
}

// The data lines of a data set file, between its data block's tags.
std::string Rows(const std::string& file) {
  const size_t start = file.find("[Data]\n") + 7;
  return file.substr(start, file.find("[~Data]") - start);
}

TEST_F(MirkToolTest, RecallWritesGeneratedOutputsAndErrorsWhateverTheStretch) {
  const Expected expected = ExpectedFanRecall();
  ASSERT_NE(expected.file.find("[GeneratedOutputs = 1]\n[Error = 1]\n"), std::string::npos);
  ExpectResult(Run({"recall", Fan(), FanData()}), 0, expected.file, expected.summary);
  for (const char* stretch : {"1", "3", "10", "4096"}) {
    SCOPED_TRACE(stretch);
    ExpectResult(Run({"recall", Fan(), FanData(), "--stretch", stretch}), 0, expected.file, expected.summary);
    ProgramInput in;
    in.in = ReadFile(FanData());
    ExpectResult(Run({"recall", Fan(), "-", "--stretch", stretch, "-o", "-"}, in), 0, expected.file,
                 expected.summary);
  }
  const std::string out = Path("out.data").string();
  WriteFile(out, "old\n");
  ExpectResult(Run({"recall", "--output", out, Fan(), FanData(), "--stretch", "4"}), 0, "", expected.summary);
  EXPECT_EQ(ReadFile(out), expected.file);

  // Through a pipe, which cannot seek.
  const std::string pipe = "cat '" + FanData() + "' | '" MIRK_CLI_PATH "' recall '" + Fan() + "' - --stretch 3";
  ExpectResult(RunProgram("/bin/sh", {"-c", pipe}, dir_), 0, expected.file, expected.summary);
}

// 1,300 rows, several chunks of the threads in each stretch of 1,000: the
// same bytes for every thread count, from a file and through a pipe, and
// the same RMS error.
TEST_F(MirkToolTest, RecallWritesTheSameBytesOnEveryThreadCount) {
  std::string text = "[DataSet]\n[Rows = 1300]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n";
  for (int r = 0; r < 1300; ++r) {
    text += FormatGeneral((r * 37 % 101) / 100.0, 6) + " " + FormatGeneral((r * 53 % 89) / 88.0, 6) + " " +
            FormatGeneral((r % 7) / 6.0, 6) + "\n";
  }
  text += "[~Data]\n[~DataSet]\n";
  const std::string data = Path("many.data").string();
  WriteFile(data, text);
  const ProgramResult one = Run({"recall", Fan(), data, "--threads", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(one.err.rfind("recalled 1300 rows, RMS error ", 0), 0u) << one.err;
  for (const char* threads : {"1", "2", "3"}) {
    SCOPED_TRACE(threads);
    ExpectResult(Run({"recall", Fan(), data, "--threads", threads, "--stretch", "1000"}), 0, one.out, one.err);
    const std::string pipe = "cat '" + data + "' | '" MIRK_CLI_PATH "' recall '" + Fan() + "' - --threads " +
                             threads + " | cat";
    ExpectResult(RunProgram("/bin/sh", {"-c", pipe}, dir_), 0, one.out, one.err);
  }
  // The default: every core this process may use.
  ExpectResult(Run({"recall", Fan(), data}), 0, one.out, one.err);
  ExpectResult(Run({"recall", Fan(), data, "--threads", "0"}), 2, "",
               "mirk: --threads: Value 0 not in range 1 to 4096\nUsage: mirk recall [OPTIONS] NET DATA\n");
}

// A data set split into pieces, each a data set file of its own, recalled
// piece by piece, as GNU parallel or Hadoop streaming would run it.
TEST_F(MirkToolTest, RecallOfPiecesGivesTheRowsOfOneRun) {
  const std::string whole = Run({"recall", Fan(), FanData()}).out;
  const std::string rows = Rows(ReadFile(FanData()));
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = rows.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(rows.substr(at, end + 1 - at));
  ASSERT_EQ(lines.size(), 10u);

  std::string pieces;
  for (const auto& [from, count] : {std::pair{0, 4}, std::pair{4, 1}, std::pair{5, 5}}) {
    std::string text = "[DataSet]\n[Rows = " + std::to_string(count) + "]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n";
    for (int i = from; i < from + count; ++i) text += lines[static_cast<size_t>(i)];
    text += "[~Data]\n[~DataSet]\n";
    const std::string piece = Path("piece" + std::to_string(from) + ".data").string();
    WriteFile(piece, text);
    const ProgramResult r = Run({"recall", Fan(), piece});
    ASSERT_EQ(r.status, 0) << r.err;
    pieces += Rows(r.out);
  }
  EXPECT_EQ(pieces, Rows(whole));
}

// Without expected outputs there are no errors and no RMS error; a label
// list in their place is kept.
TEST_F(MirkToolTest, RecallWithoutNumericExpectedOutputsWritesNoErrors) {
  const struct {
    const char* name;
    std::string header;
    std::string rows;
    std::string outHeader;
    std::string outRows;
  } cases[] = {
      {"inputs only", "[Inputs = 2]", "0.1 0.2\n", "[Inputs = 2]\n[ExpectedOutputs = 0]\n[GeneratedOutputs = 1]\n[Error = 0]\n",
       "0.1 0.2     0.49802203285255   \n"},
      {"labels", "[Inputs = 2]\n[ExpectedOutputs = Labels]", "0.1 0.2 [slow]\n",
       "[Inputs = 2]\n[ExpectedOutputs = Labels]\n[GeneratedOutputs = 1]\n[Error = 0]\n",
       "0.1 0.2   [slow ]   0.49802203285255   \n"},
      {"wider data, a second object dropped", "[Inputs = 3]\n[ExpectedOutputs = 0]\n[GeneratedOutputs = 2]",
       "0.1 0.2 7   8 9\n", "[Inputs = 3]\n[ExpectedOutputs = 0]\n[GeneratedOutputs = 1]\n[Error = 0]\n",
       "0.1 0.2 7     0.49802203285255   \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = Path("in.data").string();
    WriteFile(data, "[DataSet]\n[Rows = 1]\n" + c.header + "\n[Data]\n" + c.rows + "[~Data]\n[~DataSet]\n");
    ExpectResult(Run({"recall", Fan(), data}), 0,
                 "[FormatVersion = 1.0]\n\n[DataSet]\n[Rows = 1]\n" + c.outHeader + "\n[Data]\n" + c.outRows +
                     "[~Data]\n\n[~DataSet]\n",
                 "recalled 1 row\n");
  }
}

// A CSV file comes back as it was read, columns in any order and the ones
// the network does not read included, with the network's class in a
// column of its own; the delimiter and line ends are the file's. Standard
// input gives the same bytes, a stretch at a time.
TEST_F(MirkToolTest, RecallWritesCsvRowsBackWithThePredictions) {
  WriteFile(Path("fruit.csv"), FruitCsv());
  ASSERT_EQ(Run(TrainFruitArgs()).status, 0);
  const std::string net = Path("fruit.mirk").string();
  const std::string in = "note;Farbe;size (cm);fruit type\r\n\"a; b\";rot;3;apple\r\nx;blau;5;pear\r\ny;gr\xC3\xBCn;4;\r\n";
  const std::string out =
      "note;Farbe;size (cm);fruit type;predicted_fruit type\r\n\"a; b\";rot;3;apple;apple\r\nx;blau;5;pear;plum\r\n"
      "y;gr\xC3\xBCn;4;;pear\r\n";
  // The row without a class counts in neither the accuracy nor the table.
  const std::string summary =
      "recalled 3 rows, accuracy of fruit type 0.5 (1 of 2)\n"
      "confusion of fruit type (rows: the class expected, columns: the class recalled):\n"
      "         apple  pear  plum\n"
      "  apple      1     0     0\n"
      "  pear       0     0     1\n"
      "  plum       0     0     0\n";
  WriteFile(Path("new.csv"), in);
  ExpectResult(Run({"recall", net, Path("new.csv").string()}), 0, out, summary);
  for (const char* stretch : {"1", "2", "4096"}) {
    ProgramInput piped;
    piped.in = in;
    ExpectResult(Run({"recall", net, "-", "--stretch", stretch}, piped), 0, out, summary);
  }
  ExpectResult(Run({"recall", net, Path("new.csv").string(), "-o", Path("out.csv").string()}), 0, "", summary);
  EXPECT_EQ(ReadFile(Path("out.csv")), out);

  // Pieces without a header: the inputs first, in the network's order.
  ProgramInput piece;
  piece.in = "3,rot,extra\n5,blau,more\n";
  ExpectResult(Run({"recall", net, "-", "--no-header"}, piece), 0, "3,rot,extra,apple\n5,blau,more,plum\n",
               "recalled 2 rows\n");

  // Tabs by the name .tsv or by --delimiter: "tab" was taken as "t".
  WriteFile(Path("new.tsv"), "size (cm)\tFarbe\n3\trot\n");
  WriteFile(Path("new.txt"), "size (cm)\tFarbe\n3\trot\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"recall", net, Path("new.tsv").string()},
        std::vector<std::string>{"recall", net, Path("new.txt").string(), "--format", "csv", "--delimiter", "tab"}}) {
    SCOPED_TRACE(args[2]);
    ExpectResult(Run(args), 0, "size (cm)\tFarbe\tpredicted_fruit type\n3\trot\tapple\n", "recalled 1 row\n");
  }

  const ProgramResult scored = Run({"recall", net, Path("new.csv").string(), "--scores"});
  ASSERT_EQ(scored.status, 0) << scored.err;
  EXPECT_EQ(scored.out.substr(0, scored.out.find('\r')),
            "note;Farbe;size (cm);fruit type;predicted_fruit type;score_apple;score_pear;score_plum");
}

// Rows whose expected outputs are one-hot are classes: the accuracy of the
// largest output and a table of what each class was taken for, named by the
// label file given. Counted here with the network's own recall.
TEST_F(MirkToolTest, RecallScoresOneHotRowsAsClasses) {
  const std::string examples = MIRK_EXAMPLES_DIR;
  const std::string net = Path("iris.mirk").string();
  ASSERT_EQ(Run({"train", examples + "/iris-train.data", "--shape", "3:4:2", "--error", "cross-entropy", "--epochs",
                 "15", "-o", net})
                .status,
            0);
  ScratchBuffer buffer;
  std::unique_ptr<mirk::Data> data;
  ASSERT_EQ(LoadDataSet(buffer, examples + "/iris-test.data", data), SUCCESS);
  std::unique_ptr<TBasicNetwork> loaded = LoadNetwork(buffer, net);
  auto& iris = dynamic_cast<TMirk&>(*loaded);
  int counts[3][3] = {};
  for (int r = 0; r < data->GetNumDataRows(); ++r) {
    double in[4], expected[3], out[3];
    data->GetInputRow(r, in);
    data->GetOutputRow(r, expected);
    iris.Recall(in, out);
    const auto largest = [](const double* v) { return static_cast<int>(std::max_element(v, v + 3) - v); };
    ++counts[largest(expected)][largest(out)];
  }
  const int right = counts[0][0] + counts[1][1] + counts[2][2];
  ASSERT_LT(right, 50) << "a table with something off its diagonal shows more";
  std::string table = "confusion (rows: the class expected, columns: the class recalled):\n";
  table += std::string(14, ' ') + "Setosa  Versicolor  Virginica\n";
  const char* names[] = {"  Setosa    ", "  Versicolor", "  Virginica "};
  for (int e = 0; e < 3; ++e) {
    std::string line = names[e];
    const int widths[] = {8, 12, 11};
    for (int p = 0; p < 3; ++p) {
      const std::string n = std::to_string(counts[e][p]);
      line += std::string(static_cast<size_t>(widths[p]) - n.size(), ' ') + n;
    }
    table += line + "\n";
  }
  const ProgramResult r = Run({"recall", net, examples + "/iris-test.data", "--labels", examples + "/iris.labels", "-o",
                               Path("out.data").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string accuracy =
      ", accuracy " + FormatGeneral(right / 50.0, 4) + " (" + std::to_string(right) + " of 50)\n";
  EXPECT_EQ(r.err.substr(r.err.find(", accuracy")), accuracy + table);
}

// A numeric target comes back in its own column; the RMSE is over the rows
// that have a value, a row without one still recalled.
TEST_F(MirkToolTest, RecallScoresNumericTargetsOverTheRowsThatHaveThem) {
  std::string train = "x,y\n";
  for (int i = 0; i <= 20; ++i) train += std::to_string(i / 20.0) + "," + std::to_string(0.1 + 0.04 * i) + "\n";
  WriteFile(Path("line.csv"), train);
  const std::string net = Path("line.mirk").string();
  ASSERT_EQ(Run({"train", Path("line.csv").string(), "--target", "y", "--shape", "3:3:3", "-o", net}).status, 0);
  WriteFile(Path("new.csv"), "y,x\n0.3,0.25\n,0.5\n0.9,0.75\n");
  const ProgramResult r = Run({"recall", net, Path("new.csv").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "y,x,predicted_y");
  double squares = 0;
  std::vector<double> predicted;
  while (std::getline(lines, line)) predicted.push_back(std::stod(line.substr(line.rfind(',') + 1)));
  ASSERT_EQ(predicted.size(), 3u);
  squares = (0.3 - predicted[0]) * (0.3 - predicted[0]) + (0.9 - predicted[2]) * (0.9 - predicted[2]);
  EXPECT_EQ(r.err, "recalled 3 rows, RMSE of y " + FormatGeneral(std::sqrt(squares / 2), 6) + "\n");
}

TEST_F(MirkToolTest, RecallRefusesCsvRowsItCannotRead) {
  WriteFile(Path("fruit.csv"), FruitCsv());
  ASSERT_EQ(Run(TrainFruitArgs()).status, 0);
  const std::string net = Path("fruit.mirk").string();
  const auto file = [&](const std::string& name, const std::string& text) {
    WriteFile(Path(name), text);
    return Path(name).string();
  };
  const std::string noColour = file("no-colour.csv", "size (cm),fruit type\n3,apple\n");
  const std::string purple = file("purple.csv", "size (cm),Farbe\n3,rot\n4,lila\n");
  const std::string gap = file("gap.csv", "size (cm),Farbe\n3,rot\nNA,blau\n4,blau\n");
  const std::string fan = file("fan.csv", "temperature,humidity\n0.5,0.5\n");
  const std::string out = Path("out.csv").string();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"recall", net, noColour}, noColour + ":1: Column \"Farbe\" is not in the header"},
      {{"recall", net, purple}, purple + ":3: Category \"lila\" of column \"Farbe\" was not seen in training"},
      {{"recall", net, gap}, gap + ":3: Missing value in column \"size (cm)\""},
      {{"recall", Fan(), fan},
       fan + ":1: Column \"InputA\" is not in the header (the network has default names: no label file " +
           Data("mirk/fan.labels") + ")"},
      {{"recall", Fan(), FanData(), "--scores"}, "--scores and --no-header are for CSV files"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", out});
    SCOPED_TRACE(testing::PrintToString(args));
    WriteFile(out, "keep me\n");
    ExpectResult(Run(args), 1, "", "mirk: " + c.err + "\n");
    EXPECT_EQ(ReadFile(out), "keep me\n");
  }
  ExpectResult(Run({"recall", net, gap, "--missing", "drop"}), 0,
               "size (cm),Farbe,predicted_fruit type\n3,rot,apple\n4,blau,plum\n",
               "recalled 2 rows (1 with a missing value dropped)\n");
}

// A network whose action centres lie above 1 answers above 1: the output
// written to standard output is the data set alone.
TEST_F(MirkToolTest, RecallOfOutputsBeyondTheUnitRangeWritesOnlyTheDataSet) {
  const std::unique_ptr<TMirk> fan = LoadFan();
  std::vector<double> centres = fan->GetWeightLayer(4);
  for (double& c : centres) c += 2.0;
  fan->SetWeightLayer(4, centres);
  const std::string net = Path("wide-fan.mirk").string();
  ScratchBuffer buffer;
  SaveNetwork(buffer, net, *fan);
  const ProgramResult r = Run({"recall", net, FanData(), "-o", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  std::unique_ptr<mirk::Data> first, second;
  ASSERT_EQ(ReadDataSets(buffer, in, first, second), SUCCESS);
  for (int r = 0; r < second->GetNumRows(); ++r) EXPECT_GT(second->GetInputDatum(r, 0), 2.0) << r;
}

// A NaN input has no recall: the row is refused where it stands, from a
// file or from standard input, and nothing is written. NaN in a column the
// network does not read is data like any other.
TEST_F(MirkToolTest, RecallRefusesARowWithANaNInput) {
  const std::string header = "[DataSet]\n[Rows = 3]\n[Inputs = 3]\n[ExpectedOutputs = 1]\n[Data]\n";
  const std::string data = Path("nan.data").string();
  const std::string out = Path("out.data").string();
  WriteFile(data, header + "0.1 0.2 0 0.5\n0.5 0.5 0 0.5\n0.9\nnan 0 0.5\n[~Data]\n[~DataSet]\n");
  WriteFile(out, "keep me\n");
  ExpectResult(Run({"recall", Fan(), data, "-o", out}), 1, "", "mirk: " + data + ":9: Input 2 of row 3 is NaN\n");
  EXPECT_EQ(ReadFile(out), "keep me\n");
  ProgramInput in;
  in.in = ReadFile(data);
  ExpectResult(Run({"recall", Fan(), "-", "-o", out, "--stretch", "1"}, in), 1, "",
               "mirk: standard input:9: Input 2 of row 3 is NaN\n");

  WriteFile(data, header + "0.1 0.2 nan 0.5\n0.5 0.5 NaN 0.5\n0.9 0.1 -nan 0.5\n[~Data]\n[~DataSet]\n");
  const ProgramResult third = Run({"recall", Fan(), data});
  EXPECT_EQ(third.status, 0) << third.err;
}

TEST_F(MirkToolTest, RecallRefusesWhatItCannotRead) {
  const std::string missing = Path("missing.data").string();
  const std::string out = Path("out.data").string();
  const std::string shortRows = Path("short.data").string();
  WriteFile(shortRows, "[DataSet]\n[Rows = 3]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n1 2 3\n4 5 6\n[~Data]\n[~DataSet]\n");
  const std::string narrow = Path("narrow.data").string();
  WriteFile(narrow, "[DataSet]\n[Rows = 1]\n[Inputs = 1]\n[ExpectedOutputs = 1]\n[Data]\n1 2\n[~Data]\n[~DataSet]\n");
  const std::string twoOutputs = Path("two-outputs.data").string();
  WriteFile(twoOutputs, "[DataSet]\n[Rows = 1]\n[Inputs = 2]\n[ExpectedOutputs = 2]\n[Data]\n1 2 3 4\n[~Data]\n[~DataSet]\n");
  const std::string connected = Data("networks/connected.net");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"recall", Fan(), missing, "-o", out}, "mirk: cannot open " + missing + ": No such file or directory\n"},
      {{"recall", Fan(), dir_.string(), "-o", out}, "mirk: cannot open " + dir_.string() + ": Is a directory\n"},
      {{"recall", Fan(), shortRows, "-o", out}, "mirk: " + shortRows + ":8: Token (number) expected\n"},
      {{"recall", Fan(), shortRows, "-o", out, "--stretch", "1"}, "mirk: " + shortRows + ":8: Token (number) expected\n"},
      {{"recall", Fan(), Fan(), "-o", out}, "mirk: " + Fan() + ":3: [DATASET] expected\n"},
      {{"recall", Fan(), narrow, "-o", out}, "mirk: " + narrow + ": the data set has 1 input columns where the network reads 2\n"},
      {{"recall", Fan(), twoOutputs, "-o", out},
       "mirk: " + twoOutputs + ": the data set has 2 expected outputs where the network has 1\n"},
      {{"recall", connected, FanData(), "-o", out},
       "mirk: " + connected + ": not a Mirk or MLP network: the file holds a network of type Connected\n"},
      {{"recall", Data("mirk/bad-flag.mirk"), FanData(), "-o", out},
       "mirk: " + Data("mirk/bad-flag.mirk") + ":102: Trainable flag of an arc must be T or F\n"},
      {{"recall", Fan(), FanData(), "-o", "/dev/full"}, "mirk: cannot write /dev/full: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    WriteFile(out, "keep me\n");
    ExpectResult(Run(c.args), 1, "", c.err);
    EXPECT_EQ(ReadFile(out), "keep me\n");
  }

  // Standard input names itself and still knows its lines.
  ProgramInput in;
  in.in = ReadFile(shortRows);
  const ProgramResult fromStdin = Run({"recall", Fan(), "-", "-o", out}, in);
  EXPECT_EQ(fromStdin.status, 1);
  EXPECT_EQ(fromStdin.err, "mirk: standard input:8: Token (number) expected\n");

  ProgramInput full;
  full.outPath = "/dev/full";
  ExpectResult(Run({"recall", Fan(), FanData()}, full), 1, "",
               "mirk: cannot write standard output: No space left on device\n");

  const std::string usage = "Usage: mirk recall [OPTIONS] NET DATA\n";
  ExpectResult(Run({"recall", Fan()}), 2, "", "mirk: DATA is required\n" + usage);
  ExpectResult(Run({"recall", Fan(), FanData(), "--stretch", "0"}), 2, "",
               "mirk: --stretch: Value 0 not in range 1 to 1048576\n" + usage);
}

}  // namespace
}  // namespace mirk::test

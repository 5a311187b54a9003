// mirk recall: a data set file through a network, a stretch at a time, with
// the same rows whatever the stretch, the source (file, standard input, a
// pipe) or the pieces the data set was split into.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/NumberText.h"
#include "FileHandler/Filer.h"
#include "FileHandler/NetworkFile.h"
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

// mirk train and mirk prune: networks learnt from a data set file and
// written beside their place, the same bytes for the same arguments, and
// one "mirk: " line for what cannot be done.
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Common/NumberText.h"
#include "FileHandler/NetworkFile.h"
#include "FileHandler/ParseTools.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "Mirk/TMirk.h"
#include "support/MirkToolTest.h"

namespace mirk::test {
namespace {

// The iris training set, from the examples directory.
std::string IrisTrain() { return std::string(MIRK_EXAMPLES_DIR) + "/iris-train.data"; }

// Returns null when the file loads but is not a Mirk network. In that case `net` still owns the
// object and deletes it. Otherwise ownership moves: the pointer is released from `net` before it
// is wrapped again, so exactly one unique_ptr owns it. Callers that dereference the result at once
// rely on the file being a Mirk network.
std::unique_ptr<TMirk> LoadMirk(const std::string& path) {
  ScratchBuffer buffer;
  std::unique_ptr<TBasicNetwork> net = LoadNetwork(buffer, path);
  auto* mirk = dynamic_cast<TMirk*>(net.get());
  if (mirk == nullptr) return nullptr;
  net.release();
  return std::unique_ptr<TMirk>(mirk);
}

// The number of rules, read through GetStructure, whose other outputs are thrown away.
int Rules(const TMirk& net) {
  int inputs, conditions, rules, actions, outputs;
  std::vector<int> inputMF, outputMF;
  net.GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
  return rules;
}

// The summary on standard output, nothing on standard error when it is not
// a terminal; the network has the shape asked for; the same arguments give
// the same file, another seed with restarts another one.
TEST_F(MirkToolTest, TrainWritesTheNetworkOfTheShapeAskedFor) {
  // In the shape "3,2,3,3:4:2", the first part gives each input its own membership count, 4 is the
  // rule count and 2 is the membership count of each output. Checked below as inputMF {3,2,3,3}, 4
  // rules and outputMF {2,2,2}, one entry for each of iris's three outputs.
  const std::string net = Path("iris.mirk").string();
  const std::vector<std::string> args = {"train",     IrisTrain(),     "--shape",  "3,2,3,3:4:2",
                                         "--error",   "cross-entropy", "--epochs", "20",
                                         "--holdout", "0.2",           "-o",       net};
  const ProgramResult r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The summary must start with this text; a holdout of 0.2 keeps rows for the validation figure
  // checked next.
  EXPECT_EQ(r.out.rfind("trained: restart 1, epoch ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(", validation accuracy "), std::string::npos) << r.out;
  const std::unique_ptr<TMirk> trained = LoadMirk(net);
  ASSERT_NE(trained, nullptr);
  int inputs, conditions, rules, actions, outputs;
  std::vector<int> inputMF, outputMF;
  trained->GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
  EXPECT_EQ(inputMF, (std::vector{3, 2, 3, 3}));
  EXPECT_EQ(rules, 4);
  EXPECT_EQ(outputMF, (std::vector{2, 2, 2}));

  const std::string first = ReadFile(net);
  // A second run with the same arguments overwrites the same path and must write the same bytes.
  ASSERT_EQ(Run(args).status, 0);
  EXPECT_EQ(ReadFile(net), first);
  std::vector<std::string> seeded = args;
  seeded.insert(seeded.end(), {"--restarts", "2", "--seed", "9"});
  ASSERT_EQ(Run(seeded).status, 0);
  // Two restarts with seed 9 must write a different file.
  EXPECT_NE(ReadFile(net), first);

  // Going on from the file written, with Adam.
  const std::string more = Path("more.mirk").string();
  // `net` now holds the seeded run's network. Training resumes from it with no --shape, since
  // --shape excludes --from, so the structure comes from the file and keeps its 4 rules.
  const ProgramResult again = Run({"train", IrisTrain(), "--from", net, "--method", "adam", "--epochs", "3", "--error",
                                   "cross-entropy", "-o", more});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Rules(*LoadMirk(more)), 4);
}

// 1,300 rows, more than two chunks of the threads: the same file and the
// same summary on every thread count, the default (every core) among them.
TEST_F(MirkToolTest, TrainWritesTheSameNetworkOnEveryThreadCount) {
  // Row r has a = (37r mod 101)/100 and b = (53r mod 89)/88, both in [0, 1], and a target of 0.2 +
  // 0.6ab in [0.2, 0.8]. For r = 2: a = 0.74, b = 17/88 ≈ 0.193, target ≈ 0.286.
  std::string text = "[DataSet]\n[Rows = 1300]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n";
  for (int r = 0; r < 1300; ++r) {
    const double a = (r * 37 % 101) / 100.0, b = (r * 53 % 89) / 88.0;
    text += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(0.2 + 0.6 * a * b) + "\n";
  }
  WriteFile(Path("many.data"), text + "[~Data]\n[~DataSet]\n");
  // Each thread count writes its own file, t<count>.mirk. An empty count means no --threads
  // option, the default. The lambda returns standard output and the file's bytes together, so both
  // are compared.
  const auto train = [&](const char* threads) {
    const std::string net = Path(std::string("t") + threads + ".mirk").string();
    std::vector<std::string> args = {"train",     Path("many.data").string(), "--shape", "3:5:3", "--epochs", "15",
                                     "--holdout", "0.2",                      "-o",      net};
    if (*threads != '\0') args.insert(args.end(), {"--threads", threads});
    const ProgramResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return std::pair{r.out, ReadFile(net)};
  };
  const auto one = train("1");
  EXPECT_NE(one.second, "");
  for (const char* threads : {"2", "3", ""}) {
    SCOPED_TRACE(threads);
    // Every other count must match the single-thread run in both summary and file.
    EXPECT_EQ(train(threads), one);
  }
}

// Low targets: the first step put every action centre at 0, and training
// ended there after one epoch with an output of 0 for every row.
TEST_F(MirkToolTest, TrainGoesOnFromActionCentresProjectedToZero) {
  const std::string low = Path("low.data").string();
  std::string text = "[DataSet]\n[Rows = 8]\n[Inputs = 1]\n[ExpectedOutputs = 1]\n[Data]\n";
  // Eight inputs spread evenly over 0 to 1, with targets alternating 0.1 and 0.15.
  for (int i = 0; i < 8; ++i) text += std::to_string(i / 7.0) + (i % 2 == 0 ? " 0.1\n" : " 0.15\n");
  WriteFile(low, text + "[~Data]\n[~DataSet]\n");
  const ProgramResult r = Run({"train", low, "--shape", "3:4:3", "-o", Path("low.mirk").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // "epoch 1," does not match "epoch 10," or any later epoch, so only a stop at epoch 1 fails
  // this.
  EXPECT_EQ(r.out.find("epoch 1,"), std::string::npos) << r.out;  // "epoch 1, train error 0.127475"
  // The 10 characters skipped are "train RMS "; stod stops reading at the comma or newline that
  // follows the number.
  const double error = std::stod(r.out.substr(r.out.find("train RMS ") + 10));
  EXPECT_LT(error, 0.05) << r.out;
}

// An input column from -1e308 to 1e308: its middle centre was infinite,
// training printed "train error -nan" and exited 0.
TEST_F(MirkToolTest, TrainSpreadsCentresOverARangeBeyondTheLargestDouble) {
  const std::string wide = Path("wide.data").string();
  WriteFile(wide,
            "[DataSet]\n[Rows = 3]\n[Inputs = 1]\n[ExpectedOutputs = 1]\n[Data]\n"
            "-1e308 0.2\n0 0.5\n1e308 0.8\n[~Data]\n[~DataSet]\n");
  const std::string net = Path("wide.mirk").string();
  const ProgramResult r = Run({"train", wide, "--shape", "3:4:3", "-o", net});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
  // Layer 1 must hold exactly the column's two ends with 0 between them.
  EXPECT_EQ(LoadMirk(net)->GetWeightLayer(1), (std::vector{-1e308, 0.0, 1e308}));
}

// A target of 25 to 346 is learnt as it is: recall answers in its units,
// the rules show its centres in them, and going on from the network keeps
// them (no epoch: the same file).
TEST_F(MirkToolTest, TrainLearnsTargetsInTheirOwnUnits) {
  // 41 rows with x from 0 to 1 in steps of 0.025 and price = 25 + 321x², so price runs from 25 at
  // x = 0 to 346 at x = 1; at x = 0.5 it is 105.25.
  std::string text = "x,price\n";
  for (int i = 0; i <= 40; ++i) {
    const double x = i / 40.0;
    text += std::to_string(x) + "," + std::to_string(25 + 321 * x * x) + "\n";
  }
  WriteFile(Path("prices.csv"), text);
  const std::string net = Path("prices.mirk").string();
  const ProgramResult r = Run({"train", Path("prices.csv").string(), "--target", "price", "--shape", "4:5:3", "-o", net});
  ASSERT_EQ(r.status, 0) << r.err;
  const double trained = std::stod(r.out.substr(r.out.find("train RMS ") + 10));
  // The RMS is in price units, so 6 is small against a range of 321.
  EXPECT_LT(trained, 6.0) << r.out;

  WriteFile(Path("new.csv"), "x,price\n0,25\n1,346\n");
  const ProgramResult recalled = Run({"recall", net, Path("new.csv").string()});
  ASSERT_EQ(recalled.status, 0) << recalled.err;
  std::istringstream lines(recalled.out);
  std::string line;
  // The first line recall prints is the CSV header, read and skipped here.
  std::getline(lines, line);
  for (const double expected : {25.0, 346.0}) {
    ASSERT_TRUE(std::getline(lines, line));
    // The prediction is the last comma-separated field and must lie within 15 of the row's price.
    EXPECT_NEAR(std::stod(line.substr(line.rfind(',') + 1)), expected, 15.0) << line;
  }
  const ProgramResult rules = Run({"rules", net});
  ASSERT_EQ(rules.status, 0) << rules.err;
  // Some "price" clause must show a centre of three digits, 100 to 999, which only a centre kept
  // in price units can have.
  EXPECT_TRUE(std::regex_search(rules.out, std::regex("price (is [a-z ]+ \\(≈ |≈ )[1-9][0-9][0-9]"))) << rules.out;

  const std::string again = Path("again.mirk").string();
  const ProgramResult none =
      Run({"train", Path("prices.csv").string(), "--from", net, "--epochs", "0", "-o", again});
  ASSERT_EQ(none.status, 0) << none.err;
  // Zero epochs must write the loaded network back unchanged.
  EXPECT_EQ(ReadFile(again), ReadFile(net));
  // The figure parsed above, formatted again by FormatGeneral at 6, must be what this run prints,
  // so the reported train RMS of the same network does not change.
  EXPECT_EQ(none.out, "trained: restart 1, epoch 0, train RMS " + FormatGeneral(trained, 6) + "\n");
}

// The summary names its measure, and a validation figure comes only with
// validation rows. Classes (one-hot targets learnt by cross-entropy) are
// scored as recall scores them.
TEST_F(MirkToolTest, TrainSummaryNamesItsMeasure) {
  // Each case's arguments are completed below with --epochs 100 and an output path. The whole
  // output must match, so the measure's name is fixed. Squares give RMS and cross-entropy gives
  // its own name. Iris classes scored with the default error give accuracy, which counts 100
  // training rows when the holdout is 0. Iris with squares and no --holdout still shows a
  // validation RMS, so rows are held out by default.
  WriteFile(Path("fruit.csv"), FruitCsv());
  const std::string fan = Data("mirk/fan.data");
  const std::string number = "[0-9.e+-]+";
  const struct {
    std::vector<std::string> args;
    std::string summary;  // after "trained: restart 1, epoch N, "
  } cases[] = {
      {{"train", fan, "--shape", "3:4:3"}, "train RMS " + number},
      {{"train", fan, "--shape", "3:4:3", "--validation", fan}, "train RMS " + number + ", validation RMS " + number},
      {{"train", IrisTrain(), "--shape", "3:4:2", "--error", "squares"},
       "train RMS " + number + ", validation RMS " + number},
      {{"train", fan, "--shape", "3:4:3", "--error", "cross-entropy"}, "train cross-entropy " + number},
      {{"train", fan, "--shape", "3:4:3", "--error", "cross-entropy", "--validation", fan},
       "train cross-entropy " + number + ", validation cross-entropy " + number},
      {{"train", IrisTrain(), "--shape", "3:4:2", "--holdout", "0"},
       "train accuracy " + number + " \\([0-9]+ of 100\\)"},
      {{"train", IrisTrain(), "--shape", "3:4:2", "--holdout", "0", "--error", "squares"}, "train RMS " + number},
      {{"train", Path("fruit.csv").string(), "--target", "fruit type", "--shape", "2:4:2", "--validation",
        Path("fruit.csv").string()},
       "train accuracy of fruit type 1 \\(30 of 30\\), validation accuracy of fruit type 1 \\(30 of 30\\)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--epochs", "100", "-o", Path("out.mirk").string()});
    SCOPED_TRACE(testing::PrintToString(args));
    const ProgramResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // regex_match covers the whole output, the trailing newline included, so any extra line fails.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("trained: restart 1, epoch [0-9]+, " + c.summary + "\n")))
        << r.out;
  }
  // The accuracy of the rows trained on is the one recall finds.
  const std::string net = Path("iris.mirk").string();
  const ProgramResult trained =
      Run({"train", IrisTrain(), "--shape", "3:4:2", "--holdout", "0", "--epochs", "30", "-o", net});
  ASSERT_EQ(trained.status, 0) << trained.err;
  // The tail from "accuracy " to the end, the newline included.
  const std::string accuracy = trained.out.substr(trained.out.find("accuracy "));
  const ProgramResult recalled = Run({"recall", net, IrisTrain(), "-o", Path("out.data").string()});
  ASSERT_EQ(recalled.status, 0) << recalled.err;
  // Recall run on the same rows must print that same accuracy text on standard error, after ", ".
  EXPECT_NE(recalled.err.find(", " + accuracy), std::string::npos) << accuracy << recalled.err;
}

// On a terminal, one line an epoch on standard error.
TEST_F(MirkToolTest, TrainShowsProgressWithAValidationErrorOnlyWithValidationRows) {
  // script runs the command under a pseudo-terminal: -q keeps its own messages out, -e passes on
  // the command's exit status, -c gives the command, and /dev/null takes the typescript. What the
  // terminal showed ends up in r.out.
  if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "script(1) makes the terminal";
  // Single quotes keep paths intact for the shell that script starts.
  const std::string train = std::string("'") + MIRK_CLI_PATH + "' train '" + Data("mirk/fan.data") +
                            "' --shape 3:4:3 --epochs 2 -o '" + Path("out.mirk").string() + "'";
  const std::string number = "[0-9.e+-]+";
  const struct {
    std::string options;
    std::string line;
  } cases[] = {
      {"", "restart 1 epoch 2: train RMS " + number},
      {" --validation '" + Data("mirk/fan.data") + "'",
       "restart 1 epoch 2: train RMS " + number + ", validation RMS " + number},
  };
  for (const auto& c : cases) {
    const ProgramResult r = RunProgram("/usr/bin/script", {"-qec", train + c.options, "/dev/null"}, dir_);
    ASSERT_EQ(r.status, 0) << r.out;
    // The line must start the output or follow a newline; a terminal may end it with \r\n.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("(^|\n)" + c.line + "\r?\n"))) << r.out;
    // "validation" appears anywhere only when a validation file is given.
    EXPECT_EQ(r.out.find("validation") != std::string::npos, !c.options.empty()) << r.out;
  }
}

// Status 2 marks option errors, which end with the usage line; status 1 marks failures found after
// parsing, which have no usage line. No failing case may leave the output file behind.
TEST_F(MirkToolTest, TrainRefusesWhatItCannotDo) {
  const std::string usage = "Usage: mirk train [OPTIONS] DATA\n";
  const std::string out = Path("out.mirk").string();
  const std::string missing = Path("missing.data").string();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"train", IrisTrain(), "-o", out, "--shape", "3:4:2", "--from", out},
       2,
       "mirk: --shape excludes --from\n" + usage},
      {{"train", IrisTrain(), "-o", out, "--shape", "3:4:2", "--method", "sgd"},
       2,
       "mirk: --method: sgd not in {lbfgs,adam,marquardt}\n" + usage},
      {{"train", IrisTrain(), "-o", out, "--shape", "3:x:2"},
       1,
       "mirk: --shape 3:x:2: expected IN:RULES:OUT, such as 3:16:5 or 3,2:8:2\n"},
      {{"train", IrisTrain(), "-o", out, "--shape", "3,3:4:2"},
       1,
       "mirk: --shape 3,3:4:2: 2 input counts for a data set of 4 inputs\n"},
      {{"train", IrisTrain(), "-o", out, "--shape", "1:4:2"},
       1,
       "mirk: " + IrisTrain() + ": Must be >= 2 MF per input\n"},
      {{"train", missing, "-o", out, "--shape", "3:4:2"},
       1,
       "mirk: cannot open " + missing + ": No such file or directory\n"},
      {{"train", Fan(), "-o", out, "--shape", "3:4:2"}, 1, "mirk: " + Fan() + ":3: [DATASET] expected\n"},
      {{"train", IrisTrain(), "-o", out, "--shape", "3:4:2", "--method", "marquardt", "--error", "cross-entropy"},
       1,
       "mirk: --method marquardt needs --error squares\n"},
  };
  for (const auto& c : cases) {
    // The last argument sets each case apart well enough to trace.
    SCOPED_TRACE(c.args.back());
    ExpectResult(Run(c.args), c.status, "", c.err);
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A data set file of two rows with these columns and numbers.
std::string TwoRows(int inputs, const std::string& rows) {
  // The header always declares 2 rows and one expected output, so each line of `rows` must hold
  // `inputs` + 1 numbers.
  return "[DataSet]\n[Rows = 2]\n[Inputs = " + std::to_string(inputs) + "]\n[ExpectedOutputs = 1]\n[Data]\n" + rows +
         "[~Data]\n[~DataSet]\n";
}

// Each data set file is checked against the network as recall checks it,
// and its rows on their own, so that a refusal names the file at fault and
// the row and column as the file holds them. Iris trained the fan network
// on its first columns; a validation file's faults were reported as the
// training file's.
TEST_F(MirkToolTest, TrainRefusesDataThatDoesNotFitNamingTheFileAtFault) {
  const std::string out = Path("out.mirk").string();
  const std::string fan = Data("mirk/fan.data");
  const auto file = [&](const std::string& name, const std::string& text) {
    WriteFile(Path(name), text);
    return Path(name).string();
  };
  // One input column, where the fan network reads two.
  const std::string narrow = file("narrow.data", TwoRows(1, "0.1 0.2\n0.3 0.4\n"));
  // Rows and columns in the messages count from 0, with inputs and expected outputs numbered
  // apart. This nan is the second row's only expected output, reported as row 1, column 0; the inf
  // below is the first row's second input, reported as row 0, column 1.
  const std::string nan = file("nan.data", TwoRows(2, "0.1 0.2 0.3\n0.4 0.5 nan\n"));
  const std::string inf = file("inf.data", TwoRows(2, "0.1 inf 0.3\n0.4 0.5 0.6\n"));
  // A target of 1e200 is finite on its own, but the error computed from it is not.
  const std::string huge = file("huge.data", TwoRows(2, "0.1 0.2 1e200\n0.4 0.5 0.6\n"));
  // A target of 2 lies outside the [0, 1] that cross-entropy accepts.
  const std::string wide = file("wide.data", TwoRows(2, "0.1 0.2 0.3\n0.4 0.5 2\n"));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"train", IrisTrain(), "--from", Fan()},
       IrisTrain() + ": the data set has 3 expected outputs where the network has 1"},
      {{"train", narrow, "--from", Fan()}, narrow + ": the data set has 1 input columns where the network reads 2"},
      {{"train", fan, "--from", Fan(), "--validation", narrow},
       narrow + ": the data set has 1 input columns where the network reads 2"},
      {{"train", fan, "--from", Fan(), "--validation", IrisTrain()},
       IrisTrain() + ": the data set has 3 expected outputs where the network has 1"},
      {{"train", IrisTrain(), "--shape", "3:4:2", "--validation", narrow},
       narrow + ": the data set has 1 input columns where the network reads 4"},
      {{"train", fan, "--from", Fan(), "--validation", nan}, nan + ": Expected output is not finite (row 1, column 0)"},
      {{"train", inf, "--shape", "3:4:3"}, inf + ": Input column is not finite (row 0, column 1)"},
      {{"train", inf, "--shape", "3:4:3", "--holdout", "0.5"}, inf + ": Input column is not finite (row 0, column 1)"},
      {{"train", wide, "--shape", "3:4:3", "--error", "cross-entropy"},
       wide + ": Cross-entropy targets must lie in [0, 1] (row 1, column 0)"},
      {{"train", huge, "--shape", "3:4:3"}, huge + ": Training error is not a finite number"},
      {{"train", fan, "--from", Fan(), "--validation", huge}, huge + ": Validation error is not a finite number"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", out});
    SCOPED_TRACE(testing::PrintToString(args));
    // Each message is prefixed with "mirk: ", and status 1 brings no usage line.
    ExpectResult(Run(args), 1, "", "mirk: " + c.err + "\n");
  }
  // None of the refused runs may leave an output file.
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Names with blanks and letters beyond ASCII go into the label file beside
// the network as tokens; the colour's three categories make three frozen
// conditions whatever the shape asks; the rules then speak of them.
TEST_F(MirkToolTest, TrainLearnsACsvFileAndKeepsItsNamesBesideTheNetwork) {
  WriteFile(Path("fruit.csv"), FruitCsv());
  const std::string net = Path("fruit.mirk").string();
  const std::vector<std::string> args = TrainFruitArgs();
  const ProgramResult r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::unique_ptr<TMirk> trained = LoadMirk(net);
  ASSERT_NE(trained, nullptr);
  int inputs, conditions, rules, actions, outputs;
  std::vector<int> inputMF, outputMF;
  trained->GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
  // The second input has three memberships, one for each colour category.
  EXPECT_EQ(inputMF, (std::vector{2, 3}));
  EXPECT_EQ(outputMF, (std::vector{2, 2, 2}));
  EXPECT_TRUE(IsCategoricalInput(*trained, 1));

  const std::string labels = ReadFile(Path("fruit.labels"));
  // In the label file a space is written as %20, '=' as %3d and letters beyond ASCII as
  // percent-escaped UTF-8 bytes. The colour categories take conditions 2 to 4 in sorted order,
  // there is one output for each fruit type, and the two actions are named no and yes.
  for (const char* line : {"[Input=0 Label=size%20(cm) ]", "[Input=1 Label=Farbe ]", "[Condition=0 Label=low ]",
                           "[Condition=2 Label=blau ]", "[Condition=3 Label=gr%C3%BCn ]", "[Condition=4 Label=rot ]",
                           "[Output=0 Label=fruit%20type%3dapple ]", "[Output=2 Label=fruit%20type%3dplum ]",
                           "[Action=0 Label=no ]", "[Action=1 Label=yes ]"}) {
    EXPECT_NE(labels.find(line), std::string::npos) << line << "\n" << labels;
  }
  const ProgramResult said = Run({"rules", net});
  ASSERT_EQ(said.status, 0) << said.err;
  // The rules turn the escaped name back into the word the CSV holds.
  EXPECT_NE(said.out.find("Farbe is grün"), std::string::npos) << said.out;
  EXPECT_NE(said.out.find("fruit type=pear is "), std::string::npos) << said.out;

  // The same arguments, the same two files.
  const std::string first = ReadFile(net);
  ASSERT_EQ(Run(args).status, 0);
  EXPECT_EQ(ReadFile(net), first);
  // The label file must come out byte for byte the same as well.
  EXPECT_EQ(ReadFile(Path("fruit.labels")), labels);

  // Going on from it reads the columns its label file names.
  const std::string more = Path("more.mirk").string();
  // Resuming with no column options takes the columns from fruit.labels.
  const ProgramResult again = Run({"train", Path("fruit.csv").string(), "--from", net, "--epochs", "3", "-o", more});
  ASSERT_EQ(again.status, 0) << again.err;
  // The new network's label file is a copy of the one it started from.
  EXPECT_EQ(ReadFile(Path("more.labels")), labels);
  // Column options with --from are refused, since the label file already fixes the columns.
  ExpectResult(Run({"train", Path("fruit.csv").string(), "--from", net, "--target", "Farbe", "-o", more}), 1, "",
               "mirk: --target, --inputs and --categorical: the columns are those of " + Path("fruit.labels").string() + "\n");
}

// Numbers read as categories and classes, matched by value on recall.
TEST_F(MirkToolTest, TrainReadsNumericColumnsAsCategoriesWhenTold) {
  std::string text = "level,grade\n";
  // Twelve rows in which level cycles through 1, 2 and 3, and grade is 2 only when level is 3.
  for (int i = 0; i < 12; ++i) text += std::to_string(i % 3 + 1) + "," + (i % 3 == 2 ? "2\n" : "1\n");
  WriteFile(Path("grades.csv"), text);
  const std::string net = Path("grades.mirk").string();
  const ProgramResult r = Run({"train", Path("grades.csv").string(), "--target", "grade", "--categorical",
                               "level,grade", "--shape", "2:3:2", "--epochs", "100", "-o", net});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string labels = ReadFile(Path("grades.labels"));
  for (const char* line : {"[Condition=0 Label=1 ]", "[Condition=2 Label=3 ]", "[Output=0 Label=grade%3d1 ]",
                           "[Output=1 Label=grade%3d2 ]"}) {
    EXPECT_NE(labels.find(line), std::string::npos) << line << "\n" << labels;
  }
  WriteFile(Path("new.csv"), "level,grade\n3.0,2.0\n1,1e0\n");
  // Recall matches "3.0" to category 3 and "1e0" to category 1 by value, and writes the class as
  // its label. Standard error gets the accuracy and then a confusion matrix, with expected classes
  // as rows.
  ExpectResult(Run({"recall", net, Path("new.csv").string()}), 0, "level,grade,predicted_grade\n3.0,2.0,2\n1,1e0,1\n",
               "recalled 2 rows, accuracy of grade 1 (2 of 2)\n"
               "confusion of grade (rows: the class expected, columns: the class recalled):\n"
               "     1  2\n"
               "  1  1  0\n"
               "  2  0  1\n");
}

// Rows that carry labels instead of expected outputs learn their labels as
// classes, sorted as a CSV column's are.
TEST_F(MirkToolTest, TrainLearnsTheLabelsOfADataSetAsClasses) {
  std::string text = "[DataSet]\n[Rows = 6]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[Data]\n";
  // Rows 0 to 2 carry the label "small" and rows 3 to 5 "large".
  for (int i = 0; i < 6; ++i) text += std::to_string(i) + (i < 3 ? "  [small ]\n" : "  [large ]\n");
  WriteFile(Path("sizes.data"), text + "[~Data]\n[~DataSet]\n");
  const ProgramResult r = Run({"train", Path("sizes.data").string(), "--shape", "2:2:2", "-o", Path("sizes.mirk").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string labels = ReadFile(Path("sizes.labels"));
  // Outputs are named "class=<label>" and sorted, so large comes before small.
  EXPECT_NE(labels.find("[Output=0 Label=class%3dlarge ]\n[Output=1 Label=class%3dsmall ]"), std::string::npos)
      << labels;
  // A data set file names no columns, so the input keeps the default name InputA.
  EXPECT_NE(labels.find("[Input=0 Label=InputA ]"), std::string::npos) << labels;
}

TEST_F(MirkToolTest, TrainRefusesCsvFilesItCannotLearn) {
  const auto file = [&](const std::string& name, const std::string& text) {
    WriteFile(Path(name), text);
    return Path(name).string();
  };
  const std::string fruit = file("fruit.csv", FruitCsv());
  const std::string ragged = file("ragged.csv", "a,b,c\n1,x,y\n2,z\n");
  const std::string header = file("header.csv", "a,b,c\n");
  const std::string missing = file("missing.csv", "a,b,c\n1,x,y\n,x,z\n3,w,z\n");
  const std::string single = file("single.csv", "a,b,c\n1,x,y\n2,x,z\n");
  const std::string purple = file("purple.csv", "Farbe,size (cm),fruit type\nlila,3,plum\n");
  // A 1100-byte column name: the message shows its first 60 characters and then "...".
  const std::string longName = file("long.csv", "a," + std::string(1100, 'n') + "\n1,2\n3,4\n");
  // Here columns are numbered from 1: the repeated "a" is column 1 and column 3.
  const std::string twice = file("twice.csv", "a,b,a\n1,2,3\n");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"train", fruit, "--shape", "3:4:2"}, fruit + ": name the column(s) to learn with --target NAME[,NAME...]"},
      {{"train", fruit, "--target", "price", "--shape", "3:4:2"}, fruit + ":1: Column \"price\" is not in the header"},
      {{"train", ragged, "--target", "c", "--shape", "3:4:2"},
       ragged + ":3: Row has 2 fields where the header has 3: column \"c\" is missing"},
      {{"train", header, "--target", "c", "--shape", "3:4:2"}, header + ":1: The file has a header but no rows"},
      {{"train", missing, "--target", "c", "--shape", "3:4:2"}, missing + ":3: Missing value in column \"a\""},
      {{"train", single, "--target", "c", "--shape", "3:4:2"},
       single + ":1: Column \"b\" has a single category, \"x\": a categorical column needs two or more"},
      {{"train", fruit, "--target", "fruit type", "--inputs", "size (cm),Farbe", "--shape", "3:4:2", "--validation",
        purple},
       purple + ":2: Category \"lila\" of column \"Farbe\" was not seen in training"},
      {{"train", longName, "--target", "a", "--shape", "3:4:2"},
       longName + ": Name \"" + std::string(60, 'n') + "...\" is too long for a label file: 1100 bytes encoded, at most 1023"},
      {{"train", twice, "--target", "b", "--shape", "3:4:2"},
       twice + ":1: Column \"a\" appears twice in the header: columns 1 and 3"},
      {{"train", IrisTrain(), "--target", "c", "--shape", "3:4:2"},
       IrisTrain() + ": --target, --inputs and --categorical name the columns of a CSV file"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", Path("out.mirk").string()});
    SCOPED_TRACE(testing::PrintToString(args));
    ExpectResult(Run(args), 1, "", "mirk: " + c.err + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(Path("out.mirk")));

  // With --missing drop the same file trains: the row with the empty field is left out, standard
  // error reports it, and the status is 0.
  const ProgramResult dropped =
      Run({"train", missing, "--target", "c", "--missing", "drop", "--shape", "3:2:2", "-o", Path("out.mirk").string()});
  ASSERT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_EQ(dropped.err, missing + ": 1 row with a missing value dropped\n");
}

// Of the example's arcs, 7 into the rules and 2 out of them lie below 3 in
// size (rule 3's frozen one stays); rules 2 and 4 lose their consequences.
TEST_F(MirkToolTest, PruneRemovesWeakArcsAndTheRulesLeftWithoutThem) {
  const std::string pruned = Path("pruned.mirk").string();
  // Nine arcs go and two rules with them, leaving 3 rules as checked next.
  ExpectResult(Run({"prune", Fan(), "--threshold", "3", "-o", pruned}), 0, "pruned: 9 arcs, 2 rules\n", "");
  const std::unique_ptr<TMirk> after = LoadMirk(pruned);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(Rules(*after), 3);
  // Conditions by rules 0, 1 and 3: what is left is 3.09 and 4.19.
  EXPECT_EQ(after->GetWeightLayer(2), (std::vector{3.09462187531842, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                                                   4.18735026661903, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
  // Prune without an output path is a usage error, status 2.
  ExpectResult(Run({"prune", Fan()}), 2, "", "mirk: --output is required\nUsage: mirk prune [OPTIONS] NET\n");
  // Rule arcs in a fully connected set, which the reader accepts: this
  // stopped the process on an assertion.
  const std::string full = Data("mirk/fully-connected-rules.mirk");
  // The file loads, but its fully connected rule arcs cannot lose single arcs, so prune refuses
  // with status 1 and names the layers.
  ExpectResult(Run({"prune", full, "-o", pruned}), 1, "",
               "mirk: " + full + ": The rule arcs from layer 3 to layer 4 are FullyConnected and cannot be removed\n");
}

}  // namespace
}  // namespace mirk::test

// mirk rules: the rules as the network computes them, one rule a line or as
// JSON, named by the default or the given labels, and their fidelity on a
// data set.
#include <string>
#include <vector>

#include "support/FileText.h"
#include "support/MirkToolTest.h"

namespace mirk::test {
namespace {

// Runs `rules` on the fan network, first with no options as the baseline and then with each option
// set in the table, expecting status 0, the exact standard output and an empty standard error each
// time; it ends by writing the baseline to a file with -o.
TEST_F(MirkToolTest, RulesAreWrittenOneALineNumberedByRuleNode) {
  // The example's rule weights: conditions 2.2 to 4.19 (and a few below
  // 0.1), consequences 2.49 to 4.5. Balanced, rule 0's weak weights on
  // InputA leave "not C" above the level.
  const std::string all =
      "rule 0: if InputA is A and not C and InputB is A then OutputA is A (\u2248 0.0473)\n"
      "rule 1: if InputA is B and InputB is A then OutputA is B (\u2248 0.519)\n"
      "rule 2: if InputA is B and InputB is B then OutputA is B (\u2248 0.519)\n"
      "rule 3: if InputA is C then OutputA is C (\u2248 0.962)\n"
      "rule 4: if InputA is A and InputB is B then OutputA is B (\u2248 0.519)\n";
  ExpectResult(Run({"rules", Fan()}), 0, all, "");
  // Each case appends its options after the network path. The as-stored case builds its expected
  // text from a shortened rule 0 plus everything in the baseline from "rule 1" on, so rules 1 to 4
  // must come out exactly as in the default listing. A threshold of 4.5 keeps no rule, which still
  // exits 0 with empty output.
  const struct {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{"--threshold-out", "3.5"},
       "rule 0: if InputA is A and not C and InputB is A then OutputA is A (\u2248 0.0473)\n"
       "rule 3: if InputA is C then OutputA is C (\u2248 0.962)\n"},
      {{"--rule-share", "0.8", "--condition-level", "4"},
       "rule 0: if InputA is A and InputB is A then OutputA is A (\u2248 0.0473)\n"
       "rule 3: if InputA is C then OutputA is C (\u2248 0.962)\n"},
      // As stored, the weak negative weight stays below a level of 2.
      {{"--as-stored", "--condition-level", "2"},
       "rule 0: if InputA is A and InputB is A then OutputA is A (\u2248 0.0473)\n" + all.substr(all.find("rule 1"))},
      {{"--all"}, all},
      {{"--threshold", "4.5"}, ""},
      {{"--threshold", "-1", "--threshold-in", "4", "--rule-share", "1"},
       "rule 3: if InputA is C then OutputA is C (\u2248 0.962)\n"},
      {{"--labels", Data("mirk/fan-named.labels"), "--rule-share", "1"},
       "rule 3: if temperature is hot then \"fan\" is fast (\u2248 0.962)\n"},
  };
  for (const auto& c : cases) {
    // Prints the option list, so a failure names the case that broke.
    SCOPED_TRACE(testing::PrintToString(c.options));
    // The command and network always come first, with the case's options after them.
    std::vector<std::string> args = {"rules", Fan()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ExpectResult(Run(args), 0, c.out, "");
  }
  const std::string out = Path("fan.rules").string();
  // With -o the listing goes to the file and nothing to standard output; the file must hold the
  // same bytes as the default listing printed above.
  ExpectResult(Run({"rules", Fan(), "-o", out}), 0, "", "");
  EXPECT_EQ(ReadFile(out), all);
}

// Prunes the fan network and lists the result with no --labels option, so the words low, medium
// and high can only come from the label file found beside pruned.mirk.
TEST_F(MirkToolTest, PruningPrintedArcsShowsInTheRules) {
  // Below 2.7 go InputB's conditions of rules 0 and 1 (2.6 and 2.2) and
  // rule 4, whose only consequence weighs 2.49.
  const std::string pruned = Path("pruned.mirk").string();
  // The summary counts removed arcs and removed rules; it must be this exact line.
  ExpectResult(Run({"prune", Fan(), "--threshold", "2.7", "-o", pruned}), 0, "pruned: 4 arcs, 1 rules\n", "");
  // Prune writes the pruned network's label file beside it, its default
  // letters made words.
  ExpectResult(Run({"rules", pruned}), 0,
               "rule 0: if InputA is low then OutputA is low (\u2248 0.0473)\n"
               "rule 1: if InputA is medium then OutputA is medium (\u2248 0.519)\n"
               "rule 2: if InputA is medium and InputB is high then OutputA is medium (\u2248 0.519)\n"
               "rule 3: if InputA is high then OutputA is high (\u2248 0.962)\n",
               "");
}

// Checks the JSON form byte for byte, layout and full-precision doubles included. With
// --rule-share 1 only rule 3 survives: one condition and one consequence, the 2 arcs that "shown"
// reports out of 15, with 40 counted unpruned. The thresholds object echoes every setting, the
// defaults and the rule share of 1 given here.
TEST_F(MirkToolTest, RulesAsJsonKeepTheClassicFieldsAndAddTheirOwn) {
  // The consequence's centre and the effect's centre are the same number, 0.962337519407, the same
  // value the text form rounds to 0.962.
  ExpectResult(Run({"rules", Fan(), "--rule-share", "1", "--json"}), 0,
               "{\n"
               "  \"rules\": [\n"
               "    {\n"
               "      \"rule\": 3,\n"
               "      \"if\": [\n"
               "        {\"input\": \"InputA\", \"is\": \"C\", \"degree\": 4.18735026661903, \"not\": false}\n"
               "      ],\n"
               "      \"then\": [\n"
               "        {\"output\": \"OutputA\", \"is\": \"C\", \"degree\": 4.5, \"not\": false, \"centre\": "
               "0.962337519407}\n"
               "      ],\n"
               "      \"effects\": [\n"
               "        {\"output\": \"OutputA\", \"centre\": 0.962337519407, \"mixed\": false}\n"
               "      ]\n"
               "    }\n"
               "  ],\n"
               "  \"arcs\": {\"shown\": 2, \"total\": 15, \"unpruned\": 40},\n"
               "  \"thresholds\": {\"condition_share\": 0.5, \"condition_level\": 0.5, \"consequence_share\": 0.1, "
               "\"rule_share\": 1, \"condition_floor\": 0, \"consequence_floor\": 0, \"balanced\": true}\n"
               "}\n",
               "");
  // A threshold of 9 removes every rule, yet --data still adds a fidelity object measured on the
  // data's 10 rows.
  const ProgramResult fidelity = Run({"rules", Fan(), "--threshold", "9", "--json", "--data", Data("mirk/fan.data")});
  EXPECT_EQ(fidelity.status, 0);
  // An empty rule list is written on one line as "[]".
  EXPECT_NE(fidelity.out.find("  \"rules\": [],\n"), std::string::npos) << fidelity.out;
  // Only the start of the fidelity object is fixed here; the figures after "rules" are not
  // checked.
  EXPECT_NE(fidelity.out.find("  \"fidelity\": {\"rows\": 10, \"measure\": \"rmse\", \"rules\": "), std::string::npos)
      << fidelity.out;
}

// With --data the text listing ends with one fidelity line, placed right after the last rule.
TEST_F(MirkToolTest, RulesWithDataEndWithTheirFidelity) {
  // Ten readings of the fan, a pruned network: every one of its 15 rule
  // arcs shows, so the rules are the network; as stored under a level of
  // 2, 14 do.
  for (const auto& [option, line] : {
           // With --all, all 15 rule arcs show, so the rules' RMSE equals the network's (0.2986)
           // and their RMS difference is 0. As stored at a condition level of 2, one arc drops,
           // the rules' RMSE rises to 0.3063 and the difference becomes 0.01245.
           std::pair{"--all", "fidelity: rules RMSE 0.2986, network 0.2986, RMS difference 0 "
                              "(10 rows; rules show 15 of 15 rule arcs, 40 unpruned)\n"},
           std::pair{"--as-stored", "fidelity: rules RMSE 0.3063, network 0.2986, RMS difference 0.01245 "
                                    "(10 rows; rules show 14 of 15 rule arcs, 40 unpruned)\n"},
       }) {
    std::vector<std::string> args = {"rules", Fan(), "--data", Data("mirk/fan.data"), option};
    // The condition level goes only with --as-stored, the same pairing the first test uses.
    if (std::string(option) == "--as-stored") args.insert(args.end(), {"--condition-level", "2"});
    const ProgramResult fan = Run(args);
    EXPECT_EQ(fan.status, 0);
    EXPECT_EQ(fan.err, "");
    // The search joins rule 4's line to the fidelity line, so it also checks that nothing comes
    // between them.
    EXPECT_NE(fan.out.find("rule 4: if InputA is A and InputB is B then OutputA is B (\u2248 0.519)\n" +
                           std::string(line)),
              std::string::npos)
        << fan.out;
  }

  // One-hot targets: accuracies, here of two rules that decide two classes.
  const std::string classes = Data("mirk/classes.mirk");
  // With two one-hot outputs, each rule states both outputs, with "not" terms, and fidelity is
  // given as class accuracy. Rules and network are each right on 75% of the 4 rows but agree on
  // the class in all of them. Unlike the fan's line, this one has no unpruned count.
  ExpectResult(Run({"rules", classes, "--data", Data("mirk/classes.data")}), 0,
               "rule 0: if InputA is B and not A then OutputA is B (\u2248 1) and not A (\u2248 0) and OutputB is A "
               "(\u2248 0) and not B (\u2248 1)\n"
               "rule 1: if InputA is A and not B then OutputA is A (\u2248 0) and not B (\u2248 1) and OutputB is B "
               "(\u2248 1) and not A (\u2248 0)\n"
               "fidelity: rules accuracy 75.0%, network 75.0%, same class 100.0% (4 rows; rules show 12 of 12 "
               "rule arcs)\n",
               "");
}

// Every case in the table fails with status 1, no standard output and a single "mirk: " line on
// standard error naming the file at fault.
TEST_F(MirkToolTest, RulesRefuseWhatTheyCannotNameOrCompare) {
  const std::string connected = Data("networks/connected.net");
  const std::string missing = Path("missing.labels").string();
  const std::string noTargets = Path("inputs.data").string();
  // A data set with zero expected outputs leaves nothing to compare the rules with.
  WriteFile(noTargets,
            "[DataSet]\n[Rows = 1]\n[Inputs = 2]\n[ExpectedOutputs = 0]\n[Data]\n0.5 0.5\n[~Data]\n[~DataSet]\n");
  const std::string empty = Path("empty.data").string();
  // Declares zero rows and holds none.
  WriteFile(empty, "[DataSet]\n[Rows = 0]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n[~Data]\n[~DataSet]\n");
  // The iris test set has 3 expected outputs, while the fan network has 1.
  const std::string iris = std::string(MIRK_EXAMPLES_DIR) + "/iris-test.data";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"rules", connected},
       "mirk: " + connected + ": not a Mirk network: the file holds a network of type Connected\n"},
      {{"rules", Fan(), "--labels", missing}, "mirk: cannot open " + missing + ": No such file or directory\n"},
      {{"rules", Fan(), "--labels", Data("mirk/misfit.labels")},
       "mirk: " + Data("mirk/misfit.labels") +
           ": the labels do not fit the network (other inputs, outputs or membership counts)\n"},
      {{"rules", Fan(), "--labels", Fan()}, "mirk: " + Fan() + ":3: [MirkLabels] expected\n"},
      {{"rules", Fan(), "-o", "/dev/full"}, "mirk: cannot write /dev/full: No space left on device\n"},
      {{"rules", Fan(), "--data", noTargets}, "mirk: " + noTargets + ": the data set has no expected outputs\n"},
      {{"rules", Fan(), "--data", empty}, "mirk: " + empty + ": the data set has no rows\n"},
      {{"rules", Fan(), "--data", iris},
       "mirk: " + iris + ": the data set has 3 expected outputs where the network has 1\n"},
      {{"rules", Data("mirk/classes.mirk"), "--data", Data("mirk/fan.data")},
       "mirk: " + Data("mirk/fan.data") + ": the data set has 1 expected outputs where the network has 2\n"},
      {{"rules", Fan(), "--data", Data("mirk/classes.data")},
       "mirk: " + Data("mirk/classes.data") + ": the data set has 1 input columns where the network reads 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExpectResult(Run(c.args), 1, "", c.err);
  }
  // An option value that does not parse is a usage error: status 2 and the usage line after the
  // message.
  ExpectResult(Run({"rules", Fan(), "--threshold", "high"}), 2, "",
               "mirk: --threshold: Value high is not a finite number\nUsage: mirk rules [OPTIONS] NET\n");
  const ProgramResult share = Run({"rules", Fan(), "--condition-share", "1.5"});
  EXPECT_EQ(share.status, 2);
  // rfind from position 0 tests for a prefix: only the start of the range message is fixed.
  EXPECT_EQ(share.err.rfind("mirk: --condition-share: ", 0), 0U) << share.err;
}

}  // namespace
}  // namespace mirk::test

// mirk rules: the rules of the library's extraction, one rule a line or as
// JSON, named by the default or the given labels.
#include <string>
#include <vector>

#include "support/MirkToolTest.h"

namespace mirk::test {
namespace {

TEST_F(MirkToolTest, RulesAreWrittenOneALine) {
  const std::string all =
      "if InputA is A and InputB is A then OutputA is A (3.81)\n"
      "if InputA is B and InputB is A then OutputA is B (3.18)\n"
      "if InputA is B and InputB is B then OutputA is B (2.93)\n"
      "if InputA is C then OutputA is C (4.5)\n"
      "if InputA is A and InputB is B then OutputA is B (2.49)\n";
  ExpectResult(Run({"rules", Fan()}), 0, all, "");
  ExpectResult(Run({"rules", Fan(), "--threshold", "0"}), 0, all, "");
  // Weights of the example: conditions 2.2 to 4.19 into the rules, 2.49 to
  // 4.5 out of them.
  const struct {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{"--threshold-out", "3"},
       "if InputA is A and InputB is A then OutputA is A (3.81)\n"
       "if InputA is B and InputB is A then OutputA is B (3.18)\n"
       "if InputA is C then OutputA is C (4.5)\n"},
      {{"--threshold", "3", "--threshold-out", "2"},
       "if InputA is A then OutputA is A (3.81)\n"
       "if InputA is B then OutputA is B (2.93)\n"
       "if InputA is C then OutputA is C (4.5)\n"},
      {{"--threshold", "4.5"}, ""},
      {{"--labels", Data("mirk/fan-named.labels"), "--threshold-in", "4"},
       "if temperature is hot then \"fan\" is fast (4.5)\n"},
      {{"--threshold-in", "4", "--json"},
       "{\n"
       "  \"rules\": [\n"
       "    {\n"
       "      \"if\": [\n"
       "        {\"input\": \"InputA\", \"is\": \"C\", \"degree\": 4.18735026661903}\n"
       "      ],\n"
       "      \"then\": [\n"
       "        {\"output\": \"OutputA\", \"is\": \"C\", \"degree\": 4.5}\n"
       "      ]\n"
       "    }\n"
       "  ]\n"
       "}\n"},
      {{"--threshold", "9", "--json"}, "{\n  \"rules\": []\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    std::vector<std::string> args = {"rules", Fan()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ExpectResult(Run(args), 0, c.out, "");
  }
  const std::string out = Path("fan.rules").string();
  ExpectResult(Run({"rules", Fan(), "-o", out}), 0, "", "");
  EXPECT_EQ(ReadFile(out), all);
}

TEST_F(MirkToolTest, RulesRefuseWhatTheyCannotName) {
  const std::string connected = Data("networks/connected.net");
  const std::string missing = Path("missing.labels").string();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"rules", connected}, "mirk: " + connected + ": not a Mirk network: the file holds a network of type Connected\n"},
      {{"rules", Fan(), "--labels", missing}, "mirk: cannot open " + missing + ": No such file or directory\n"},
      {{"rules", Fan(), "--labels", Data("mirk/misfit.labels")},
       "mirk: " + Data("mirk/misfit.labels") +
           ": the labels do not fit the network (other inputs, outputs or membership counts)\n"},
      {{"rules", Fan(), "--labels", Fan()}, "mirk: " + Fan() + ":3: [MirkLabels] expected\n"},
      {{"rules", Fan(), "-o", "/dev/full"}, "mirk: cannot write /dev/full: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExpectResult(Run(c.args), 1, "", c.err);
  }
  ExpectResult(Run({"rules", Fan(), "--threshold", "high"}), 2, "",
               "mirk: --threshold: Value high is not a finite number\nUsage: mirk rules [OPTIONS] NET\n");
}

}  // namespace
}  // namespace mirk::test

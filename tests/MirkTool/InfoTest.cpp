// mirk info: the description of a network as text and as JSON.
#include <string>

#include "support/MirkToolTest.h"

namespace mirk::test {
namespace {

// Each case runs info twice, as text and with --json, and expects exit 0, an empty standard error
// and output equal byte for byte to a fixture; a Mirk network and a network of type Connected
// share the same path.
TEST_F(MirkToolTest, InfoDescribesMirkAndOtherNetworks) {
  const struct {
    std::string net;
    // A stem with no extension: "mirk/fan" becomes the fixtures mirk/fan.info and mirk/fan.json.
    std::string expected;  // fixture beside the text form
  } cases[] = {
      {Fan(), "mirk/fan"},
      {Data("networks/connected.net"), "mirk/connected"},
  };
  for (const auto& c : cases) {
    // Tags every failure in the loop with the network's path, so a mismatch shows which case
    // failed.
    SCOPED_TRACE(c.net);
    ExpectResult(Run({"info", c.net}), 0, ReadFile(Data(c.expected + ".info")), "");
    ExpectResult(Run({"info", "--json", c.net}), 0, ReadFile(Data(c.expected + ".json")), "");
  }
}

TEST_F(MirkToolTest, InfoNamesCentresByTheLabelsAndNumbersTheRules) {
  const ProgramResult named = Run({"info", Fan(), "--labels", Data("mirk/fan-named.labels")});
  ASSERT_EQ(named.status, 0) << named.err;
  const std::string text = named.out;
  // Compares only from the input table onwards, leaving out the lines above it; if that heading
  // were missing, find would give npos and substr would throw std::out_of_range.
  const std::string variables = text.substr(text.find("input  name"));
  // The label file's names replace the defaults, and centres show six significant digits, so
  // 0.081372490612 prints as 0.0813725.
  EXPECT_EQ(variables,
            "input  name           memberships  centres\n"
            "    0  temperature              3  cold 0.0813725, 'mild' 0.473918, hot 0.928164\n"
            "    1  humidity&more            2  dry 0.116541, wet 0.861203\n"
            "\n"
            "rules  5\n"
            "\n"
            "rule  conditions  consequences  strongest  shown\n"
            "   0           3             1    3.81264  yes\n"
            "   1           2             1    3.17751  yes\n"
            "   2           2             1    2.93318  yes\n"
            "   3           1             1        4.5  yes\n"
            "   4           2             1    2.48852  yes\n"
            "\n"
            "output  name   memberships  centres\n"
            "     0  \"fan\"            3  slow 0.0472819, medium 0.518806, fast 0.962338\n");
  // Every digit on request; rules that mirk rules leaves out say so.
  const ProgramResult all = Run({"info", Fan(), "--all-digits"});
  // With no labels the default names InputA and A, B, C stay, and --all-digits prints the full
  // 0.081372490612.
  EXPECT_NE(all.out.find("    0  InputA            3  A 0.081372490612, B 0.473918260447, C 0.928164377215\n"),
            std::string::npos)
      << all.out;
  const ProgramResult classes = Run({"info", Data("mirk/classes.mirk")});
  // Rule 0 of classes.mirk has four consequences, where every rule of fan has one.
  EXPECT_NE(classes.out.find("   0           2             4         10  yes\n"), std::string::npos) << classes.out;

  const std::string connected = Data("networks/connected.net");
  // Label errors exit 1 with nothing on standard output: first a label file given for a network
  // that is not Mirk, then one whose counts do not match fan.
  ExpectResult(Run({"info", connected, "--labels", Data("mirk/fan-named.labels")}), 1, "",
               "mirk: " + Data("mirk/fan-named.labels") +
                   ": labels name the parts of a Mirk network, not of a network of type Connected\n");
  ExpectResult(Run({"info", Fan(), "--labels", Data("mirk/misfit.labels")}), 1, "",
               "mirk: " + Data("mirk/misfit.labels") +
                   ": the labels do not fit the network (other inputs, outputs or membership counts)\n");
}

}  // namespace
}  // namespace mirk::test

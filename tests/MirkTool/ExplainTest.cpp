// mirk explain: a network's answer for each row and the rules that moved
// it, in the words of its labels.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/MirkToolTest.h"

namespace mirk::test {
namespace {

// Row 2 of the fan data, 0.9 and 0.1: temperature 0.9 lies between the
// centres of mild (0.474) and hot (0.928), humidity 0.1 below dry's. Rule
// 0 also weighs hot with -1.35, which lowers the rule's strength
// (sigmoid(2.6 - 1.35 * 0.938)) and shows, as mirk rules shows it.
TEST_F(MirkToolTest, ExplainShowsTheAnswerAndTheRulesThatMovedIt) {
  const std::string net = Path("fan.mirk").string();
  std::filesystem::copy_file(Fan(), net);
  std::filesystem::copy_file(Data("mirk/fan-named.labels"), Path("fan.labels"));
  const std::string row2 =
      "row 2: \"fan\" 0.51496\n"
      "  rule 3 (0.981): if temperature is hot (0.938) then \"fan\" is fast\n"
      "  rule 0 (0.791): if temperature is cold (0) and not hot (0.062) and humidity&more is dry (1) then \"fan\" is "
      "slow\n";
  ExpectResult(Run({"explain", net, Data("mirk/fan.data"), "--row", "2", "--top", "2"}), 0, row2, "");

  // CSV columns by name, in any order; lines named.
  ProgramInput in;
  in.in = "humidity&more,temperature\n0.5,0.5\n0.1,0.9\n";
  const ProgramResult csv = Run({"explain", net, "-", "--top", "2"}, in);
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.substr(csv.out.find("row 1 (line 3)")), "row 1 (line 3)" + row2.substr(5));

  const std::string all = Run({"explain", net, Data("mirk/fan.data"), "--top", "1"}).out;
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 20);
  ExpectResult(Run({"explain", net, Data("mirk/fan.data"), "--row", "10"}), 1, "",
               "mirk: " + Data("mirk/fan.data") + ": --row 10: the file has 10 rows, 0 to 9\n");
  ExpectResult(Run({"explain", net, Data("mirk/fan.data"), "--row", "-1"}), 2, "",
               "mirk: --row: rows are counted from 0\nUsage: mirk explain [OPTIONS] NET DATA\n");
}

}  // namespace
}  // namespace mirk::test

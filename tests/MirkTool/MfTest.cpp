// mirk mf: a Mirk network's membership functions as an MF list file (the
// inputs' list, then the outputs'), and such a file's centres written into
// a copy of the network.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FileHandler/NetworkFile.h"
#include "FileHandler/NetworkWriter.h"
#include "FileHandler/ParseTools.h"
#include "FileHandler/TFuzzyMFFiler.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/RuleExtraction/TMirkRule.h"
#include "Mirk/TMirk.h"
#include "support/MirkToolTest.h"

namespace mirk::test {
namespace {

// Loads whatever network type the file holds, then gives up the generic owner and casts the
// pointer to TMirk; callers use it only on Mirk files.
std::unique_ptr<TMirk> LoadMirkFile(const std::string& path) {
  ScratchBuffer buffer;
  std::unique_ptr<TBasicNetwork> net = LoadNetwork(buffer, path);
  return std::unique_ptr<TMirk>(dynamic_cast<TMirk*>(net.release()));
}

// Built at compile time by joining the data-directory macro with a string literal.
std::string FanPath() { return MIRK_TEST_DATA_DIR "/mirk/fan.mirk"; }

// The expected output comes from the library itself: GetMirkMF with default labels fills the input
// and output lists, saved one after the other, and the tool must print the same bytes.
TEST_F(MirkToolTest, MfWritesTheInputAndOutputListsOfTheNetwork) {
  const std::unique_ptr<TMirk> fan = LoadMirkFile(FanPath());
  std::unique_ptr<TMFSetList> inputs, outputs;
  TMirkRule::GetMirkMF(*fan, *GenerateLabels(*fan), inputs, outputs);
  std::ostringstream expected;
  TFuzzyMFFiler().SaveMFList(expected, *inputs);
  TFuzzyMFFiler().SaveMFList(expected, *outputs);
  // Makes sure the outputs list really was written, so the comparison covers more than the inputs.
  ASSERT_NE(expected.str().find("[ListName = Outputs]"), std::string::npos);

  ExpectResult(Run({"mf", Fan()}), 0, expected.str(), "");
  const std::string out = Path("fan.mf").string();
  ExpectResult(Run({"mf", Fan(), "-o", out}), 0, "", "");
  EXPECT_EQ(ReadFile(out), expected.str());

  // With a label file, the names from the labels appear in the MF entries in place of the
  // defaults.
  const ProgramResult named = Run({"mf", Fan(), "--labels", Data("mirk/fan-named.labels")});
  EXPECT_EQ(named.status, 0);
  EXPECT_NE(named.out.find("[Name=temperature Index=0 Type=Triangular ]\n"), std::string::npos) << named.out;
}

// What --set reads is only the centres: the list of the network itself
// gives the network back, a moved centre moves that weight alone.
TEST_F(MirkToolTest, MfSetWritesTheCentresIntoACopyOfTheNetwork) {
  const std::string lists = Path("fan.mf").string();
  ASSERT_EQ(Run({"mf", Fan(), "-o", lists}).status, 0);
  const std::unique_ptr<TMirk> fan = LoadMirkFile(FanPath());
  std::ostringstream written;
  ScratchBuffer buffer;
  // The unchanged network written to memory; applying --set with the network's own lists must
  // reproduce these bytes exactly.
  WriteNetwork(buffer, written, *fan);

  const std::string same = Path("same.mirk").string();
  ExpectResult(Run({"mf", Fan(), "--set", lists, "-o", same}), 0, "", "");
  EXPECT_EQ(ReadFile(same), written.str());
  ProgramInput in;
  in.in = ReadFile(lists);
  // "-" reads the lists from standard input and writes the network to standard output.
  ExpectResult(Run({"mf", Fan(), "--set", "-", "-o", "-"}, in), 0, written.str(), "");

  std::string text = ReadFile(lists);
  const std::string first = "[Centre=0.081372490612 ";
  // Asserts that this is the very first centre in the file, the first membership of input 0, so
  // only condition 0 is changed below.
  ASSERT_EQ(text.find(first), text.find("[Centre="));
  text.replace(text.find(first), first.size(), "[Centre=0.25 ");
  WriteFile(lists, text);
  const std::string moved = Path("moved.mirk").string();
  ExpectResult(Run({"mf", Fan(), "--set", lists, "-o", moved}), 0, "", "");
  const std::unique_ptr<TMirk> result = LoadMirkFile(moved);
  // Conditions 0 to 2 belong to input 0 and 3 to 4 to input 1, matching fan's counts of 3 and 2
  // memberships.
  for (int condition = 0; condition < 5; ++condition) {
    double before = 0, after = 0;
    fan->GetWeightValue(1, condition < 3 ? 0 : 1, condition, before);
    result->GetWeightValue(1, condition < 3 ? 0 : 1, condition, after);
    // An exact comparison works because 0.25 is exactly representable; every other weight must be
    // bit-identical to the original.
    EXPECT_EQ(after, condition == 0 ? 0.25 : before) << condition;
  }
}

TEST_F(MirkToolTest, MfRefusesListsThatDoNotFit) {
  const std::string out = Path("out.mirk").string();
  const std::string lists = Path("fan.mf").string();
  ASSERT_EQ(Run({"mf", Fan(), "-o", lists}).status, 0);
  const std::string full = ReadFile(lists);
  const std::string inputsOnly = Path("inputs-only.mf").string();
  // Searching from offset 1 skips the header at the very start and cuts before the second list, so
  // the reader reaches end of file while expecting the outputs list.
  WriteFile(inputsOnly, full.substr(0, full.find("[MFList]", 1)));
  // Lists of another network, whose counts fit but whose shapes do not.
  const std::string otherNetwork = Path("other.mf").string();
  // Two copies of a two-set list, so the counts fit but the membership types do not.
  WriteFile(otherNetwork, ReadFile(Data("mflists/two-sets.mflist")) + ReadFile(Data("mflists/two-sets.mflist")));
  // The first centre of InputA moved beyond its last (0.928...).
  const std::string disordered = Path("disordered.mf").string();
  const std::string first = "[Centre=0.081372490612 ";
  ASSERT_NE(full.find(first), std::string::npos);
  // 0.95 is above the last centre, 0.928164, so the centres of InputA are no longer ascending.
  WriteFile(disordered, std::string(full).replace(full.find(first), first.size(), "[Centre=0.95 "));
  const std::string missing = Path("missing.mf").string();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"mf", Fan(), "--set", missing, "-o", out}, "mirk: cannot open " + missing + ": No such file or directory\n"},
      {{"mf", Fan(), "--set", inputsOnly, "-o", out}, "mirk: " + inputsOnly + ":54: [MFList] expected\n"},
      {{"mf", Fan(), "--set", Fan(), "-o", out}, "mirk: " + Fan() + ":3: [MFList] expected\n"},
      {{"mf", Fan(), "--set", otherNetwork, "-o", out},
       "mirk: " + otherNetwork + ": Inappropriate Input MF type: Should be LeftShouldered\n"},
      {{"mf", Fan(), "--set", disordered, "-o", out},
       "mirk: " + disordered + ": Input MF centres out of order in InputA\n"},
      {{"mf", Data("networks/connected.net"), "-o", out},
       "mirk: " + Data("networks/connected.net") + ": not a Mirk network: the file holds a network of type Connected\n"},
      {{"mf", Fan(), "-o", "/dev/full"}, "mirk: cannot write /dev/full: No space left on device\n"},
      {{"mf", Fan(), "--set", lists, "-o", "/dev/full"}, "mirk: cannot write /dev/full: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Reset before each case; every refusal must exit 1 and leave this file as it was.
    WriteFile(out, "keep me\n");
    ExpectResult(Run(c.args), 1, "", c.err);
    EXPECT_EQ(ReadFile(out), "keep me\n");
  }
  // --set with no --output is a usage error, so it exits 2 and prints the mf usage.
  ExpectResult(Run({"mf", Fan(), "--set", lists}), 2, "",
               "mirk: --set requires --output\nUsage: mirk mf [OPTIONS] NET\n");
}

}  // namespace
}  // namespace mirk::test

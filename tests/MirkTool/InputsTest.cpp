// The label file beside a network (its name with the extension .labels):
// read without being told, overridden by --labels, passed over with a
// warning when it does not fit; written by every command that writes a
// network, with the names it had.
#include <filesystem>
#include <string>
#include <vector>

#include "support/MirkToolTest.h"

namespace mirk::test {
namespace {

TEST_F(MirkToolTest, TheLabelFileBesideANetworkNamesItUnlessAnotherIsGiven) {
  const std::string net = Path("fan.mirk").string();
  std::filesystem::copy_file(Fan(), net);
  const std::vector<std::string> rules = {"rules", net, "--rule-share", "1"};
  ExpectResult(Run(rules), 0, "rule 3: if InputA is C then OutputA is C (\u2248 0.962)\n", "");

  std::filesystem::copy_file(Data("mirk/fan-named.labels"), Path("fan.labels"));
  ExpectResult(Run(rules), 0, "rule 3: if temperature is hot then \"fan\" is fast (\u2248 0.962)\n", "");
  ASSERT_EQ(Run({"labels", net, "-o", Path("default.labels").string()}).status, 0);
  std::vector<std::string> given = rules;
  given.insert(given.end(), {"--labels", Path("default.labels").string()});
  ExpectResult(Run(given), 0, "rule 3: if InputA is C then OutputA is C (\u2248 0.962)\n", "");

  // Names are tokens in the file and read decoded.
  std::string text = ReadFile(Path("fan.labels"));
  text.replace(text.find("temperature"), 11, "temp%C3%A9rature%20(%C2%B0C)");
  WriteFile(Path("fan.labels"), text);
  ExpectResult(Run(rules), 0, "rule 3: if temp\xC3\xA9rature (\xC2\xB0" "C) is hot then \"fan\" is fast (\u2248 0.962)\n", "");

  std::filesystem::copy_file(Data("mirk/misfit.labels"), Path("fan.labels"),
                             std::filesystem::copy_options::overwrite_existing);
  ExpectResult(Run(rules), 0, "rule 3: if InputA is C then OutputA is C (\u2248 0.962)\n",
               "mirk: warning: " + Path("fan.labels").string() +
                   ": the labels do not fit the network (other inputs, outputs or membership counts); default "
                   "names used instead\n");

  // A name without an extension gets one.
  std::filesystem::copy_file(Fan(), Path("fannet"));
  std::filesystem::copy_file(Data("mirk/fan-named.labels"), Path("fannet.labels"));
  ExpectResult(Run({"rules", Path("fannet").string(), "--rule-share", "1"}), 0,
               "rule 3: if temperature is hot then \"fan\" is fast (\u2248 0.962)\n", "");
}

// Names a person gave stay; default letters become words by the order of
// the centres; a network written in place goes alone.
TEST_F(MirkToolTest, NetworksMirkWritesTakeTheirNamesAlong) {
  const std::string net = Path("fan.mirk").string();
  std::filesystem::copy_file(Fan(), net);
  ASSERT_EQ(Run({"prune", net, "-o", Path("bare.mirk").string()}).status, 0);
  const std::string bare = ReadFile(Path("bare.labels"));
  for (const char* line : {"[Input=0 Label=InputA ]", "[Condition=0 Label=low ]", "[Condition=1 Label=medium ]",
                           "[Condition=4 Label=high ]", "[Action=2 Label=high ]"}) {
    EXPECT_NE(bare.find(line), std::string::npos) << line << "\n" << bare;
  }

  std::filesystem::copy_file(Data("mirk/fan-named.labels"), Path("fan.labels"));
  ASSERT_EQ(Run({"prune", net, "-o", Path("pruned.mirk").string()}).status, 0);
  ASSERT_EQ(Run({"mf", net, "-o", Path("fan.mf").string()}).status, 0);
  ASSERT_EQ(Run({"mf", net, "--set", Path("fan.mf").string(), "-o", Path("moved.mirk").string()}).status, 0);
  for (const char* written : {"pruned.labels", "moved.labels"}) {
    const std::string labels = ReadFile(Path(written));
    for (const char* line : {"[Input=0 Label=temperature ]", "[Condition=1 Label='mild' ]", "[Action=2 Label=fast ]"})
      EXPECT_NE(labels.find(line), std::string::npos) << written << ": " << line << "\n" << labels;
  }

  ExpectResult(Run({"prune", net, "-o", "/dev/null"}), 0, "pruned: 0 arcs, 0 rules\n", "");
}

}  // namespace
}  // namespace mirk::test

// The conventions every mirk subcommand shares: usage errors exit 2 with the
// message and the usage, file failures exit 1 with one "mirk: " line, and an
// output file is either complete or untouched.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/MirkToolTest.h"

namespace mirk::test {
namespace {

namespace fs = std::filesystem;

// Each case expects exit 2 and an empty standard output; the message is followed by the usage of
// whichever parser refused, the top-level one or the info or labels one.
TEST_F(MirkToolTest, UsageErrorsExitTwoWithTheMessageAndTheUsage) {
  const std::string usage = "Usage: mirk [OPTIONS] SUBCOMMAND\n";
  const std::string infoUsage = "Usage: mirk info [OPTIONS] NET\n";
  const std::string labelsUsage = "Usage: mirk labels [OPTIONS] NET\n";
  const struct {
    // Arguments after the program name; an empty list means no subcommand at all.
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "mirk: A subcommand is required\n" + usage},
      {{"frob", Fan()}, "mirk: unknown subcommand: frob\n" + usage},
      {{"--frob"}, "mirk: The following argument was not expected: --frob\n" + usage},
      {{"info"}, "mirk: NET is required\n" + infoUsage},
      {{"info", "--bogus", Fan()}, "mirk: The following argument was not expected: --bogus\n" + infoUsage},
      {{"info", Fan(), Fan()}, "mirk: The following argument was not expected: " + Fan() + "\n" + infoUsage},
      {{"labels", Fan(), "-o"}, "mirk: --output: 1 required FILE missing\n" + labelsUsage},
  };
  for (const auto& c : cases) {
    // Prints the argument vector into the trace, so a failure names the case.
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExpectResult(Run(c.args), 2, "", c.err);
  }
}

// Numeric options refuse NaN, infinities and values out of their range,
// naming the range in a few words.
TEST_F(MirkToolTest, NumericOptionsRefuseWhatIsNotAFiniteNumberInRange) {
  const std::string pruneUsage = "Usage: mirk prune [OPTIONS] NET\n";
  const std::string rulesUsage = "Usage: mirk rules [OPTIONS] NET\n";
  const std::string trainUsage = "Usage: mirk train [OPTIONS] DATA\n";
  // None of these refused runs may create this file; the check after the loop shows that options
  // are checked before any output is opened.
  const std::string out = Path("numeric-option.mirk").string();
  const std::string data = Data("mirk/fan.data");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"prune", Fan(), "-o", out, "--threshold", "-1"},
       "mirk: --threshold: Value -1 is not a finite number of at least 0\n" + pruneUsage},
      {{"prune", Fan(), "-o", out, "--threshold", "nan"},
       "mirk: --threshold: Value nan is not a finite number of at least 0\n" + pruneUsage},
      {{"rules", Fan(), "--threshold", "inf"}, "mirk: --threshold: Value inf is not a finite number\n" + rulesUsage},
      {{"train", data, "--shape", "2:2:2", "-o", out, "--holdout", "nan"},
       "mirk: --holdout: Value nan is not a number from 0 to 1\n" + trainUsage},
      {{"train", data, "--shape", "2:2:2", "-o", out, "--learning-rate", "0"},
       "mirk: --learning-rate: Value 0 is not a finite number above 0\n" + trainUsage},
      {{"train", data, "--shape", "2:2:2", "-o", out, "--init-range", "-inf"},
       "mirk: --init-range: Value -inf is not a finite number of at least 0\n" + trainUsage},
      // Penalty values: these trained nothing and exited 0.
      {{"train", data, "--shape", "2:2:2", "-o", out, "--penalty", "(QUADPENALTY :EPSILON2 nan)"},
       "mirk: --penalty: EPSILON2 nan is not a finite number of at least 0\n" + trainUsage},
      {{"train", data, "--shape", "2:2:2", "-o", out, "--penalty", "(QUADPENALTY :EPSILON2 inf)"},
       "mirk: --penalty: EPSILON2 inf is not a finite number of at least 0\n" + trainUsage},
      {{"train", data, "--shape", "2:2:2", "-o", out, "--penalty", "(quadpenalty :epsilon1 0.1 :beta -5)"},
       "mirk: --penalty: BETA -5 is not a finite number of at least 0\n" + trainUsage},
      {{"train", data, "--shape", "2:2:2", "-o", out, "--penalty", "(LWF :LEARNINGRATE nan :FORGETTINGRATE 1)"},
       "mirk: --penalty: LEARNINGRATE nan is not a finite number of at least 0\n" + trainUsage},
      {{"train", data, "--shape", "2:2:2", "-o", out, "--penalty", "(LWF :LEARNINGRATE 1 :FORGETTINGRATE x)"},
       "mirk: --penalty: Value (LWF :LEARNINGRATE 1 :FORGETTINGRATE x) holds x, which is not a number\n" +
           trainUsage},
      {{"train", data, "--shape", "2:2:2", "-o", out, "--penalty", "(DECAY)"},
       "mirk: --penalty: unknown penalty DECAY (NONE, QUADPENALTY or LWF)\n" + trainUsage},
      {{"train", data, "--shape", "2:2:2", "-o", out, "--penalty", "(LWF"},
       "mirk: --penalty: Value (LWF is not a parameter structure\n" + trainUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExpectResult(Run(c.args), 2, "", c.err);
  }
  // One check after all the cases: the file must not exist after any of the runs.
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(MirkToolTest, HelpAndVersionGoToStandardOutput) {
  ExpectResult(Run({"--version"}), 0, "mirk " MIRK_VERSION "\n", "");

  const ProgramResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // The search starts where the previous name was found, so each name must come after the one
  // before it; once one is missing, at is npos and every later search also fails.
  size_t at = 0;
  for (const char* name : {"info", "labels", "recall", "rules", "mf", "plot", "train", "prune", "export"}) {
    // The match needs a newline, two spaces and a trailing space, so it only hits a name that
    // begins a listing line, not one inside a description.
    at = help.out.find(std::string("\n  ") + name + " ", at);
    EXPECT_NE(at, std::string::npos) << name << " listed in order";
  }

  // The operands each subcommand's usage line must name after [OPTIONS].
  const struct {
    const char* name;
    const char* usage;
  } subs[] = {
      {"info", "NET"}, {"labels", "NET"}, {"recall", "NET DATA"}, {"rules", "NET"},
      {"mf", "NET"},   {"plot", "NET"},   {"train", "DATA"},      {"prune", "NET"},
      {"export", "NET"},
  };
  for (const auto& sub : subs) {
    SCOPED_TRACE(sub.name);
    // Help for a subcommand also exits 0 and writes only to standard output.
    const ProgramResult r = Run({sub.name, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(std::string("Usage: mirk ") + sub.name + " [OPTIONS] " + sub.usage + "\n"),
              std::string::npos)
        << r.out;
  }
  // What recall holds at once is in its help.
  EXPECT_NE(Run({"recall", "--help"}).out.find("memory\nholds one stretch of N rows"), std::string::npos);
}

// Every subcommand reads its network the same way; the message names the
// file and, for a format error, the line.
TEST_F(MirkToolTest, NetworkThatDoesNotLoadIsOneLineNamingTheFile) {
  // Never created, so opening it fails with ENOENT.
  const std::string missing = Path("missing.mirk").string();
  const struct {
    std::string net;
    std::string err;
  } cases[] = {
      {missing, "mirk: cannot open " + missing + ": No such file or directory\n"},
      {dir_.string(), "mirk: cannot open " + dir_.string() + ": Is a directory\n"},
      {Data("tagwright/unknown-keyword.mirk"),
       "mirk: " + Data("tagwright/unknown-keyword.mirk") + ":5: Unknown keyword\n"},
      {Data("mirk/bad-flag.mirk"),
       "mirk: " + Data("mirk/bad-flag.mirk") + ":102: Trainable flag of an arc must be T or F\n"},
      {Data("tagwright/simple-condition-layer.mirk"),
       "mirk: " + Data("tagwright/simple-condition-layer.mirk") + ": Incomplete Mirk network\n"},
  };
  // Every listed subcommand is run with every case, 25 runs in all, and each must give the same
  // single line. A format error gives file:line, and an incomplete network gives the file alone.
  for (const char* sub : {"info", "labels", "rules", "mf", "plot"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(sub) + " " + c.net);
      ExpectResult(Run({sub, c.net}), 1, "", c.err);
    }
  }
}

// Info is not in the list because it also describes other network types; these four refuse them
// with exit 1.
TEST_F(MirkToolTest, SubcommandsForMirkNetworksRefuseOtherTypes) {
  const std::string net = Data("networks/connected.net");
  for (const char* sub : {"labels", "rules", "mf", "plot"}) {
    SCOPED_TRACE(sub);
    ExpectResult(Run({sub, net}), 1, "",
                 "mirk: " + net + ": not a Mirk network: the file holds a network of type Connected\n");
  }
}

// Output files are written beside their target and renamed into place: a
// failed run leaves an existing file as it was and no stray file behind.
TEST_F(MirkToolTest, FailedRunLeavesTheOutputFileAsItWas) {
  const fs::path out = Path("out.txt");
  for (const char* sub : {"labels", "plot"}) {
    SCOPED_TRACE(sub);
    // Written again on each pass, so one subcommand's result cannot hide another's.
    WriteFile(out, "keep me\n");
    ExpectResult(Run({sub, Data("mirk/bad-flag.mirk"), "-o", out.string()}), 1, "",
                 "mirk: " + Data("mirk/bad-flag.mirk") + ":102: Trainable flag of an arc must be T or F\n");
    EXPECT_EQ(ReadFile(out), "keep me\n");
  }
  // The image cannot be drawn only after everything has loaded.
  ExpectResult(Run({"plot", Data("mirk/infinite-centre.mirk"), "-o", out.string()}), 1, "",
               "mirk: " + Data("mirk/infinite-centre.mirk") +
                   ": membership centre inf of OutputA (output 0) cannot be drawn\n");
  // Plot fails here only when it draws, after a successful load, and the existing file must still
  // be untouched.
  EXPECT_EQ(ReadFile(out), "keep me\n");

  // A temporary file left beside the target would show up as an extra entry; only out.txt, stderr
  // and stdout may remain.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"out.txt", "stderr", "stdout"}));
}

TEST_F(MirkToolTest, OutputThatCannotBeWrittenIsAFailure) {
  // The parent directory does not exist, so the file cannot be created.
  const std::string noDir = Path("no-such-dir/x.svg").string();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"labels", Fan(), "-o", noDir}, "mirk: cannot create " + noDir + ": No such file or directory\n"},
      {{"plot", Fan(), "-o", dir_.string()}, "mirk: cannot write " + dir_.string() + ": Is a directory\n"},
      {{"labels", Fan(), "-o", "/dev/full"}, "mirk: cannot write /dev/full: No space left on device\n"},
      {{"plot", Fan(), "-o", "/dev/full"}, "mirk: cannot write /dev/full: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExpectResult(Run(c.args), 1, "", c.err);
  }
  // A failed create must not make the missing directory as a side effect.
  EXPECT_FALSE(fs::exists(Path("no-such-dir")));
}

TEST_F(MirkToolTest, StandardOutputThatCannotBeWrittenIsAFailure) {
  ProgramInput full;
  // The child's standard output goes to /dev/full, so every write to it fails with ENOSPC.
  full.outPath = "/dev/full";
  // The network files go to a real path, so the only failing write is the summary printed on
  // standard output.
  const std::string net = Path("written.mirk").string();
  // The summary lines of train and prune: these exited 0.
  const std::vector<std::string> calls[] = {
      {"info", Fan()},  {"labels", Fan()}, {"rules", Fan()}, {"mf", Fan()}, {"plot", Fan()},
      {"train", Data("mirk/fan.data"), "--from", Fan(), "--epochs", "2", "-o", net},
      {"prune", Fan(), "-o", net},
  };
  for (const auto& args : calls) {
    SCOPED_TRACE(args[0]);
    const ProgramResult r = Run(args, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mirk: cannot write standard output: No space left on device\n");
  }
}

// Replacing a file keeps what its name stood for: its permission bits, and
// a symbolic link stays a link to the rewritten file.
TEST_F(MirkToolTest, OutputReplacesTheFileBehindItsName) {
  const fs::path file = Path("fan.labels");
  const fs::path link = Path("link.labels");
  WriteFile(file, "old\n");
  // 0640 gives owner read and write plus group read, the bits checked after the rewrite.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  // The link target is a bare file name, so it resolves relative to the link's own directory.
  fs::create_symlink(file.filename(), link);

  // Output goes through the link, and the file behind it must be replaced while the link itself
  // stays a link.
  ExpectResult(Run({"labels", Fan(), "-o", link.string()}), 0, "", "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(file), ReadFile(Data("labels/default-3-2-3.labels")));
  // Masking with perms::all drops the set-id and sticky bits, so only the nine permission bits are
  // compared with 0640.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace mirk::test

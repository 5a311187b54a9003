// The README's sessions marked ```console are true: each command runs, in
// a folder of its section's own with the examples at hand, and prints
// what the README shows (standard error merged in, as a terminal shows
// it; a line "..." stands for any lines).
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/MirkToolTest.h"

namespace mirk::test {
namespace {

struct Command {
  std::string text;  // as the README writes it, continuation lines included
  std::vector<std::string> output;
};

struct Session {
  std::string section;  // the heading it stands under
  std::vector<Command> commands;
};

std::vector<Session> ConsoleSessions(const std::string& readme) {
  std::vector<Session> sessions;
  std::istringstream lines(readme);
  std::string line, section;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!inside && line.rfind("#", 0) == 0) section = line;
    if (!inside && line == "```console") {
      inside = true;
      sessions.push_back({section, {}});
      continue;
    }
    if (!inside) continue;
    if (line == "```") {
      inside = false;
      continue;
    }
    std::vector<Command>& commands = sessions.back().commands;
    const bool continued = !commands.empty() && commands.back().output.empty() && !commands.back().text.empty() &&
                           commands.back().text.back() == '\\';
    if (continued) {
      commands.back().text += "\n" + line;
    } else if (line.rfind("$ ", 0) == 0) {
      commands.push_back({line.substr(2), {}});
    } else {
      EXPECT_FALSE(commands.empty()) << section << ": output before any command: " << line;
      if (!commands.empty()) commands.back().output.push_back(line);
    }
  }
  return sessions;
}

// Whether the lines match the expected ones, "..." matching any lines.
bool Matches(const std::vector<std::string>& expected, std::size_t e, const std::vector<std::string>& actual,
             std::size_t a) {
  if (e == expected.size()) return a == actual.size();
  if (expected[e] == "...") {
    for (std::size_t skip = a; skip <= actual.size(); ++skip)
      if (Matches(expected, e + 1, actual, skip)) return true;
    return false;
  }
  return a < actual.size() && expected[e] == actual[a] && Matches(expected, e + 1, actual, a + 1);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

TEST_F(MirkToolTest, TheReadmeSessionsPrintWhatTheyShow) {
  const std::vector<Session> sessions =
      ConsoleSessions(ReadFile(std::filesystem::path(MIRK_EXAMPLES_DIR).parent_path() / "README.md"));
  ASSERT_GE(sessions.size(), 2u);
  int folder = 0;
  std::string lastSection;
  std::filesystem::path dir;
  for (const Session& session : sessions) {
    if (session.section != lastSection) {
      lastSection = session.section;
      dir = dir_ / std::to_string(folder++);
      std::filesystem::create_directories(dir);
      std::filesystem::create_directory_symlink(MIRK_EXAMPLES_DIR, dir / "examples");
    }
    for (const Command& command : session.commands) {
      SCOPED_TRACE(session.section + ": " + command.text);
      const std::string shell = "cd '" + dir.string() + "' && { " +
                                Replaced(command.text, "build/run/mirk", "'" MIRK_CLI_PATH "'") + "\n} 2>&1";
      const ProgramResult r = RunProgram("/bin/sh", {"-c", shell}, dir);
      std::vector<std::string> printed;
      std::istringstream out(r.out);
      for (std::string line; std::getline(out, line);) printed.push_back(line);
      EXPECT_TRUE(Matches(command.output, 0, printed, 0)) << "printed:\n" << r.out;
    }
  }
}

}  // namespace
}  // namespace mirk::test

// The fixture of the mirk command's tests: runs the built binary in a
// scratch directory of the test's own and compares status and streams.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/RunProgram.h"

#ifndef MIRK_CLI_PATH
#error "MIRK_CLI_PATH names the mirk binary under test"
#endif

namespace mirk::test {

class MirkToolTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestDir("MirkTool"); }

  ProgramResult Run(const std::vector<std::string>& args, const ProgramInput& input = {}) const {
    return RunProgram(MIRK_CLI_PATH, args, dir_, input);
  }

  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  static std::string Data(const std::string& name) { return std::string(MIRK_TEST_DATA_DIR) + "/" + name; }
  static std::string Fan() { return Data("mirk/fan.mirk"); }

  // Thirty fruits: the colour (in German, a categorical column) names the
  // kind; the size says nothing; a note column is no input.
  static std::string FruitCsv() {
    const char* colours[] = {"rot", "grün", "blau"};
    const char* kinds[] = {"apple", "pear", "plum"};
    std::string text = "size (cm),Farbe,fruit type,note\n";
    for (int i = 0; i < 30; ++i) {
      text += std::to_string(2 + (i * 7 % 10) / 2) + "," + colours[i % 3] + "," + kinds[i % 3] + ",n" +
              std::to_string(i) + "\n";
    }
    return text;
  }

  // The arguments that learn fruit.csv (written by the caller) into
  // fruit.mirk and fruit.labels: a network that names every fruit right.
  std::vector<std::string> TrainFruitArgs() const {
    return {"train", Path("fruit.csv").string(), "--target", "fruit type", "--inputs", "size (cm),Farbe",
            "--shape", "2:4:2", "--epochs", "100", "-o", Path("fruit.mirk").string()};
  }

  std::filesystem::path dir_;
};

}  // namespace mirk::test

// examples/fan.mirk behaves as its comments say, and as the README's table
// shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Common/NumberText.h"
#include "FileHandler/NetworkFile.h"
#include "NeuralNets/TBasicNetwork.h"
#include "support/FileText.h"

namespace mirk {
namespace {

// Loads the example network, recalls each case below, and checks both the speed it returns (to
// within 0.0005) and that the README's table holds the same row.
TEST(FanExample, SpeedFollowsTheRulesAsTheReadmeShows) {
  const std::filesystem::path examples(MIRK_EXAMPLES_DIR);
  ScratchBuffer buffer;
  const std::unique_ptr<TBasicNetwork> fan = LoadNetwork(buffer, (examples / "fan.mirk").string());
  // The README sits one directory above the examples directory; ReadFile throws if it cannot open
  // it, which fails the test.
  const std::string readme = test::ReadFile(examples / ".." / "README.md");
  // Slow is centred at 0.047, medium at 0.519, fast at 0.962.
  const struct {
    double temperature, humidity;
    const char* weather;
    double speed;
  } cases[] = {
      {0.1, 0.2, "cold, dry", 0.051},   {0.1, 0.9, "cold, wet", 0.519}, {0.5, 0.2, "mild, dry", 0.519},
      {0.5, 0.8, "mild, humid", 0.519}, {0.9, 0.2, "hot, dry", 0.959},  {0.9, 0.5, "hot, mild", 0.959},
      {0.7, 0.5, "warm, mild", 0.900},
  };
  for (const auto& c : cases) {
    const double inputs[] = {c.temperature, c.humidity};
    double speed[1];
    // The inputs are passed as temperature then humidity, and the one output is the speed.
    fan->Recall(inputs, speed);
    EXPECT_NEAR(speed[0], c.speed, 0.0005) << c.weather;
    // The case is rebuilt as a README table line, with the inputs to one decimal and the speed to
    // three, e.g. "| 0.1 | 0.2 | cold, dry | 0.051 |", so any other spacing in the README fails
    // the search.
    const std::string row = "| " + FormatFixed(c.temperature, 1) + " | " + FormatFixed(c.humidity, 1) + " | " +
                            c.weather + " | " + FormatFixed(c.speed, 3) + " |";
    EXPECT_NE(readme.find(row), std::string::npos) << "README lacks the row " << row;
  }
}

}  // namespace
}  // namespace mirk

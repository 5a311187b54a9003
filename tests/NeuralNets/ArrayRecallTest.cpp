#include "NeuralNets/ArrayRecall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <span>
#include <vector>

#include "Mirk/TMirk.h"
#include "NeuralNets/ActFunctions.h"
#include "NeuralNets/TBasicLayer.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

// Two inputs of 3 and 2 functions, 4 rules, outputs of 3 and 2: condition
// centres spread past the rows' range, so rows fall between and beyond them.
TMirk MakeNetwork(std::mt19937& random) {
  const int inputMF[] = {3, 2};
  const int outputMF[] = {3, 2};
  TMirk net(2, inputMF, 4, outputMF, 2);
  std::uniform_real_distribution<double> weight(-3.0, 3.0), centre(0.0, 1.0);
  for (int layer = 2; layer <= 4; ++layer) {
    std::vector<double> w = net.GetWeightLayer(layer);
    for (double& v : w) v = layer == 4 ? centre(random) : weight(random);
    net.SetWeightLayer(layer, w);
  }
  return net;
}

// 37 rows: two whole blocks of the pass and part of a third; 600 rows: two
// whole chunks of the threads and part of a third.
TEST(ArrayRecall, EveryRowGetsItsSingleVectorOutputsAndLayerValuesOnAnyThreadCount) {
  for (const auto& [rows, threads] : {std::pair<size_t, int>{37, 1}, {600, 1}, {600, 2}, {600, 3}, {37, 3}}) {
    SCOPED_TRACE(testing::Message() << rows << " rows, " << threads << " threads");
    std::mt19937 random(3);
    TMirk net = MakeNetwork(random);
    TMirk single = net;
    std::uniform_real_distribution<double> value(-0.2, 1.2);
    std::vector<double> inputs(rows * 2);
    for (double& v : inputs) v = value(random);

    const int layers[] = {TMirk::kRuleLayer, TMirk::kConditionLayer, TMirk::kRuleLayer};
    std::vector<double> outputs(rows * 2, -1.0), rules(rows * 4), conditions(rows * 5), rulesAgain(rows * 4);
    const std::span<double> values[] = {rules, conditions, rulesAgain};
    RecallRows(net, rows, inputs, outputs, layers, values, threads);

    std::vector<double> expected(2);
    for (size_t r = 0; r < rows; ++r) {
      single.Recall(std::span<const double>(inputs).subspan(r * 2, 2), expected);
      ASSERT_EQ(outputs[r * 2], expected[0]) << "row " << r;
      ASSERT_EQ(outputs[r * 2 + 1], expected[1]) << "row " << r;
      for (size_t k = 0; k < 3; ++k) {
        const std::span<const double> held = single.GetLayer(layers[k])->GetOutputs();
        for (size_t n = 0; n < held.size(); ++n) {
          ASSERT_EQ(values[k][r * held.size() + n], held[n]) << "row " << r << ", layer " << layers[k];
        }
      }
    }
    // The layers end with the last row's values, whichever thread had it.
    for (const int layer : {TMirk::kConditionLayer, TMirk::kRuleLayer, TMirk::kOutputLayer}) {
      const std::span<const double> held = net.GetLayer(layer)->GetOutputs();
      const std::span<const double> last = single.GetLayer(layer)->GetOutputs();
      EXPECT_TRUE(std::equal(held.begin(), held.end(), last.begin(), last.end())) << "layer " << layer;
    }
  }
}

// A pass that throws on every row: the caller gets the pass's own exception,
// and a wrong thread count is refused before any row.
TEST(ArrayRecall, APassThatThrowsReachesTheCallerFromAnyThread) {
  std::mt19937 random(5);
  TMirk net = MakeNetwork(random);
  constexpr size_t kRows = 1000;
  std::vector<double> in(kRows * 2, 0.5), out(kRows * 2, -1.0);
  for (const int threads : {1, 2, 3}) {
    SCOPED_TRACE(threads);
    TMirk broken = net;
    broken.GetLayer(TMirk::kRuleLayer)->SetActivationFunction(ActError);
    EXPECT_TEXCEPTION(RecallRows(broken, kRows, in, out, {}, {}, threads), "Activation function not set",
                      "Invalid Parameter", "TBasicNeuron::Activate");
  }
  for (const int threads : {0, -2}) {
    EXPECT_TEXCEPTION(RecallRows(net, kRows, in, out, {}, {}, threads), "Invalid thread count", "Bad Parameter",
                      "RecallRows");
  }
  EXPECT_EQ(out[0], -1.0);
}

TEST(ArrayRecall, NoRowsRecallNothing) {
  std::mt19937 random(5);
  TMirk net = MakeNetwork(random);
  EXPECT_NO_THROW(RecallRows(net, 0, {}, {}));
}

TEST(ArrayRecall, RefusesArraysThatDoNotFitTheRows) {
  std::mt19937 random(5);
  TMirk net = MakeNetwork(random);
  std::vector<double> in(6), out(6), rules(12), shortRules(11);
  const int rule[] = {TMirk::kRuleLayer};
  const int beyond[] = {6};
  const int negative[] = {-1};
  const std::span<double> ruleValues[] = {rules};
  const std::span<double> shortValues[] = {shortRules};
  struct Case {
    size_t rows;
    std::span<const double> inputs;
    std::span<double> outputs;
    std::span<const int> layers;
    std::span<const std::span<double>> values;
    const char* message;
  } cases[] = {
      {3, std::span(in).first(5), out, {}, {}, "Input array does not fit the rows"},
      {2, in, out, {}, {}, "Input array does not fit the rows"},
      {3, in, std::span(out).first(5), {}, {}, "Output array does not fit the rows"},
      {3, in, out, beyond, ruleValues, "Invalid layer number"},
      {3, in, out, negative, ruleValues, "Invalid layer number"},
      {3, in, out, rule, shortValues, "Layer values do not fit the rows"},
      {3, in, out, rule, {}, "Layer values do not fit the rows"},
      // A row count whose product with the width wraps around.
      {SIZE_MAX / 2 + 2, in, out, {}, {}, "Input array does not fit the rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::fill(out.begin(), out.end(), -1.0);
    EXPECT_TEXCEPTION(RecallRows(net, c.rows, c.inputs, c.outputs, c.layers, c.values), c.message,
                      "Bad Parameter", "RecallRows");
    EXPECT_EQ(out[0], -1.0);  // refused before any row
  }
}

}  // namespace
}  // namespace mirk

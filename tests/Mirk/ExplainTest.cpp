/*
 * Tests that ExplainRecall exposes the activations of one forward pass of a TMirk, layer by layer,
 * without changing its weights. The outputs it reports must equal those of RecallOutputOnly
 * exactly.
 */
#include "Mirk/Explain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "DataObject/Data.h"
#include "Mirk/TMirk.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

// One input of three functions at 0, 0.5, 1; one rule that holds on the
// first condition; one output whose actions the rule drives apart.
TMirk SmallNetwork() {
  const int inputMF[] = {3};
  const int outputMF[] = {2};
  TMirk net(1, inputMF, 1, outputMF, 1);
  net.InitWeights(0, 0);
  // Layer 2 weight 2.0 runs from condition 0 to rule 0.
  net.SetWeightValue(2, 0, 0, 2.0);
  net.SetWeightValue(3, 0, 0, 1.0);
  net.SetWeightValue(3, 0, 1, -1.0);
  return net;
}

TEST(ExplainRecall, ReadsEveryLayerOfOnePassAndLeavesTheWeights) {
  TMirk net = SmallNetwork();
  std::vector<std::vector<double>> weights;
  for (int layer = 1; layer <= 4; ++layer) weights.push_back(net.GetWeightLayer(layer));

  const double input[] = {0.25};
  const TMirkActivations a = ExplainRecall(net, input);
  // Input 0.25 lies halfway between the centres 0 and 0.5, so the first two conditions each get
  // 0.5.
  EXPECT_EQ(a.conditions, (std::vector<double>{0.5, 0.5, 0.0}));
  ASSERT_EQ(a.rules.size(), 1u);
  // This equals sigmoid(2.0 * 0.5), which matches the one condition weight of 2.0 applied to
  // condition 0's 0.5.
  EXPECT_DOUBLE_EQ(a.rules[0], 1.0 / (1.0 + std::exp(-1.0)));
  ASSERT_EQ(a.actions.size(), 2u);
  EXPECT_GT(a.actions[0], 0.5);
  EXPECT_LT(a.actions[1], 0.5);

  // The outputs are recall's, bit for bit.
  Data row(1, 1, 0, false);
  row.AppendRow(input, {});
  std::unique_ptr<Data> recalled;
  net.RecallOutputOnly(&row, recalled);
  ASSERT_EQ(a.outputs.size(), 1u);
  EXPECT_EQ(a.outputs[0], recalled->GetOutputDatum(0, 0));
  // The output is an action-weighted mean in which the first action counts with 0 and the second
  // with 1.
  EXPECT_EQ(a.outputs[0], (a.actions[1] * 1.0) / (a.actions[0] + a.actions[1]));

  for (int layer = 1; layer <= 4; ++layer) EXPECT_EQ(net.GetWeightLayer(layer), weights[static_cast<std::size_t>(layer - 1)]);
  EXPECT_TEXCEPTION(ExplainRecall(net, std::vector<double>{}), "Too few inputs", "Bad Parameter", "ExplainRecall");
}

}  // namespace
}  // namespace mirk

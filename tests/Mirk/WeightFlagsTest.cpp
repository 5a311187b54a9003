#include "Mirk/WeightFlags.h"

#include <gtest/gtest.h>

#include <vector>

#include "Mirk/TMirk.h"
#include "NeuralNets/TBasicConnections.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

using Flags = std::vector<unsigned char>;

// Inputs of 2 and 3 functions, 2 rules, one output of 2: one of each kind
// of freezing and a pruned arc.
TEST(WeightFlags, ListFrozenAndPrunedWeightsInWeightLayerOrder) {
  const int inputMF[] = {2, 3};
  const int outputMF[] = {2};
  TMirk net(2, inputMF, 2, outputMF, 1);
  net.FreezeWeight(1, 3, 0);  // condition node 3 (input 1's second)
  net.FreezeWeight(2, 1, 4);  // arc condition 4 -> rule 1
  net.GetConnections(TMirk::kConditionLayer, TMirk::kRuleLayer)->RemoveWeight(0, 0);
  net.GetConnections(TMirk::kRuleLayer, TMirk::kActionLayer)->RemoveWeight(1, 0);
  net.FreezeWeight(3, 1, 0);  // arc rule 0 -> action 1
  net.FreezeWeight(4, 0, 1);  // action 1's centre

  const struct {
    int layer;
    Flags exists, trainable;
  } expected[] = {
      {1, {1, 1, 1, 1, 1}, {1, 1, 1, 0, 1}},
      // Source-major: condition c, rule r at c * 2 + r.
      {2, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {3, {1, 1, 0, 1}, {1, 0, 0, 1}},
      {4, {1, 1}, {1, 0}},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.layer);
    const TWeightFlags flags = GetWeightFlags(net, e.layer);
    EXPECT_EQ(flags.exists, e.exists);
    EXPECT_EQ(flags.trainable, e.trainable);
  }
  EXPECT_TEXCEPTION(GetWeightFlags(net, 5), "Invalid weight layer", "Bad Parameter", "TMirk::GetWeightLayer");
}

}  // namespace
}  // namespace mirk

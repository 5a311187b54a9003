/*
 * Tests the defuzzifying output layer. The layer splits action nodes into one block per output by
 * the membership counts. It gives each output the centre of gravity of its block's activations
 * over the action centres held on the action-to-output connections. It refuses bad counts, and a
 * layer lacking counts, centres or matching actions. The fixture writes action outputs and centres
 * directly and runs only this layer's Propagate, so each case can be traced by hand.
 */
#include "Mirk/TMirkOutputLayer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Mirk/TMirk.h"
#include "Mirk/TToOutputConnections.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

constexpr const char* kBad = "Bad Parameter";

// A network whose action layer outputs and action centres the tests write
// directly, then run the output layer's pass alone.
class MirkOutputLayerTest : public ::testing::Test {
 protected:
  TMirkOutputLayer& Layer() { return dynamic_cast<TMirkOutputLayer&>(*net.GetLayer(TMirk::kOutputLayer)); }
  TToOutputConnections& Set() {
    return dynamic_cast<TToOutputConnections&>(*net.GetConnections(TMirk::kActionLayer, TMirk::kOutputLayer));
  }

  // Copies the activations into the action layer's outputs, then sets each action a's centre as
  // connection weight (a, 0). Both vectors must hold one value per action.
  std::vector<double> Defuzzify(const std::vector<double>& activations, const std::vector<double>& centres) {
    const std::span<double> actions = net.GetLayer(TMirk::kActionLayer)->GetOutputs();
    std::copy(activations.begin(), activations.end(), actions.begin());
    for (size_t a = 0; a < centres.size(); ++a) *Set().GetWeight(static_cast<int>(a), 0) = centres[a];
    Layer().Propagate({});
    return {Layer().GetOutputs().begin(), Layer().GetOutputs().end()};
  }

  // One input of 2 functions, one rule, outputs of 2 and 3 actions, two outputs: five action
  // nodes.
  TMirk net{1, std::array{2}, 1, std::array{2, 3}, 2};
};

TEST_F(MirkOutputLayerTest, ActionsMapToTheirOutputsInBlocks) {
  EXPECT_EQ(Layer().GetNumActions(), 5);
  EXPECT_EQ(std::vector<int>(Layer().GetOutputMF().begin(), Layer().GetOutputMF().end()), (std::vector<int>{2, 3}));
  const int owner[] = {0, 0, 1, 1, 1};
  // Actions 0 and 1 form output 0's block; actions 2 to 4 are output 1's, counted from 0 again.
  const int position[] = {0, 1, 0, 1, 2};
  for (int a = 0; a < 5; ++a) {
    EXPECT_EQ(Layer().GetOutputOf(a), owner[a]) << a;
    EXPECT_EQ(Layer().GetMFIndex(a), position[a]) << a;
  }
  // Valid action numbers run from 0 to 4.
  EXPECT_TEXCEPTION(Layer().GetOutputOf(5), "Invalid node number", kBad, "TMirkOutputLayer::GetOutputOf");
  EXPECT_TEXCEPTION(Layer().GetMFIndex(-1), "Invalid node number", kBad, "TMirkOutputLayer::GetMFIndex");
  EXPECT_STREQ(Layer().GetLayerNType(), "Defuzzify");
  EXPECT_EQ(Layer().GetLayerCode(), 5);
  EXPECT_EQ(Layer().GetActivationFunction(), ActCog);
}

TEST_F(MirkOutputLayerTest, CentreOfGravityPerOutput) {
  struct Case {
    std::vector<double> activations;
    std::vector<double> centres;
    std::vector<double> expected;
  };
  // Each output is the sum of activation times centre over the sum of activations in its block. In
  // the second case, output 0 is (0.25×0 + 0.75×1) / 1.0 = 0.75, and output 1 is (0.2×0 + 0.6×0 +
  // 0.2×1) / 1.0 = 0.2.
  const Case cases[] = {
      {{0.5, 0.5, 0.2, 0.6, 0.2}, {0.0, 1.0, 0.0, 0.5, 1.0}, {0.5, 0.5}},
      {{0.25, 0.75, 0.2, 0.6, 0.2}, {0.0, 1.0, 0.0, 0.0, 1.0}, {0.75, 0.2}},
      // A zero denominator, then a zero numerator, give 0 without dividing.
      {{0.0, 0.0, 0.3, 0.3, 0.3}, {0.0, 1.0, 0.0, 0.0, 0.0}, {0.0, 0.0}},
      {{0.5, 0.0, 0.0, 0.0, 0.7}, {0.0, 1.0, 0.5, 0.5, 1.0}, {0.0, 1.0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Defuzzify(c.activations, c.centres), c.expected);
}

TEST_F(MirkOutputLayerTest, FrozenCentresStillDefuzzify) {
  // Freezing action 1's centre stops training, not the centre's use: output 0 still gives 0.75,
  // and output 1 gives 1.0×1 / 1.0.
  Set().FreezeWeight(1, 0);
  EXPECT_EQ(Defuzzify({0.25, 0.75, 0.0, 0.0, 1.0}, {0.0, 1.0, 0.0, 0.5, 1.0}), (std::vector<double>{0.75, 1.0}));
}

// Centres beyond [0, 1] (a target's own units) give outputs beyond it: kept
// as they are, and nothing reaches the caller's streams, where a recall
// writing a data set to standard output would carry them.
TEST_F(MirkOutputLayerTest, OutputsOutsideTheUnitRangeAreKeptAndNothingIsWritten) {
  test::CaptureStream out(std::cout);
  test::CaptureStream err(std::cerr);
  EXPECT_EQ(Defuzzify({1.0, 1.0, 1.0, 0.0, 0.0}, {2.0, 3.0, -0.125, 0.0, 1.0}), (std::vector<double>{2.5, -0.125}));
  // Output 0 is (1×−40 + 3×120) / 4 = 80, and output 1 is 1×1e300 / 1 = 1e300, kept unclipped.
  EXPECT_EQ(Defuzzify({1.0, 3.0, 0.0, 0.0, 1.0}, {-40.0, 120.0, 0.0, 0.5, 1e300}), (std::vector<double>{80.0, 1e300}));
  EXPECT_EQ(out.Text(), "");
  EXPECT_EQ(err.Text(), "");
}

TEST_F(MirkOutputLayerTest, InRangeOutputsWriteNothing) {
  test::CaptureStream out(std::cout);
  Defuzzify({1.0, 1.0, 1.0, 1.0, 1.0}, {0.0, 1.0, 0.0, 1.0, 1.0});
  EXPECT_EQ(out.Text(), "");
}

TEST_F(MirkOutputLayerTest, BadCountsAreRefusedAndLeaveTheLayerAsItWas) {
  struct Case {
    int numActions;
    std::vector<int> counts;
    const char* message;
  };
  // Any count below 2 is refused first. Counts whose sum or number of outputs does not match the
  // layer, or a negative action count, are refused after.
  const Case cases[] = {
      {5, {1, 4}, "Must be >= 2 MF per output"},
      {5, {5, 0}, "Must be >= 2 MF per output"},
      {6, {2, 3}, "Membership counts do not match the layer"},
      {5, {5}, "Membership counts do not match the layer"},
      {-1, {2, 3}, "Membership counts do not match the layer"},
  };
  for (const Case& c : cases) {
    EXPECT_TEXCEPTION(Layer().SetOutputMF(c.numActions, c.counts), c.message, kBad, "TMirkOutputLayer::SetOutputMF");
  }
  EXPECT_EQ(Layer().GetNumActions(), 5);
  EXPECT_EQ(Layer().GetOutputOf(2), 1);
}

TEST_F(MirkOutputLayerTest, SetOutputMFTakesOneCountPerOutput) {
  // Only the first two counts are read, one per output neuron; 3 + 2 makes the five actions.
  Layer().SetOutputMF(5, std::array{3, 2, 7, 7});
  EXPECT_EQ(Layer().GetOutputMF().size(), 2u);
  EXPECT_EQ(Layer().GetOutputOf(2), 0);
  EXPECT_EQ(Layer().GetOutputOf(3), 1);
}

TEST_F(MirkOutputLayerTest, PropagateNeedsCountsActionsAndCentres) {
  const char* where = "TMirkOutputLayer::Propagate";
  TMirk read;
  // Built with 5 actions and 1 output, but its counts are never set.
  TMirkOutputLayer unset(&read, 5, 1);
  EXPECT_TEXCEPTION(unset.Propagate({}), "Membership counts of the output layer not set", "Invalid Parameter", where);

  TMirk plain(1, std::array{2}, 1, std::array{2}, 1);
  auto& layer = dynamic_cast<TMirkOutputLayer&>(*plain.GetLayer(TMirk::kOutputLayer));
  // Without the action-to-output connections there are no centres to read.
  plain.Disconnect(TMirk::kActionLayer, TMirk::kOutputLayer);
  EXPECT_TEXCEPTION(layer.Propagate({}), "The output layer has no action centres", "Invalid Parameter", where);
  // Counts for three actions, while the action layer below has two nodes.
  layer.SetOutputMF(3, std::array{3});
  EXPECT_TEXCEPTION(layer.Propagate({}), "The layer below the output layer does not hold its actions",
                    "Invalid Parameter", where);
}

TEST_F(MirkOutputLayerTest, CloneKeepsTheCounts) {
  TMirk owner;
  // The clone belongs to the network passed in, yet keeps the counts, the neuron count and the
  // centre-of-gravity function.
  const std::unique_ptr<TBasicLayer> copy = Layer().Clone(&owner);
  auto& clone = dynamic_cast<TMirkOutputLayer&>(*copy);
  EXPECT_EQ(clone.GetNetwork(), &owner);
  EXPECT_EQ(clone.GetNumActions(), 5);
  EXPECT_EQ(clone.GetOutputOf(4), 1);
  EXPECT_EQ(clone.GetNumNeurons(), 2);
  EXPECT_EQ(clone.GetActivationFunction(), ActCog);
}

}  // namespace
}  // namespace mirk

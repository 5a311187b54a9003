/*
 * Tests the visitor objects that walk the arcs of connection sets and networks. Each test builds a
 * small layered network with test::MakeNetwork and connects two layers. It then hands a visitor to
 * a set's Iterate, IterateInArcs or IterateOutArcs, or to the network's per-neuron walks, and
 * checks what the visitor collected. Together the tests fix the visiting order: arcs grouped by
 * target neuron, with source neurons in increasing order inside each group.
 */
#include "NeuralNets/TIterateObj.h"

#include <gtest/gtest.h>

#include "NeuralNets/Random.h"
#include "NeuralNets/TConnectedNetwork.h"
#include "support/TestNetworks.h"

namespace mirk {
namespace {

TEST(IterateObj, CountingVisitorOverAWholeSetAndOneNeuron) {
  auto net = test::MakeNetwork<TConnectedNetwork>({0, 3, 2});
  net->Connect(1, 2);
  TBasicConnections& set = *net->GetConnections(1, 2);
  TIterateObjGetNumWeights all;
  set.Iterate(all, FMaskAll);
  // A 3-neuron layer fully connected to a 2-neuron layer gives 3 × 2 = 6 arcs. The in-arcs of one
  // target neuron number 3, one per source, and the out-arcs of one source number 2.
  EXPECT_EQ(all.count, 6);
  TIterateObjGetNumWeights in;
  set.IterateInArcs(in, 1, FMaskAll);
  EXPECT_EQ(in.count, 3);
  TIterateObjGetNumWeights out;
  set.IterateOutArcs(out, 2, FMaskAll);
  EXPECT_EQ(out.count, 2);
}

TEST(IterateObj, SetWideFieldsDescribeTheSet) {
  auto net = test::MakeNetwork<TBasicNetwork>({0, 3, 2});
  net->Connect(1, 2);
  TBasicConnections& set = *net->GetConnections(1, 2);
  test::TRecordingVisitor visitor;
  set.IterateInArcs(visitor, 0, FMaskExists);
  EXPECT_EQ(visitor.fromLayer, 1);
  EXPECT_EQ(visitor.toLayer, 2);
  EXPECT_EQ(visitor.conns, &set);
  EXPECT_EQ(visitor.fromLayerObj, net->GetLayer(1));
  EXPECT_EQ(visitor.toLayerObj, net->GetLayer(2));
  EXPECT_EQ(visitor.fromOutputs, net->GetLayer(1)->GetOutputs().data());
  EXPECT_EQ(visitor.toOutputs, net->GetLayer(2)->GetOutputs().data());
  // The recorder keeps the fields of the last arc it visited, and source neuron 2 is the last
  // in-arc of target 0.
  EXPECT_EQ(visitor.weight, set.GetWeight(2, 0));

  TIterateObj byLayers;
  byLayers.SetLayers(*net->GetLayer(1), *net->GetLayer(2));
  // SetLayers alone fills the set-wide fields, looking the set up from the two layers.
  EXPECT_EQ(byLayers.conns, &set);
  EXPECT_EQ(byLayers.fromOutputs, visitor.fromOutputs);
}

TEST(IterateObj, RandomizeWithEqualBoundsSetsWithoutDrawing) {
  auto net = test::MakeNetwork<TBasicNetwork>({0, 3, 2});
  net->Connect(1, 2);
  detail::ResetRandomForTesting();
  TIterateObjRandomize visitor(0.25, 0.25);
  net->GetConnections(1, 2)->Iterate(visitor, FMaskAll);
  EXPECT_EQ(test::AllWeights(*net, FMaskExists), std::vector<double>(6, 0.25));
  // After the reset the first value of the sequence is still pending, so equal bounds assigned the
  // weight without drawing.
  EXPECT_EQ(NextRandom(), 346);
}

TEST(IterateObj, WeightVisitorsCopyInVisitingOrder) {
  auto net = test::MakeNetwork<TBasicNetwork>({0, 2, 2});
  net->Connect(1, 2);
  TBasicConnections& set = *net->GetConnections(1, 2);
  test::NumberWeights(set);
  double out[4] = {};
  TIterateObjGetWeights get(out);
  set.Iterate(get, FMaskExists);
  EXPECT_EQ(get.count, 4);
  // NumberWeights stores 10·from + to + 1. The order (0,0), (1,0), (0,1), (1,1) therefore reads 1,
  // 11, 2, 12, and SetWeights writes back in that same order.
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{1, 11, 2, 12}));
  const double in[4] = {5, 6, 7, 8};
  TIterateObjSetWeights set_weights(in);
  set.Iterate(set_weights, FMaskExists);
  EXPECT_EQ(*set.GetWeight(1, 0), 6);
  EXPECT_EQ(*set.GetWeight(0, 1), 7);
}

// The network's per-neuron visits walk the other layers in increasing order.
TEST(IterateObj, NetworkVisitsArcsIntoAndOutOfANeuronLayerByLayer) {
  auto net = test::MakeNetwork<TBasicNetwork>({1, 2, 2, 1});
  net->Connect(1, 2);
  net->Connect(0, 2);
  net->Connect(2, 3);
  net->Connect(2, 2);
  test::TRecordingVisitor in;
  net->IterateInArcs(in, 2, 1, FMaskExists);
  // The pairs are (from, to) for neuron 1 of layer 2: layer 0's single neuron, then layer 1's two
  // neurons, then the self-connected layer 2's two neurons.
  EXPECT_EQ(in.arcs, (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}, {1, 1}, {0, 1}, {1, 1}}));
  test::TRecordingVisitor out;
  net->IterateOutArcs(out, 2, 0, FMaskExists);
  // Neuron 0 reaches layer 2 itself (neurons 0 and 1) before layer 3, so the last set visited is
  // the one into layer 3.
  EXPECT_EQ(out.arcs, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 0}}));
  EXPECT_EQ(out.toLayer, 3);
}

}  // namespace
}  // namespace mirk

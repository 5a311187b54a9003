/*
 * Checks the connection set that joins each input node to its own block of condition nodes, where
 * each arc's weight is a condition neuron's centre held in the condition layer. The fixture's
 * inputs have 3 and 2 conditions, so input 0 owns conditions 0 to 2 and input 1 owns 3 and 4, with
 * centres spread per input as 0, 0.5, 1 and 0, 1. The tests cover which arcs are valid, how freeze
 * flags steer mask-driven visits and Randomize, and how copies get fresh flags but keep their
 * centres. They also check which edits are ignored and which throw.
 */
#include "Mirk/TToConditionConnections.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "Mirk/TConditionLayer.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/Random.h"
#include "NeuralNets/TIterateObj.h"
#include "NeuralNets/TIterateObj2.h"
#include "NeuralNets/TIterateObj3.h"
#include "NeuralNets/TSimpleInputLayer.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

// Category that every refused call must report, beside its message and the name of the method.
constexpr const char* kBad = "Bad Parameter";

// Records the arcs a visit is shown.
class Recorder : public TIterateObj {
 public:
  // Logs one entry per visited arc from the fields the set fills in before each Visit, so tests
  // can compare arc order, weight values and trainable bits.
  void Visit() override { arcs.emplace_back(fromNode, toNode); weights.push_back(*weight); trainables.push_back(trainable); }
  std::vector<std::pair<int, int>> arcs;
  std::vector<double> weights;
  std::vector<bool> trainables;
};

using Arcs = std::vector<std::pair<int, int>>;

// Two inputs with 3 and 2 conditions.
class ToConditionConnectionsTest : public ::testing::Test {
 protected:
  // The set is looked up again on every call; the reference dynamic_cast throws std::bad_cast if
  // the network keeps another kind of set between these layers.
  TToConditionConnections& Set() {
    return dynamic_cast<TToConditionConnections&>(*net.GetConnections(TMirk::kInputLayer, TMirk::kConditionLayer));
  }
  TConditionLayer& Layer() { return dynamic_cast<TConditionLayer&>(*net.GetLayer(TMirk::kConditionLayer)); }

  // 2 inputs with 3 and 2 membership functions, 4 rules and one output with 3 actions; only the
  // input counts shape this set's 5 arcs.
  TMirk net{2, std::array{3, 2}, 4, std::array{3}, 1};
};

TEST_F(ToConditionConnectionsTest, ArcsJoinEachConditionToItsOwnInput) {
  struct Case {
    int from, to;
    bool valid;
  };
  // An arc is valid only from input i to a condition in i's own block: (0,3) crosses into input
  // 1's block, (1,5) runs past the last condition, and negative indices are rejected rather than
  // failing.
  const Case cases[] = {{0, 0, true}, {0, 2, true}, {0, 3, false}, {1, 3, true}, {1, 4, true},
                        {1, 5, false}, {1, -1, false}, {2, 4, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Set().IsValid(c.from, c.to), c.valid) << c.from << "," << c.to;
    EXPECT_EQ(Set().IsTrainable(c.from, c.to), c.valid) << c.from << "," << c.to;
  }
  EXPECT_STREQ(Set().GetConnectionsNType(), "ToConditionConnections");
  EXPECT_TRUE(Set().IsConnected());
  // Counts condition nodes, one per arc.
  EXPECT_EQ(Set().GetNumNodes(), 5);
}

TEST_F(ToConditionConnectionsTest, WeightsAreTheCentres) {
  // GetWeight returns the address of the centre itself, so a write through it changes the layer
  // directly.
  EXPECT_EQ(Set().GetWeight(1, 3), &Layer().GetConditionNeuron(3).centre);
  *Set().GetWeight(0, 1) = 0.4;
  EXPECT_EQ(Layer().GetConditionNeuron(1).centre, 0.4);
  std::vector<double> centres(5);
  EXPECT_EQ(Set().GetNumWeights(FMaskExists), 5);
  EXPECT_EQ(Set().GetWeights(centres, FMaskExists), 5);
  // Node 1 keeps the 0.4 written above; the others hold the initial spread.
  EXPECT_EQ(centres, (std::vector<double>{0.0, 0.4, 1.0, 0.0, 1.0}));
  const std::vector<double> next{0.1, 0.2, 0.3, 0.4, 0.5};
  EXPECT_EQ(Set().SetWeights(next, FMaskAll), 5);
  EXPECT_EQ(Layer().GetConditionNeuron(4).centre, 0.5);
}

TEST_F(ToConditionConnectionsTest, FrozenArcIsSkippedByTrainableMaskOnly) {
  Set().FreezeWeight(1, 3);
  EXPECT_EQ(Set().GetFlags(1, 3), FMaskExists);
  EXPECT_EQ(Set().GetFlags(0, 0), FMaskAll);
  Recorder trainable;
  Set().Iterate(trainable, FMaskAll);
  EXPECT_EQ(trainable.arcs, (Arcs{{0, 0}, {0, 1}, {0, 2}, {1, 4}}));
  Recorder existing;
  Set().Iterate(existing, FMaskExists);
  EXPECT_EQ(existing.arcs, (Arcs{{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}));
  EXPECT_EQ(existing.trainables, (std::vector<bool>{true, true, true, false, true}));
  EXPECT_EQ(Set().GetNumWeights(FMaskAll), 4);
  Set().UnfreezeWeight(1, 3);
  EXPECT_EQ(Set().GetFlags(1, 3), FMaskAll);
}

TEST_F(ToConditionConnectionsTest, RandomizeDrawsTrainableCentresOnly) {
  Set().FreezeWeight(0, 1);
  Set().Randomize(0.25, 0.25);
  std::vector<double> centres(5);
  Set().GetWeights(centres, FMaskExists);
  EXPECT_EQ(centres, (std::vector<double>{0.25, 0.5, 0.25, 0.25, 0.25}));
  // The generator is reset before and after Randomize so the loop replays the same draws; matching
  // them in node order shows that frozen node 1 consumes no draw.
  detail::ResetRandomForTesting();
  Set().Randomize(-1.0, 1.0);
  detail::ResetRandomForTesting();
  for (int c : {0, 2, 3, 4}) EXPECT_EQ(Layer().GetConditionNeuron(c).centre, RandomWeight(-1.0, 1.0)) << c;
  EXPECT_EQ(Layer().GetConditionNeuron(1).centre, 0.5);
}

TEST_F(ToConditionConnectionsTest, NodeAndInputVisitsIgnoreTheMaskButNotTheExistsBit) {
  Set().FreezeWeight(0, 1);
  // Clearing every flag removes the exists bit as well, unlike the freeze of (0,1), which keeps
  // it.
  Set().SetFlags(0, 2, 0);
  Recorder out;
  // Per-node visits ignore the trainable bit even under FMaskAll, so the frozen (0,1) appears, but
  // (0,2) without its exists bit does not.
  Set().IterateOutArcs(out, 0, FMaskAll);
  EXPECT_EQ(out.arcs, (Arcs{{0, 0}, {0, 1}}));
  EXPECT_EQ(out.trainables, (std::vector<bool>{true, false}));
  Recorder in;
  Set().IterateInArcs(in, 1, FMaskAll);
  EXPECT_EQ(in.arcs, (Arcs{{0, 1}}));
  EXPECT_EQ(in.weights, (std::vector<double>{0.5}));
  Recorder none;
  Set().IterateInArcs(none, 2, FMaskExists);
  EXPECT_TRUE(none.arcs.empty());
  Recorder second;
  Set().IterateOutArcs(second, 1, FMaskExists);
  EXPECT_EQ(second.arcs, (Arcs{{1, 3}, {1, 4}}));
  // Each visit also carries the layer numbers (input layer 1 to condition layer 2) and the set
  // itself.
  EXPECT_EQ(second.fromLayer, 1);
  EXPECT_EQ(second.toLayer, 2);
  EXPECT_EQ(second.conns, &Set());
}

TEST_F(ToConditionConnectionsTest, NetworkVisitsReachTheCentres) {
  Recorder visitor;
  // The network passes a per-node visit of the condition layer on to this set, which yields input
  // 1's arc to node 4 with centre 1.0.
  net.IterateInArcs(visitor, TMirk::kConditionLayer, 4, FMaskExists);
  EXPECT_EQ(visitor.arcs, (Arcs{{1, 4}}));
  EXPECT_EQ(visitor.weights, (std::vector<double>{1.0}));
}

TEST_F(ToConditionConnectionsTest, IterateInStepWithOtherNetworks) {
  TMirk second(net);
  TMirk third(net);
  // The copies are made before the freeze below and own their centres, so node 1 reads 0.5, 0.6
  // and 0.7 across the three networks.
  dynamic_cast<TConditionLayer&>(*second.GetLayer(2)).GetConditionNeuron(1).centre = 0.6;
  dynamic_cast<TConditionLayer&>(*third.GetLayer(2)).GetConditionNeuron(1).centre = 0.7;
  // Only this network's flags pick the arcs: with (0,0) frozen, FMaskAll gives 4 rows, starting at
  // node 1.
  Set().FreezeWeight(0, 0);
  class Pairs : public TIterateObj2 {
   public:
    void Visit() override { rows.push_back({double(toNode), *weight1, *weight2}); }
    std::vector<std::array<double, 3>> rows;
  } pairs;
  Set().Iterate2(pairs, second, FMaskAll);
  ASSERT_EQ(pairs.rows.size(), 4u);
  EXPECT_EQ(pairs.rows[0], (std::array<double, 3>{1, 0.5, 0.6}));
  class Triples : public TIterateObj3 {
   public:
    void Visit() override { sum += *weight1 + *weight2 + *weight3; ++count; }
    double sum = 0.0;
    int count = 0;
  } triples;
  // FMaskExists visits the frozen arc again, so all 5 arcs are visited; nodes 0 and 3 hold 0 in
  // every network and add nothing to the sum.
  Set().Iterate3(triples, second, third, FMaskExists);
  EXPECT_EQ(triples.count, 5);
  EXPECT_DOUBLE_EQ(triples.sum, 0.5 + 0.6 + 0.7 + 2 * (1.0 + 1.0 + 1.0));  // nodes 1, 2 and 4
}

TEST_F(ToConditionConnectionsTest, CloneResetsFlagsAndCentresTravelWithTheLayer) {
  Set().FreezeWeight(0, 1);
  Layer().GetConditionNeuron(1).centre = 0.3;
  // The copy gets a set of its own with flags back at FMaskAll; centre 0.3 survives because it
  // lives in the copied condition layer.
  const TMirk copy(net);
  auto& set = dynamic_cast<const TToConditionConnections&>(*copy.GetConnections(1, 2));
  EXPECT_NE(&set, &Set());
  EXPECT_EQ(set.GetNetwork(), &copy);
  EXPECT_EQ(set.GetFlags(0, 1), FMaskAll);
  EXPECT_EQ(*set.GetWeight(0, 1), 0.3);
  EXPECT_EQ(set.GetWeight(0, 1), &dynamic_cast<const TConditionLayer&>(*copy.GetLayer(2)).GetConditionNeuron(1).centre);
}

// Every edit is reported as allowed, yet RemoveWeight and AddWeight change nothing, because the
// arcs follow the layer's blocks alone.
TEST_F(ToConditionConnectionsTest, ArcEditsAcceptedAsNoOps) {
  for (const TArcEdit edit : {TArcEdit::Remove, TArcEdit::Add, TArcEdit::Unfreeze, TArcEdit::Freeze}) {
    EXPECT_TRUE(Set().CanEditArc(edit));
  }
  Set().RemoveWeight(0, 1);
  EXPECT_TRUE(Set().IsValid(0, 1));
  EXPECT_EQ(Set().GetFlags(0, 1), FMaskAll);
  EXPECT_EQ(*Set().GetWeight(0, 1), 0.5);
  Set().AddWeight(0, 3);
  EXPECT_FALSE(Set().IsValid(0, 3));
}

TEST_F(ToConditionConnectionsTest, NodeOperationsAreRefused) {
  const char* where = "TToConditionConnections::";
  EXPECT_TEXCEPTION(Set().RemoveFromNode(0), "Connections to conditions cannot lose nodes", kBad,
                    (std::string(where) + "RemoveFromNode").c_str());
  EXPECT_TEXCEPTION(Set().RemoveToNode(0), "Connections to conditions cannot lose nodes", kBad,
                    (std::string(where) + "RemoveToNode").c_str());
  EXPECT_TEXCEPTION(Set().InsertFromNode(0, 0, 1, true), "Connections to conditions cannot gain nodes", kBad,
                    (std::string(where) + "InsertFromNode").c_str());
  EXPECT_TEXCEPTION(Set().InsertToNode(0, 0, 1, false), "Connections to conditions cannot gain nodes", kBad,
                    (std::string(where) + "InsertToNode").c_str());
  EXPECT_EQ(Set().GetNumWeights(FMaskExists), 5);
}

TEST_F(ToConditionConnectionsTest, ConstructionNeedsAConditionLayerMatchingTheInputs) {
  const char* where = "TToConditionConnections::TToConditionConnections";
  EXPECT_TEXCEPTION(TToConditionConnections(&net, 1, 3), "Connections to conditions need a condition layer", kBad,
                    where);
  // Layer 6 lies past the network's last layer, 5.
  EXPECT_TEXCEPTION(TToConditionConnections(&net, 1, 6), "Invalid layer number", kBad, where);
  EXPECT_TEXCEPTION(TToConditionConnections(&net, -1, 2), "Invalid layer number", kBad, where);
  // Input layer 0 has no nodes, but the condition layer has two inputs.
  EXPECT_TEXCEPTION(TToConditionConnections(&net, 0, 2),
                    "Membership counts of the condition layer do not match the inputs", kBad, where);

  // As the file reader builds it: the counts are still missing.
  TMirk read;
  read.SetLayer(1, std::make_unique<TSimpleInputLayer>(&read, 1, 2));
  read.SetLayer(2, std::make_unique<TConditionLayer>(&read, 2, 4));
  EXPECT_TEXCEPTION(TToConditionConnections(&read, 1, 2),
                    "Membership counts of the condition layer do not match the inputs", kBad, where);
  // Two inputs with 2 conditions each match the 4 condition nodes, so the set now builds, with 4
  // arcs.
  dynamic_cast<TConditionLayer&>(*read.GetLayer(2)).SetInputMF(2, std::array{2, 2});
  const TToConditionConnections set(&read, 1, 2);
  EXPECT_EQ(set.GetNumNodes(), 4);
}

}  // namespace
}  // namespace mirk

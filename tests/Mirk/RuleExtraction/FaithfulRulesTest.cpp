#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "DataObject/Data.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/RuleExtraction/FaithfulRules.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/TBasicConnections.h"
#include "support/TestUtil.h"
#include "Training/MirkPruning.h"

namespace mirk {
namespace {

constexpr char kApprox[] = "\u2248";

// Inputs of 3 and 2 MFs (conditions 0-2 and 3-4), four rule nodes, one
// output of 3 MFs centred at 0.125, 0.5 and 0.875. Unset weights are 0.0.
//   rule 0: conditions 8 on InputA C (the largest), -5 on A (half of it:
//           shows as "not"), 3 on InputB A (below half, above the level 2),
//           1.5 on InputA B (neither); consequences 6 on C, -4 on A, 2 on B.
//   rule 1: nothing at all.
//   rule 2: no condition, 5 on B.
//   rule 3: 1 on InputA B, 0.4 on A; drives A (3) and C (2): both ways.
TMirk SampleNetwork() {
  TMirk net(2, std::vector<int>{3, 2}, 4, std::vector<int>{3}, 1);
  net.SetWeightLayer(4, std::vector<double>{0.125, 0.5, 0.875});
  const struct {
    int layer, from, to;
    double weight;
  } weights[] = {
      {2, 2, 0, 8.0}, {2, 0, 0, -5.0}, {2, 3, 0, 3.0}, {2, 1, 0, 1.5}, {3, 0, 2, 6.0}, {3, 0, 0, -4.0},
      {3, 0, 1, 2.0}, {3, 2, 1, 5.0},  {2, 1, 3, 1.0}, {2, 0, 3, 0.4}, {3, 3, 0, 3.0}, {3, 3, 2, 2.0},
  };
  for (const auto& w : weights) net.SetWeightValue(w.layer, w.from, w.to, w.weight);
  return net;
}

// A rule of the given condition and action nodes, for a network's own
// rules as a caller might have kept them.
TFaithfulRule Rule(int node, const std::vector<int>& conditions, const std::vector<int>& consequences) {
  TFaithfulRule rule;
  rule.node = node;
  for (const int c : conditions) rule.conditions.push_back({.node = c});
  for (const int a : consequences) rule.consequences.push_back({.node = a});
  return rule;
}

// The sample's weights as stored, under thresholds the cases below were
// worked out for.
constexpr TRuleThresholds kStored{
    .condition = 0.5, .conditionLevel = 2.0, .consequence = 0.5, .rule = 0.1, .balance = false};

std::string Text(const TMirk& net, const TRuleThresholds& thresholds = kStored) {
  return FormatFaithfulRules(FaithfulRules(net, thresholds), *GenerateLabels(net));
}

std::string A(const char* value) { return std::string("(") + kApprox + " " + value + ")"; }

TEST(FaithfulRules, ShowWhatCarriesEachRuleNumberedByItsNode) {
  const TMirk net = SampleNetwork();
  EXPECT_EQ(Text(net), "rule 0: if InputA is C and not A and InputB is A then OutputA is C " + A("0.875") +
                           " and not A " + A("0.125") +
                           "\n"
                           "rule 2: if true then OutputA is B " +
                           A("0.5") +
                           "\n"
                           "rule 3: if InputA is B then OutputA " +
                           kApprox + " 0.425 [mixed: A, C]\n");
  const TFaithfulRules rules = FaithfulRules(net, kStored);
  EXPECT_EQ(rules.arcs, 32);  // every arc of a new network exists, at 0.0 or not
  EXPECT_EQ(rules.arcsShown, 9);
  const TFaithfulRule& first = rules.rules.at(0);
  ASSERT_EQ(first.conditions.size(), 3U);
  EXPECT_EQ(first.conditions[1].input, 0);
  EXPECT_EQ(first.conditions[1].mf, 2);
  EXPECT_EQ(first.conditions[1].weight, 8.0);
  EXPECT_EQ(first.conditions[2].node, 3);
  EXPECT_EQ(first.conditions[2].mf, 0);
  ASSERT_EQ(first.effects.size(), 1U);
  EXPECT_EQ(first.effects[0].centre, 0.875);
  EXPECT_FALSE(first.effects[0].mixed);
  const TRuleEffect& mixed = rules.rules.at(2).effects.at(0);
  EXPECT_DOUBLE_EQ(mixed.centre, 0.425);  // (3 * 0.125 + 2 * 0.875) / 5
  EXPECT_TRUE(mixed.mixed);
}

TEST(FaithfulRules, ThresholdsDecideWhatShows) {
  const TMirk net = SampleNetwork();
  const std::string rule2 = "rule 2: if true then OutputA is B " + A("0.5") + "\n";
  const struct {
    TRuleThresholds thresholds;
    std::string text;
  } cases[] = {
      // Only rules 0 and 2 drive an action with at least 0.7 * 6.
      {{.condition = 0.5, .conditionLevel = 2.0, .consequence = 0.5, .rule = 0.7, .balance = false},
       "rule 0: if InputA is C and not A and InputB is A then OutputA is C " + A("0.875") + " and not A " + A("0.125") +
           "\n" + rule2},
      // Every arc that is not 0.0; InputA's positive conditions join with "or".
      {{.condition = 0.0, .conditionLevel = 0.0, .consequence = 0.0, .rule = 0.0, .balance = false},
       "rule 0: if InputA is B or C and not A and InputB is A then OutputA " + std::string(kApprox) +
           " 0.781 [mixed: not A, B, C]\n" + rule2 + "rule 3: if InputA is A or B then OutputA " + kApprox +
           " 0.425 [mixed: A, C]\n"},
      // Without the level, 3 is below half of 8; the floors drop more.
      {{.condition = 0.5,
        .conditionLevel = std::numeric_limits<double>::infinity(),
        .consequence = 0.5,
        .rule = 0.1,
        .minCondition = 1.0,
        .minConsequence = 4.0,
        .balance = false},
       "rule 0: if InputA is C and not A then OutputA is C " + A("0.875") + "\n" + rule2},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(net, c.thresholds), c.text);
}

// Two inputs of three MFs, one rule: InputA weighs -3 on every function,
// which only lowers the rule everywhere; InputB weighs 4 on B.
TMirk OffsetNetwork() {
  TMirk net(2, std::vector<int>{3, 3}, 1, std::vector<int>{2}, 1);
  net.SetWeightLayer(4, std::vector<double>{0.0, 1.0});
  for (int c = 0; c < 3; ++c) net.SetWeightValue(2, c, 0, -3.0);
  net.SetWeightValue(2, 4, 0, 4.0);
  net.SetWeightValue(3, 0, 1, 5.0);
  return net;
}

TEST(FaithfulRules, BalancedWeightsMoveAnInputsOffsetOntoAnother) {
  const TMirk net = OffsetNetwork();
  EXPECT_EQ(Text(net), "rule 0: if InputA is not A and not B and not C and InputB is B then OutputA is B " +
                           A("1") + "\n");
  // The offset goes to InputB, where it leaves two large weights, not four.
  EXPECT_EQ(BalancedConditions(net, 0), (std::vector<double>{0, 0, 0, -3, 1, -3}));
  EXPECT_EQ(Text(net, {}), "rule 0: if InputB is B and not A and not C then OutputA is B " + A("1") + "\n");
  EXPECT_TEXCEPTION(BalancedConditions(net, 1), "Invalid rule node", "Bad Parameter", "BalancedConditions");

  // An input with a pruned arc cannot take or give an offset: with one
  // input left, nothing moves.
  TMirk pruned = OffsetNetwork();
  pruned.GetConnections(TMirk::kConditionLayer, TMirk::kRuleLayer)->RemoveWeight(5, 0);
  EXPECT_EQ(BalancedConditions(pruned, 0), (std::vector<double>{-3, -3, -3, 0, 4, 0}));
}

// Stored balanced, the weights that pruning weighs are those the rules
// read: the arcs that go are ones the rules never showed, and the network
// computes what it did.
TEST(FaithfulRules, PruningBalancedWeightsKeepsTheRulesAsTheyRead) {
  TMirk net = OffsetNetwork();
  const TMirk before(net);
  const std::string text = Text(net, {});
  BalanceConditions(net);
  EXPECT_EQ(net.GetWeightLayer(2), (std::vector<double>{0, 0, 0, -3, 1, -3}));
  const TPruneCount count = PruneMirk(net, 1.0);
  EXPECT_EQ(count.arcs, 4);  // InputA's three and the consequence of weight 0
  EXPECT_EQ(Text(net, {}), text);
  for (const double x : {0.0, 0.25, 0.6, 1.0}) {
    std::vector<double> a(1), b(1);
    TMirk(before).Recall(std::vector<double>{x, 1.0 - x}, a);
    net.Recall(std::vector<double>{x, 1.0 - x}, b);
    EXPECT_NEAR(a[0], b[0], 1e-12) << x;
  }
  // Pruned as stored, InputB's zeros go instead, and the rule shows four
  // conditions where it showed three.
  TMirk stored = OffsetNetwork();
  PruneMirk(stored, 1.0);
  EXPECT_EQ(Text(stored, {}),
            "rule 0: if InputA is not A and not B and not C and InputB is B then OutputA is B " + A("1") + "\n");
}

// Balanced weights compute what the stored ones do, with fewer arcs.
TEST(FaithfulRules, BalancedWeightsKeepEveryRuleAsItWas) {
  TMirk net(3, std::vector<int>{3, 2, 4}, 5, std::vector<int>{3}, 1);
  std::uint32_t state = 12345;
  const auto draw = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / (1 << 24) * 8.0 - 4.0;
  };
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 9; ++c) net.SetWeightValue(2, c, r, draw());
    for (int a = 0; a < 3; ++a) net.SetWeightValue(3, r, a, draw());
  }
  const TRuleThresholds every{0.0, 0.0, 0.0, 0.0};
  const TFaithfulRules stored = FaithfulRules(net, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, false});
  const TFaithfulRules balanced = FaithfulRules(net, every);
  EXPECT_EQ(stored.arcsShown, 5 * (9 + 3));
  EXPECT_LE(balanced.arcsShown, stored.arcsShown - 5 * 2);  // a 0 in each input but one, each rule
  TMirk whole(net);
  TMirk rules = RulesNetwork(net, balanced);
  for (int k = 0; k < 50; ++k) {
    const std::vector<double> x{draw() / 4.0, draw() / 4.0, draw() / 4.0};
    std::vector<double> a(1), b(1);
    whole.Recall(x, a);
    rules.Recall(x, b);
    EXPECT_NEAR(a[0], b[0], 1e-12);
  }
}

TEST(FaithfulRules, RefuseThresholdsOutOfRange) {
  const TMirk net = SampleNetwork();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TRuleThresholds cases[] = {
      {.condition = -0.1},  {.condition = 1.5}, {.conditionLevel = nan}, {.conditionLevel = -1},
      {.consequence = inf}, {.rule = nan},      {.minCondition = nan},   {.minConsequence = nan},
  };
  for (const TRuleThresholds& t : cases) {
    EXPECT_TEXCEPTION(FaithfulRules(net, t), "Invalid rule threshold", "Bad Parameter", "FaithfulRules");
  }
}

TEST(FaithfulRules, CentresReadWithThreeDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {91.03, "91"},
      {0.059834, "0.0598"},
      {36.54, "36.5"},
      {251234, "251000"},
      {1.234e9, "1.23e+09"},
      {1e-7, "1e-07"},
      {-0.5, "-0.5"},
      {0.0, "0"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCentre(c.value), c.text) << c.value;
}

TEST(FaithfulRules, RulesNetworkKeepsTheArcsShownAlone) {
  const TMirk net = SampleNetwork();
  const TMirk rules = RulesNetwork(net, FaithfulRules(net, kStored));
  bool exists = true;
  rules.WeightExists(2, 1, 0, exists);  // 1.5 into rule 0: not shown
  EXPECT_FALSE(exists);
  double weight = 0.0;
  rules.GetWeightValue(2, 1, 0, weight);
  EXPECT_EQ(weight, 0.0);
  rules.WeightExists(3, 0, 1, exists);
  EXPECT_FALSE(exists);
  rules.WeightExists(2, 3, 0, exists);
  EXPECT_TRUE(exists);
  rules.GetWeightValue(2, 3, 0, weight);
  EXPECT_EQ(weight, 3.0);

  // Every arc shown: the same network, output for output; read balanced,
  // the same up to rounding.
  TMirk whole(net);
  TMirk all = RulesNetwork(net, FaithfulRules(net, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, false}));
  TMirk balanced = RulesNetwork(net, FaithfulRules(net, {0.0, 0.0, 0.0, 0.0}));
  for (const double x : {0.0, 0.3, 0.8, 1.0}) {
    std::vector<double> a(1), b(1), c(1);
    whole.Recall(std::vector<double>{x, 1.0 - x}, a);
    all.Recall(std::vector<double>{x, 1.0 - x}, b);
    balanced.Recall(std::vector<double>{x, 1.0 - x}, c);
    EXPECT_EQ(a, b) << x;
    EXPECT_NEAR(a[0], c[0], 1e-12) << x;
  }

  TFaithfulRules foreign;
  foreign.rules.push_back(Rule(4, {}, {}));
  EXPECT_TEXCEPTION(RulesNetwork(net, foreign), "Rules do not fit the network", "Bad Parameter", "RulesNetwork");
  foreign.rules[0] = Rule(1, {5}, {});
  EXPECT_TEXCEPTION(RulesNetwork(net, foreign), "Rules do not fit the network", "Bad Parameter", "RulesNetwork");
}

std::unique_ptr<Data> Rows(int inputs, const std::vector<std::pair<std::vector<double>, std::vector<double>>>& rows) {
  auto data =
      std::make_unique<Data>(static_cast<int>(rows.size()), inputs, static_cast<int>(rows.at(0).second.size()), false);
  for (const auto& [in, out] : rows) data->AppendRow(in, out);
  return data;
}

TEST(RuleFidelity, RmseOfRulesThatShowNothing) {
  const TMirk net = SampleNetwork();
  // Without any arc every action stands at sigmoid(0): the mean centre, 0.5.
  const TFaithfulRules none;
  const auto data = Rows(2, {{{0.0, 0.0}, {0.5}}, {{1.0, 0.5}, {0.75}}});
  TMirk whole(net);
  std::vector<double> y0(1), y1(1);
  whole.Recall(std::vector<double>{0.0, 0.0}, y0);
  whole.Recall(std::vector<double>{1.0, 0.5}, y1);
  const TRuleFidelity f = RuleFidelity(net, none, *data);
  EXPECT_EQ(f.rows, 2);
  EXPECT_FALSE(f.classes);
  EXPECT_DOUBLE_EQ(f.rules, std::sqrt(0.25 * 0.25 / 2));
  EXPECT_DOUBLE_EQ(f.network, std::hypot(0.5 - y0[0], 0.75 - y1[0]) / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(f.agreement, std::hypot(y0[0] - 0.5, y1[0] - 0.5) / std::sqrt(2.0));
}

// One input (MFs low, high), two one-hot class outputs (no, yes). Rule 0
// fires for a high input and says class 0; rule 1 for a low one, class 1.
TMirk ClassNetwork() {
  TMirk net(1, std::vector<int>{2}, 2, std::vector<int>{2, 2}, 2);
  net.SetWeightLayer(4, std::vector<double>{0, 1, 0, 1});
  net.SetWeightLayer(2, std::vector<double>{-20, 20, 20, -20});
  net.SetWeightLayer(3, std::vector<double>{-10, 10, 10, -10, 10, -10, -10, 10});
  return net;
}

TEST(RuleFidelity, AccuracyForOneHotTargetsOverStretches) {
  const TMirk net = ClassNetwork();
  // Rule 0 alone: a low input leaves the outputs near 0.5, and the first
  // class wins.
  TFaithfulRules rule0;
  rule0.rules.push_back(Rule(0, {0, 1}, {0, 1, 2, 3}));
  const auto high = Rows(1, {{{1.0}, {1, 0}}});
  const auto low = Rows(1, {{{0.0}, {0, 1}}, {{0.0}, {1, 0}}});
  TRuleFidelityMeter meter(net, rule0);
  meter.Add(*high);
  meter.Add(*low);
  const TRuleFidelity f = meter.Result();
  EXPECT_EQ(f.rows, 3);
  EXPECT_TRUE(f.classes);
  EXPECT_EQ(f.network, 2.0 / 3);    // right, right, wrong
  EXPECT_EQ(f.rules, 2.0 / 3);      // right, wrong, right
  EXPECT_EQ(f.agreement, 1.0 / 3);  // only the high row

  // A row that is not one-hot makes the figures errors.
  meter.Add(*Rows(1, {{{1.0}, {0.5, 0.5}}}));
  EXPECT_FALSE(meter.Result().classes);
  EXPECT_EQ(TRuleFidelityMeter(net, rule0).Result().rows, 0);
}

TEST(RuleFidelity, RefusesRowsItCannotCompare) {
  const TMirk net = ClassNetwork();
  TRuleFidelityMeter meter(net, {});
  EXPECT_TEXCEPTION(meter.Add(*Rows(1, {{{1.0}, {1.0}}})), "Data set has too few outputs", "Bad Parameter",
                    "CheckTrainingData");
  EXPECT_TEXCEPTION(meter.Add(*Rows(1, {{{1.0}, {1, 0}}, {{std::nan("")}, {1, 0}}})),
                    "Input column is not finite (row 1, column 0)", "Bad Parameter", "CheckTrainingData");
  EXPECT_EQ(meter.Result().rows, 0);
}

}  // namespace
}  // namespace mirk

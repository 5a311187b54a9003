/*
 * Reads a Mirk network's condition-to-rule and rule-to-action arcs into a plan, can rebalance each
 * rule's condition weights, and keeps the rule nodes and arcs that pass the thresholds. Each kept
 * consequence carries its action's centre, and each rule carries one effect per output it drives.
 * RulesNetwork turns such rules back into a pruned copy of the network, and the Format functions
 * write them as text. TRuleFidelityMeter recalls both networks on data rows to compare them. Each
 * function that needs the plan reads it afresh from the network, so no plan is kept between calls.
 */
#include "Mirk/RuleExtraction/FaithfulRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "Common/NumberText.h"
#include "Common/Raise.h"
#include "DataObject/Data.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/RuleExtraction/TMirkLabel.h"
#include "Mirk/TConditionLayer.h"
#include "Mirk/TMirkOutputLayer.h"
#include "NeuralNets/DataRecall.h"
#include "NeuralNets/TBasicConnections.h"
#include "NeuralNets/TConfusionTable.h"
#include "Training/MirkTraining.h"

namespace mirk {

namespace {

// Used as the consequence level, so for consequences only the share and the floor decide.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct TArc {
  int node;  // the condition node (into a rule) or the action node (out of it)
  double weight;
  bool frozen = false;  // training may not change it, nor may balancing
};

// The arcs of one rule node that exist, in and out.
struct TRuleArcs {
  std::vector<TArc> in;
  std::vector<TArc> out;
};

// What the rules read of the network, looked up once.
struct TPlan {
  int numRules = 0;
  // Indexed by condition node: the input that node reads and its membership function within that
  // input.
  std::vector<int> conditionInput, conditionMF;  // per condition node
  std::vector<int> actionOutput, actionMF;       // per action node
  // Read from weight layer 4 and indexed by action node; copied into every consequence built from
  // that action.
  std::vector<double> actionCentre;
  std::vector<TRuleArcs> arcs;  // per rule node
};

// Records only the arcs that IsValid reports, in ascending node order. This is why conditions come
// out in condition-node order and consequences in action-node order. Only in-arcs carry the
// trainable flag; out-arcs keep frozen = false because balancing never touches them.
TPlan ReadPlan(const TMirk& network) {
  int numInputs = 0, numConditions = 0, numActions = 0, numOutputs = 0;
  std::vector<int> inputMF, outputMF;
  TPlan plan;
  // Checks that the layers follow the plan, so the casts below hold.
  network.GetStructure(numInputs, numConditions, inputMF, plan.numRules, numActions, outputMF, numOutputs);
  const auto& conditions = dynamic_cast<const TConditionLayer&>(*network.GetLayer(TMirk::kConditionLayer));
  const auto& outputs = dynamic_cast<const TMirkOutputLayer&>(*network.GetLayer(TMirk::kOutputLayer));
  for (int c = 0; c < numConditions; ++c) {
    plan.conditionInput.push_back(conditions.GetInputOf(c));
    plan.conditionMF.push_back(conditions.GetMFIndex(c));
  }
  for (int a = 0; a < numActions; ++a) {
    plan.actionOutput.push_back(outputs.GetOutputOf(a));
    plan.actionMF.push_back(outputs.GetMFIndex(a));
  }
  plan.actionCentre = network.GetWeightLayer(4);
  const TBasicConnections& in = *network.GetConnections(TMirk::kConditionLayer, TMirk::kRuleLayer);
  const TBasicConnections& out = *network.GetConnections(TMirk::kRuleLayer, TMirk::kActionLayer);
  plan.arcs.resize(static_cast<size_t>(plan.numRules));
  for (int r = 0; r < plan.numRules; ++r) {
    TRuleArcs& arcs = plan.arcs[static_cast<size_t>(r)];
    for (int c = 0; c < numConditions; ++c) {
      // The frozen flag is the negation of IsTrainable, so BalanceArcs can leave such an arc, and
      // its whole input, as stored.
      if (in.IsValid(c, r)) arcs.in.push_back({c, *in.GetWeight(c, r), !in.IsTrainable(c, r)});
    }
    for (int a = 0; a < numActions; ++a) {
      if (out.IsValid(r, a)) arcs.out.push_back({a, *out.GetWeight(r, a)});
    }
  }
  return plan;
}

// Rewrites one rule's condition weights (per condition node; `has` marks
// the arcs that exist) as BalancedConditions describes.
void Balance(std::vector<double>& weights, const std::vector<unsigned char>& has, const std::vector<int>& inputOf) {
  // The input count is one more than the highest input that any condition node reads; an empty
  // mapping gives 0 inputs and nothing to balance.
  const int numInputs = inputOf.empty() ? 0 : *std::max_element(inputOf.begin(), inputOf.end()) + 1;
  std::vector<unsigned char> full(static_cast<size_t>(numInputs), 1);
  for (size_t c = 0; c < weights.size(); ++c) {
    // An input is full only when each of its condition nodes has a trainable, finite arc into this
    // rule. Shifting an input with a missing arc would put weight on an arc that does not exist.
    if (has[c] == 0 || !std::isfinite(weights[c])) full[static_cast<size_t>(inputOf[c])] = 0;
  }
  std::vector<double> median(static_cast<size_t>(numInputs), 0.0), spread(static_cast<size_t>(numInputs), 0.0);
  int fullInputs = 0;
  double offset = 0.0;
  for (int i = 0; i < numInputs; ++i) {
    if (full[static_cast<size_t>(i)] == 0) continue;
    std::vector<double> own;
    for (size_t c = 0; c < weights.size(); ++c) {
      if (inputOf[c] == i) own.push_back(weights[c]);
    }
    std::sort(own.begin(), own.end());
    // This is the lower median for an even count: for {1, 3} it is own[0] = 1. The spread is used
    // only to break ties between receivers.
    median[static_cast<size_t>(i)] = own[(own.size() - 1) / 2];
    spread[static_cast<size_t>(i)] = own.back() - own.front();
    // The offset is the total removed from the net input across all full inputs; one receiving
    // input gets it back.
    offset += median[static_cast<size_t>(i)];
    ++fullInputs;
  }
  // With one full input there is nowhere to move the offset. A sum of finite medians that
  // overflows also leaves the weights as they are.
  if (fullInputs < 2 || !std::isfinite(offset)) return;
  std::vector<double> best, trial(weights.size());
  size_t bestCount = 0;
  double bestSpread = 0.0;
  // Tries each full input as the receiver. Example: input 0 has weights {1, 3} (median 1, spread
  // 2) and input 1 has {2, 5} (median 2, spread 3), so the offset is 3. Receiver 0 gives {3, 5, 0,
  // 3}: largest 5, three weights at or above 2.5. Receiver 1 gives {0, 2, 3, 6}: largest 6, two at
  // or above 3. Receiver 1 wins.
  for (int k = 0; k < numInputs; ++k) {
    if (full[static_cast<size_t>(k)] == 0) continue;
    double largest = 0.0;
    for (size_t c = 0; c < weights.size(); ++c) {
      const int i = inputOf[c];
      // One input's memberships add up to 1, so subtracting its median from all its weights lowers
      // the net input by exactly that median. Adding the offset to receiver k restores the sum.
      // Weights of inputs that are not full pass through unchanged.
      trial[c] = full[static_cast<size_t>(i)] == 0 ? weights[c]
                 : i == k                          ? weights[c] - median[static_cast<size_t>(i)] + offset
                                                   : weights[c] - median[static_cast<size_t>(i)];
      largest = std::max(largest, std::abs(trial[c]));
    }
    size_t count = 0;
    // Zero weights never count, so an input that balances to all zeros costs nothing.
    for (const double w : trial) count += w != 0.0 && std::abs(w) >= 0.5 * largest;
    const double s = spread[static_cast<size_t>(k)];
    // The fewest heavy weights win. On a tie the more spread receiver wins; on a full tie the
    // earlier input stays, because the comparison is strict.
    if (best.empty() || count < bestCount || (count == bestCount && s > bestSpread)) {
      best = trial;
      bestCount = count;
      bestSpread = s;
    }
  }
  // The vector best is never empty here: with at least two full inputs the loop stores at least
  // one trial.
  weights = std::move(best);
}

// The largest size among the arcs; a NaN weight never counts.
double Largest(const std::vector<TArc>& arcs) {
  double largest = 0.0;
  for (const TArc& arc : arcs) largest = std::max(largest, std::abs(arc.weight));
  return largest;
}

// The arcs whose size reaches share * the largest or the level, and
// exceeds the floor.
std::vector<TArc> Carrying(const std::vector<TArc>& arcs, double share, double level, double floor) {
  // 0 times an infinite weight would be NaN, and let nothing through.
  const double least = std::min(share > 0.0 ? share * Largest(arcs) : 0.0, level);
  std::vector<TArc> kept;
  for (const TArc& arc : arcs) {
    const double size = std::abs(arc.weight);
    // A zero or NaN size fails the first test. Example with share 0.5, level 0.5 and floor 0:
    // sizes {4, 1.5, 0.3} give least = min(2, 0.5) = 0.5, so 4 and 1.5 are kept and 0.3 is
    // dropped.
    if (size > 0.0 && size >= least && size > floor) kept.push_back(arc);
  }
  return kept;
}

// Balances the arcs into one rule node, given as they exist.
void BalanceArcs(std::vector<TArc>& in, const std::vector<int>& inputOf) {
  // Spreads the arcs into one slot per condition node so Balance sees each input's complete set.
  // Condition nodes without an arc stay at 0 with has = 0.
  std::vector<double> weights(inputOf.size(), 0.0);
  std::vector<unsigned char> has(inputOf.size(), 0);
  for (const TArc& arc : in) {
    weights[static_cast<size_t>(arc.node)] = arc.weight;
    // A frozen arc is reported as absent. This keeps its whole input out of the balancing, so its
    // weight stays as stored.
    has[static_cast<size_t>(arc.node)] = arc.frozen ? 0 : 1;
  }
  Balance(weights, has, inputOf);
  // Only existing arcs read their new weight back; no arc is created.
  for (TArc& arc : in) arc.weight = weights[static_cast<size_t>(arc.node)];
}

void Check(bool valid) {
  if (!valid) Refuse("Invalid rule threshold", "FaithfulRules");
}

// Consequences for one output must be consecutive, and the first of each run starts a group.
std::vector<TRuleEffect> Effects(const std::vector<TRuleConsequence>& consequences) {
  std::vector<TRuleEffect> effects;
  for (size_t i = 0; i < consequences.size(); ++i) {
    const int output = consequences[i].output;
    if (i > 0 && consequences[i - 1].output == output) continue;  // actions are grouped by output
    double mass = 0.0, moment = 0.0;
    double lowest = 0.0, highest = 0.0;
    int driven = 0;
    for (size_t k = i; k < consequences.size() && consequences[k].output == output; ++k) {
      const TRuleConsequence& q = consequences[k];
      // Negative (damping) and NaN weights are skipped, so an output whose consequences are all
      // damping gets no effect.
      if (!(q.weight > 0.0)) continue;
      lowest = driven == 0 ? q.centre : std::min(lowest, q.centre);
      highest = driven == 0 ? q.centre : std::max(highest, q.centre);
      ++driven;
      mass += q.weight;
      moment += q.weight * q.centre;
    }
    // Example: weights 0.6 at centre 0 and 0.2 at centre 1 give centre 0.2 / 0.8 = 0.25, and the
    // effect is mixed because 0 differs from 1.
    if (driven > 0) effects.push_back({output, moment / mass, lowest != highest});
  }
  return effects;
}

}  // namespace

// The thresholds are checked before the network is read, so a bad threshold is refused even for a
// network that would also fail.
TFaithfulRules FaithfulRules(const TMirk& network, const TRuleThresholds& thresholds) {
  for (const double share : {thresholds.condition, thresholds.consequence, thresholds.rule}) {
    Check(share >= 0.0 && share <= 1.0);
  }
  Check(thresholds.conditionLevel >= 0.0);
  Check(!std::isnan(thresholds.minCondition) && !std::isnan(thresholds.minConsequence));
  TFaithfulRules result;
  TPlan plan = ReadPlan(network);
  result.layerArcs = static_cast<int>(plan.conditionInput.size() + plan.actionOutput.size()) * plan.numRules;
  // Balancing runs before anything reads conditions, so the condition thresholds and the shown
  // weights use the balanced values. Out-arcs are untouched, so strongest is unaffected.
  if (thresholds.balance) {
    for (TRuleArcs& arcs : plan.arcs) BalanceArcs(arcs.in, plan.conditionInput);
  }
  // The reference for the rule threshold is taken over every rule node, including those that end
  // up not shown.
  double strongest = 0.0;
  for (const TRuleArcs& arcs : plan.arcs) {
    strongest = std::max(strongest, Largest(arcs.out));
    result.arcs += static_cast<int>(arcs.in.size() + arcs.out.size());
  }
  for (int r = 0; r < plan.numRules; ++r) {
    const TRuleArcs& arcs = plan.arcs[static_cast<size_t>(r)];
    const double largest = Largest(arcs.out);
    // A rule node whose out-arcs are all zero is skipped even with a rule threshold of 0.
    if (!(largest > 0.0) || largest < thresholds.rule * strongest) continue;
    TFaithfulRule rule;
    rule.node = r;
    for (const TArc& arc : Carrying(arcs.out, thresholds.consequence, kInfinity, thresholds.minConsequence)) {
      const auto a = static_cast<size_t>(arc.node);
      rule.consequences.push_back({plan.actionOutput[a], plan.actionMF[a], arc.node, arc.weight, plan.actionCentre[a]});
    }
    // The floor can remove every consequence. Such a rule node is dropped although it passed the
    // rule threshold, and its conditions are never examined.
    if (rule.consequences.empty()) continue;
    for (const TArc& arc :
         Carrying(arcs.in, thresholds.condition, thresholds.conditionLevel, thresholds.minCondition)) {
      const auto c = static_cast<size_t>(arc.node);
      rule.conditions.push_back({plan.conditionInput[c], plan.conditionMF[c], arc.node, arc.weight});
    }
    rule.effects = Effects(rule.consequences);
    result.arcsShown += static_cast<int>(rule.conditions.size() + rule.consequences.size());
    result.rules.push_back(std::move(rule));
  }
  return result;
}

// Balances only the requested rule from a fresh plan. Condition nodes without an arc read 0, and
// frozen arcs keep their stored weight.
std::vector<double> BalancedConditions(const TMirk& network, int rule) {
  TPlan plan = ReadPlan(network);
  if (rule < 0 || rule >= plan.numRules) Refuse("Invalid rule node", "BalancedConditions");
  std::vector<TArc>& in = plan.arcs[static_cast<size_t>(rule)].in;
  BalanceArcs(in, plan.conditionInput);
  std::vector<double> weights(plan.conditionInput.size(), 0.0);
  for (const TArc& arc : in) weights[static_cast<size_t>(arc.node)] = arc.weight;
  return weights;
}

// Each rule is balanced on its own from the plan read before any write. Only existing arcs are
// written, so pruned arcs stay absent and the network's output stays the same.
void BalanceConditions(TMirk& network) {
  TPlan plan = ReadPlan(network);
  TBasicConnections& in = *network.GetConnections(TMirk::kConditionLayer, TMirk::kRuleLayer);
  for (int r = 0; r < plan.numRules; ++r) {
    std::vector<TArc>& arcs = plan.arcs[static_cast<size_t>(r)].in;
    BalanceArcs(arcs, plan.conditionInput);
    for (const TArc& arc : arcs) *in.GetWeight(arc.node, r) = arc.weight;
  }
}

// Works on a copy, so the given network is never changed, and a refusal part way through leaves
// nothing altered.
TMirk RulesNetwork(const TMirk& network, const TFaithfulRules& rules) {
  TMirk copy(network);
  int numInputs = 0, numConditions = 0, numRules = 0, numActions = 0, numOutputs = 0;
  std::vector<int> inputMF, outputMF;
  copy.GetStructure(numInputs, numConditions, inputMF, numRules, numActions, outputMF, numOutputs);
  // Which arcs stay, with the weights the rules read.
  std::vector<unsigned char> keepIn(static_cast<size_t>(numConditions) * static_cast<size_t>(numRules), 0);
  std::vector<unsigned char> keepOut(static_cast<size_t>(numRules) * static_cast<size_t>(numActions), 0);
  TBasicConnections& in = *copy.GetConnections(TMirk::kConditionLayer, TMirk::kRuleLayer);
  TBasicConnections& out = *copy.GetConnections(TMirk::kRuleLayer, TMirk::kActionLayer);
  // Any rule node, condition or action index outside the copy's structure, or an arc the copy
  // lacks, stops the whole call.
  const auto misfit = [] { Refuse("Rules do not fit the network", "RulesNetwork"); };
  for (const TFaithfulRule& rule : rules.rules) {
    if (rule.node < 0 || rule.node >= numRules) misfit();
    const auto r = static_cast<size_t>(rule.node);
    for (const TRuleCondition& c : rule.conditions) {
      if (c.node < 0 || c.node >= numConditions || !in.IsValid(c.node, rule.node)) misfit();
      // keepIn is laid out by condition node then rule node, and keepOut by rule node then action
      // node, matching the drop loops below.
      keepIn[static_cast<size_t>(c.node) * static_cast<size_t>(numRules) + r] = 1;
      *in.GetWeight(c.node, rule.node) = c.weight;
    }
    for (const TRuleConsequence& q : rule.consequences) {
      if (q.node < 0 || q.node >= numActions || !out.IsValid(rule.node, q.node)) misfit();
      keepOut[r * static_cast<size_t>(numActions) + static_cast<size_t>(q.node)] = 1;
      *out.GetWeight(rule.node, q.node) = q.weight;
    }
  }
  const auto drop = [](TBasicConnections& set, int from, int to) {
    if (!set.IsValid(from, to)) return;
    *set.GetWeight(from, to) = 0.0;
    set.RemoveWeight(from, to);  // sets that cannot remove arcs keep them at 0.0
  };
  // Every arc of the two layers that no rule names is dropped. This includes all arcs of rule
  // nodes the rules left out, so those nodes no longer reach any action.
  for (int c = 0; c < numConditions; ++c) {
    for (int r = 0; r < numRules; ++r) {
      if (keepIn[static_cast<size_t>(c) * static_cast<size_t>(numRules) + static_cast<size_t>(r)] == 0) {
        drop(in, c, r);
      }
    }
  }
  for (int r = 0; r < numRules; ++r) {
    for (int a = 0; a < numActions; ++a) {
      if (keepOut[static_cast<size_t>(r) * static_cast<size_t>(numActions) + static_cast<size_t>(a)] == 0) {
        drop(out, r, a);
      }
    }
  }
  return copy;
}

std::string FormatCentre(double value) {
  // Infinity and NaN cannot go through the parse-back, so they are written directly.
  if (!std::isfinite(value)) return FormatGeneral(value, 3);
  double rounded = 0.0;
  // Formatting to three significant digits and parsing the text back yields the rounded number.
  // AppendShortest then writes it with the fewest digits that read back as that number.
  ParseDoubleWhole(FormatGeneral(value, 3), rounded);
  std::string text;
  AppendShortest(text, rounded);
  return text;
}

namespace {

// The end of the run of items from `begin` that belong to one variable.
template <class Item, class Of>
size_t RunEnd(const std::vector<Item>& items, size_t begin, Of of) {
  // Groups only consecutive items. When begin already equals the size, the run is empty and begin
  // is returned.
  size_t end = begin;
  while (end < items.size() && of(items[end]) == of(items[begin])) ++end;
  return end;
}

// Items [begin, end) of one variable: those of positive weight first,
// joined by `join`, then the others, each "not X" after " and ".
template <class Item, class Name>
void AppendSigned(std::string& text, const std::vector<Item>& items, size_t begin, size_t end, const char* join,
                  Name name) {
  // Example with join " or ": positive a and b and negative c give "a or b and not c". With only
  // negatives the first gets no joiner, as in "not c". A weight of 0 or NaN falls into the second
  // pass.
  bool first = true;
  for (const bool positive : {true, false}) {
    for (size_t k = begin; k < end; ++k) {
      if ((items[k].weight > 0.0) != positive) continue;
      if (!first) text += positive ? join : " and ";
      if (!positive) text += "not ";
      text += name(items[k]);
      first = false;
    }
  }
}

}  // namespace

std::string FormatRuleConditions(const TFaithfulRule& rule, const TMirkLabel& labels,
                                 std::span<const double> memberships) {
  // A rule node without condition arcs reads "if true".
  if (rule.conditions.empty()) return "true";
  std::string text;
  const auto input = [](const TRuleCondition& c) { return c.input; };
  // One clause per input: "X is a or b and not c". An input's memberships
  // add up to 1, so weights on two of its functions act as their union.
  for (size_t i = 0; i < rule.conditions.size();) {
    const size_t end = RunEnd(rule.conditions, i, input);
    if (i > 0) text += " and ";
    text += NameOfInput(labels, rule.conditions[i].input) + " is ";
    AppendSigned(text, rule.conditions, i, end, " or ", [&](const TRuleCondition& c) {
      std::string name = NameOfCondition(labels, c.node);
      if (memberships.empty()) return name;
      const double m = memberships[static_cast<size_t>(c.node)];
      // Memberships are indexed by condition node, so they need an entry for every node a
      // condition names. A negated condition shows 1 - m.
      return name + " (" + FormatGeneral(c.weight > 0.0 ? m : 1.0 - m, 3) + ")";
    });
    i = end;
  }
  return text;
}

std::string FormatRuleConsequences(const TFaithfulRule& rule, const TMirkLabel& labels, bool centres) {
  std::string text;
  const auto output = [](const TRuleConsequence& q) { return q.output; };
  for (size_t i = 0; i < rule.consequences.size();) {
    const size_t end = RunEnd(rule.consequences, i, output);
    const int variable = rule.consequences[i].output;
    // The effect is looked up by output. An output whose consequences are all damping has none and
    // takes the plain branch.
    const auto effect = std::find_if(rule.effects.begin(), rule.effects.end(),
                                     [&](const TRuleEffect& e) { return e.output == variable; });
    if (i > 0) text += " and ";
    text += NameOfOutput(labels, variable);
    // The mixed form is used only with centres; without them a mixed rule is listed like any
    // other.
    if (centres && effect != rule.effects.end() && effect->mixed) {
      // Shown by what it does to the output, with the actions it names.
      text += " \u2248 " + FormatCentre(effect->centre) + " [mixed: ";
      // Actions appear in action-node order, damped ones prefixed "not ".
      for (size_t k = i; k < end; ++k) {
        if (k > i) text += ", ";
        if (!(rule.consequences[k].weight > 0.0)) text += "not ";
        text += NameOfAction(labels, rule.consequences[k].node);
      }
      text += ']';
    } else {
      // "Y is B (≈ c) and not A (≈ c)": the action driven, then those damped.
      text += " is ";
      AppendSigned(text, rule.consequences, i, end, " and ", [&](const TRuleConsequence& q) {
        const std::string name = NameOfAction(labels, q.node);
        return centres ? name + " (\u2248 " + FormatCentre(q.centre) + ")" : name;
      });
    }
    i = end;
  }
  return text;
}

std::string FormatFaithfulRule(const TFaithfulRule& rule, const TMirkLabel& labels) {
  // Uses no memberships and shows centres.
  return "rule " + FormatLong(rule.node) + ": if " + FormatRuleConditions(rule, labels) + " then " +
         FormatRuleConsequences(rule, labels);
}

std::string FormatFaithfulRules(const TFaithfulRules& rules, const TMirkLabel& labels) {
  std::string text;
  for (const TFaithfulRule& rule : rules.rules) text += FormatFaithfulRule(rule, labels) + "\n";
  return text;
}

// Both networks are built once here. Only the input and output counts are kept of the structure,
// and they trim every data set in Add.
TRuleFidelityMeter::TRuleFidelityMeter(const TMirk& network, const TFaithfulRules& rules)
    : whole_(network), rules_(RulesNetwork(network, rules)) {
  int conditions = 0, numRules = 0, actions = 0;
  std::vector<int> inputMF, outputMF;
  whole_.GetStructure(inputs_, conditions, inputMF, numRules, actions, outputMF, outputs_);
}

void TRuleFidelityMeter::Add(const Data& data) {
  // Refuses before any row is read, so a refused data set leaves every total unchanged.
  CheckTrainingData(data, inputs_, outputs_, TErrorKind::Squares);
  const TDeliveredColumns delivered = DeliveredColumns(data);
  const auto in = std::span(delivered.inputs).first(static_cast<size_t>(inputs_));
  const auto out = std::span(delivered.outputs).first(static_cast<size_t>(outputs_));
  std::vector<double> x(in.size()), t(out.size()), whole(out.size()), rules(out.size());
  const int count = data.GetNumDataRows();
  // Rows are read as a ring starting at the first row: with first 8 and 10 rows, k = 3 reads row
  // 1. The max with 1 keeps the modulo defined for an empty set.
  const int capacity = std::max(data.GetNumRows(), 1);
  for (int k = 0; k < count; ++k) {
    const int row = (data.GetFirstRow() + k) % capacity;
    data.GetInputRow(row, x, in);
    data.GetOutputRow(row, t, out);
    whole_.Recall(x, whole);
    rules_.Recall(x, rules);
    for (size_t j = 0; j < t.size(); ++j) {
      wholeSquares_ += (t[j] - whole[j]) * (t[j] - whole[j]);
      rulesSquares_ += (t[j] - rules[j]) * (t[j] - rules[j]);
      differenceSquares_ += (whole[j] - rules[j]) * (whole[j] - rules[j]);
    }
    // Once a target is not one-hot, oneHot_ stays false for every later call as well.
    oneHot_ = oneHot_ && IsOneHot(t);
    // Class counts build up on every row, but Result uses them only when every row was one-hot.
    const size_t target = ClassOf(t), byWhole = ClassOf(whole), byRules = ClassOf(rules);
    wholeRight_ += byWhole == target;
    rulesRight_ += byRules == target;
    same_ += byWhole == byRules;
  }
  rows_ += count;
}

TRuleFidelity TRuleFidelityMeter::Result() const {
  TRuleFidelity f;
  f.rows = rows_;
  if (rows_ == 0) return f;
  f.classes = oneHot_;
  const double n = static_cast<double>(rows_);
  if (f.classes) {
    f.network = static_cast<double>(wholeRight_) / n;
    f.rules = static_cast<double>(rulesRight_) / n;
    f.agreement = static_cast<double>(same_) / n;
  } else {
    // Divides by rows times outputs: 10 rows, 2 outputs and squares of 0.8 give sqrt(0.8 / 20) =
    // 0.2. The max with 1 keeps a network without outputs from dividing by zero.
    const double values = n * std::max(outputs_, 1);
    f.network = std::sqrt(wholeSquares_ / values);
    f.rules = std::sqrt(rulesSquares_ / values);
    f.agreement = std::sqrt(differenceSquares_ / values);
  }
  return f;
}

// Measures a single data set with a fresh meter, so the result covers exactly that set's delivered
// rows.
TRuleFidelity RuleFidelity(const TMirk& network, const TFaithfulRules& rules, const Data& data) {
  TRuleFidelityMeter meter(network, rules);
  meter.Add(data);
  return meter.Result();
}

}  // namespace mirk

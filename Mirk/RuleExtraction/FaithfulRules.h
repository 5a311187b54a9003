// Rules that say what a Mirk network computes, beside the classic
// extraction of TMirkRule (one strongest positive condition per input):
// every rule node with the condition and consequence arcs that carry it,
// negative weights included, each consequence with its action's centre;
// the network those rules are; and how closely it follows the whole one.
// The text form and the thresholds are described in doc/RuleText.md.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Common/Export.h"
#include "Mirk/TMirk.h"

namespace mirk {

class Data;
class TMirkLabel;

// Which arcs the rules show. Sizes are absolute values of weights. A rule
// node adds up its condition weights (each times its membership) and
// passes the sum through a sigmoid, without a bias: weak arcs, negative
// ones above all, keep a rule quiet where it should not fire, so a
// condition shows when it is large beside the rule's largest or large in
// itself on the sigmoid's scale.
struct MIRK_API TRuleThresholds {
  // A condition arc shows when its size is at least `condition` times the
  // largest size among the rule node's condition arcs, or at least
  // `conditionLevel`.
  double condition = 0.5;
  double conditionLevel = 0.5;
  // A consequence arc shows when its size is at least `consequence` times
  // the largest among the rule node's consequence arcs.
  double consequence = 0.1;
  // A rule node shows when its largest consequence size is at least `rule`
  // times the largest consequence size of any rule node.
  double rule = 0.05;
  // Sizes an arc must exceed besides (floors; one below 0 holds nothing
  // back).
  double minCondition = 0.0;
  double minConsequence = 0.0;
  // Read each rule's condition weights balanced (BalancedConditions) rather
  // than as stored: the same rule, with the offsets that the weak arcs of
  // an input hold together moved onto one input.
  bool balance = true;
};

// "input is MF" for a positive weight, "input is not MF" for a negative one.
// The weight is the one the rule reads, balanced where the thresholds say.
struct MIRK_API TRuleCondition {
  int input = 0;
  int mf = 0;    // within the input
  int node = 0;  // the condition node
  double weight = 0.0;
};

// "output is MF" for a positive weight (the rule drives the action),
// "output is not MF" for a negative one (it damps it).
struct MIRK_API TRuleConsequence {
  int output = 0;
  int mf = 0;    // within the output
  int node = 0;  // the action node
  double weight = 0.0;
  double centre = 0.0;  // the action's centre, in the output's units
};

// What a rule does to one output it drives: the centre of gravity of the
// actions it drives, their weights as masses. It pulls the output both
// ways (mixed) when it drives actions of two or more different centres.
struct MIRK_API TRuleEffect {
  int output = 0;
  double centre = 0.0;
  bool mixed = false;
};

struct MIRK_API TFaithfulRule {
  int node = 0;                                // the rule node, as the network numbers them
  std::vector<TRuleCondition> conditions;      // in condition-node order; may be empty
  std::vector<TRuleConsequence> consequences;  // in action-node order; never empty
  std::vector<TRuleEffect> effects;            // one per output it drives, in output order
};

struct MIRK_API TFaithfulRules {
  std::vector<TFaithfulRule> rules;  // in rule-node order
  int arcsShown = 0;                 // condition and consequence arcs of the rules
  int arcs = 0;                      // existing arcs of weight layers 2 and 3
  int layerArcs = 0;                 // arcs those layers have unpruned: conditions x rules + rules x actions
};

// The rules of the network under the thresholds. A rule node shows when it
// passes the rule threshold and keeps a consequence; a rule node without
// condition arcs fires at a constant strength and shows without conditions.
// Arcs that do not exist are never read. TException, category "Bad
// Parameter", where "FaithfulRules": "Invalid rule threshold" for a share
// outside [0, 1], a negative level, or any NaN; a network
// that does not follow the Mirk plan as TMirk::GetStructure refuses it.
MIRK_API TFaithfulRules FaithfulRules(const TMirk& network, const TRuleThresholds& thresholds = {});

// The condition weights of one rule node (weight layer 2, `rule`), one per
// condition node (0 where no arc), rewritten so that the rule node's net
// input stays the same for every input vector while fewer weights carry it:
// an input's memberships add up to 1, so a number taken from each of the
// weights of an input whose functions all have trainable arcs into the
// rule and added to each of another such input's changes nothing. Each such input
// gives up its median weight, and their sum goes to the input that then
// leaves the fewest arcs at or above half the rule's largest weight (the
// most spread input of those). Without two such inputs the weights stay.
MIRK_API std::vector<double> BalancedConditions(const TMirk& network, int rule);
// Stores every rule node's condition weights balanced: the network computes
// the same, and its weights are those the rules read.
MIRK_API void BalanceConditions(TMirk& network);

// The network the rules are: a copy of the network whose arcs of weight
// layers 2 and 3 that the rules do not show are removed (weight 0.0, and
// the arc itself where its set can remove arcs), and whose arcs they show
// carry the rules' weights (the balanced ones where they were read so; the
// network computes the same as with the stored ones). The rules must be
// the network's own (an arc they name that the network lacks is a TException,
// "Rules do not fit the network", where "RulesNetwork").
MIRK_API TMirk RulesNetwork(const TMirk& network, const TFaithfulRules& rules);

// One rule as a line without its line end, named by the labels, which must
// fit the network the rules came from:
//   rule 3: if PetalLength is long and PetalWidth is not short then Virginica is yes (≈ 1)
MIRK_API std::string FormatFaithfulRule(const TFaithfulRule& rule, const TMirkLabel& labels);
// The parts of that line after "if " and after " then ". With memberships
// (the row's, per condition node) each condition is followed by how far it
// holds, " (0.92)", one minus the membership for "not". Without centres
// the consequences name their actions alone, and a rule that pulls an
// output both ways lists them as any other.
MIRK_API std::string FormatRuleConditions(const TFaithfulRule& rule, const TMirkLabel& labels,
                                          std::span<const double> memberships = {});
MIRK_API std::string FormatRuleConsequences(const TFaithfulRule& rule, const TMirkLabel& labels, bool centres = true);
// Every rule, each followed by "\n".
MIRK_API std::string FormatFaithfulRules(const TFaithfulRules& rules, const TMirkLabel& labels);
// A centre as the rules write it: three significant digits, fixed unless
// the value is very large or very small ("91", "0.0598", "251000", "1e-07").
MIRK_API std::string FormatCentre(double value);

// How closely the rules follow the network on some rows.
struct MIRK_API TRuleFidelity {
  std::int64_t rows = 0;
  // Every row's targets are one-hot over two or more outputs (one 1, the
  // others 0): the figures below are accuracies, the share of rows whose
  // largest output (the first of equals) is the target's class.
  bool classes = false;
  double network = 0.0;  // RMSE over all rows and outputs, or accuracy
  double rules = 0.0;    // the same of the rules' network
  // Classes: the share of rows on which both choose the same class;
  // otherwise the RMS difference between the two networks' outputs.
  double agreement = 0.0;
};

// Measures the rules against the network over rows given a data set at a
// time, as a file is read in stretches. Rows are read as recall reads them
// (the data's delivered columns, oldest first); the network takes the
// first as many inputs and expected outputs as it has.
class MIRK_API TRuleFidelityMeter {
 public:
  // Copies the network and makes the rules' network (RulesNetwork).
  TRuleFidelityMeter(const TMirk& network, const TFaithfulRules& rules);

  // Refuses the rows as CheckTrainingData (Training/MirkTraining.h) does,
  // with its messages and where "CheckTrainingData": "Data set has too few
  // inputs" (or "outputs"), "Input column is not finite (row 4, column 1)",
  // "Expected output is not finite (row 4, column 0)", naming the data's
  // own row and column; nothing of a refused data set is counted.
  void Add(const Data& data);

  // The figures of the rows added so far; all 0 without rows.
  TRuleFidelity Result() const;

 private:
  TMirk whole_;
  TMirk rules_;
  int inputs_ = 0;
  int outputs_ = 0;
  std::int64_t rows_ = 0;
  bool oneHot_ = true;
  double wholeSquares_ = 0.0;
  double rulesSquares_ = 0.0;
  double differenceSquares_ = 0.0;
  std::int64_t wholeRight_ = 0;
  std::int64_t rulesRight_ = 0;
  std::int64_t same_ = 0;
};

// The meter over one data set.
MIRK_API TRuleFidelity RuleFidelity(const TMirk& network, const TFaithfulRules& rules, const Data& data);

}  // namespace mirk

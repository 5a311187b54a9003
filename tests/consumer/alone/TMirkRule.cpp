// Mirk/RuleExtraction/TMirkRule.h alone: the MF lists and rules it hands
// out can be used.
#include "Mirk/RuleExtraction/TMirkRule.h"

#include <memory>

int Extracted(const mirk::TMirk& network, const mirk::TMirkLabel& labels) {
  std::unique_ptr<mirk::TMFSetList> inputs, outputs;
  mirk::TMirkRule::GetMirkMF(network, labels, inputs, outputs);
  std::unique_ptr<mirk::TFuzzyRuleSet> rules;
  mirk::TMirkRule::ExtractRules(network, rules, nullptr, &labels);
  const std::unique_ptr<mirk::TRuleList> list = mirk::TMirkRule::ExtractReMirkRules(network, 0.0, 0.0);
  return inputs->GetVariablesRepresented() + rules->InputMFs->GetVariablesRepresented() + list->GetNumRules();
}

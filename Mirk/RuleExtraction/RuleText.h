// Fuzzy rules as people read them, one rule a line:
//   if InputA is B and InputB is A then OutputA is C (0.83)
// Variables and MFs are named through the rule set's MF lists. The form is
// described in doc/RuleText.md.
#pragma once

#include <iosfwd>
#include <string>

#include "Common/Export.h"

namespace mirk {

class TFuzzyRuleSet;
class TRule;

// One rule of the set, without a line end.
MIRK_API std::string FormatRule(const TFuzzyRuleSet& ruleSet, const TRule& rule);
// Every rule of the set's rule list in order, each followed by "\n";
// nothing when the set has no rule list.
MIRK_API void WriteRules(std::ostream& out, const TFuzzyRuleSet& ruleSet);
MIRK_API std::string FormatRules(const TFuzzyRuleSet& ruleSet);

}  // namespace mirk

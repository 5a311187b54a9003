// Mirk/RuleExtraction/DefaultLabels.h alone: the label set it hands out can
// be used.
#include "Mirk/RuleExtraction/DefaultLabels.h"

#include <memory>

int InputsNamed(const mirk::TMirk& network) { return mirk::GenerateLabels(network)->GetNumInputs(); }

// Default names for a Mirk network without names of its own: inputs InputA,
// InputB, ..., outputs OutputA, OutputB, ..., and the membership functions of
// each variable A, B, C, ... starting again at A for every variable.
#pragma once

#include <memory>
#include <string>

#include "Common/Export.h"
#include "Mirk/RuleExtraction/TMirkLabel.h"

namespace mirk {

class TMirk;

// The letter code of n in exactly five characters, right-aligned and padded
// with blanks: A is the digit 0, so 0 gives "    A", 25 "    Z", 26 "   BA"
// (there is no code AA) and 675 "   ZZ". Numbers wrap modulo 26^5, negative
// ones too (-1 gives "ZZZZZ").
MIRK_API std::string IndexToLetters(long n);

// The name the label set gives an input, condition, output or action, or
// where it has none the default label's ("InputB", "C"). The index must lie
// within the set's counts, as for its Get...Name operations.
MIRK_API std::string NameOfInput(const TMirkLabel& labels, int input);
MIRK_API std::string NameOfCondition(const TMirkLabel& labels, int condition);
MIRK_API std::string NameOfOutput(const TMirkLabel& labels, int output);
MIRK_API std::string NameOfAction(const TMirkLabel& labels, int action);

// The default label set of the network, sized from its structure. Every
// name is set; none contains a blank.
MIRK_API std::unique_ptr<TMirkLabel> GenerateLabels(const TMirk& network);

}  // namespace mirk

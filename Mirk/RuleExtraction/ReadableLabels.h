// Names a user reads: membership functions called "low", "medium", "high"
// by the order of their centres rather than A, B, C by position, and a
// label set's tokens (FileHandler/NameCodec.h) decoded for display. The
// default labels of GenerateLabels stay as they are; these are what mirk
// writes beside the networks it makes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/Export.h"
#include "Mirk/RuleExtraction/TMirkLabel.h"

namespace mirk {

class TMirk;

// The names of count membership functions, from the lowest centre to the
// highest:
//   2: low, high
//   3: low, medium, high
//   4: very low, low, high, very high
//   5: very low, low, medium, high, very high
//   6: very low, low, medium low, medium high, high, very high
//   7: very low, low, medium low, medium, medium high, high, very high
//   otherwise: level 1, level 2, ..., level N
// Empty for a count below 1.
MIRK_API std::vector<std::string> ReadableMFNames(int count);

// A class output's actions: "no", "yes" for two, else ReadableMFNames.
MIRK_API std::vector<std::string> ClassMFNames(int count);

// Whether the input is categorical: every one of its condition centres is
// frozen (the node's trainable flag or its arc's) and they stand exactly
// at 0, 1, ..., k - 1, the codes of its categories, so that a category has
// membership 1 in its own condition and 0 in every other. The input must
// lie within the network's (TException "Input number out of bounds", where
// "IsCategoricalInput").
MIRK_API bool IsCategoricalInput(const TMirk& network, int input);

// Freezes the input's conditions at the codes 0, 1, ..., k - 1 of its k
// categories, node and arc, so that training keeps them: what
// IsCategoricalInput recognises.
MIRK_API void MakeCategoricalInput(TMirk& network, int input);

// The label set mirk keeps beside a network, as tokens. Variables keep the
// names of `given` (default labels where it has none). A variable's
// membership functions keep the given names unless those were made by a
// machine (the default letter codes A, B, C in order, or the readable
// names of their count in any order): then, and without `given`, they are
// named by the order of their centres, ReadableMFNames, or ClassMFNames
// for a class output (a name with the class mark of ClassOutputName). A
// categorical input keeps the given names always: they are its categories.
// `given` must have the network's counts (TException "Labels do not fit
// the network", "Bad Parameter", where "ReadableLabels").
MIRK_API std::unique_ptr<TMirkLabel> ReadableLabels(const TMirk& network, const TMirkLabel* given = nullptr);

// A copy whose every name is decoded (DecodeName): what a user reads, no
// longer tokens. Unset names stay unset.
MIRK_API std::unique_ptr<TMirkLabel> DecodedLabels(const TMirkLabel& labels);

}  // namespace mirk

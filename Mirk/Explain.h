// What a Mirk network makes of one input vector, layer by layer: how far
// each condition holds, how strongly each rule fires, how much of each
// action it asks for, and the outputs. mirk explain prints it in the
// labels' words.
#pragma once

#include <span>
#include <vector>

#include "Common/Export.h"

namespace mirk {

class TMirk;

struct MIRK_API TMirkActivations {
  std::vector<double> conditions;  // membership of the input in each condition, condition order
  std::vector<double> rules;       // each rule node's firing strength, in (0, 1)
  std::vector<double> actions;     // each action node's activation, action order
  std::vector<double> outputs;     // as Recall gives them
};

// The single-vector Recall of the inputs (the first as many as the network
// has), then every layer's values read back. The weights stay as they are;
// the layers keep the values of this pass, as after any recall. TException
// (category "Bad Parameter", where "ExplainRecall"): "Too few inputs"; a
// network that does not follow the plan as TMirk::GetStructure refuses it.
MIRK_API TMirkActivations ExplainRecall(TMirk& network, std::span<const double> inputs);

}  // namespace mirk

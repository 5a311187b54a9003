// Writing a Mirk network together with the label file beside it, so that
// the names of its inputs, outputs and membership functions travel with it.
#pragma once

#include <string>

#include "Mirk/RuleExtraction/TMirkLabel.h"
#include "Mirk/TMirk.h"

namespace mirk::tool {

// Writes the network to path and the labels (tokens) to LabelPathFor(path),
// each beside its place: neither replaces its old file before both are
// written in full. A network written in place (standard output, a device,
// a pipe) goes alone.
void WriteNetworkWithLabels(const std::string& path, TMirk& network, const TMirkLabel& labels);

}  // namespace mirk::tool

// Which weights of a Mirk network exist and which ones training may change,
// listed as TMirk::GetWeightLayer lists the weights, so that a caller can
// read a weight layer and its flags side by side.
#pragma once

#include <vector>

#include "Common/Export.h"

namespace mirk {

class TMirk;

struct MIRK_API TWeightFlags {
  // 1 where the arc exists: every centre, and the rule arcs not pruned.
  std::vector<unsigned char> exists;
  // 1 where training may change the weight: a condition centre whose node
  // and arc are trainable, an existing trainable rule arc, an action centre
  // whose arc is trainable.
  std::vector<unsigned char> trainable;
};

// The flags of weight layer `layer` (1 to 4), one entry per weight of
// GetWeightLayer(layer). Refusals as GetWeightLayer's: "Invalid weight
// layer", "Incomplete Mirk network".
MIRK_API TWeightFlags GetWeightFlags(const TMirk& network, int layer);

}  // namespace mirk

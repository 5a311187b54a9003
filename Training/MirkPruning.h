// Pruning of the weak rule arcs that training with forgetting leaves
// behind.
#pragma once

#include "Common/Export.h"
#include "Mirk/TMirk.h"

namespace mirk {

// Removes every trainable arc of weight layers 2 and 3 whose weight lies
// within (-threshold, threshold), then the rule nodes left without outgoing
// arcs (the network's PruneNodes). Frozen arcs stay. Returns how many arcs
// and rule nodes went. A network that does not follow the Mirk plan is
// refused as TMirk::GetWeightLayer refuses it; one whose rule arcs lie in a
// set that cannot remove arcs ("FullyConnected") is refused before anything
// changes: TException "The rule arcs from layer 3 to layer 4 are
// FullyConnected and cannot be removed" (category "Bad Parameter", where
// "PruneMirk").
struct MIRK_API TPruneCount {
  int arcs = 0;
  int rules = 0;
};
MIRK_API TPruneCount PruneMirk(TMirk& network, double threshold);

}  // namespace mirk

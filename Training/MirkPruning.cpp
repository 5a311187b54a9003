/*
 * Removes a Mirk network's weak rule arcs, then the rule nodes they leave behind. Building the
 * TFlatMirk first refuses a network off the plan. The first loop over the two rule connection sets
 * refuses any set that cannot remove arcs, so a refusal leaves the network untouched. The second
 * loop removes the weak arcs and counts them. PruneNodes then supplies the rule count.
 */
#include "Training/MirkPruning.h"

#include <cmath>
#include <string>
#include <utility>

#include "Common/Raise.h"
#include "NeuralNets/TBasicConnections.h"
#include "Training/FlatMirk.h"

namespace mirk {

using detail::TFlatMirk;

TPruneCount PruneMirk(TMirk& network, double threshold) {
  const TFlatMirk flat(network);  // refuses a network off the plan
  constexpr std::pair<int, int> kRuleSets[] = {{TMirk::kConditionLayer, TMirk::kRuleLayer},
                                               {TMirk::kRuleLayer, TMirk::kActionLayer}};
  // Before anything changes: leaving such a set's weak arcs in place would
  // report a pruning that did not happen.
  for (const auto& [from, to] : kRuleSets) {
    const TBasicConnections& set = *network.GetConnections(from, to);
    if (!set.CanEditArc(TArcEdit::Remove)) {
      const std::string message = "The rule arcs from layer " + std::to_string(from) + " to layer " +
                                  std::to_string(to) + " are " + set.GetConnectionsNType() +
                                  " and cannot be removed";
      Refuse(message.c_str(), "PruneMirk");
    }
  }
  TPruneCount count;
  for (const auto& [from, to] : kRuleSets) {
    TBasicConnections& set = *network.GetConnections(from, to);
    const int fromSize = network.GetLayer(from)->GetNumNeurons();
    const int toSize = network.GetLayer(to)->GetNumNeurons();
    for (int f = 0; f < fromSize; ++f) {
      for (int t = 0; t < toSize; ++t) {
        // Only arcs whose flags pass FMaskAll are candidates. The negated test keeps NaN weights,
        // and with a threshold of 0 or less it keeps every arc. At threshold 0.05, a weight of
        // -0.03 goes and one of 0.05 stays.
        if (!PassesMask(set.GetFlags(f, t), FMaskAll) || !(std::fabs(*set.GetWeight(f, t)) < threshold)) continue;
        set.RemoveWeight(f, t);
        ++count.arcs;
      }
    }
  }
  count.rules = network.PruneNodes();
  return count;
}

}  // namespace mirk

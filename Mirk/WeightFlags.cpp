/*
 * Builds the exists and trainable flags for one weight layer of a TMirk network, one entry for
 * each weight that GetWeightLayer returns and in the same order.
 */
#include "Mirk/WeightFlags.h"

#include "Mirk/TConditionLayer.h"
#include "Mirk/TMirk.h"
#include "Mirk/TMirkOutputLayer.h"
#include "NeuralNets/TBasicConnections.h"

namespace mirk {

TWeightFlags GetWeightFlags(const TMirk& network, int layer) {
  // Refuses what GetWeightLayer refuses, and gives the count.
  const size_t count = network.GetWeightLayer(layer).size();
  TWeightFlags flags;
  flags.exists.assign(count, 1);
  flags.trainable.assign(count, 0);
  const TBasicConnections& set = *network.GetConnections(layer, layer + 1);
  // For layers 1 and 4 every entry keeps exists = 1. A condition centre is trainable only when
  // both its neuron is trainable and its flag passes FMaskAll.
  if (layer == 1) {
    const auto& condition = dynamic_cast<const TConditionLayer&>(*network.GetLayer(TMirk::kConditionLayer));
    for (size_t c = 0; c < count; ++c) {
      const int node = static_cast<int>(c);
      flags.trainable[c] = condition.GetConditionNeuron(node).trainable &&
                           PassesMask(set.GetFlags(condition.GetInputOf(node), node), FMaskAll);
    }
  } else if (layer == 4) {
    const auto& output = dynamic_cast<const TMirkOutputLayer&>(*network.GetLayer(TMirk::kOutputLayer));
    for (size_t a = 0; a < count; ++a) {
      const int action = static_cast<int>(a);
      flags.trainable[a] = PassesMask(set.GetFlags(action, output.GetOutputOf(action)), FMaskAll);
    }
  } else {
    // Source-major: entry from * destinations + to.
    const int destinations = set.GetToSize();
    for (size_t i = 0; i < count; ++i) {
      // Entry i maps to source i / destinations and destination i % destinations. With 3
      // destinations, entry 7 is the arc from 2 to 1.
      const TArcFlags arc = set.GetFlags(static_cast<int>(i) / destinations, static_cast<int>(i) % destinations);
      flags.exists[i] = (arc & FMaskExists) != 0;
      flags.trainable[i] = PassesMask(arc, FMaskAll);
    }
  }
  return flags;
}

}  // namespace mirk

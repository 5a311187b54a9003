#include "Mirk/Explain.h"

#include <utility>

#include "Common/Raise.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/TBasicLayer.h"

namespace mirk {

// Runs one recall and copies what the condition, rule and action layers then hold into plain
// vectors.
TMirkActivations ExplainRecall(TMirk& network, std::span<const double> inputs) {
  int numInputs, conditions, rules, actions, outputs;
  std::vector<int> inputMF, outputMF;
  network.GetStructure(numInputs, conditions, inputMF, rules, actions, outputMF, outputs);
  // GetStructure runs first so a malformed network is refused before the size check and Recall.
  if (inputs.size() < static_cast<std::size_t>(numInputs)) Refuse("Too few inputs", "ExplainRecall");
  TMirkActivations result;
  result.outputs.resize(static_cast<std::size_t>(outputs));
  network.Recall(inputs, result.outputs);
  // Copies the span, because it views the layer's own storage, which a later recall overwrites.
  const auto values = [&](int layer) {
    const std::span<const double> held = std::as_const(network).GetLayer(layer)->GetOutputs();
    return std::vector<double>(held.begin(), held.end());
  };
  result.conditions = values(TMirk::kConditionLayer);
  result.rules = values(TMirk::kRuleLayer);
  result.actions = values(TMirk::kActionLayer);
  return result;
}

}  // namespace mirk

/*
 * Checks the flat row arrays handed to a network's recall, then runs TRowsRecall over them with
 * the given thread count. The inputs, the outputs and each chosen layer's values must each hold
 * exactly rows times their width. Any mismatch is refused before any row runs.
 */
#include "NeuralNets/ArrayRecall.h"

#include "Common/Parallel.h"
#include "Common/Raise.h"
#include "NeuralNets/RowsRecall.h"
#include "NeuralNets/TBasicLayer.h"
#include "NeuralNets/TBasicNetwork.h"

namespace mirk {
namespace {

constexpr const char* kWhere = "RecallRows";

// Whether an array holds exactly rows x width values, without computing a
// product that could wrap.
bool Fits(std::size_t size, std::size_t rows, std::size_t width) {
  // With zero width, only an empty array fits, whatever the row count.
  if (width == 0) return size == 0;
  // For example, size 12 with width 4 gives 3 rows; size 13 fails the remainder test. No rows ×
  // width product is formed, so nothing can wrap.
  return size % width == 0 && size / width == rows;
}

}  // namespace

void RecallRows(TBasicNetwork& net, std::size_t rows, std::span<const double> inputs, std::span<double> outputs,
                std::span<const int> layers, std::span<const std::span<double>> values, int threads) {
  RequireThreads(threads, kWhere);
  TRowsRecall recall(net, threads);
  const auto numInputs = static_cast<std::size_t>(recall.GetNumInputs());
  const auto numOutputs = static_cast<std::size_t>(recall.GetNumOutputs());
  if (!Fits(inputs.size(), rows, numInputs)) Refuse("Input array does not fit the rows", kWhere);
  if (!Fits(outputs.size(), rows, numOutputs)) Refuse("Output array does not fit the rows", kWhere);
  // Extra value arrays beyond the layer count are ignored; layer k writes into values[k].
  if (values.size() < layers.size()) Refuse("Layer values do not fit the rows", kWhere);
  for (std::size_t k = 0; k < layers.size(); ++k) {
    if (layers[k] < 0 || layers[k] >= net.GetNumLayers()) Refuse("Invalid layer number", kWhere);
    const auto width = static_cast<std::size_t>(net.GetLayer(layers[k])->GetNumNeurons());
    if (!Fits(values[k].size(), rows, width)) Refuse("Layer values do not fit the rows", kWhere);
  }
  recall.Run(rows, inputs, outputs, layers, values);
}

}  // namespace mirk

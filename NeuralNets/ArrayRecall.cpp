#include "NeuralNets/ArrayRecall.h"

#include <algorithm>
#include <limits>

#include "Common/Raise.h"
#include "NeuralNets/TBasicLayer.h"
#include "NeuralNets/TBasicNetwork.h"
#include "NeuralNets/TBlockRecall.h"

namespace mirk {
namespace {

constexpr const char* kWhere = "RecallRows";

// Whether an array holds exactly rows x width values, without computing a
// product that could wrap.
bool Fits(std::size_t size, std::size_t rows, std::size_t width) {
  if (width == 0) return size == 0;
  return size % width == 0 && size / width == rows;
}

}  // namespace

void RecallRows(TBasicNetwork& net, std::size_t rows, std::span<const double> inputs, std::span<double> outputs,
                std::span<const int> layers, std::span<const std::span<double>> values) {
  TBlockRecall block(net);
  const auto numInputs = static_cast<std::size_t>(block.GetNumInputs());
  const auto numOutputs = static_cast<std::size_t>(block.GetNumOutputs());
  if (!Fits(inputs.size(), rows, numInputs)) Refuse("Input array does not fit the rows", kWhere);
  if (!Fits(outputs.size(), rows, numOutputs)) Refuse("Output array does not fit the rows", kWhere);
  if (values.size() < layers.size()) Refuse("Layer values do not fit the rows", kWhere);
  for (std::size_t k = 0; k < layers.size(); ++k) {
    if (layers[k] < 0 || layers[k] >= net.GetNumLayers()) Refuse("Invalid layer number", kWhere);
    const auto width = static_cast<std::size_t>(net.GetLayer(layers[k])->GetNumNeurons());
    if (!Fits(values[k].size(), rows, width)) Refuse("Layer values do not fit the rows", kWhere);
  }

  const auto blockRows = static_cast<std::size_t>(block.GetBlockRows());
  for (std::size_t first = 0; first < rows; first += blockRows) {
    const std::size_t count = std::min(blockRows, rows - first);
    for (std::size_t r = 0; r < count; ++r) {
      std::copy_n(inputs.begin() + static_cast<std::ptrdiff_t>((first + r) * numInputs), numInputs,
                  block.Inputs(static_cast<int>(r)).begin());
    }
    block.Run(static_cast<int>(count));
    for (std::size_t r = 0; r < count; ++r) {
      const std::span<const double> out = block.Outputs(static_cast<int>(r));
      std::copy(out.begin(), out.end(), outputs.begin() + static_cast<std::ptrdiff_t>((first + r) * numOutputs));
      for (std::size_t k = 0; k < layers.size(); ++k) {
        const std::span<const double> layer = block.Values(layers[k], static_cast<int>(r));
        std::copy(layer.begin(), layer.end(),
                  values[k].begin() + static_cast<std::ptrdiff_t>((first + r) * layer.size()));
      }
    }
  }
}

}  // namespace mirk

/*
 * Plans a block recall when built, then runs it. The constructor sorts each layer into one of
 * three kinds. An exact TSimpleInputLayer at the input index is a plain copy of the caller's rows.
 * An exact plain or gain layer is standard: its pruneable and fully connected sets add every row's
 * sums in one call. Any other layer is Own and runs row by row. Each layer keeps a blockRows x
 * width matrix of values, and Run fills these in index order. Row-by-row work reads the layers
 * below from the network itself, so LoadRow first copies the needed row into each layer's outputs.
 */
#include "NeuralNets/TBlockRecall.h"

#include <algorithm>
#include <typeinfo>

#include "Common/Check.h"
#include "Common/Exceptions.h"
#include "NeuralNets/ActFunctions.h"
#include "NeuralNets/DenseArcs.h"
#include "NeuralNets/TBasicNetwork.h"
#include "NeuralNets/TConnectedConnections.h"
#include "NeuralNets/TEmptyConnections.h"
#include "NeuralNets/TGainLayer.h"
#include "NeuralNets/TPrunedConnections.h"
#include "NeuralNets/TSimpleInputLayer.h"

namespace mirk {

// Exact classes only: a derived class may have changed the pass.
TBlockRecall::TBlockRecall(TBasicNetwork& net, int blockRows)
    : blockRows(blockRows),
      inLayer(net.GetInLayer()),
      outLayer(net.GetOutLayer()),
      lists(std::make_unique<detail::TSourceLists>()) {
  MIRK_CHECK(blockRows >= 1);
  const int n = net.GetNumLayers();
  auto incomplete = [] { throw TException("Incomplete network", "Bad Parameter", "TBlockRecall::TBlockRecall"); };
  // Both indices are checked before layers[inLayer] and layers[outLayer] are read by the
  // accessors.
  if (inLayer < 0 || inLayer >= n || outLayer < 0 || outLayer >= n) incomplete();
  layers.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Layer& layer = layers[static_cast<size_t>(i)];
    layer.layer = net.GetLayer(i);
    if (layer.layer == nullptr) incomplete();
    const std::type_info& type = typeid(*layer.layer);
    // A plain or gain layer placed at the input index falls to Own, as does any derived class,
    // because its pass may differ from the standard one.
    if (i == inLayer && type == typeid(TSimpleInputLayer)) {
      layer.kind = LayerKind::Input;
    } else if (i != inLayer && (type == typeid(TSimpleLayer) || type == typeid(TGainLayer))) {
      layer.kind = LayerKind::Standard;
    } else {
      layer.kind = LayerKind::Own;
    }
    layer.width = static_cast<size_t>(layer.layer->GetNumNeurons());
    // For a standard layer, the same matrix first holds net inputs and then, in place, the
    // function results.
    layer.values.assign(static_cast<size_t>(blockRows) * layer.width, 0.0);
    // Input and Own layers keep no sources, because their pass reads the network directly.
    if (layer.kind != LayerKind::Standard) continue;
    // Only sets from lower layers are gathered. Layers run in index order, so those rows are
    // complete before this layer runs.
    for (int f = 0; f < i; ++f) {
      TBasicConnections* set = net.GetConnections(f, i);
      const std::type_info& setType = typeid(*set);
      if (setType == typeid(TEmptyConnections)) continue;
      const SetKind kind = setType == typeid(TPrunedConnections)      ? SetKind::Pruned
                           : setType == typeid(TConnectedConnections) ? SetKind::Dense
                                                                      : SetKind::Generic;
      layer.sources.push_back({f, kind, set});
      // Only the block-wise kinds use the shared row lists, so only their source widths are
      // reserved for.
      if (kind != SetKind::Generic) lists->Reserve(blockRows, set->GetFromSize());
    }
  }
  inputs.assign(static_cast<size_t>(blockRows) * layers[static_cast<size_t>(inLayer)].width, 0.0);
}

TBlockRecall::~TBlockRecall() = default;

int TBlockRecall::GetNumInputs() const noexcept {
  return static_cast<int>(layers[static_cast<size_t>(inLayer)].width);
}

int TBlockRecall::GetNumOutputs() const noexcept {
  return static_cast<int>(layers[static_cast<size_t>(outLayer)].width);
}

// Row r of a layer's matrix: with width 3, row 2 is values[6..8].
std::span<double> TBlockRecall::Row(Layer& layer, int r) {
  return std::span<double>(layer.values).subspan(static_cast<size_t>(r) * layer.width, layer.width);
}

std::span<double> TBlockRecall::Inputs(int r) {
  MIRK_CHECK(r >= 0 && r < blockRows);
  const size_t width = layers[static_cast<size_t>(inLayer)].width;
  return std::span<double>(inputs).subspan(static_cast<size_t>(r) * width, width);
}

std::span<const double> TBlockRecall::Outputs(int r) const { return Values(outLayer, r); }

std::span<const double> TBlockRecall::Values(int layer, int r) const {
  MIRK_CHECK(layer >= 0 && static_cast<size_t>(layer) < layers.size() && r >= 0 && r < blockRows);
  const Layer& values = layers[static_cast<size_t>(layer)];
  return std::span<const double>(values.values).subspan(static_cast<size_t>(r) * values.width, values.width);
}

void TBlockRecall::Run(int numRows) {
  MIRK_CHECK(numRows >= 0 && numRows <= blockRows);
  // With zero rows there is nothing to recall, and the final LoadRow would otherwise ask for row
  // -1.
  if (numRows == 0) return;
  for (size_t i = 0; i < layers.size(); ++i) {
    Layer& layer = layers[i];
    switch (layer.kind) {
      case LayerKind::Input:
        for (int r = 0; r < numRows; ++r) {
          const std::span<const double> row = Inputs(r);
          std::copy(row.begin(), row.end(), Row(layer, r).begin());
        }
        break;
      case LayerKind::Standard:
        RunStandard(layer, numRows);
        break;
      case LayerKind::Own:
        RunOwn(static_cast<int>(i), numRows);
        break;
    }
  }
  // Loads every layer's last row back into the network, so it looks as it would after a
  // single-vector Recall of that row.
  LoadRow(static_cast<int>(layers.size()), numRows - 1);
}

// The standard pass for all rows: net inputs from zeros, each set's sums
// added in increasing order of its source layer, then the functions.
void TBlockRecall::RunStandard(Layer& layer, int numRows) {
  // Only the first numRows rows are zeroed and filled. Rows left over from a larger earlier block
  // are never read.
  const size_t used = static_cast<size_t>(numRows) * layer.width;
  const std::span<double> net = std::span<double>(layer.values).first(used);
  std::fill(net.begin(), net.end(), 0.0);
  for (const Source& source : layer.sources) {
    Layer& from = layers[static_cast<size_t>(source.layer)];
    switch (source.kind) {
      case SetKind::Pruned:
        static_cast<const TPrunedConnections*>(source.set)
            ->AggregateRows(from.values, from.width, net, layer.width, numRows, *lists);
        break;
      case SetKind::Dense:
        static_cast<const TConnectedConnections*>(source.set)
            ->AggregateRows(from.values, from.width, net, layer.width, numRows, *lists);
        break;
      case SetKind::Generic:
        // A generic set reads its source from the network, so each source row is copied into that
        // layer's outputs before Aggregate adds into this layer's row.
        for (int r = 0; r < numRows; ++r) {
          const std::span<const double> row = Row(from, r);
          std::copy(row.begin(), row.end(), from.layer->GetOutputs().begin());
          source.set->Aggregate(Row(layer, r));
        }
        break;
    }
  }
  if (layer.layer->GetActivationFunction() == ActSigmoid) {
    // The usual function of hidden layers: every row in one call.
    Sigmoids(net, net);
    return;
  }
  // The functions write through the neurons into the layer's own outputs.
  const std::span<double> cells = layer.layer->GetOutputs();
  for (int r = 0; r < numRows; ++r) {
    const std::span<double> row = Row(layer, r);
    std::copy(row.begin(), row.end(), cells.begin());
    layer.layer->Activate(cells);
    std::copy(cells.begin(), cells.end(), row.begin());
  }
}

void TBlockRecall::RunOwn(int index, int numRows) {
  Layer& layer = layers[static_cast<size_t>(index)];
  for (int r = 0; r < numRows; ++r) {
    // An Own layer's pass reads the layers below from the network, so row r of every lower layer
    // is loaded first.
    LoadRow(index, r);
    layer.layer->Propagate(Inputs(r));
    const std::span<const double> cells = layer.layer->GetOutputs();
    std::copy(cells.begin(), cells.end(), Row(layer, r).begin());
  }
}

void TBlockRecall::LoadRow(int count, int r) {
  for (int f = 0; f < count; ++f) {
    Layer& layer = layers[static_cast<size_t>(f)];
    const std::span<const double> row = Row(layer, r);
    std::copy(row.begin(), row.end(), layer.layer->GetOutputs().begin());
  }
}

}  // namespace mirk

#include "NeuralNets/DataRecall.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <vector>

#include "Common/Exceptions.h"
#include "DataObject/Data.h"
#include "NeuralNets/TBasicNetwork.h"
#include "NeuralNets/TBlockRecall.h"
#include "NeuralNets/TErrorObj.h"

namespace mirk {
namespace {

[[noreturn]] void Refuse(const char* message, const char* where) {
  throw TException(message, "Bad Parameter", where);
}

// Reads the occupied rows of data, oldest first, into the block pass block
// by block; calls use(rows, targets) after each block, targets holding the
// expected outputs (outputsNeeded per row) when asked for.
template <class Use>
void RecallRows(TBlockRecall& block, Data& data, size_t outputsNeeded, const char* where, Use use) {
  const TDeliveredColumns delivered = DeliveredColumns(data);
  const size_t numInputs = static_cast<size_t>(block.GetNumInputs());
  if (delivered.inputs.size() < numInputs) Refuse("Data set has too few inputs", where);
  if (delivered.outputs.size() < outputsNeeded) Refuse("Data set has too few outputs", where);

  std::vector<double> rowInputs(delivered.inputs.size());
  std::vector<double> rowOutputs(outputsNeeded > 0 ? delivered.outputs.size() : 0);
  std::vector<double> targets(static_cast<size_t>(block.GetBlockRows()) * outputsNeeded);
  const int rows = data.GetNumDataRows();
  data.SetCurrentRow(data.GetLastRow());
  for (int first = 0; first < rows; first += block.GetBlockRows()) {
    const int count = std::min(block.GetBlockRows(), rows - first);
    for (int r = 0; r < count; ++r) {
      data.GetNextRow(rowInputs, rowOutputs);
      std::copy_n(rowInputs.begin(), numInputs, block.Inputs(r).begin());
      std::copy_n(rowOutputs.begin(), outputsNeeded, targets.begin() + static_cast<ptrdiff_t>(r * outputsNeeded));
    }
    block.Run(count);
    use(count, std::span<const double>(targets));
  }
}

}  // namespace

TDeliveredColumns DeliveredColumns(const Data& data) {
  TDeliveredColumns columns;
  columns.inputs = data.GetInputSelection();
  const std::span<const int> outputSelection = data.GetOutputSelection();
  if (columns.inputs.empty()) {
    columns.inputs.resize(static_cast<size_t>(std::max(data.GetNumInputs(), 0)));
    std::iota(columns.inputs.begin(), columns.inputs.end(), 0);
  } else if (!outputSelection.empty()) {
    columns.outputs.assign(outputSelection.begin(), outputSelection.end());
    return columns;
  }
  columns.outputs.resize(static_cast<size_t>(std::max(data.GetNumOutputs(), 0)));
  std::iota(columns.outputs.begin(), columns.outputs.end(), 0);
  return columns;
}

Data& RequireData(Data* data, const char* where) {
  if (data == nullptr) throw TException("Null data pointer", "Null Pointer Parameter", where);
  return *data;
}

std::unique_ptr<Data> RecallDataSet(TBasicNetwork& net, Data* data, bool withInputs, const char* where) {
  Data& source = RequireData(data, where);
  TBlockRecall block(net);
  auto result = std::make_unique<Data>(source.GetNumDataRows(), withInputs ? block.GetNumInputs() : 0,
                                       block.GetNumOutputs(), false);
  RecallRows(block, source, 0, where, [&](int count, std::span<const double>) {
    for (int r = 0; r < count; ++r) {
      result->AppendRow(withInputs ? block.Inputs(r) : std::span<double>(), block.Outputs(r));
    }
  });
  return result;
}

void RecallIntoMeasure(TBasicNetwork& net, Data* data, TErrorObj& measure, const char* where) {
  Data& source = RequireData(data, where);
  TBlockRecall block(net);
  const size_t numOutputs = static_cast<size_t>(block.GetNumOutputs());
  if (measure.GetNumOutputs() != block.GetNumOutputs()) Refuse("Error measure does not fit the network", where);
  RecallRows(block, source, numOutputs, where, [&](int count, std::span<const double> targets) {
    for (int r = 0; r < count; ++r) {
      measure.Accumulate(targets.subspan(static_cast<size_t>(r) * numOutputs, numOutputs), block.Outputs(r));
    }
  });
}

}  // namespace mirk

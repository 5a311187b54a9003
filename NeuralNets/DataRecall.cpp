/*
 * Reads every occupied row of a data set through a network's block pass, a batch at a time, and
 * hands each row's inputs, outputs and expected outputs to a step supplied by the caller.
 * RecallDataSet's step appends rows to a new data set, and RecallIntoMeasure's step accumulates
 * them into an error measure. Both check the pointer and the thread count first, then build a
 * TRowsRecall that the shared reader drives. DeliveredColumns gives the column rule that the
 * reader checks against.
 */
#include "NeuralNets/DataRecall.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <vector>

#include "Common/Exceptions.h"
#include "Common/Parallel.h"
#include "DataObject/Data.h"
#include "NeuralNets/TBasicNetwork.h"
#include "NeuralNets/RowsRecall.h"
#include "NeuralNets/TErrorObj.h"

namespace mirk {
namespace {

[[noreturn]] void Refuse(const char* message, const char* where) {
  throw TException(message, "Bad Parameter", where);
}

// Rows read at a time: a batch's inputs and outputs are held in plain arrays
// while the threads recall them.
constexpr int kBatchRows = 16384;

// Reads the occupied rows of data, oldest first, batch by batch through
// recall; calls use(inputs, outputs, targets) for every row in the order
// read, each span holding that row's values: the inputs the network read,
// its outputs and, when outputsNeeded, the expected outputs.
template <class Use>
void RecallRows(TRowsRecall& recall, Data& data, size_t outputsNeeded, const char* where, Use use) {
  // Both checks run before the cursor moves, so a refused call leaves the data set's cursor where
  // it was.
  const TDeliveredColumns delivered = DeliveredColumns(data);
  const size_t numInputs = static_cast<size_t>(recall.GetNumInputs());
  const size_t numOutputs = static_cast<size_t>(recall.GetNumOutputs());
  if (delivered.inputs.size() < numInputs) Refuse("Data set has too few inputs", where);
  if (delivered.outputs.size() < outputsNeeded) Refuse("Data set has too few outputs", where);

  const int rows = data.GetNumDataRows();
  // The buffers are sized once for the largest batch: 40000 rows give 16384, 100 rows give 100,
  // and zero or negative rows give 0 with no pass at all.
  const auto batch = static_cast<size_t>(std::clamp(rows, 0, kBatchRows));
  std::vector<double> rowInputs(delivered.inputs.size());
  std::vector<double> rowOutputs(outputsNeeded > 0 ? delivered.outputs.size() : 0);
  std::vector<double> inputs(batch * numInputs), outputs(batch * numOutputs), targets(batch * outputsNeeded);
  const auto row = [](std::span<const double> values, size_t r, size_t width) {
    return values.subspan(r * width, width);
  };
  // Placing the cursor on the newest row makes the following GetNextRow calls run from the oldest
  // row.
  data.SetCurrentRow(data.GetLastRow());
  for (int first = 0; first < rows; first += kBatchRows) {
    // The last batch is shorter: 40000 rows go as 16384, 16384 and 7232.
    const auto count = static_cast<size_t>(std::min(kBatchRows, rows - first));
    for (size_t r = 0; r < count; ++r) {
      // GetNextRow fills every delivered column, so rowInputs holds all of them, while only the
      // first numInputs go to the network.
      data.GetNextRow(rowInputs, rowOutputs);
      std::copy_n(rowInputs.begin(), numInputs, inputs.begin() + static_cast<ptrdiff_t>(r * numInputs));
      std::copy_n(rowOutputs.begin(), outputsNeeded, targets.begin() + static_cast<ptrdiff_t>(r * outputsNeeded));
    }
    // Only the first count rows are passed, so leftovers from a longer earlier batch are never
    // recalled.
    recall.Run(count, std::span<const double>(inputs).first(count * numInputs),
               std::span<double>(outputs).first(count * numOutputs));
    // Each row is handed over on this thread, in read order, after its whole batch has been
    // recalled.
    for (size_t r = 0; r < count; ++r) {
      use(row(inputs, r, numInputs), row(outputs, r, numOutputs), row(targets, r, outputsNeeded));
    }
  }
}

}  // namespace

TDeliveredColumns DeliveredColumns(const Data& data) {
  TDeliveredColumns columns;
  columns.inputs = data.GetInputSelection();
  const std::span<const int> outputSelection = data.GetOutputSelection();
  // Without an input selection, every input and every output is delivered in order, and any output
  // selection is ignored. For example, 3 inputs and 2 outputs give {0,1,2} and {0,1}.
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

std::unique_ptr<Data> RecallDataSet(TBasicNetwork& net, Data* data, bool withInputs, int threads,
                                    const char* where) {
  // A null pointer is refused before the thread count, and both before the network is used.
  Data& source = RequireData(data, where);
  TRowsRecall recall(net, RequireThreads(threads, where));
  auto result = std::make_unique<Data>(source.GetNumDataRows(), withInputs ? recall.GetNumInputs() : 0,
                                       recall.GetNumOutputs(), false);
  RecallRows(recall, source, 0, where,
             [&](std::span<const double> inputs, std::span<const double> outputs, std::span<const double>) {
               // With withInputs false, the new set has no input columns and gets an empty input
               // span.
               result->AppendRow(withInputs ? inputs : std::span<const double>(), outputs);
             });
  return result;
}

// Accumulated on the calling thread, row by row in the order read: the
// measure's sums are the same whatever the thread count.
void RecallIntoMeasure(TBasicNetwork& net, Data* data, TErrorObj& measure, int threads, const char* where) {
  Data& source = RequireData(data, where);
  TRowsRecall recall(net, RequireThreads(threads, where));
  const size_t numOutputs = static_cast<size_t>(recall.GetNumOutputs());
  if (measure.GetNumOutputs() != recall.GetNumOutputs()) Refuse("Error measure does not fit the network", where);
  // Each target row holds as many values as the network has outputs, which matches the measure's
  // output count checked above.
  RecallRows(recall, source, numOutputs, where,
             [&](std::span<const double>, std::span<const double> outputs, std::span<const double> targets) {
               measure.Accumulate(targets, outputs);
             });
}

}  // namespace mirk

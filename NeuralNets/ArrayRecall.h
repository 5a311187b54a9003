// Recall of rows that a caller holds in plain arrays, one row after the
// other (the C order of numeric libraries): no data set is built, so a
// program with its rows in memory pays for the pass alone.
#pragma once

#include <cstddef>
#include <span>

#include "Common/Export.h"

namespace mirk {

class TBasicNetwork;

// Row r's inputs are inputs[r * I .. r * I + I) and its outputs go to
// outputs[r * O .. r * O + O), I and O the node counts of the network's
// input and output layers. The rows pass through the library's block pass,
// so each output is bit for bit what the single-vector Recall gives for its
// row; afterwards the layers hold the values of the last row. With `layers`
// (network layer numbers, any order, repeats allowed), values[k] receives
// the values of every node of layers[k] for every row, row after row, as
// that layer held them after a single-vector pass of the row.
//
// threads: how many threads share the rows (the caller's own among them;
// all joined before the call returns). The rows go out in chunks of a fixed
// size, so the results are the same bits for every thread count.
//
// Every check runs before a row is recalled. TException (category "Bad
// Parameter", where "RecallRows"): "Input array does not fit the rows"
// (inputs.size() != rows * I), "Output array does not fit the rows",
// "Invalid layer number", "Layer values do not fit the rows" (also for
// fewer values arrays than layers), "Invalid thread count" (below 1); a network with a missing layer as the
// block pass refuses it ("Incomplete network"). Whatever the passes throw
// passes through, the one a run on one thread would meet first.
MIRK_API void RecallRows(TBasicNetwork& net, std::size_t rows, std::span<const double> inputs,
                         std::span<double> outputs, std::span<const int> layers = {},
                         std::span<const std::span<double>> values = {}, int threads = 1);

}  // namespace mirk

// Training for the estimators: the library's choices for the data (the
// validation rows, the shape, the weight decay) or the caller's, made
// without the interpreter lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Network.h"

namespace mirk::python {

// Membership functions per input, rules, functions per output.
using ShapeCounts = std::tuple<std::vector<int>, int, std::vector<int>>;

// The options of `mirk train`, under the same names and defaults.
struct TrainSettings {
  std::optional<ShapeCounts> shape;  // none: chosen for the data
  std::string method = "lbfgs";
  std::string error = "squares";
  int epochs = 3000;
  int patience = 100;
  int restarts = 1;
  std::uint32_t seed = 1;  // of the validation rows, rule weights and mini-batches
  double holdout = 0.2;    // of the rows, when no validation rows are given
  double learningRate = 0.01;
  int batch = 32;
  int memory = 10;
  double initRange = 1.0;
  std::optional<std::string> penalty;  // none: a weight decay chosen for the data
  bool freeEnds = false;
  bool exact = false;
  int threads = 1;  // the same network on every count
  bool allArcs = false;  // keep every rule arc
};

// Returns (Network, summary), the network as `mirk train` writes it for
// these rows and settings. The summary holds shape (input_mf, rules,
// output_mf), penalty (as text), train_rows, validation_rows (0: none),
// refitted (trained again on every row, the held-out ones too, as classes
// are), best_restart, best_epoch, train_error, validation_error and
// epochs, one row (restart, epoch, train error, validation error) per
// epoch of the pass that gave the network. Validation rows, given or held
// out, choose and stop early.
py::tuple Train(const InArray& x, const InArray& y, const std::optional<InArray>& xValidation,
                const std::optional<InArray>& yValidation, const TrainSettings& settings);

}  // namespace mirk::python

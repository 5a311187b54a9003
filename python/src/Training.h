// Training for the estimators: a new network of a shape for the rows, its
// rule weights drawn from the caller's seed, trained by the library without
// the interpreter lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Network.h"

namespace mirk::python {

// The options of `mirk train`, under the same names and defaults.
struct TrainSettings {
  std::vector<int> inputMF;
  int rules = 0;
  std::vector<int> outputMF;
  std::string method = "lbfgs";
  std::string error = "squares";
  int epochs = 500;
  int patience = 50;
  int restarts = 1;
  std::uint32_t initSeed = 1;  // of the first rule weights
  std::uint32_t seed = 1;      // of the restarts and mini-batches
  double learningRate = 0.01;
  int batch = 32;
  int memory = 10;
  double initRange = 1.0;
  std::optional<std::string> penalty;
  bool freeEnds = false;
  bool exact = false;
  int threads = 1;  // the same network on every count
};

// Returns (Network, summary): the summary holds best_restart, best_epoch,
// train_error, validation_error and epochs, one row (restart, epoch, train
// error, validation error) per epoch. The validation rows, when given,
// pick the best network and stop early.
py::tuple Train(const InArray& x, const InArray& y, const std::optional<InArray>& xValidation,
                const std::optional<InArray>& yValidation, const TrainSettings& settings);

}  // namespace mirk::python

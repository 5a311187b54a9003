// Internal to training, not installed: the three ways a run moves the
// weights (L-BFGS with its line search, Levenberg-Marquardt, Adam), one
// epoch after another from a starting point.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "NeuralNets/Random.h"
#include "Training/MirkTraining.h"
#include "Training/Objective.h"

namespace mirk::detail {

// Called at the end of each epoch with its number (from 1), the weights
// reached and their error sum; answers whether to go on.
using EpochDone = std::function<bool(int epoch, std::span<const double> w, double errorSum)>;

// One run from a starting point x, which each method moves in place, epoch
// after epoch, until options.epochs, until epochDone answers no, or until
// no step lowers the objective.
class TRun {
 public:
  TRun(TObjective& objective, const TTrainOptions& options, TRandom& random);

  void Lbfgs(std::vector<double>& x, const EpochDone& epochDone);
  // Levenberg-Marquardt on the squares: each epoch solves the normal
  // equations of the linearised residuals with the Jacobian of the free
  // weights (those not held on a limit), damped by lambda times their
  // diagonal; lambda falls after a step that lowers the error and rises
  // until one does.
  void Marquardt(std::vector<double>& x, const EpochDone& epochDone);
  // Mini-batches in an order the generator shuffles each epoch.
  void Adam(std::vector<double>& x, const EpochDone& epochDone);

 private:
  TObjective& objective;
  const TTrainOptions& options;
  TRandom& random;
  size_t n;
};

}  // namespace mirk::detail

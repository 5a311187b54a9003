// Gradient training of a Mirk network on a data set, with early stopping
// and restarts. The steps around it have headers of their own, included
// here: a new network from a shape (NewMirk.h), the error and its gradient
// (ErrorGradient.h), pruning (MirkPruning.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Common/Export.h"
#include "DataObject/Data.h"
#include "KQmessage/KQML.h"
#include "Mirk/TMirk.h"
#include "Training/ErrorGradient.h"
#include "Training/MirkPruning.h"
#include "Training/NewMirk.h"

namespace mirk {

// How the weights move.
// - Lbfgs (the default): full-batch L-BFGS. It needs no step size: a line
//   search (strong Wolfe conditions) finds each step, and the inverse of the
//   Gauss-Newton diagonal, refreshed every 25 epochs, scales the weights,
//   whose slopes differ by orders of magnitude between the layers (action
//   centres against rule weights). The small data sets these networks fit
//   make full passes cheap.
// - Adam: mini-batches with an adaptive step per weight and momentum, for
//   data sets too large for full passes; learningRate is its step.
// - Marquardt: Levenberg-Marquardt on the squares error, solving the damped
//   normal equations of the free weights each epoch: few epochs on small
//   networks, but each costs the cube of the weights' count, and it settles
//   in narrow minima that generalise less well. Not for cross-entropy nor
//   "LWF".
enum class TTrainMethod { Lbfgs, Adam, Marquardt };

// One epoch: a full pass over the training rows (one L-BFGS or
// Levenberg-Marquardt step, or one pass of mini-batches).
struct MIRK_API TEpochRecord {
  int restart = 0;
  int epoch = 0;                 // from 1 within its restart
  double trainError = 0.0;       // error of the training rows, without penalty
  double validationError = 0.0;  // of the validation rows; trainError without them
};

struct MIRK_API TTrainOptions {
  TTrainMethod method = TTrainMethod::Lbfgs;
  TErrorKind error = TErrorKind::Squares;
  int epochs = 3000;  // at most, per restart
  int patience = 100;  // stop a restart after this many epochs without a better monitored error; 0: never
  int restarts = 1;   // runs, the best monitored error kept
  std::uint32_t seed = 1;
  // Adam: step size, mini-batch rows (0: all rows).
  double learningRate = 0.01;
  int batchSize = 32;
  // L-BFGS: pairs of past steps kept.
  int memory = 10;
  // Range of the rule weights drawn for every restart after the first.
  double minWeight = -1.0;
  double maxWeight = 1.0;
  // Train with the sigmoid in extended precision, as the network computes
  // it: slower (most of the time goes into the exponential), and every
  // error seen during training is then bit for bit the network's. Without
  // it the errors of training differ from recall in the last digits; the
  // errors of the result are always the network's own.
  bool exactSigmoid = false;
  // Keep the first and the last condition centre of every input where they
  // are, so that an input's functions keep covering its range.
  bool pinEndCentres = true;
  // Weight penalty on the rule arcs, as the error measures take it: "NONE",
  // "QUADPENALTY" (EPSILON1, EPSILON2, BETA) or "LWF" (LEARNINGRATE,
  // FORGETTINGRATE), every value a finite number of at least 0.
  TKQstructure penalty{"NONE"};
  // Threads that share the rows of the error and its gradient, the
  // caller's own among them; every count gives the same network.
  int threads = 1;
  // Called after every epoch, as it ends.
  std::function<void(const TEpochRecord&)> progress;
};

struct MIRK_API TTrainResult {
  std::vector<TEpochRecord> epochs;  // every epoch of every restart, in order
  int bestRestart = 0;
  int bestEpoch = 0;             // 0: the starting network was the best
  double trainError = 0.0;       // of the network returned
  double validationError = 0.0;  // of the network returned; trainError without validation rows
};

// Trains the network on the training rows and leaves it at the weights with
// the lowest monitored error (the validation rows' when given, else the
// training rows') seen in any restart. Restart 0 starts from the network as
// given; every further restart starts from it with its trainable rule
// weights drawn afresh from [minWeight, maxWeight) by the trainer's own
// generator, seeded with options.seed, which also orders the mini-batches.
// The process-wide generator is not touched, so the result depends only on
// the network, the data and the options: the same ones give bit-identical
// networks.
//
// Only weights that exist and are trainable change: condition centres whose
// node and arc are trainable (less the end ones when pinned), rule arcs of
// weight layers 2 and 3, action centres. After every step the centres of
// each variable are put back in order where a step would swap them, and the
// action centres into training's scale of [0, 1].
//
// Targets in their own units: an output of the squares error whose
// training targets or action centres leave [0, 1] is trained in a scale of
// its own, the training targets' range mapped into [0.1, 0.9] of [0, 1]
// (and the scale widened to hold the network's action centres where they
// leave [0, 1] already, as those of a network trained so before do, so that
// such a network keeps its units). Trainable centres of a network given
// inside [0, 1] (a new one's) are taken to be in that scale; the centres
// returned are in the targets' units (c -> lo + (hi - lo) c), so the
// network's outputs are in them and may lie anywhere. Validation rows are
// mapped by the training rows' scale. Targets and centres all inside
// [0, 1] train exactly as they always did. Cross-entropy outputs stay in
// [0, 1]. The action centres of an output in a scale of its own stay a
// hundredth of that scale apart, so that actions named by their centres'
// order (low, medium, high) never stand for one value; the others keep
// only their order, as they always did. Every error reported, of the
// epochs and of the result, is in the targets' units; the penalty weighs against the error in training's scale,
// so the same rule weights result whatever the targets' units.
//
// Rows are read in ring order as GetNextRow delivers them, as recall and
// the error measures read them: the selected inputs or all of them; the
// selected outputs only with an input selection, otherwise all of them. The
// network takes the first of each. The targets of cross-entropy must lie in
// [0, 1]; those of squares may lie anywhere. The penalty covers the existing arcs of
// weight layers 2 and 3 and adds to the error that is minimised (not to the
// errors reported).
//
// Refusals, TException (category "Bad Parameter", where "TrainMirk"):
// - options out of range ("Invalid number of epochs", "Invalid thread
//   count", ...; a weight range
//   that is not finite or not in order; "Penalty EPSILON2 must be a finite
//   number of at least 0"), Marquardt with cross-entropy or "LWF";
// - "Training data set has no rows"; rows that CheckTrainingData refuses,
//   with "validation row" in place of "row" for the validation rows;
// - numbers too large to train on: "Expected outputs span too wide a range
//   (column 2)" where a target range's width is beyond the largest double;
//   "Training error is not a finite number", "Validation error is not a
//   finite number", found at the end, when the network is left as it was.
// A network that does not follow the Mirk plan is refused as
// TMirk::GetWeightLayer refuses it; an unknown penalty name is a
// TKQstructure::Error, as the error measures throw it.
MIRK_API TTrainResult TrainMirk(TMirk& network, const Data& training, const Data* validation,
                                const TTrainOptions& options);

// The checks TrainMirk makes of a data set's rows, alone, so that a caller
// with several data sets can tell which one is at fault: the rows, read as
// TrainMirk reads them, deliver at least `inputs` inputs and `outputs`
// expected outputs, all finite, and for cross-entropy targets within
// [0, 1]. TException (category "Bad Parameter", where "CheckTrainingData"):
// "Data set has too few inputs" (or "outputs"), "Input column is not finite
// (row 4, column 1)", "Expected output is not finite (row 4, column 0)",
// "Cross-entropy targets must lie in [0, 1] (row 4, column 0)", naming the
// first such value by the data's own row and column index; "Invalid number
// of columns" for a negative count.
MIRK_API void CheckTrainingData(const Data& data, int inputs, int outputs, TErrorKind kind);

}  // namespace mirk

/*
 * Trains a Mirk network through a flat copy of its weights. Options and rows are checked before
 * any training starts. TTargetScale maps the targets and the action centres into training's scale.
 * Each restart runs one optimiser, whose epoch callback reports errors in the targets' units,
 * keeps the weights with the lowest monitored error and ends the run once patience runs out.
 * Finally the best weights go back to the targets' units, their errors are recomputed with the
 * exact sigmoid, and the weights are stored only if both errors are finite.
 */
#include "Training/MirkTraining.h"

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "Common/Parallel.h"
#include "Common/Raise.h"
#include "DataObject/Data.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/Random.h"
#include "Training/FlatMirk.h"
#include "Training/Objective.h"
#include "Training/Optimisers.h"
#include "Training/TargetScale.h"

namespace mirk {

using detail::Reported;
using detail::TFlatMirk;
using detail::TObjective;
using detail::TRows;
using detail::TRun;
using detail::TTargetScale;

namespace {

constexpr const char* kTrain = "TrainMirk";

void CheckOptions(const TTrainOptions& options) {
  if (options.epochs < 0) Refuse("Invalid number of epochs", kTrain);
  if (options.patience < 0) Refuse("Invalid patience", kTrain);
  if (options.restarts < 1) Refuse("Invalid number of restarts", kTrain);
  if (options.batchSize < 0) Refuse("Invalid batch size", kTrain);
  // The negated comparison also refuses a NaN rate, not only zero and negative ones.
  if (!(options.learningRate > 0.0) || !std::isfinite(options.learningRate)) Refuse("Invalid learning rate", kTrain);
  if (options.memory < 1) Refuse("Invalid L-BFGS memory", kTrain);
  RequireThreads(options.threads, kTrain);
  // Written with a negation so that a NaN bound fails as well as a reversed range.
  if (!(options.minWeight <= options.maxWeight) || !std::isfinite(options.minWeight) ||
      !std::isfinite(options.maxWeight)) {
    Refuse("Invalid weight range", kTrain);
  }
  const TWeightPenalty penalty(&options.penalty);
  if (const char* key = penalty.InvalidKey()) {
    Refuse(("Penalty " + std::string(key) + " must be a finite number of at least 0").c_str(), kTrain);
  }
  if (options.method == TTrainMethod::Marquardt) {
    if (options.error != TErrorKind::Squares) Refuse("Levenberg-Marquardt needs the squares error", kTrain);
    if (penalty.AbsoluteRate() != 0.0) {
      Refuse("Levenberg-Marquardt takes no LWF penalty", kTrain);
    }
  }
}

}  // namespace

TTrainResult TrainMirk(TMirk& network, const Data& training, const Data* validation, const TTrainOptions& options) {
  CheckOptions(options);
  TFlatMirk flat(network);
  const TRows rows = detail::ReadRows(training, flat.NumInputs(), flat.NumOutputs(), kTrain);
  if (rows.count == 0) Refuse("Training data set has no rows", kTrain);
  // A NaN or an infinity in the rows makes every error and gradient NaN,
  // and training would end "successfully" with nothing learnt.
  detail::CheckRows(rows, true, options.error, "row", kTrain);
  TRows held;
  // A validation set without rows counts as no validation, and every validation error then equals
  // the training error.
  const bool monitorValidation = validation != nullptr && validation->GetNumDataRows() > 0;
  if (monitorValidation) {
    held = detail::ReadRows(*validation, flat.NumInputs(), flat.NumOutputs(), kTrain);
    detail::CheckRows(held, true, options.error, "validation row", kTrain);
  }
  if (options.pinEndCentres) {
    // The first and the last centre of every input.
    int inputs, conditions, rules, actions, outputs;
    std::vector<int> inputMF, outputMF;
    network.GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
    size_t c = flat.Offset(1);
    // Each input's centres lie consecutively from Offset(1). With inputMF {3, 5}, indices c and
    // c+2 are frozen, then c+3 and c+7.
    for (const int m : inputMF) {
      flat.trainable[c] = 0;
      flat.trainable[c + static_cast<size_t>(m) - 1] = 0;
      c += static_cast<size_t>(m);
    }
  }
  flat.exact = options.exactSigmoid;
  // Training works in its own scale; every error it reports is in the
  // targets' units.
  const std::vector<double> given = flat.Working();
  // The scale is derived from the unscaled rows and the network's weights as given, before any
  // restart changes them.
  const TTargetScale scale(flat, given, rows, options.error, kTrain);
  TRows scaledRows, scaledHeld;
  // Copies are made only for a real scale; otherwise the references below point at the original
  // rows.
  if (!scale.Identity()) {
    scaledRows = rows;
    scale.TargetsToScale(scaledRows);
    scaledHeld = held;
    scale.TargetsToScale(scaledHeld);
  }
  const TRows& trainRows = scale.Identity() ? rows : scaledRows;
  const TRows& heldRows = scale.Identity() ? held : scaledHeld;
  // An empty span counts every output's squares once.
  const std::span<const double> unitWeights = scale.Identity() ? std::span<const double>() : scale.SquareWeights();
  TObjective objective(flat, trainRows, options.error, &options.penalty, options.threads);
  TRandom random(options.seed);

  const auto trainError = [&](std::span<const double> w) {
    return Reported(objective.ErrorSum(w, trainRows, unitWeights), options.error, rows.outputs, rows.count);
  };
  const auto heldError = [&](std::span<const double> w) {
    if (!monitorValidation) return 0.0;
    return Reported(objective.ErrorSum(w, heldRows, unitWeights), options.error, held.outputs, held.count);
  };
  TTrainResult result;
  std::vector<double> start = given;
  scale.CentresToScale(flat, start);
  std::vector<double> best = start;
  result.trainError = trainError(best);
  // Without validation, the monitored error is the training error, so early stopping follows the
  // training rows.
  result.validationError = monitorValidation ? heldError(best) : result.trainError;
  double bestMonitored = result.validationError;

  for (int restart = 0; restart < options.restarts; ++restart) {
    std::vector<double> x = start;
    if (restart > 0) {
      // Only trainable weights of layers 2 and 3 are redrawn. With equal bounds, the generator is
      // not called, so the mini-batch order does not shift.
      for (size_t i = flat.Offset(2); i < flat.Offset(4); ++i) {
        if (flat.trainable[i])
          x[i] = options.minWeight == options.maxWeight ? options.minWeight
                                                        : random.Weight(options.minWeight, options.maxWeight);
      }
    }
    // Projection runs before the first error, so the run's start is already in order.
    flat.Project(x);
    // A run is measured against its own start.
    double runBest = monitorValidation ? heldError(x) : trainError(x);
    int sinceBetter = 0;
    const auto epochDone = [&](int epoch, std::span<const double> w, double errorSum) {
      TEpochRecord record;
      record.restart = restart;
      record.epoch = epoch;
      // The optimiser's sum is in training's scale: scaled where every
      // output has the same width, else one more pass.
      const double width = scale.CommonWidth();
      // With one common width, the optimiser's sum only needs multiplying by that width. Otherwise
      // each output's scale differs, and a full pass in units is needed.
      record.trainError = width > 0.0 ? width * Reported(errorSum, options.error, rows.outputs, rows.count)
                                      : trainError(w);
      record.validationError = monitorValidation ? heldError(w) : record.trainError;
      result.epochs.push_back(record);
      if (options.progress) options.progress(record);
      const double monitored = record.validationError;
      // A strict comparison keeps the earliest of equal errors, so bestEpoch stays 0 unless some
      // epoch beats the start.
      if (monitored < bestMonitored) {
        bestMonitored = monitored;
        best.assign(w.begin(), w.end());
        result.bestRestart = restart;
        result.bestEpoch = epoch;
        result.trainError = record.trainError;
        result.validationError = record.validationError;
      }
      if (monitored < runBest) {
        runBest = monitored;
        sinceBetter = 0;
      } else if (++sinceBetter >= options.patience && options.patience > 0) {
        return false;
      }
      return true;
    };
    TRun run(objective, options, random);
    if (options.method == TTrainMethod::Lbfgs) {
      run.Lbfgs(x, epochDone);
    } else if (options.method == TTrainMethod::Marquardt) {
      run.Marquardt(x, epochDone);
    } else {
      // Any method other than Lbfgs or Marquardt uses Adam.
      run.Adam(x, epochDone);
    }
  }
  // The errors of the result as the network computes them, in the
  // targets' units; a network training did not better stays as it was.
  if (best == start) {
    // Restoring given keeps an untrained network's bits, with no round trip through the scale.
    best = given;
  } else {
    scale.CentresToUnits(flat, best, given);
  }
  flat.exact = true;
  // The exact sigmoid, unscaled rows and no square weights give the errors the network itself
  // computes.
  result.trainError = Reported(objective.ErrorSum(best, rows), options.error, rows.outputs, rows.count);
  result.validationError = monitorValidation
                               ? Reported(objective.ErrorSum(best, held), options.error, held.outputs, held.count)
                               : result.trainError;
  // Numbers too large to train on (an infinite sum of squares, NaN
  // memberships): nothing was learnt, and no error to report.
  if (!std::isfinite(result.trainError)) Refuse("Training error is not a finite number", kTrain);
  if (!std::isfinite(result.validationError)) Refuse("Validation error is not a finite number", kTrain);
  flat.Store(network, best);
  return result;
}

void CheckTrainingData(const Data& data, int inputs, int outputs, TErrorKind kind) {
  static constexpr const char* kWhere = "CheckTrainingData";
  // Negative counts are refused before any row is read.
  if (inputs < 0 || outputs < 0) Refuse("Invalid number of columns", kWhere);
  detail::CheckRows(detail::ReadRows(data, inputs, outputs, kWhere), true, kind, "row", kWhere);
}

}  // namespace mirk

/*
 * Turns numpy rows and keyword settings into the library's data sets and selection options, then
 * runs its model selection with the interpreter lock released. It returns the chosen network and a
 * summary dict. DataSet, Method and Error check and translate the caller's values; Train builds
 * the options, holds out validation rows itself when none are given, and packs the report. Every
 * refusal of an argument is a ValueError raised before training starts.
 */
#include "Training.h"

#include <pybind11/stl.h>

#include <memory>
#include <span>
#include <string>
#include <utility>

#include "DataObject/Data.h"
#include "KQmessage/KQML.h"
#include "Training/MirkTraining.h"
#include "Training/ModelSelection.h"

namespace mirk::python {

namespace {

// Rows of x with the targets of y as a data set, as the trainer reads them.
std::unique_ptr<Data> DataSet(const InArray& x, const InArray& y) {
  // Both arrays need the same row count; their column counts are free and become the data set's
  // inputs and outputs.
  if (x.ndim() != 2 || y.ndim() != 2 || x.shape(0) != y.shape(0)) {
    throw py::value_error("expected 2-D arrays of inputs and targets with one row each");
  }
  const auto rows = static_cast<int>(x.shape(0));
  const auto inputs = static_cast<std::size_t>(x.shape(1)), outputs = static_cast<std::size_t>(y.shape(1));
  auto data = std::make_unique<Data>(rows, static_cast<int>(inputs), static_cast<int>(outputs), false);
  for (int r = 0; r < rows; ++r) {
    // C order makes data(r, 0) the start of row r's contiguous values.
    data->AppendRow(std::span<const double>(x.data(r, 0), inputs), std::span<const double>(y.data(r, 0), outputs));
  }
  return data;
}

TTrainMethod Method(const std::string& name) {
  if (name == "lbfgs") return TTrainMethod::Lbfgs;
  if (name == "adam") return TTrainMethod::Adam;
  if (name == "marquardt") return TTrainMethod::Marquardt;
  throw py::value_error("method must be 'lbfgs', 'adam' or 'marquardt', not '" + name + "'");
}

TErrorKind Error(const std::string& name) {
  if (name == "squares") return TErrorKind::Squares;
  if (name == "cross-entropy") return TErrorKind::CrossEntropy;
  throw py::value_error("error must be 'squares' or 'cross-entropy', not '" + name + "'");
}

}  // namespace

py::tuple Train(const InArray& x, const InArray& y, const std::optional<InArray>& xValidation,
                const std::optional<InArray>& yValidation, const TrainSettings& s) {
  // Written as a negated conjunction so that NaN, for which every comparison is false, is refused
  // too.
  if (!(s.holdout >= 0.0 && s.holdout < 1.0)) throw py::value_error("holdout must be a share in [0, 1)");
  std::unique_ptr<Data> training = DataSet(x, y);
  std::unique_ptr<Data> validation;
  // Validation rows are used only when both arrays are given; one alone is ignored and the holdout
  // applies.
  if (xValidation && yValidation) validation = DataSet(*xValidation, *yValidation);

  TSelectOptions select;
  TTrainOptions& options = select.train;
  options.method = Method(s.method);
  options.error = Error(s.error);
  options.epochs = s.epochs;
  options.patience = s.patience;
  options.restarts = s.restarts;
  options.seed = s.seed;
  options.learningRate = s.learningRate;
  options.batchSize = s.batch;
  options.memory = s.memory;
  // init_range r bounds starting weights to [-r, r], e.g. 1.0 gives [-1, 1]; selection receives
  // the same range below.
  options.minWeight = -s.initRange;
  options.maxWeight = s.initRange;
  options.pinEndCentres = !s.freeEnds;
  options.exactSigmoid = s.exact;
  options.threads = s.threads;
  // A given penalty fixes the weight decay and turns off its choice for the data.
  if (s.penalty) {
    options.penalty = *TKQstructure::Parse(*s.penalty);
    select.choosePenalty = false;
  }
  if (s.shape) {
    const auto& [inputMF, rules, outputMF] = *s.shape;
    select.shape = TMirkShape{inputMF, rules, outputMF};
  }
  select.initRange = s.initRange;
  select.readable = !s.allArcs;
  // Held out before selection, as `mirk train` does: new networks spread
  // their centres over the rows they train on.
  select.holdout = 0.0;

  TSelection selection;
  {
    py::gil_scoped_release release;
    // The split happens only without given rows and with a positive share. If the split yields no
    // validation set, all rows stay for training and heldOut stays false.
    if (validation == nullptr && s.holdout > 0.0) {
      TRowSplit split = HoldOutRows(*training, s.holdout, options.error == TErrorKind::CrossEntropy, s.seed);
      if (split.validation != nullptr) {
        training = std::move(split.train);
        validation = std::move(split.validation);
        select.heldOut = true;
      }
    }
    selection = SelectMirk(*training, validation.get(), select);
  }
  const TSelectReport& report = selection.report;
  const TTrainResult& result = report.result;
  py::dict summary;
  summary["shape"] = py::make_tuple(report.shape.inputMF, report.shape.rules, report.shape.outputMF);
  summary["penalty"] = report.penalty;
  summary["train_rows"] = report.trainRows;
  summary["validation_rows"] = report.validationRows;
  summary["refitted"] = report.refitted;
  summary["arcs_removed"] = report.arcsRemoved;
  summary["best_restart"] = result.bestRestart;
  summary["best_epoch"] = result.bestEpoch;
  summary["train_error"] = result.trainError;
  summary["validation_error"] = result.validationError;
  // One row per recorded epoch, e.g. 250 epochs give a (250, 4) array of restart, epoch, train
  // error and validation error.
  py::array_t<double> curve({static_cast<py::ssize_t>(result.epochs.size()), py::ssize_t{4}});
  for (std::size_t e = 0; e < result.epochs.size(); ++e) {
    const TEpochRecord& record = result.epochs[e];
    double* row = curve.mutable_data(static_cast<py::ssize_t>(e), 0);
    row[0] = record.restart;
    row[1] = record.epoch;
    row[2] = record.trainError;
    row[3] = record.validationError;
  }
  summary["epochs"] = curve;
  return py::make_tuple(Network(std::move(selection.network)), summary);
}

}  // namespace mirk::python

// mirk train DATA -o NET [--shape IN:RULES:OUT | --from NET] [options]:
// learns a Mirk network from a data set file and writes it.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Exceptions.h"
#include "Common/NumberText.h"
#include "FileHandler/CsvNames.h"
#include "FileHandler/ParseTools.h"
#include "KQmessage/KQML.h"
#include "Mirk/TMirk.h"
#include "MirkTool/Classes.h"
#include "MirkTool/CommandError.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/NetworkOutput.h"
#include "MirkTool/NumberChecks.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"
#include "MirkTool/Threads.h"
#include "MirkTool/TrainingData.h"
#include "NeuralNets/TErrorObj.h"
#include "Training/MirkTraining.h"
#include "Training/ModelSelection.h"

namespace mirk::tool {

namespace {

// The upper bound of the count checks, so that any non-negative int is accepted.
constexpr int kMostCount = std::numeric_limits<int>::max();

// Filled by the parser and shared with the action through a shared_ptr. The action copies train
// into the selection's training options, then overwrites the method, error, weight range,
// end-centre and sigmoid settings from the other fields.
struct TrainOptions {
  std::string data;
  std::string output;
  std::string shape;
  std::string from;
  std::string validation;
  double holdout = 0.2;
  std::string method = "lbfgs";
  std::string error = "squares";
  std::string penalty;
  double initRange = 1.0;
  bool freeEnds = false;
  bool exact = false;
  bool allArcs = false;
  TTrainOptions train;
  DataFileOptions files;
  TrainingColumns columns;
  std::string labels;
};

// The columns the network reads and writes, as `mirk recall` checks them:
// at least as many inputs, exactly as many expected outputs.
void CheckFits(const std::string& path, const Data& data, int inputs, int outputs) {
  // Extra input columns are allowed: data with 5 inputs fits a network reading 4, while data with
  // 3 does not. The expected outputs must match exactly.
  if (data.GetNumInputs() < inputs) {
    throw CommandError(path + ": the data set has " + std::to_string(data.GetNumInputs()) +
                       " input columns where the network reads " + std::to_string(inputs));
  }
  if (data.GetNumOutputs() != outputs) {
    throw CommandError(path + ": the data set has " + std::to_string(data.GetNumOutputs()) +
                       " expected outputs where the network has " + std::to_string(outputs));
  }
}

// "3,3:16:2": counts per input (one count for all of them), rules, counts
// per output (likewise).
TMirkShape ParseShape(const std::string& text, const Data& data) {
  // Declared to return TMirkShape only so that "return fail();" compiles. It always throws.
  const auto fail = [&]() -> TMirkShape {
    throw CommandError("--shape " + text + ": expected IN:RULES:OUT, such as 3:16:5 or 3,2:8:2");
  };
  // Empty pieces are kept: "3::2" gives "3", "", "2", and a trailing separator gives a trailing
  // empty piece. An empty piece is refused later by number.
  const auto split = [](const std::string& s, char separator) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t at; (at = s.find(separator, from)) != std::string::npos; from = at + 1) {
      pieces.push_back(s.substr(from, at - from));
    }
    pieces.push_back(s.substr(from));
    return pieces;
  };
  const std::vector<std::string> parts = split(text, ':');
  if (parts.size() != 3) return fail();
  const auto number = [&](const std::string& s) {
    long value = 0;
    // Formatting the parsed value back and comparing it with the text refuses anything not written
    // exactly as a plain integer. For example, "03" comes back as "3" and "3x" comes back as "3",
    // so both fail. Values must lie in 0 to 1000000. fail() throws, so nothing past it runs on bad
    // text.
    if (s.empty() || !ParseLongPrefix(s, value) || FormatLong(value) != s || value < 0 || value > 1000000) fail();
    return static_cast<int>(value);
  };
  const auto counts = [&](const std::string& s, int columns, const char* what) {
    std::vector<int> list;
    for (const std::string& piece : split(s, ',')) list.push_back(number(piece));
    // One count stands for every column: "3" with 4 input columns gives {3, 3, 3, 3}. Two counts
    // for 3 columns are refused with "2 input counts for a data set of 3 inputs".
    if (list.size() == 1) list.assign(static_cast<size_t>(columns), list[0]);
    if (list.size() != static_cast<size_t>(columns)) {
      throw CommandError("--shape " + text + ": " + std::to_string(list.size()) + " " + what +
                         " counts for a data set of " + std::to_string(columns) + " " + what + "s");
    }
    return list;
  };
  // Example: "3,2:8:2" on data with 2 inputs and 1 output gives inputMF {3, 2}, 8 rules and
  // outputMF {2}.
  TMirkShape shape;
  shape.inputMF = counts(parts[0], data.GetNumInputs(), "input");
  shape.rules = number(parts[1]);
  shape.outputMF = counts(parts[2], data.GetNumOutputs(), "output");
  return shape;
}

// Six significant digits through FormatGeneral.
std::string Figure(double value) { return FormatGeneral(value, 6); }

// "train RMS 0.031", or for classes "train accuracy 0.97 (97 of 100)": the
// error trained on unless classes cover every output.
std::string Measures(const std::string& rows, const std::string& measure, double error,
                     const std::vector<ClassTarget>& classes, TMirk& network, Data& data) {
  // The trained error is shown only when some output is not covered by a class target. With 3
  // outputs all belonging to one 3-class target, only the accuracy appears.
  size_t classOutputs = 0;
  for (const ClassTarget& target : classes) classOutputs += target.classes.size();
  std::string text = rows;
  if (classOutputs < static_cast<size_t>(data.GetNumOutputs())) text += measure + Figure(error);
  const std::vector<TConfusionTable> tables = ScoreClasses(network, data, classes);
  for (size_t t = 0; t < classes.size(); ++t) {
    // The first piece after rows gets a space and later ones a comma. measure already starts with
    // a space, giving "train RMS 0.031, ...". tables holds one confusion table per class target,
    // in the same order as classes.
    text += (text == rows ? " " : ", ") + AccuracyText(classes[t], tables[t]);
  }
  return text;
}


// The options that choose a CSV file's columns and say how it reads.
void AddTrainingColumnOptions(CLI::App& command, TrainOptions& o, CLI::Option* from) {
  // The delimiter lets one occurrence carry several names, as "--target a,b".
  command
      .add_option("--target", o.columns.targets,
                  "The CSV columns to learn: a number is learnt in its own units, text as classes (one output "
                  "per class)")
      ->delimiter(',')
      ->type_name("NAME[,NAME...]");
  command
      .add_option("--inputs", o.columns.inputs,
                  "The CSV columns the network reads (default: every named column that is no target); text "
                  "columns are categorical")
      ->delimiter(',')
      ->type_name("NAME[,NAME...]");
  command
      .add_option("--categorical", o.columns.categorical,
                  "Numeric CSV columns read as categories (an input) or classes (a target), as 0/1 or 1 to 5")
      ->delimiter(',')
      ->type_name("NAME[,NAME...]");
  // Only meaningful with --from, so the parser refuses it without that option.
  command
      .add_option("--labels", o.labels,
                  "With --from: the label file of that network (default: the one beside it)")
      ->needs(from)
      ->type_name("FILE");
  AddDataFileOptions(command, o.files, false);
}

// Goes to standard error, which leaves standard output holding only the summary. Nothing is
// written when no row was dropped.
void ReportDropped(const std::string& path, std::int64_t dropped) {
  if (dropped > 0) {
    std::cerr << (path == "-" ? "standard input" : path) << ": " << dropped
              << (dropped == 1 ? " row" : " rows") << " with a missing value dropped" << std::endl;
  }
}

// A penalty the trainer takes: a parameter structure of a known penalty
// whose values are finite numbers of at least 0.
CLI::Validator PenaltyCheck() {
  // The validator returns an empty string to accept and a message to refuse. First the text must
  // parse as a parameter structure. Then building a TWeightPenalty from it may throw, for an
  // unknown penalty or a value that is not a number. Otherwise InvalidKey names a key whose value
  // is out of range.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::unique_ptr<TKQstructure> parsed;
        try {
          parsed = TKQstructure::Parse(text);
        } catch (const TKQstructure::Error&) {
          return "Value " + text + " is not a parameter structure";
        }
        try {
          if (const char* key = TWeightPenalty(parsed.get()).InvalidKey()) {
            return std::string(key) + " " + parsed->Lookup(key)->GetName() + " is not a finite number of at least 0";
          }
        } catch (const TKQstructure::Error& e) {
          if (const TKQstructure* name = e.GetDetail().Lookup("unknown-penalty")) {
            return "unknown penalty " + name->GetName() + " (NONE, QUADPENALTY or LWF)";
          }
          const TKQstructure* number = e.GetDetail().Lookup("number-expected");
          return "Value " + text + " holds " + (number != nullptr ? number->GetName() : "a value") +
                 ", which is not a number";
        }
        return {};
      },
      "");
}

}  // namespace

Action SetupTrain(CLI::App& command) {
  auto o = std::make_shared<TrainOptions>();
  command.add_option("DATA", o->data, "Data set file (inputs and expected outputs) or CSV file")
      ->required()
      ->type_name("");
  command.add_option("-o,--output", o->output, "Network file to write")->required()->type_name("NET");
  // At most one start: a new network or one from a file.
  CLI::Option* shape =
      command
          .add_option("--shape", o->shape,
                      "A new network of this shape: membership counts per input (one for all, or a list), "
                      "rules, counts per output, as 3:16:5 or 3,2:8:2; auto (the default) chooses it")
          ->type_name("IN:RULES:OUT");
  // --from excludes --shape: a network read from a file keeps its own shape.
  CLI::Option* from =
      command.add_option("--from", o->from, "Go on training the network of this file")->type_name("NET")->excludes(
          shape);
  auto* validation =
      command.add_option("--validation", o->validation, "Data set whose error picks the best network and stops early")
          ->type_name("FILE");
  // --holdout and --validation exclude each other: rows are held out only when no validation file
  // is given.
  command
      .add_option("--holdout", o->holdout,
                  "Validate on this share of the training rows, drawn by the seed (by class for classes); "
                  "0 none (default 0.2; none below 50 rows)")
      ->check(FiniteNumber(0.0, 1.0))
      ->excludes(validation)
      ->type_name("SHARE");
  command.add_flag("--all-arcs", o->allArcs,
                   "Keep every rule arc; by default the arcs that carry least are removed while the mean square "
                   "validation error stays within 10%, so that the rules show what the network computes");
  command
      .add_option("--method", o->method,
                  "lbfgs (full batch, default), adam (mini-batches) or marquardt (Levenberg-Marquardt, squares)")
      ->check(CLI::IsMember({"lbfgs", "adam", "marquardt"}))
      ->type_name("NAME");
  CLI::Option* errorOption =
      command
          .add_option("--error", o->error,
                      "squares or cross-entropy (outputs in [0, 1]); default cross-entropy when every target is "
                      "a class, else squares")
          ->check(CLI::IsMember({"squares", "cross-entropy"}))
          ->type_name("NAME");
  command.add_option("--epochs", o->train.epochs, "Epochs at most of the longest pass (default 3000)")
      ->check(CLI::Range(0, kMostCount))
      ->type_name("N");
  command
      .add_option("--patience", o->train.patience,
                  "Stop the longest pass after N epochs without a better error, 0 never (default 100)")
      ->check(CLI::Range(0, kMostCount))
      ->type_name("N");
  command.add_option("--restarts", o->train.restarts, "Runs of the chosen shape from fresh rule weights, the best kept (default 1)")
      ->check(CLI::Range(1, 1000000))
      ->type_name("N");
  command.add_option("--seed", o->train.seed, "Seed of the validation rows, the rule weights and the mini-batches (default 1)")
      ->type_name("N");
  command.add_option("--learning-rate", o->train.learningRate, "Step size of adam (default 0.01)")
      ->check(PositiveFinite())
      ->type_name("X");
  command.add_option("--batch", o->train.batchSize, "Rows per mini-batch of adam, 0 all (default 32)")
      ->check(CLI::Range(0, kMostCount))
      ->type_name("N");
  // Starts at the cores this process may use.
  AddThreadsOption(command, o->train.threads);
  command.add_option("--memory", o->train.memory, "Steps L-BFGS remembers (default 10)")
      ->check(CLI::Range(1, 1000))
      ->type_name("N");
  command.add_option("--init-range", o->initRange, "Rule weights are drawn from [-X, X) (default 1)")
      ->check(FiniteNumber(0.0))
      ->type_name("X");
  command
      .add_option("--penalty", o->penalty,
                  "Weight penalty on the rule arcs, as (QUADPENALTY :EPSILON1 e1 :EPSILON2 e2 :BETA b) or "
                  "(LWF :LEARNINGRATE l :FORGETTINGRATE f); default a weight decay chosen for the data")
      ->check(PenaltyCheck())
      ->type_name("KQ");
  command.add_flag("--free-ends", o->freeEnds, "Train the first and last condition centre of each input too");
  command.add_flag("--exact", o->exact, "Train with the sigmoid in extended precision, as recall computes it");
  AddTrainingColumnOptions(command, *o, from);
  command.footer(
      "Without --shape the shape is chosen: 2:4, 3:8, 3:16 and 3:32 (membership functions per\n"
      "input:rules) are tried from the smallest, a larger one kept only while it validates\n"
      "clearly better, since fewer rules read better.\n"
      "A new network (--shape) gets its condition centres spread over each input's range in\n"
      "the data and its rule weights drawn by the seed. Numeric targets train in their own units:\n"
      "one whose values leave [0, 1] is mapped so that its range fills [0.1, 0.9] of the action\n"
      "centres' scale, and the centres are written back in its units (--from keeps a network's\n"
      "units). With a terminal on standard error one line per epoch shows the training error\n"
      "and, with validation rows, the validation error; at the end one line on standard output\n"
      "names the measures of the network written: RMS, cross-entropy, or for classes learnt by\n"
      "cross-entropy the accuracy of the largest output.\n"
      "A CSV file (.csv, .tsv or --format csv) has a header of names; --target names the columns\n"
      "to learn. A text input column is categorical: one membership function per category, its\n"
      "centres frozen at the category codes. A text target is a class: one output per class.\n"
      "The names go into the label file beside NET (its extension replaced by .labels), which\n"
      "rules, plot, mf, recall and explain read.");
  // The steps run in order: read the start network and its labels, read and check the files, hold
  // out rows, choose and train, then write the network and the summary.
  return [o, errorOption] {
    // A network trained on goes on with the columns its label file names.
    std::unique_ptr<TMirk> network;
    StoredLabels names;
    std::optional<TCsvPlan> namedPlan;
    if (!o->from.empty()) {
      network = LoadMirkNetwork(o->from);
      names = FindLabels(o->labels, o->from, *network);
      // An empty path means no label file was found. The labels are dropped so TrainedLabels
      // builds new ones, and the column options stay allowed.
      if (names.path.empty()) {
        names.labels.reset();
      } else {
        // With a label file, the columns are fixed by its plan, so any column option is refused
        // rather than silently ignored.
        if (!o->columns.targets.empty() || !o->columns.inputs.empty() || !o->columns.categorical.empty())
          throw CommandError("--target, --inputs and --categorical: the columns are those of " + names.path);
        namedPlan = AboutFile(names.path, nullptr, [&] { return PlanFromLabels(*names.labels, *network); });
      }
    }
    TrainingFile training =
        ReadTrainingFile(o->data, o->files, o->columns, namedPlan ? &*namedPlan : nullptr);
    ReportDropped(o->data, training.dropped);
    std::unique_ptr<Data> data = std::move(training.data);
    std::unique_ptr<Data> held;
    if (!o->validation.empty()) {
      TrainingFile validation =
          ReadTrainingFile(o->validation, o->files, o->columns, training.plan ? &*training.plan : nullptr);
      ReportDropped(o->validation, validation.dropped);
      held = std::move(validation.data);
    }
    std::optional<TMirkShape> shape;
    // A shape is parsed only for a new network. An empty shape or "auto" leaves it unset so that
    // the selection chooses one. FitShapeToPlan then adjusts the parsed shape to a CSV file's
    // plan.
    if (network == nullptr && !o->shape.empty() && o->shape != "auto") {
      shape = ParseShape(o->shape, *data);
      if (training.plan) FitShapeToPlan(*shape, *training.plan);
    }
    // Classes learn by cross-entropy unless told otherwise.
    const bool crossEntropy = errorOption->count() > 0
                                  ? o->error == "cross-entropy"
                                  : (training.plan && AllClasses(*training.plan)) || OneHotTargets(*data);
    const TErrorKind error = crossEntropy ? TErrorKind::CrossEntropy : TErrorKind::Squares;

    // Classes are scored by the share of rows named right.
    std::vector<ClassTarget> classes;
    // Accuracy is scored only under cross-entropy. Under squares classes stays empty, and Measures
    // shows the error alone.
    if (crossEntropy) classes = training.plan ? PlanClassTargets(*training.plan) : OneHotClassTargets(*data);

    // Each file checked on its own, so that a refusal names the file at
    // fault and the row as the file holds it (before any is held out).
    int inputs = data->GetNumInputs();
    int outputs = data->GetNumOutputs();
    // With a start network, inputs and outputs become the network's counts, and the data file must
    // fit them. Without one, the data's own counts pass the checks trivially.
    if (network != nullptr) {
      int conditions, rules, actions;
      std::vector<int> inputMF, outputMF;
      network->GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
      CheckFits(o->data, *data, inputs, outputs);
    }
    if (held != nullptr) CheckFits(o->validation, *held, inputs, outputs);
    AboutFile(o->data, nullptr, [&] { CheckTrainingData(*data, inputs, outputs, error); });
    if (held != nullptr) AboutFile(o->validation, nullptr, [&] { CheckTrainingData(*held, inputs, outputs, error); });

    std::unique_ptr<Data> whole;  // every row, where some are held out
    // Rows are held out only without a validation file and with a share above 0. When HoldOutRows
    // gives no validation set, data stays whole, and whole and held stay null.
    if (held == nullptr && o->holdout > 0.0) {
      TRowSplit split = HoldOutRows(*data, o->holdout, crossEntropy, o->train.seed);
      if (split.validation != nullptr) {
        // whole keeps every row so that a refit on all rows, and its summary, can use them.
        whole = std::move(data);
        data = std::move(split.train);
        held = std::move(split.validation);
      }
    }

    TSelectOptions select;
    TTrainOptions& train = select.train;
    train = o->train;
    // Any name the check lets through other than adam or marquardt maps to L-BFGS.
    train.method = o->method == "adam"        ? TTrainMethod::Adam
                   : o->method == "marquardt" ? TTrainMethod::Marquardt
                                              : TTrainMethod::Lbfgs;
    train.error = error;
    // Symmetric around 0: --init-range 1 draws rule weights from [-1, 1).
    train.minWeight = -o->initRange;
    train.maxWeight = o->initRange;
    train.pinEndCentres = !o->freeEnds;
    train.exactSigmoid = o->exact;
    if (!o->penalty.empty()) {
      // The same text was already parsed by PenaltyCheck. With choosePenalty off, the selection
      // uses this penalty instead of choosing a weight decay.
      train.penalty = *TKQstructure::Parse(o->penalty);  // checked by PenaltyCheck
      select.choosePenalty = false;
    }
    select.shape = shape;
    // select.holdout is 0 because the split was made here. heldOut tells the selection that the
    // validation rows were taken from the training file.
    select.holdout = 0.0;  // held out above, where the summary sees the rows
    select.heldOut = whole != nullptr;
    select.initRange = o->initRange;
    // Without --all-arcs the selection prunes weak arcs.
    select.readable = !o->allArcs;
    if (training.plan) {
      const TCsvPlan& plan = *training.plan;
      // Both lambdas hold a reference to the plan inside training, which stays alive until the
      // action returns, past SelectMirk.
      select.fitShape = [&plan](TMirkShape& s) { FitShapeToPlan(s, plan); };
      select.prepare = [&plan](TMirk& n) { MakeCategoricalInputs(n, plan); };
    }
    const std::string measure = crossEntropy ? " cross-entropy " : " RMS ";
    // Validation errors are printed only when there is at least one held row.
    const bool validating = held != nullptr && held->GetNumDataRows() > 0;
    // Per-epoch lines appear only when standard error is a terminal, so redirected runs stay
    // quiet. The lambda refers to measure, which lives as long as the action runs.
    if (isatty(STDERR_FILENO)) {
      train.progress = [&measure, validating](const TEpochRecord& e) {
        std::cerr << "restart " << e.restart + 1 << " epoch " << e.epoch << ": train" << measure
                  << Figure(e.trainError);
        if (validating) std::cerr << ", validation" << measure << Figure(e.validationError);
        std::cerr << std::endl;
      };
    }
    // Checked after the error is chosen, because class targets default to cross-entropy. For
    // example, "--method marquardt" on class targets without "--error squares" is refused here.
    if (train.method == TTrainMethod::Marquardt && train.error != TErrorKind::Squares) {
      throw CommandError("--method marquardt needs --error squares");
    }
    TSelection selection;
    try {
      selection = SelectMirk(*data, held.get(), select, network.get());
    } catch (const TException& e) {
      // What is left to refuse: an error that is not a number, of the
      // validation rows when it says so.
      const bool validation =
          e.GetMessage() != nullptr && std::string_view(e.GetMessage()) == "Validation error is not a finite number";
      // A non-finite validation error is reported against the validation file only when one was
      // given. Held-out rows come from the data file, so their errors name that file.
      RethrowAbout(validation && !o->validation.empty() ? o->validation : o->data, nullptr);
    }
    network = std::move(selection.network);
    // Trained again on every row: nothing left to validate on.
    if (selection.report.refitted) {
      data = std::move(whole);
      held.reset();
    }
    const TTrainResult& result = selection.report.result;

    const std::unique_ptr<TMirkLabel> labels = AboutFile(o->data, nullptr, [&] {
      // The labels keep the names of the label file and of the plan where either exists. Failures
      // are reported under the data file's path.
      return TrainedLabels(*network, names.labels.get(), training.plan ? &*training.plan : nullptr);
    });
    WriteNetworkWithLabels(o->output, *network, *labels);
    // Restarts are shown counting from 1. The epoch is the one the result reports as best.
    std::string summary = "trained: restart " + std::to_string(result.bestRestart + 1) + ", epoch " +
                          std::to_string(result.bestEpoch) + ", " +
                          Measures("train", measure, result.trainError, classes, *network, *data);
    if (held != nullptr) {
      summary += ", " + Measures("validation", measure, result.validationError, classes, *network, *held);
    }
    // The summary is the only line on standard output.
    WriteOutput("-", summary + "\n");
    return 0;
  };
}

}  // namespace mirk::tool

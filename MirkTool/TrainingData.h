// The rows mirk train learns from and validates on: a data set file or a
// CSV file read whole, with what the file says about its columns (names,
// categories, classes) for the label file beside the network.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataObject/Data.h"
#include "FileHandler/CsvPlan.h"
#include "Mirk/RuleExtraction/TMirkLabel.h"
#include "Mirk/TMirk.h"
#include "MirkTool/DataFiles.h"
#include "Training/MirkTraining.h"

namespace mirk::tool {

struct TrainingFile {
  // Inputs and expected outputs; at least one row.
  std::unique_ptr<Data> data;
  // The columns' names and kinds: CSV files, and data set files whose rows
  // carry labels (their inputs named InputA, InputB, ..., the labels the
  // classes of a target named "class"). None for a data set file of
  // numbers.
  std::optional<TCsvPlan> plan;
  std::int64_t dropped = 0;  // rows left out for a missing value
};

// The columns of a CSV file to learn: --target, --inputs and --categorical.
struct TrainingColumns {
  std::vector<std::string> targets;
  std::vector<std::string> inputs;  // empty: every named column that is no target
  std::vector<std::string> categorical;  // numeric columns read as categories or classes
};

// Reads the whole file ("-": standard input). With `plan` (the columns of
// the training file, or of a network's labels) the file's columns are
// found by it and its categories and classes must be among the plan's;
// otherwise a CSV file's are chosen by `columns`. Failures are
// CommandErrors naming the file (and the line where there is one).
TrainingFile ReadTrainingFile(const std::string& path, const DataFileOptions& options,
                              const TrainingColumns& columns, const TCsvPlan* plan);

// Every target of the plan is a class.
bool AllClasses(const TCsvPlan& plan);

// A categorical input has one membership function per category, whatever
// the shape asked for.
void FitShapeToPlan(TMirkShape& shape, const TCsvPlan& plan);

// Freezes every categorical input's centres at its category codes.
void MakeCategoricalInputs(TMirk& network, const TCsvPlan& plan);

// The label set written beside a trained network: the names of `given`
// (those of the network training went on from) when there are any, else
// the plan's, else none; membership functions named by sorted centre
// where no person named them (ReadableLabels).
std::unique_ptr<TMirkLabel> TrainedLabels(const TMirk& network, const TMirkLabel* given, const TCsvPlan* plan);

}  // namespace mirk::tool

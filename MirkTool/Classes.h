// Class targets as mirk train and mirk recall report them: which outputs
// name a class, how many rows the network names right (its largest output
// of a target) and what it takes each class for.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "DataObject/Data.h"
#include "FileHandler/CsvPlan.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/TConfusionTable.h"

namespace mirk::tool {

// A target learnt as classes: outputs [first, first + classes.size()).
struct ClassTarget {
  std::string name;  // empty where the file names no target
  int first = 0;
  std::vector<std::string> classes;
};

// The class targets of a CSV file's plan: its categorical targets.
std::vector<ClassTarget> PlanClassTargets(const TCsvPlan& plan);

// Without a plan: all outputs as one target when every row's expected
// outputs are one-hot (IsOneHot), its classes named by their output's
// number; else none.
std::vector<ClassTarget> OneHotClassTargets(Data& data);

// The tables of the network's answers on every row of data, one a target.
std::vector<TConfusionTable> ScoreClasses(TMirk& network, Data& data, const std::vector<ClassTarget>& targets);

// "accuracy 0.94 (47 of 50)", or "accuracy of species 0.94 (47 of 50)"
// for a named target.
std::string AccuracyText(const ClassTarget& target, const TConfusionTable& table);

// The table with a heading, a row for each expected class and a column
// for each class taken, every line ending in "\n".
std::string ConfusionText(const ClassTarget& target, const TConfusionTable& table);

}  // namespace mirk::tool

/*
 * Translates between a column plan and a network's label set, in both directions. PlanLabels
 * checks that the network's structure fits the plan, starts from the generated default labels and
 * overwrites the input, categorical-condition and output names with encoded tokens before passing
 * them to ReadableLabels. PlanFromLabels walks the labels the other way: it decodes names, asks
 * the network which inputs are categorical, and merges runs of class-marked outputs into class
 * targets. Both keep a running condition index that advances by each input's membership-function
 * count, because conditions are laid out input after input.
 */
#include "FileHandler/CsvNames.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Common/Raise.h"
#include "FileHandler/NameCodec.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "Mirk/TMirk.h"

namespace mirk {

namespace {

// True when every name parses as a number, and also for an empty list; value is only scratch
// space.
bool AllNumbers(const std::vector<std::string>& names) {
  double value = 0.0;
  return std::all_of(names.begin(), names.end(), [&](const std::string& n) { return ParseCsvNumber(n, value); });
}

}  // namespace

std::unique_ptr<TMirkLabel> PlanLabels(const TCsvPlan& plan, const TMirk& network) {
  int inputs, conditions, rules, actions, outputs;
  std::vector<int> inputMF, outputMF;
  network.GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
  // The counts are compared before any plan entry is indexed by an input or output number.
  if (inputs != plan.NumInputs() || outputs != plan.NumOutputs()) Refuse("The network does not fit the plan", "PlanLabels");
  std::unique_ptr<TMirkLabel> named = GenerateLabels(network);
  int condition = 0;
  for (int i = 0; i < inputs; ++i) {
    const CsvVariable& input = plan.Inputs()[static_cast<std::size_t>(i)];
    named->SetInputName(i, EncodeName(input.name));
    const int count = inputMF[static_cast<std::size_t>(i)];
    if (input.kind == CsvKind::Categorical) {
      // A categorical input needs one membership function per category; for example,
      // {"red","blue"} needs a count of 2 and names conditions condition and condition+1.
      if (count != static_cast<int>(input.categories.size())) Refuse("The network does not fit the plan", "PlanLabels");
      for (int j = 0; j < count; ++j)
        named->SetConditionName(condition + j, EncodeName(input.categories[static_cast<std::size_t>(j)]));
    }
    // The index also advances past a numeric input's conditions, which keep the names
    // GenerateLabels gave them.
    condition += count;
  }
  for (int t = 0; t < static_cast<int>(plan.Targets().size()); ++t) {
    const CsvVariable& target = plan.Targets()[static_cast<std::size_t>(t)];
    // For example, a three-class target whose first output is 2 names outputs 2, 3 and 4.
    const int first = plan.FirstOutput(t);
    if (target.kind == CsvKind::Numeric) {
      named->SetOutputName(first, EncodeName(target.name));
      continue;
    }
    for (std::size_t k = 0; k < target.categories.size(); ++k)
      named->SetOutputName(first + static_cast<int>(k), ClassOutputName(target.name, target.categories[k]));
  }
  return ReadableLabels(network, named.get());
}

TCsvPlan PlanFromLabels(const TMirkLabel& labels, const TMirk& network) {
  std::vector<CsvVariable> inputs, targets;
  int condition = 0;
  for (int i = 0; i < labels.GetNumInputs(); ++i) {
    const int count = labels.GetInputMF()[static_cast<std::size_t>(i)];
    const std::string name = DecodeName(labels.GetInputName(i));
    // Whether an input is categorical is decided from the network, not from the names.
    if (IsCategoricalInput(network, i)) {
      std::vector<std::string> categories;
      for (int j = 0; j < count; ++j) categories.push_back(DecodeName(labels.GetConditionName(condition + j)));
      // When every category reads as a number, the plan matches fields by value.
      const bool numeric = AllNumbers(categories);
      inputs.push_back(CsvVariable::Categorical(name, std::move(categories), numeric));
    } else {
      inputs.push_back(CsvVariable::Numeric(name));
    }
    condition += count;
  }
  for (int k = 0; k < labels.GetNumOutputs(); ++k) {
    std::string column, className;
    // An output without the class mark becomes a numeric target.
    if (!SplitClassOutputName(labels.GetOutputName(k), column, className)) {
      targets.push_back(CsvVariable::Numeric(DecodeName(labels.GetOutputName(k))));
      continue;
    }
    // The last target came from the output before this one.
    const bool goesOn =
        !targets.empty() && targets.back().kind == CsvKind::Categorical && targets.back().name == column;
    // Only neighbouring outputs merge, so two runs for the same column give two targets, and the
    // TCsvPlan constructor refuses the repeated name.
    if (goesOn) {
      targets.back().categories.push_back(className);
    } else {
      targets.push_back(CsvVariable::Categorical(column, {className}));
    }
  }
  // Set only once all classes are gathered, because classes are appended one at a time above.
  for (CsvVariable& target : targets)
    if (target.kind == CsvKind::Categorical) target.numericCategories = AllNumbers(target.categories);
  return TCsvPlan(std::move(inputs), std::move(targets));
}

}  // namespace mirk

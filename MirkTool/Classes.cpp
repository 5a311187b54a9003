/*
 * Picks the outputs of a network that stand for classes and scores its recall on them. The targets
 * come either from a CSV plan's categorical targets or, when there is no plan, from one-hot
 * expected outputs across the whole data set. ScoreClasses recalls the data once and feeds each
 * target's stretch of expected and produced outputs to that target's own TConfusionTable.
 * AccuracyText and ConfusionText turn a table into report lines. Each target's first output and
 * class count must fall within the outputs of the data and of the recall.
 */
#include "MirkTool/Classes.h"

#include <memory>

#include "Common/NumberText.h"
#include "MirkTool/Text.h"

namespace mirk::tool {

std::vector<ClassTarget> PlanClassTargets(const TCsvPlan& plan) {
  std::vector<ClassTarget> targets;
  for (size_t t = 0; t < plan.Targets().size(); ++t) {
    const CsvVariable& target = plan.Targets()[t];
    // One class alone is named right whatever the network says.
    if (target.kind != CsvKind::Categorical || target.categories.size() < 2) continue;
    // The target's outputs start where the plan places it, one per category; t is its position
    // among the plan's targets.
    targets.push_back({target.name, plan.FirstOutput(static_cast<int>(t)), target.categories});
  }
  return targets;
}

std::vector<ClassTarget> OneHotClassTargets(Data& data) {
  const int outputs = data.GetNumOutputs();
  std::vector<double> in(static_cast<size_t>(data.GetNumInputs())), target(static_cast<size_t>(outputs));
  data.SetCurrentRow(data.GetLastRow());
  for (int r = 0; r < data.GetNumDataRows(); ++r) {
    data.GetNextRow(in, target);
    // A single row whose expected outputs are not one-hot ends the search with no target.
    if (!IsOneHot(target)) return {};
  }
  // With no rows the loop above proves nothing, so no target is claimed.
  if (data.GetNumDataRows() == 0) return {};
  ClassTarget all;
  // Classes are named by output number, so three outputs give "0", "1" and "2"; the name stays
  // empty and first stays 0.
  for (int k = 0; k < outputs; ++k) all.classes.push_back(std::to_string(k));
  return {all};
}

std::vector<TConfusionTable> ScoreClasses(TMirk& network, Data& data, const std::vector<ClassTarget>& targets) {
  std::vector<TConfusionTable> tables;
  for (const ClassTarget& target : targets) tables.emplace_back(static_cast<int>(target.classes.size()));
  // With no target the network is not recalled at all.
  if (targets.empty()) return tables;
  std::unique_ptr<Data> result;
  // One recall over all rows; result is read by row index alongside the rows of data.
  network.RecallOutputOnly(&data, result);
  std::vector<double> in(static_cast<size_t>(data.GetNumInputs())), expected(static_cast<size_t>(data.GetNumOutputs()));
  std::vector<double> produced(static_cast<size_t>(result->GetNumOutputs()));
  data.SetCurrentRow(data.GetLastRow());
  for (int r = 0; r < data.GetNumDataRows(); ++r) {
    data.GetNextRow(in, expected);
    result->GetOutputRow(r, produced);
    for (size_t t = 0; t < targets.size(); ++t) {
      const auto first = static_cast<size_t>(targets[t].first);
      tables[t].Add(std::span(expected).subspan(first), std::span(produced).subspan(first));
    }
  }
  return tables;
}

std::string AccuracyText(const ClassTarget& target, const TConfusionTable& table) {
  return "accuracy " + (target.name.empty() ? std::string() : "of " + target.name + " ") +
         FormatGeneral(table.Accuracy(), 4) + " (" + std::to_string(table.Correct()) + " of " +
         std::to_string(table.Rows()) + ")";
}

std::string ConfusionText(const ClassTarget& target, const TConfusionTable& table) {
  std::string text = "confusion" + (target.name.empty() ? std::string() : " of " + target.name) +
                     " (rows: the class expected, columns: the class recalled):\n";
  const int classes = table.Classes();
  std::vector<bool> rightAligned(static_cast<size_t>(classes) + 1, true);
  rightAligned[0] = false;  // the class names
  TextTable grid(std::move(rightAligned));
  std::vector<std::string> heading{""};
  for (const std::string& name : target.classes) heading.push_back(name);
  grid.Add(std::move(heading));
  for (int e = 0; e < classes; ++e) {
    std::vector<std::string> row{target.classes[static_cast<size_t>(e)]};
    for (int p = 0; p < classes; ++p) row.push_back(std::to_string(table.Count(e, p)));
    grid.Add(std::move(row));
  }
  grid.AppendTo(text, "  ");
  return text;
}

}  // namespace mirk::tool

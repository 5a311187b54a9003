/*
 * Turns a training file into a TrainingFile. ReadTrainingFile opens the path and sends a CSV file
 * to ReadCsv, which converts its table through a column plan. A data set file is read whole
 * instead; when its rows carry labels, FromLabelRows reshapes them into one output per class and
 * builds a plan that names the columns. A plan from the caller fixes the columns and classes;
 * without one, the plan comes from the file and CheckStorable tests its names before training
 * starts. The remaining functions apply a plan to a network's shape, its categorical inputs and
 * the label set written beside it.
 */
#include "MirkTool/TrainingData.h"

#include <algorithm>
#include <map>

#include "Common/Exceptions.h"
#include "FileHandler/CsvFile.h"
#include "FileHandler/CsvNames.h"
#include "FileHandler/NameCodec.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "MirkTool/CommandError.h"
#include "MirkTool/InputFile.h"
#include "MirkTool/Inputs.h"

namespace mirk::tool {

namespace {

constexpr const char* kClassColumn = "class";

// Classes sort as a CSV column's do: by value when every name is a
// number, else by their bytes.
std::vector<std::string> SortedClasses(std::vector<std::string> names, bool& numeric) {
  // Holds each name's parsed value for the comparator. These values matter only while every name
  // parses, since numeric is false otherwise.
  std::map<std::string, double> values;
  numeric = true;
  for (const std::string& name : names) {
    double value = 0.0;
    // Once numeric is false the && skips ParseCsvNumber, so every later name keeps the value 0.
    numeric = numeric && ParseCsvNumber(name, value);
    values[name] = value;
  }
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    // Names with equal values fall back to byte order. For example, {"10", "9", "1.0", "1"} sorts
    // as 1, 1.0, 9, 10.
    return numeric && values[a] != values[b] ? values[a] < values[b] : a < b;
  });
  return names;
}

// A data set whose rows carry labels, as one output per class: each
// output holds its label's value (0 without it), so a row labelled
// [setosa] has 1 for setosa and 0 for the others.
TrainingFile FromLabelRows(const std::string& name, const Data& labelled, const TCsvPlan* plan) {
  const int rows = labelled.GetNumDataRows();
  const int inputs = labelled.GetNumInputs();
  std::vector<std::string> classes;
  bool numeric = false;
  // The plan fixes both the classes and their order, so the outputs line up with its network. A
  // label outside the plan's classes fails in the row loop below.
  if (plan != nullptr) {
    if (plan->Targets().size() != 1 || plan->Targets()[0].kind != CsvKind::Categorical)
      throw CommandError(name + ": the rows carry labels, but the network's outputs are not the classes of one target");
    classes = plan->Targets()[0].categories;
    numeric = plan->Targets()[0].numericCategories;
  } else {
    // Without a plan, the classes are the distinct label names over all rows, kept in first-seen
    // order until they are sorted.
    for (int r = 0; r < rows; ++r) {
      for (const TLabel& label : labelled.GetLabels(r)->Labels())
        if (std::find(classes.begin(), classes.end(), label.Name) == classes.end()) classes.push_back(label.Name);
    }
    classes = SortedClasses(std::move(classes), numeric);
    if (classes.size() < 2) throw CommandError(name + ": the rows' labels name fewer than two classes");
  }

  TrainingFile file;
  file.data = std::make_unique<Data>(rows, inputs, static_cast<int>(classes.size()), false);
  std::vector<double> in(static_cast<std::size_t>(inputs)), out(classes.size());
  for (int r = 0; r < rows; ++r) {
    labelled.GetInputRow(r, in);
    // Outputs are reset for each row, so a class this row does not name reads 0.
    std::fill(out.begin(), out.end(), 0.0);
    for (const TLabel& label : labelled.GetLabels(r)->Labels()) {
      const auto at = std::find(classes.begin(), classes.end(), label.Name);
      if (at == classes.end()) {
        throw CommandError(name + ": class " + CsvQuoted(label.Name) + " (row " + std::to_string(r) +
                           ") was not seen in training");
      }
      // The output takes the label's own value, not a fixed 1. If a row names the same class
      // twice, the later label wins.
      out[static_cast<std::size_t>(at - classes.begin())] = label.Value;
    }
    file.data->AppendRow(in, out);
  }
  file.data->SetCurrentRow(file.data->GetLastRow());
  if (plan != nullptr) {
    file.plan = *plan;
  } else {
    std::vector<CsvVariable> named;
    for (int i = 0; i < inputs; ++i) {
      std::string letters = IndexToLetters(i);
      // Leading spaces from IndexToLetters are dropped, so input 0 is named InputA.
      letters.erase(0, letters.find_first_not_of(' '));
      named.push_back(CsvVariable::Numeric("Input" + letters));
    }
    // The built plan has one categorical target named class, whose categories are the sorted
    // classes.
    file.plan.emplace(std::move(named),
                      std::vector{CsvVariable::Categorical(kClassColumn, std::move(classes), numeric)});
  }
  return file;
}

// Every name fits a label file, found before training rather than after.
void CheckStorable(const TCsvPlan& plan) {
  // EncodeName and ClassOutputName are called only for their failures; the results are discarded,
  // so an unstorable name throws here.
  for (const CsvVariable& input : plan.Inputs()) {
    EncodeName(input.name);
    for (const std::string& category : input.categories) EncodeName(category);
  }
  for (const CsvVariable& target : plan.Targets()) {
    // A categorical target's own name is checked only together with each class, through
    // ClassOutputName.
    if (target.kind == CsvKind::Numeric) EncodeName(target.name);
    for (const std::string& c : target.categories) ClassOutputName(target.name, c);
  }
}

TrainingFile ReadCsv(InputFile& in, const std::string& path, const DataFileOptions& options,
                     const TrainingColumns& columns, const TCsvPlan* plan) {
  // Without a header, the columns have no names for a plan to be built from or bound to.
  if (options.noHeader) throw CommandError(in.Name() + ": training needs the CSV file's header of names");
  return AboutFile(in.Name(), nullptr, [&] {
    const CsvTable table = ReadCsvTable(in.Stream(), CsvOptionsFor(in, path, options));
    TrainingFile file;
    if (plan != nullptr) {
      file.plan = *plan;
      // A given plan finds its columns in this file by their header names.
      file.plan->Bind(table.header, true);
    } else {
      if (columns.targets.empty())
        throw CommandError(in.Name() + ": name the column(s) to learn with --target NAME[,NAME...]");
      file.plan = PlanForTraining(
          table, {.targets = columns.targets, .inputs = columns.inputs, .categorical = columns.categorical});
      CheckStorable(*file.plan);
    }
    // Rows with a missing value are left out and counted in dropped. If every row is left out, the
    // check below fails.
    CsvConverted converted = file.plan->Convert(table.rows, MissingOf(options));
    file.data = std::move(converted.data);
    file.dropped = converted.dropped;
    if (file.data->GetNumDataRows() == 0) throw CommandError(in.Name() + ": every row has a missing value");
    return file;
  });
}

}  // namespace

TrainingFile ReadTrainingFile(const std::string& path, const DataFileOptions& options,
                              const TrainingColumns& columns, const TCsvPlan* plan) {
  auto in = std::make_unique<InputFile>(path);
  // A CSV input returns here, because the column options apply only to CSV files.
  if (IsCsvInput(*in, path, options)) return ReadCsv(*in, path, options, columns, plan);
  if (!columns.targets.empty() || !columns.inputs.empty() || !columns.categorical.empty())
    throw CommandError(in->Name() + ": --target, --inputs and --categorical name the columns of a CSV file");
  // The InputFile moves into DataSetInput, so from here on the name is taken from input.
  DataSetInput input(std::move(in));
  std::unique_ptr<Data> data;
  // Reads every remaining row in one call.
  input.Read(static_cast<int>(input.RowsLeft()), data);
  if (data == nullptr || data->GetNumDataRows() == 0) throw CommandError(input.Name() + ": the data set has no rows");
  // Labelled rows are handled before the output check, because their outputs are built from the
  // labels.
  if (data->HasLabels()) return FromLabelRows(input.Name(), *data, plan);
  if (data->GetNumOutputs() <= 0) throw CommandError(input.Name() + ": the data set has no expected outputs");
  TrainingFile file;
  file.data = std::move(data);
  // A numeric data set keeps no plan.
  return file;
}

bool AllClasses(const TCsvPlan& plan) {
  // all_of returns true for a plan with no targets.
  return std::all_of(plan.Targets().begin(), plan.Targets().end(),
                     [](const CsvVariable& t) { return t.kind == CsvKind::Categorical; });
}

void FitShapeToPlan(TMirkShape& shape, const TCsvPlan& plan) {
  // Stops at the shorter of the plan's inputs and the shape's, so inputs beyond either one are
  // left as they are.
  for (std::size_t i = 0; i < plan.Inputs().size() && i < shape.inputMF.size(); ++i) {
    const CsvVariable& input = plan.Inputs()[i];
    if (input.kind == CsvKind::Categorical) shape.inputMF[i] = static_cast<int>(input.categories.size());
  }
}

void MakeCategoricalInputs(TMirk& network, const TCsvPlan& plan) {
  for (std::size_t i = 0; i < plan.Inputs().size(); ++i)
    if (plan.Inputs()[i].kind == CsvKind::Categorical) MakeCategoricalInput(network, static_cast<int>(i));
}

std::unique_ptr<TMirkLabel> TrainedLabels(const TMirk& network, const TMirkLabel* given, const TCsvPlan* plan) {
  // Given labels take precedence even when there is a plan; the plan's labels are used only when
  // none are given.
  if (given == nullptr && plan != nullptr) return PlanLabels(*plan, network);
  return ReadableLabels(network, given);
}

}  // namespace mirk::tool

/*
 * Implements TCsvPlan and the training helpers. The constructor checks names, builds one lookup
 * per variable and each target's output offset; Bind maps variables to header columns; Convert
 * turns bound rows into a Data object, and refuses to run before Bind. ReadCsvTable loads a whole
 * file and types its columns, and PlanForTraining builds a plan from that table and binds it.
 * Faults in the plan's shape go through Refuse as TException, while faults in a file's contents
 * are FileTools::Error at a line.
 */
#include "FileHandler/CsvPlan.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "Common/NumberText.h"
#include "Common/Raise.h"

namespace mirk {

namespace {

// A linear search by exact bytes.
bool Contains(std::span<const std::string> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The first name that stands twice in the list, or null.
const std::string* Repeated(std::span<const std::string> names) {
  // The views point into names, which outlives the set; the pointer returned is the second
  // occurrence, so {"a","b","a"} yields the third element.
  std::unordered_set<std::string_view> seen;
  for (const std::string& name : names)
    if (!seen.insert(name).second) return &name;
  return nullptr;
}

// Refuse takes a C string, so a built message is passed through this.
[[noreturn]] void RefuseText(const std::string& message, const char* where) { Refuse(message.c_str(), where); }

std::string ColumnOf(const CsvVariable& variable) { return "column " + CsvQuoted(variable.name); }

}  // namespace

// ---- Plan ------------------------------------------------------------------------

TCsvPlan::TCsvPlan(std::vector<CsvVariable> inputs, std::vector<CsvVariable> targets)
    : inputs_(std::move(inputs)), targets_(std::move(targets)) {
  std::vector<std::string> names;
  // Inputs and targets are checked for repeats separately; overlap between the two lists is
  // checked below.
  for (const auto* list : {&inputs_, &targets_}) {
    names.clear();
    for (const CsvVariable& v : *list) names.push_back(v.name);
    const bool isInput = list == &inputs_;
    if (Contains(names, "")) Refuse("A plan's column needs a name", "TCsvPlan");
    if (const std::string* twice = Repeated(names))
      RefuseText("Column " + CsvQuoted(*twice) + (isInput ? " is an input" : " is a target") + " twice",
                 "TCsvPlan");
  }
  for (const CsvVariable& t : targets_) {
    for (const CsvVariable& i : inputs_)
      if (i.name == t.name) RefuseText("Column " + CsvQuoted(t.name) + " is both an input and a target", "TCsvPlan");
  }
  // Lookups are pushed in variable order, so inputLookups_[i] belongs to inputs_[i].
  for (const CsvVariable& v : inputs_) inputLookups_.push_back(MakeLookup(v));
  for (const CsvVariable& v : targets_) {
    targetLookups_.push_back(MakeLookup(v));
    // A running sum; for example, targets numeric, three classes, numeric give offsets 0, 1 and 4,
    // and numOutputs_ ends at 5.
    firstOutputs_.push_back(numOutputs_);
    numOutputs_ += v.kind == CsvKind::Categorical ? static_cast<int>(v.categories.size()) : 1;
  }
}

TCsvPlan::Lookup TCsvPlan::MakeLookup(const CsvVariable& variable) {
  Lookup lookup;
  // Numeric variables get an empty lookup.
  if (variable.kind != CsvKind::Categorical) return lookup;
  if (variable.categories.empty())
    RefuseText("Categorical " + ColumnOf(variable) + " has no categories", "TCsvPlan");
  const auto twice = [&](std::size_t k) {
    RefuseText("Category " + CsvQuoted(variable.categories[k]) + " of " + ColumnOf(variable) + " is given twice",
               "TCsvPlan");
  };
  for (std::size_t k = 0; k < variable.categories.size(); ++k) {
    const std::string& category = variable.categories[k];
    const int code = static_cast<int>(k);
    if (!variable.numericCategories) {
      // A failed emplace means the same text was given twice.
      if (!lookup.byText.emplace(category, code).second) twice(k);
      continue;
    }
    double value = 0.0;
    if (!ParseCsvNumber(category, value))
      RefuseText("Category " + CsvQuoted(category) + " of " + ColumnOf(variable) + " is not a number", "TCsvPlan");
    lookup.byValue.emplace_back(value, code);
  }
  // Pairs sort by value, then by code, so equal values sit together with the lower code first. For
  // {"1","2","1.0"} the order is (1,0),(1,2),(2,1), and "1.0" is the category reported.
  std::sort(lookup.byValue.begin(), lookup.byValue.end());
  // Equal values stand side by side, the later category second.
  for (std::size_t i = 1; i < lookup.byValue.size(); ++i)
    if (lookup.byValue[i].first == lookup.byValue[i - 1].first)
      twice(static_cast<std::size_t>(lookup.byValue[i].second));
  return lookup;
}

int TCsvPlan::FirstOutput(int target) const {
  if (target < 0 || target >= static_cast<int>(targets_.size()))
    Refuse("Target number out of bounds", "TCsvPlan::FirstOutput");
  return firstOutputs_[static_cast<std::size_t>(target)];
}

// All binding state is reset first, so a second Bind replaces the first.
void TCsvPlan::Bind(const CsvHeader& header, bool requireTargets) {
  fileName_ = header.fileName;
  inputColumns_.clear();
  targetColumns_.clear();
  readsTargets_ = false;
  // Without a header, inputs take the first columns in plan order. With 3 fields and 5 inputs, the
  // message names inputs_[3] as the first one missing.
  if (!header.hasHeader) {
    if (header.Columns() < NumInputs()) {
      const CsvVariable& first = inputs_[static_cast<std::size_t>(header.Columns())];
      header.Fail(header.line, "Rows have " + std::to_string(header.Columns()) + " fields, fewer than the " +
                                   std::to_string(NumInputs()) + " inputs: no " + ColumnOf(first));
    }
    for (int i = 0; i < NumInputs(); ++i) inputColumns_.push_back(i);
    // Targets cannot be located by name without a header; unless they are required, they are
    // simply not read.
    if (requireTargets && !targets_.empty())
      header.Fail(header.line, "Target " + ColumnOf(targets_.front()) + " cannot be found without a header");
    return;
  }
  for (const CsvVariable& v : inputs_) inputColumns_.push_back(header.RequireColumn(v.name));
  for (const CsvVariable& v : targets_) {
    // When targets are not required, one absent target clears every target column and leaves
    // readsTargets_ false.
    const int column = requireTargets ? header.RequireColumn(v.name) : header.FindColumn(v.name);
    if (column < 0) {
      targetColumns_.clear();
      return;
    }
    targetColumns_.push_back(column);
  }
  // Stays false for a plan without targets.
  readsTargets_ = !targets_.empty();
}

int TCsvPlan::Code(const CsvVariable& variable, const Lookup& lookup, std::string_view field, long line,
                   bool isTarget) const {
  if (variable.numericCategories) {
    double value = 0.0;
    if (ParseCsvNumber(field, value)) {
      // Searching with INT_MIN finds the first pair with a value not below the field's value.
      // Values are unique after MakeLookup, so an equal value means its only code.
      const auto it = std::lower_bound(lookup.byValue.begin(), lookup.byValue.end(),
                                       std::pair<double, int>(value, INT_MIN));
      if (it != lookup.byValue.end() && it->first == value) return it->second;
    }
  } else if (const auto it = lookup.byText.find(field); it != lookup.byText.end()) {
    return it->second;
  }
  // Reached for a text not in the lookup, and for a numeric-category field that does not parse or
  // matches no value.
  FileTools::Fail(nullptr,
                  (isTarget ? "Class " : "Category ") + CsvQuoted(field) + " of " + ColumnOf(variable) +
                      " was not seen in training",
                  fileName_, line);
}

CsvConverted TCsvPlan::Convert(const CsvRows& rows, CsvMissing missing) const {
  // inputColumns_ matches inputs_ in size only after Bind has run.
  if (inputColumns_.size() != inputs_.size()) Refuse("The plan is not bound to a file", "TCsvPlan::Convert");
  for (const auto* columns : {&inputColumns_, &targetColumns_})
    for (int c : *columns)
      if (c >= rows.Columns()) Refuse("The rows lack the plan's columns", "TCsvPlan::Convert");

  // With no targets read, the data set has no outputs.
  const int outputs = readsTargets_ ? numOutputs_ : 0;
  CsvConverted result;
  // Sized for every row; if rows are dropped, it is replaced below by one of exact size.
  result.data = std::make_unique<Data>(rows.Size(), NumInputs(), outputs, false);
  std::vector<double> in(inputs_.size()), out(static_cast<std::size_t>(outputs));
  // A field's value, or false for a missing one the row is dropped for.
  const auto read = [&](const CsvVariable& variable, const Lookup& lookup, int row, int column,
                        double* to) {
    const std::string_view field = rows.Field(row, column);
    // A number is never missing: most fields are read once.
    if (variable.kind == CsvKind::Numeric && ParseCsvNumber(field, *to)) return true;
    const long line = rows.Line(row);
    // Missing is tested before the other checks, so with Drop an "NA" in a numeric column drops
    // the row rather than failing as text.
    if (IsCsvMissing(field)) {
      if (missing == CsvMissing::Drop) return false;
      FileTools::Fail(nullptr, "Missing value in " + ColumnOf(variable), fileName_, line);
    }
    if (variable.kind == CsvKind::Numeric) {
      FileTools::Fail(nullptr, "Text " + CsvQuoted(field) + " in numeric " + ColumnOf(variable), fileName_, line);
    } else if (to == nullptr) {
      // A class target: its outputs were zeroed; the class's own is 1.
    } else {
      *to = Code(variable, lookup, field, line, false);
    }
    return true;
  };

  // kept short-circuits both loops, so reading stops at a row's first missing value.
  for (int r = 0; r < rows.Size(); ++r) {
    bool kept = true;
    for (std::size_t i = 0; kept && i < inputs_.size(); ++i)
      kept = read(inputs_[i], inputLookups_[i], r, inputColumns_[i], &in[i]);
    for (std::size_t t = 0; kept && outputs > 0 && t < targets_.size(); ++t) {
      const CsvVariable& variable = targets_[t];
      double* first = out.data() + firstOutputs_[t];
      if (variable.kind == CsvKind::Numeric) {
        kept = read(variable, targetLookups_[t], r, targetColumns_[t], first);
        continue;
      }
      // All of the target's class outputs are zeroed before its class is set.
      std::fill(first, first + variable.categories.size(), 0.0);
      kept = read(variable, targetLookups_[t], r, targetColumns_[t], nullptr);
      // Code is asked only once read has ruled out a missing value. For example, with classes
      // {"a","b","c"} starting at output 2, "b" sets out[3] to 1.
      if (kept) first[Code(variable, targetLookups_[t], rows.Field(r, targetColumns_[t]), rows.Line(r), true)] = 1.0;
    }
    // The in and out buffers are reused; every slot is written again for each kept row.
    if (!kept) {
      ++result.dropped;
      continue;
    }
    result.data->AppendRow(in, out);
    result.rows.push_back(r);
  }

  // Copies the kept rows into a Data object exactly as large as their count.
  if (result.dropped > 0) {
    // Exactly the rows kept, as a data set read from a file has them.
    const int kept = static_cast<int>(result.rows.size());
    auto exact = std::make_unique<Data>(kept, NumInputs(), outputs, false);
    for (int r = 0; r < kept; ++r) {
      result.data->GetInputRow(r, in);
      result.data->GetOutputRow(r, out);
      exact->AppendRow(in, out);
    }
    result.data = std::move(exact);
  }
  // Leaves the cursor at the newest row, as the data set readers do.
  result.data->SetCurrentRow(result.data->GetLastRow());
  return result;
}

// ---- Training ----------------------------------------------------------------------

CsvTable ReadCsvTable(std::istream& in, const CsvOptions& options) {
  TCsvReader reader(in, options);
  CsvTable table;
  table.header = reader.Header();
  // One call with INT_MAX reads the whole file, within the reader's byte limit.
  reader.ReadRows(INT_MAX, table.rows);
  const int columns = table.header.Columns();
  table.types.resize(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    CsvColumnType& type = table.types[static_cast<std::size_t>(c)];
    double value = 0.0;
    for (int r = 0; r < table.rows.Size(); ++r) {
      const std::string_view field = table.rows.Field(r, c);
      // Once a field fails to parse, parsing is skipped for later fields, but missing values are
      // still counted. For example, "1", "NA", "x" ends as not numeric with one missing value.
      if (type.numeric && ParseCsvNumber(field, value)) continue;
      if (IsCsvMissing(field)) {
        ++type.missing;
      } else {
        type.numeric = false;
      }
    }
    if (type.numeric) continue;
    // The views point into table.rows and are copied into strings by assign, then sorted by bytes.
    std::unordered_set<std::string_view> distinct;
    for (int r = 0; r < table.rows.Size(); ++r) {
      const std::string_view field = table.rows.Field(r, c);
      if (!IsCsvMissing(field)) distinct.insert(field);
    }
    type.categories.assign(distinct.begin(), distinct.end());
    std::sort(type.categories.begin(), type.categories.end());
  }
  return table;
}

namespace {

// A numeric column's distinct present values sorted, each named by its
// shortest text.
std::vector<std::string> NumericCategories(const CsvTable& table, int column) {
  std::vector<double> values;
  for (int r = 0; r < table.rows.Size(); ++r) {
    double value = 0.0;
    // Missing fields do not parse and are left out.
    if (ParseCsvNumber(table.rows.Field(r, column), value)) values.push_back(value);
  }
  std::sort(values.begin(), values.end());
  // Duplicates are removed by value, so "1" and "1.0" become one category named by the shortest
  // text.
  values.erase(std::unique(values.begin(), values.end()), values.end());
  std::vector<std::string> names(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) AppendShortest(names[k], values[k]);
  return names;
}

}  // namespace

TCsvPlan PlanForTraining(const CsvTable& table, const CsvTrainingColumns& columns) {
  constexpr const char* kWhere = "PlanForTraining";
  // At least one target is required.
  if (columns.targets.empty()) Refuse("Training needs a target column", kWhere);
  for (const auto* list : {&columns.targets, &columns.inputs, &columns.categorical})
    if (const std::string* twice = Repeated(*list)) RefuseText("Column " + CsvQuoted(*twice) + " is named twice", kWhere);
  for (const std::string& name : columns.inputs)
    if (Contains(columns.targets, name))
      RefuseText("Column " + CsvQuoted(name) + " is both an input and a target", kWhere);

  const CsvHeader& header = table.header;
  std::vector<int> targetColumns, inputColumns;
  for (const std::string& name : columns.targets) targetColumns.push_back(header.RequireColumn(name));
  for (const std::string& name : columns.inputs) inputColumns.push_back(header.RequireColumn(name));
  // With no inputs named, every named non-target column is an input; a column without a name, such
  // as an index, is skipped.
  if (columns.inputs.empty()) {
    for (int c = 0; c < header.Columns(); ++c) {
      const std::string& name = header.names[static_cast<std::size_t>(c)];
      if (!name.empty() && !Contains(columns.targets, name)) inputColumns.push_back(c);
    }
  }
  if (inputColumns.empty()) header.Fail(header.line, "No input columns: every named column is a target");
  // A categorical name must be one of the chosen input or target columns.
  for (const std::string& name : columns.categorical) {
    const int c = header.FindColumn(name);
    const auto chosen = [&](const std::vector<int>& list) { return std::find(list.begin(), list.end(), c) != list.end(); };
    if (c < 0 || (!chosen(inputColumns) && !chosen(targetColumns)))
      RefuseText("Column " + CsvQuoted(name) + " is named categorical but is no input or target", kWhere);
  }

  const auto variable = [&](int c) {
    const CsvColumnType& type = table.types[static_cast<std::size_t>(c)];
    CsvVariable v;
    v.name = header.names[static_cast<std::size_t>(c)];
    // A column whose fields are all missing is typed numeric, so it stays numeric unless it is
    // named categorical; in that case it has no categories and fails below.
    if (type.numeric && !Contains(columns.categorical, v.name)) return v;
    v.kind = CsvKind::Categorical;
    v.numericCategories = type.numeric;
    v.categories = type.numeric ? NumericCategories(table, c) : type.categories;
    if (v.categories.empty()) header.Fail(header.line, "Column " + CsvQuoted(v.name) + " has no values");
    if (v.categories.size() == 1) {
      header.Fail(header.line, "Column " + CsvQuoted(v.name) + " has a single category, " +
                                   CsvQuoted(v.categories.front()) + ": a categorical column needs two or more");
    }
    return v;
  };
  std::vector<CsvVariable> inputs, targets;
  for (int c : inputColumns) inputs.push_back(variable(c));
  for (int c : targetColumns) targets.push_back(variable(c));
  // The constructor checks the names again, and Bind requires every target to be found.
  TCsvPlan plan(std::move(inputs), std::move(targets));
  plan.Bind(header, true);
  return plan;
}

}  // namespace mirk

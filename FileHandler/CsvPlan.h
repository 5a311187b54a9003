// How the columns of a CSV file become a data set (DataObject/Data.h) for
// training and recall, and back. A plan names its input columns and its
// target columns; a numeric column is read as it is, a categorical input
// as its category's code 0..k-1, a class target as one output per class
// (1 for its own, 0 for the others).
//
// The same plan serves training and recall: training makes it from a whole
// file (PlanForTraining), and recall rebuilds it from what is stored with
// the network (the input names with their categories in code order, the
// targets' names with their classes) through the TCsvPlan constructor.
// The CSV grammar is in doc/CsvFile.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Common/Export.h"
#include "DataObject/Data.h"
#include "FileHandler/CsvFile.h"

namespace mirk {

enum class CsvKind {
  Numeric,      // the field's number
  Categorical,  // an input's category code, or a target's classes one-hot
};

// One column as a plan reads it.
struct MIRK_API CsvVariable {
  std::string name{};  // the column's name in the header
  CsvKind kind = CsvKind::Numeric;
  // Categorical: the categories in code order (input code k, class output
  // k). Matched by their bytes, or by value when numericCategories is set
  // ("1" and "1.0" are one category then).
  std::vector<std::string> categories{};
  bool numericCategories = false;

  static CsvVariable Numeric(std::string name) { return {std::move(name), CsvKind::Numeric, {}, false}; }
  static CsvVariable Categorical(std::string name, std::vector<std::string> categories, bool numeric = false) {
    return {std::move(name), CsvKind::Categorical, std::move(categories), numeric};
  }
};

// What becomes of a row with a missing value in one of the plan's columns.
enum class CsvMissing {
  Refuse,  // `Missing value in column "age"` at the row's line
  Drop,    // the row is left out and counted
};

// Rows of a file turned into a data set.
struct MIRK_API CsvConverted {
  // One row per row kept, in file order: NumInputs() inputs and, when the
  // plan reads targets, NumOutputs() outputs (else none); no labels. The
  // object has exactly as many rows as it holds, its cursor at the newest
  // row as the data set readers leave it.
  std::unique_ptr<Data> data;
  // For each row of data, its row in the CsvRows given.
  std::vector<int> rows;
  int dropped = 0;
};

class MIRK_API TCsvPlan {
 public:
  // An empty plan: no inputs, no targets.
  TCsvPlan() = default;
  // Checks the variables: names not empty and not repeated among the
  // inputs or among the targets; a categorical variable with at least one
  // category and none twice, numbers when numericCategories is set.
  // Refusals are TException, category "Bad Parameter", where "TCsvPlan",
  // such as `Category "red" of "colour" is given twice`.
  TCsvPlan(std::vector<CsvVariable> inputs, std::vector<CsvVariable> targets);

  const std::vector<CsvVariable>& Inputs() const noexcept { return inputs_; }
  const std::vector<CsvVariable>& Targets() const noexcept { return targets_; }
  // One input a variable.
  int NumInputs() const noexcept { return static_cast<int>(inputs_.size()); }
  // One output a numeric target, one a class of a categorical target; the
  // targets' outputs come in target order.
  int NumOutputs() const noexcept { return numOutputs_; }
  // The first output of target t; its outputs run on from there.
  int FirstOutput(int target) const;

  // Finds the plan's columns in a file's header by name. Every input must
  // be there (`Column "area" is not in the header`, at the header's line).
  // The targets are read when all of them are there, and when some are
  // missing too if requireTargets is set, the first missing one failing the
  // same way. A file without a header row has its inputs in its first
  // columns, in the plan's order, and no targets read.
  void Bind(const CsvHeader& header, bool requireTargets);
  // After Bind: whether the rows' targets are read.
  bool ReadsTargets() const noexcept { return readsTargets_; }
  // After Bind: the file's column of each input, of each target.
  std::span<const int> InputColumns() const noexcept { return inputColumns_; }
  std::span<const int> TargetColumns() const noexcept { return targetColumns_; }

  // The bound columns of every row as numbers; the other columns are not
  // looked at. FileTools::Error at the row's line, naming the file bound
  // to: `Text "abc" in numeric column "area"`, `Category "purple" of
  // column "colour" was not seen in training`, and, unless `missing` is
  // Drop, `Missing value in column "age"`.
  CsvConverted Convert(const CsvRows& rows, CsvMissing missing) const;

 private:
  // A categorical variable's codes, by text or (numeric categories) by
  // value.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  struct Lookup {
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> byText;
    std::vector<std::pair<double, int>> byValue;  // sorted by value
  };
  static Lookup MakeLookup(const CsvVariable& variable);
  int Code(const CsvVariable& variable, const Lookup& lookup, std::string_view field, long line,
           bool isTarget) const;

  std::vector<CsvVariable> inputs_;
  std::vector<CsvVariable> targets_;
  std::vector<Lookup> inputLookups_, targetLookups_;
  std::vector<int> firstOutputs_;
  int numOutputs_ = 0;
  std::string fileName_;
  bool readsTargets_ = false;
  std::vector<int> inputColumns_, targetColumns_;
};

// ---- Training: a whole file with typed columns --------------------------------

// How a column's present values read.
struct MIRK_API CsvColumnType {
  bool numeric = true;  // every present value is a number (true too when none is)
  std::int64_t missing = 0;
  // A text column's distinct present values sorted by their bytes, as
  // scikit-learn's classes_ are; empty for a numeric column.
  std::vector<std::string> categories;
};

// A whole file in memory, its columns typed.
struct MIRK_API CsvTable {
  CsvHeader header;
  CsvRows rows;
  std::vector<CsvColumnType> types;  // one per column
};

// Reads the rest of the file from the stream into one table; the reader's
// memory limit applies to the whole file. Errors as TCsvReader's.
MIRK_API CsvTable ReadCsvTable(std::istream& in, const CsvOptions& options = {});

// What training takes from a table.
struct MIRK_API CsvTrainingColumns {
  // Members default to empty, so that {.targets = {"price"}} names the
  // rest by omission.
  std::vector<std::string> targets{};  // at least one
  // Empty: every column with a name that is not a target.
  std::vector<std::string> inputs{};
  // Numeric columns read as categories all the same (an input) or as
  // classes (a target), their categories sorted by value.
  std::vector<std::string> categorical{};
};

// A plan for a table, bound to its header with the targets read: a text
// column (or one named categorical) becomes a categorical input or a class
// target with the table's categories, any other column a numeric one.
// A name not in the header is a FileTools::Error at the header's line, as
// are a categorical column with a single category (`Column "colour" has a
// single category, "red": a categorical column needs two or more`) and a
// file whose named columns are all targets ("No input columns: every
// named column is a target"). A
// column named twice, or both as input and target, or a categorical name
// that is no input or target, is a TException (where "PlanForTraining").
MIRK_API TCsvPlan PlanForTraining(const CsvTable& table, const CsvTrainingColumns& columns);

}  // namespace mirk

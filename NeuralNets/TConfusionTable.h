// Classes told by the largest output: how often a network names a row's
// class, and which class it names instead when it does not.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Common/Export.h"

namespace mirk {

// Two or more values, one of them exactly 1 and the others exactly 0.
MIRK_API bool IsOneHot(std::span<const double> targets);

// The index of the largest value, the first of equals (0 for an empty
// span). NaN never counts as the largest.
MIRK_API std::size_t ClassOf(std::span<const double> values);

// Rows counted by expected class (the target's largest value) and the
// class the outputs name (their largest value).
class MIRK_API TConfusionTable {
 public:
  // A negative count throws TException ("Invalid number of classes",
  // category "Bad Parameter", where "TConfusionTable").
  explicit TConfusionTable(int classes);

  // One row; of each span the first Classes() values count. TException
  // (category "Bad Parameter", where "TConfusionTable"): "Too few values
  // for the classes" (also for a table of no classes), "Class out of
  // range" for a class outside [0, Classes()) here and in Count.
  void Add(std::span<const double> targets, std::span<const double> outputs);
  void Add(int expected, int predicted);

  int Classes() const noexcept { return classes_; }
  std::int64_t Rows() const noexcept { return rows_; }
  std::int64_t Correct() const noexcept;
  // Correct() / Rows(); 0 while no row has been added.
  double Accuracy() const noexcept;
  // The rows of class `expected` taken for class `predicted`.
  std::int64_t Count(int expected, int predicted) const;

 private:
  void CheckClasses(int expected, int predicted) const;
  std::size_t Index(int expected, int predicted) const noexcept;

  int classes_;
  std::int64_t rows_ = 0;
  std::vector<std::int64_t> counts_;  // expected-major
};

}  // namespace mirk

/*
 * Counts classification results in a square, expected-major matrix of class pairs, with helpers
 * that pick a class from a vector and test targets for one-hot form.
 */
#include "NeuralNets/TConfusionTable.h"

#include "Common/Raise.h"

namespace mirk {

namespace {
constexpr const char* kWhere = "TConfusionTable";
}  // namespace

bool IsOneHot(std::span<const double> targets) {
  int ones = 0;
  for (const double t : targets) {
    if (t == 1.0) {
      ++ones;
    } else if (t != 0.0) {
      return false;
    }
  }
  // A single value is never one-hot: {1} gives false, while {0, 1, 0} gives true.
  return targets.size() > 1 && ones == 1;
}

std::size_t ClassOf(std::span<const double> values) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < values.size(); ++k) {
    // The second test replaces a NaN best with the next non-NaN value. {NaN, 0.2, 0.5} gives 2,
    // and an all-NaN span gives 0.
    if (values[k] > values[best] || (values[best] != values[best] && values[k] == values[k])) best = k;
  }
  return best;
}

TConfusionTable::TConfusionTable(int classes) : classes_(classes) {
  if (classes < 0) Refuse("Invalid number of classes", kWhere);
  counts_.assign(static_cast<std::size_t>(classes) * static_cast<std::size_t>(classes), 0);
}

void TConfusionTable::Add(std::span<const double> targets, std::span<const double> outputs) {
  const std::size_t n = static_cast<std::size_t>(classes_);
  // A zero-class table is refused here because ClassOf would name class 0, which is out of range
  // for it.
  if (n == 0 || targets.size() < n || outputs.size() < n) Refuse("Too few values for the classes", kWhere);
  Add(static_cast<int>(ClassOf(targets.first(n))), static_cast<int>(ClassOf(outputs.first(n))));
}

void TConfusionTable::Add(int expected, int predicted) {
  CheckClasses(expected, predicted);
  ++counts_[Index(expected, predicted)];
  ++rows_;
}

void TConfusionTable::CheckClasses(int expected, int predicted) const {
  if (expected < 0 || expected >= classes_ || predicted < 0 || predicted >= classes_) {
    Refuse("Class out of range", kWhere);
  }
}

std::size_t TConfusionTable::Index(int expected, int predicted) const noexcept {
  // With 3 classes, the pair (2, 1) is at index 2 * 3 + 1 = 7.
  return static_cast<std::size_t>(expected) * static_cast<std::size_t>(classes_) + static_cast<std::size_t>(predicted);
}

std::int64_t TConfusionTable::Correct() const noexcept {
  std::int64_t correct = 0;
  for (int k = 0; k < classes_; ++k) correct += counts_[Index(k, k)];
  return correct;
}

double TConfusionTable::Accuracy() const noexcept {
  return rows_ == 0 ? 0.0 : static_cast<double>(Correct()) / static_cast<double>(rows_);
}

std::int64_t TConfusionTable::Count(int expected, int predicted) const {
  CheckClasses(expected, predicted);
  return counts_[Index(expected, predicted)];
}

}  // namespace mirk

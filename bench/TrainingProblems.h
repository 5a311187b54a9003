// The problems the training table measures, each split into training and
// test rows the same way on every machine (the generators below draw from
// std::mt19937_64, whose sequence the standard fixes, and turn its draws
// into numbers with arithmetic of their own):
// - Friedman #1: x uniform in [0, 1]^10, y = 10 sin(pi x1 x2) + 20 (x3 -
//   0.5)^2 + 10 x4 + 5 x5 + e, e normal with deviation 1; x6..x10 are
//   noise. 500 rows train, the next 500 test (seed 1).
// - Mackey-Glass (bench/MackeyGlass.h): inputs x(t-18), x(t-12), x(t-6),
//   x(t), target x(t+6), t from 118 to 1117; the first 500 rows train, the
//   last 500 test.
// - Iris: examples/iris-train.data and iris-test.data joined, in 5 folds
//   drawn per species with seed 1 (10 flowers of each species a fold); each
//   fold tests a network trained on the other four.
// - Bands: three classes on either side of and inside a band around a sine
//   wave: x uniform in [0, 1]^6, s = x2 - 0.5 - 0.3 sin(2 pi x1), class 0
//   below s = -0.12, 2 above s = 0.12, 1 between; x3..x6 are noise, and one
//   row in twenty takes a class drawn afresh. 600 rows train, 1000 test
//   (seed 2). One-hot targets.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "DataObject/Data.h"
#include "FileHandler/Filer.h"
#include "FileHandler/ParseTools.h"
#include "MackeyGlass.h"

namespace mirk::bench {

// How a problem's error is measured.
enum class Measure { Rmse, Ndei, Accuracy };

struct Split {
  std::unique_ptr<Data> train;
  std::unique_ptr<Data> test;
};

struct Problem {
  std::string name;  // "Friedman #1"
  std::string file;  // "friedman": the stem of its files
  Measure measure;
  std::vector<Split> splits;  // one, or the folds of cross-validation
};

// Uniform and normal numbers from std::mt19937_64 with arithmetic of our
// own, the same on every standard library.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : engine(seed) {}
  // In [0, 1), 53 random bits.
  double Uniform() { return static_cast<double>(engine() >> 11) * 0x1p-53; }
  // Box-Muller, one of the pair.
  double Normal() {
    const double u = 1.0 - Uniform();  // in (0, 1]
    const double v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
  }
  // In [0, n).
  int Below(int n) { return static_cast<int>(engine() % static_cast<std::uint64_t>(n)); }

 private:
  std::mt19937_64 engine;
};

inline Problem Friedman() {
  Draws draws(1);
  Problem p{"Friedman #1", "friedman", Measure::Rmse, {}};
  Split s{std::make_unique<Data>(500, 10, 1, false), std::make_unique<Data>(500, 10, 1, false)};
  for (int r = 0; r < 1000; ++r) {
    std::vector<double> x(10);
    for (double& v : x) v = draws.Uniform();
    const double y = 10.0 * std::sin(std::numbers::pi * x[0] * x[1]) + 20.0 * (x[2] - 0.5) * (x[2] - 0.5) +
                     10.0 * x[3] + 5.0 * x[4] + draws.Normal();
    (r < 500 ? s.train : s.test)->AppendRow(x, std::vector<double>{y});
  }
  p.splits.push_back(std::move(s));
  return p;
}

inline Problem MackeyGlassProblem() {
  const std::vector<double> x = MackeyGlass(1123);
  const auto at = [&](int t) { return x[static_cast<size_t>(t)]; };
  Problem p{"Mackey-Glass", "mackey-glass", Measure::Ndei, {}};
  Split s{std::make_unique<Data>(500, 4, 1, false), std::make_unique<Data>(500, 4, 1, false)};
  for (int t = 118; t <= 1117; ++t) {
    const std::vector<double> in{at(t - 18), at(t - 12), at(t - 6), at(t)};
    (t <= 617 ? s.train : s.test)->AppendRow(in, std::vector<double>{at(t + 6)});
  }
  p.splits.push_back(std::move(s));
  return p;
}

// The species of an iris row: its largest output.
inline int ClassOf(std::span<const double> outputs) {
  int best = 0;
  for (int k = 1; k < static_cast<int>(outputs.size()); ++k) {
    if (outputs[static_cast<size_t>(k)] > outputs[static_cast<size_t>(best)]) best = k;
  }
  return best;
}

inline Problem Iris(const std::string& examples) {
  std::vector<std::vector<double>> in, out;
  for (const char* part : {"/iris-train.data", "/iris-test.data"}) {
    ScratchBuffer buffer;
    std::unique_ptr<Data> data;
    if (LoadDataSet(buffer, examples + part, data) != SUCCESS) throw std::runtime_error(examples + part);
    for (int r = 0; r < data->GetNumDataRows(); ++r) {
      std::vector<double> x(4), t(3);
      data->GetInputRow(r, x);
      data->GetOutputRow(r, t);
      in.push_back(x);
      out.push_back(t);
    }
  }
  // Each species' rows in a shuffled order (Fisher-Yates), dealt to the
  // folds in turn.
  constexpr int kFolds = 5;
  Draws draws(1);
  std::vector<int> fold(in.size());
  for (int species = 0; species < 3; ++species) {
    std::vector<int> rows;
    for (size_t r = 0; r < in.size(); ++r) {
      if (ClassOf(out[r]) == species) rows.push_back(static_cast<int>(r));
    }
    for (int i = static_cast<int>(rows.size()) - 1; i > 0; --i) {
      std::swap(rows[static_cast<size_t>(i)], rows[static_cast<size_t>(draws.Below(i + 1))]);
    }
    for (size_t i = 0; i < rows.size(); ++i) fold[static_cast<size_t>(rows[i])] = static_cast<int>(i % kFolds);
  }
  Problem p{"Iris, 5-fold CV", "iris", Measure::Accuracy, {}};
  for (int f = 0; f < kFolds; ++f) {
    Split s{std::make_unique<Data>(120, 4, 3, false), std::make_unique<Data>(30, 4, 3, false)};
    for (size_t r = 0; r < in.size(); ++r) (fold[r] == f ? s.test : s.train)->AppendRow(in[r], out[r]);
    p.splits.push_back(std::move(s));
  }
  return p;
}

inline Problem Bands() {
  Draws draws(2);
  Problem p{"Bands", "bands", Measure::Accuracy, {}};
  Split s{std::make_unique<Data>(600, 6, 3, false), std::make_unique<Data>(1000, 6, 3, false)};
  for (int r = 0; r < 1600; ++r) {
    std::vector<double> x(6);
    for (double& v : x) v = draws.Uniform();
    const double band = x[1] - 0.5 - 0.3 * std::sin(2.0 * std::numbers::pi * x[0]);
    int c = band < -0.12 ? 0 : band > 0.12 ? 2 : 1;
    if (draws.Below(20) == 0) c = draws.Below(3);
    std::vector<double> t(3, 0.0);
    t[static_cast<size_t>(c)] = 1.0;
    (r < 600 ? s.train : s.test)->AppendRow(x, t);
  }
  p.splits.push_back(std::move(s));
  return p;
}

inline std::vector<Problem> TrainingProblems(const std::string& examples) {
  std::vector<Problem> problems;
  problems.push_back(Friedman());
  problems.push_back(MackeyGlassProblem());
  problems.push_back(Iris(examples));
  problems.push_back(Bands());
  return problems;
}

}  // namespace mirk::bench

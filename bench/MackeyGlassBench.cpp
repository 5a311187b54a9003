// Training against published results: the Mackey-Glass series (tau 17,
// fourth-order Runge-Kutta, bench/MackeyGlass.h), inputs x(t-18), x(t-12),
// x(t-6), x(t), target x(t+6), t from 118 to 1117; the first 500 rows train
// (every fifth of them validates, for early stopping and for choosing among
// restarts), the last 500 test. A light weight decay on the rule arcs
// (QUADPENALTY with EPSILON2 3e-7 against a sum of squares near 4e-4)
// narrows the gap between training and test. Targets are mapped from the training range
// into [0.1, 0.9], inside the outputs' [0, 1]. NDEI is the RMS error over
// the standard deviation of the target, which no linear map of the target
// changes. The counters give the test and training NDEI of the network
// trained; the time is that of NewMirk and TrainMirk, restarts included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "DataObject/Data.h"
#include "KQmessage/KQML.h"
#include "MackeyGlass.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/Random.h"
#include "Training/MirkTraining.h"

namespace {

using mirk::Data;

struct Split {
  std::unique_ptr<Data> all;  // the 500 training rows
  std::unique_ptr<Data> train;
  std::unique_ptr<Data> validation;
  std::unique_ptr<Data> test;
};

Split MackeyGlassRows() {
  const std::vector<double> x = mirk::bench::MackeyGlass(1123);
  const auto at = [&](int t) { return x[static_cast<size_t>(t)]; };
  double low = at(124), high = at(124);
  for (int t = 118; t <= 617; ++t) low = std::min(low, at(t + 6)), high = std::max(high, at(t + 6));
  Split s{std::make_unique<Data>(500, 4, 1, false), std::make_unique<Data>(400, 4, 1, false),
          std::make_unique<Data>(100, 4, 1, false), std::make_unique<Data>(500, 4, 1, false)};
  for (int t = 118; t <= 1117; ++t) {
    const std::vector<double> in{at(t - 18), at(t - 12), at(t - 6), at(t)};
    const std::vector<double> out{0.1 + 0.8 * (at(t + 6) - low) / (high - low)};
    if (t > 617) {
      s.test->AppendRow(in, out);
      continue;
    }
    s.all->AppendRow(in, out);
    ((t - 118) % 5 == 4 ? s.validation : s.train)->AppendRow(in, out);
  }
  return s;
}

double StandardDeviation(const Data& data) {
  double mean = 0.0, squares = 0.0;
  const int n = data.GetNumDataRows();
  for (int r = 0; r < n; ++r) mean += data.GetOutputDatum(r, 0);
  mean /= n;
  for (int r = 0; r < n; ++r) squares += std::pow(data.GetOutputDatum(r, 0) - mean, 2);
  return std::sqrt(squares / n);
}

double Ndei(mirk::TMirk& net, Data& data) {
  double rms = 0.0;
  net.RecallOutputOnly(&data, rms);
  return rms / StandardDeviation(data);
}

// Arguments: membership functions per input, rules, output membership
// functions, restarts, epochs per restart.
void MackeyGlassTraining(benchmark::State& state) {
  Split rows = MackeyGlassRows();
  const mirk::TMirkShape shape{std::vector<int>(4, static_cast<int>(state.range(0))),
                               static_cast<int>(state.range(1)),
                               {static_cast<int>(state.range(2))}};
  mirk::TTrainOptions options;
  options.restarts = static_cast<int>(state.range(3));
  options.epochs = static_cast<int>(state.range(4));
  options.patience = 300;
  options.penalty = *mirk::TKQstructure::Parse("(QUADPENALTY :EPSILON2 3e-7)");
  std::unique_ptr<mirk::TMirk> net;
  for (auto _ : state) {
    // The same starting network in every repetition.
    mirk::detail::ResetRandomForTesting();
    net = mirk::NewMirk(shape, *rows.all);
    mirk::TrainMirk(*net, *rows.train, rows.validation.get(), options);
    benchmark::DoNotOptimize(net.get());
  }
  state.counters["test_NDEI"] = Ndei(*net, *rows.test);
  state.counters["train_NDEI"] = Ndei(*net, *rows.all);
}
BENCHMARK(MackeyGlassTraining)
    ->Args({3, 32, 5, 3, 2000})
    ->ArgNames({"mf", "rules", "out_mf", "restarts", "epochs"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

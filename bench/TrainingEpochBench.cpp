// Training epochs of full-batch L-BFGS on 50,000 rows of Friedman #1 (10
// inputs x 3 membership functions, 16 rules, 1 output x 3) on one and on
// two threads: rows times epochs per second of the clock (a million over
// it is the microseconds a row costs an epoch). The set-up
// checks that both thread counts train the same network bit for bit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "DataObject/Data.h"
#include "Mirk/TMirk.h"
#include "Training/MirkTraining.h"
#include "bench/TrainingProblems.h"

namespace {

using mirk::Data;
using mirk::TMirk;

constexpr int kRows = 50000;
constexpr int kEpochs = 25;

std::unique_ptr<Data> FriedmanRows() {
  mirk::bench::Draws draws(3);
  auto data = std::make_unique<Data>(kRows, 10, 1, false);
  std::vector<double> x(10);
  for (int r = 0; r < kRows; ++r) {
    for (double& v : x) v = draws.Uniform();
    const double y = 10.0 * std::sin(std::numbers::pi * x[0] * x[1]) + 20.0 * (x[2] - 0.5) * (x[2] - 0.5) +
                     10.0 * x[3] + 5.0 * x[4] + draws.Normal();
    data->AppendRow(x, std::vector<double>{0.1 + 0.8 * (y + 3.0) / 34.0});
  }
  return data;
}

std::vector<double> Trained(const TMirk& start, const Data& data, int threads, int& epochs) {
  TMirk net = start;
  mirk::TTrainOptions options;
  options.epochs = kEpochs;
  options.patience = 0;
  options.threads = threads;
  epochs = static_cast<int>(mirk::TrainMirk(net, data, nullptr, options).epochs.size());
  std::vector<double> weights;
  for (int layer = 1; layer <= 4; ++layer) {
    const std::vector<double> w = net.GetWeightLayer(layer);
    weights.insert(weights.end(), w.begin(), w.end());
  }
  return weights;
}

void TrainingEpoch(benchmark::State& state, int threads) {
  static const std::unique_ptr<Data> data = FriedmanRows();
  static const std::unique_ptr<TMirk> start =
      mirk::NewMirk({std::vector<int>(10, 3), 16, std::vector<int>{3}}, *data);
  static const bool same = [] {
    int epochs = 0;
    return Trained(*start, *data, 1, epochs) == Trained(*start, *data, 2, epochs);
  }();
  if (!same) {
    state.SkipWithError("one and two threads trained different networks");
    return;
  }
  int epochs = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Trained(*start, *data, threads, epochs));
  state.counters["row-epochs/s"] =
      benchmark::Counter(static_cast<double>(kRows) * epochs, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["epochs"] = epochs;
}

BENCHMARK_CAPTURE(TrainingEpoch, 1-thread, 1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(TrainingEpoch, 2-threads, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

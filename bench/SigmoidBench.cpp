// The "sigmoid" function: a span through Sigmoids, one value at a time
// through Sigmoid, and the extended-precision form it reproduces
// (1 / (1 + e^-x) in long double, rounded once), on 1024 arguments spread
// over [-10, 10] as a layer's net inputs are. Reports values per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "NeuralNets/ActFunctions.h"

namespace {

std::vector<double> Arguments() {
  std::mt19937 random(99);
  std::uniform_real_distribution<double> value(-10.0, 10.0);
  std::vector<double> x(1024);
  for (double& v : x) v = value(random);
  return x;
}

void SetRate(benchmark::State& state, size_t values) {
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(state.iterations() * values),
                                                  benchmark::Counter::kIsRate);
}

void BM_Sigmoids(benchmark::State& state) {
  const std::vector<double> x = Arguments();
  std::vector<double> y(x.size());
  for (auto _ : state) {
    mirk::Sigmoids(x, y);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  SetRate(state, x.size());
}
BENCHMARK(BM_Sigmoids);

void BM_SigmoidOneAtATime(benchmark::State& state) {
  const std::vector<double> x = Arguments();
  std::vector<double> y(x.size());
  for (auto _ : state) {
    for (size_t i = 0; i < x.size(); ++i) y[i] = mirk::Sigmoid(x[i]);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  SetRate(state, x.size());
}
BENCHMARK(BM_SigmoidOneAtATime);

void BM_ExtendedForm(benchmark::State& state) {
  const std::vector<double> x = Arguments();
  std::vector<double> y(x.size());
  for (auto _ : state) {
    for (size_t i = 0; i < x.size(); ++i) {
      y[i] = static_cast<double>(1.0L / (1.0L + std::exp(-static_cast<long double>(x[i]))));
    }
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  SetRate(state, x.size());
}
BENCHMARK(BM_ExtendedForm);

}  // namespace

BENCHMARK_MAIN();

// Recall of a 100,000-row data set through the large (64 inputs x 7, 1024
// rules, 8 outputs x 7) and the small (4 x 5, 20 rules, 1 x 5) Mirk network:
// the network's data-set recall, which passes the rows in blocks, next to the
// same recall done row by row with the single-vector pass, and the
// data-set recall on two threads. The set-up checks that all give the same
// outputs bit for bit. Reports rows per second of the clock.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "DataObject/Data.h"
#include "Mirk/TMirk.h"
#include "bench/MirkSizes.h"
#include "bench/RecallData.h"

namespace {

using mirk::Data;
using mirk::TMirk;

constexpr int kRows = mirk::bench::kRecallRows;

using mirk::bench::kLarge;
using mirk::bench::kSmall;
using mirk::bench::MakeRecallData;
using Size = mirk::bench::MirkSize;

// The data-set recall as a plain loop of single-vector passes.
std::unique_ptr<Data> RecallRowByRow(TMirk& net, Data& data, const Size& size) {
  auto result = std::make_unique<Data>(data.GetNumDataRows(), 0, size.outputs, false);
  std::vector<double> inputs(static_cast<size_t>(size.inputs)), outputs(static_cast<size_t>(size.outputs));
  data.SetCurrentRow(data.GetLastRow());
  for (int r = 0; r < data.GetNumDataRows(); ++r) {
    data.GetNextRow(inputs, {});
    net.Recall(inputs, outputs);
    result->AppendRow({}, outputs);
  }
  return result;
}

std::unique_ptr<Data> RecallInBlocks(TMirk& net, Data& data, int threads) {
  std::unique_ptr<Data> result;
  net.RecallOutputOnly(&data, result, threads);
  return result;
}

bool SameOutputs(const Data& a, const Data& b) {
  if (a.GetNumDataRows() != b.GetNumDataRows() || a.GetNumOutputs() != b.GetNumOutputs()) return false;
  for (int r = 0; r < a.GetNumDataRows(); ++r) {
    for (int k = 0; k < a.GetNumOutputs(); ++k) {
      const double x = a.GetOutputDatum(r, k), y = b.GetOutputDatum(r, k);
      if (std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
  }
  return true;
}

void SetRate(benchmark::State& state) {
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRows, benchmark::Counter::kIsRate);
}

// threads 0: row by row with the single-vector pass.
void DataRecall(benchmark::State& state, const Size& size, int threads) {
  TMirk net = mirk::bench::MakeMirk(size);
  const std::unique_ptr<Data> data = MakeRecallData(size);
  static bool checked[2] = {false, false};
  bool& done = checked[size.inputs == kLarge.inputs ? 1 : 0];
  if (!done) {
    const std::unique_ptr<Data> single = RecallRowByRow(net, *data, size);
    if (!SameOutputs(*single, *RecallInBlocks(net, *data, 1)) || !SameOutputs(*single, *RecallInBlocks(net, *data, 2))) {
      state.SkipWithError("block and single-vector outputs differ");
      return;
    }
    done = true;
  }
  for (auto _ : state) {
    std::unique_ptr<Data> result = threads > 0 ? RecallInBlocks(net, *data, threads) : RecallRowByRow(net, *data, size);
    benchmark::DoNotOptimize(result.get());
  }
  SetRate(state);
}

BENCHMARK_CAPTURE(DataRecall, Small/single-vector, kSmall, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DataRecall, Small/blocks, kSmall, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DataRecall, Small/blocks/2-threads, kSmall, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DataRecall, Large/single-vector, kLarge, 0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(DataRecall, Large/blocks, kLarge, 1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(DataRecall, Large/blocks/2-threads, kLarge, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Recall of 10,000 rows a call held in a plain array (RecallRows), as the
// Python package passes a numpy array to the library, for the small and
// the large network of MirkSizes.h. With MIRK_BENCH_NETWORK naming a
// network file and MIRK_BENCH_ROWS a file of float64 inputs (row after
// row, the machine's byte order), that network and those rows instead:
// bench/python_package.py compares the package's recall with this on the same
// network and rows. Reports rows per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FileHandler/NetworkFile.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/ArrayRecall.h"
#include "NeuralNets/TBasicLayer.h"
#include "bench/MirkSizes.h"
#include "bench/RecallData.h"

namespace {

using mirk::TBasicNetwork;

constexpr size_t kRows = 10000;

struct Case {
  std::unique_ptr<TBasicNetwork> network;
  std::vector<double> inputs;
};

Case Generated(const mirk::bench::MirkSize& size) {
  Case c{std::make_unique<mirk::TMirk>(mirk::bench::MakeMirk(size)), {}};
  const std::unique_ptr<mirk::Data> data = mirk::bench::MakeRecallData(size);
  std::vector<double> row(static_cast<size_t>(size.inputs));
  for (size_t r = 0; r < kRows; ++r) {
    data->GetInputRow(static_cast<int>(r), row);
    c.inputs.insert(c.inputs.end(), row.begin(), row.end());
  }
  return c;
}

Case FromFiles(const char* network, const char* rows) {
  mirk::ScratchBuffer buffer;
  Case c{mirk::LoadNetwork(buffer, network), {}};
  std::ifstream in(rows, std::ios::binary);
  const size_t count = kRows * static_cast<size_t>(c.network->GetLayer(c.network->GetInLayer())->GetNumNeurons());
  c.inputs.resize(count);
  in.read(reinterpret_cast<char*>(c.inputs.data()), static_cast<std::streamsize>(count * sizeof(double)));
  if (!in) throw std::runtime_error(std::string(rows) + ": fewer than 10,000 rows of the network's inputs");
  return c;
}

void Recall(benchmark::State& state, Case& c) {
  const int outputs = c.network->GetLayer(c.network->GetOutLayer())->GetNumNeurons();
  std::vector<double> out(kRows * static_cast<size_t>(outputs));
  for (auto _ : state) {
    mirk::RecallRows(*c.network, kRows, c.inputs, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRows), benchmark::Counter::kIsRate);
}

void Register() {
  static std::vector<Case> cases;
  const char* network = std::getenv("MIRK_BENCH_NETWORK");
  const char* rows = std::getenv("MIRK_BENCH_ROWS");
  if (network != nullptr && rows != nullptr) {
    cases.push_back(FromFiles(network, rows));
    benchmark::RegisterBenchmark("ArrayRecall/file", Recall, std::ref(cases.back()));
    return;
  }
  cases.reserve(2);
  cases.push_back(Generated(mirk::bench::kSmall));
  benchmark::RegisterBenchmark("ArrayRecall/Small", Recall, std::ref(cases.back()));
  cases.push_back(Generated(mirk::bench::kLarge));
  benchmark::RegisterBenchmark("ArrayRecall/Large", Recall, std::ref(cases.back()));
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// ONNX Runtime (CPU, float64, one thread, driven from Node.js by
// tests/support/RunOnnx.js) recalling the small and large Mirk networks of
// MirkSizes.h, exported with ExportOnnx, on the rows of RecallData.h in
// batches of 4096: the same networks and rows on which DataRecallBench
// times the library's block recall, so that
//   scripts/bench 'OnnxRuntime|DataRecall'
// puts the two side by side. The time is the CPU time of the Node.js
// process around the batches (after one to warm up), without starting
// Node.js and loading the model; rows/s are per CPU second, as the block
// recall's are, so that a busy machine slows both alike. The clock's
// rows/s are beside them. Needs Node.js and onnxruntime-node (scripts/bench installs it in
// MIRK_ONNXRUNTIME_DIR); MIRK_ONNX_RUNNER is the script.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DataObject/Data.h"
#include "Mirk/TMirk.h"
#include "MirkTool/OnnxModel.h"
#include "bench/MirkSizes.h"
#include "bench/RecallData.h"

namespace {

namespace fs = std::filesystem;
using mirk::bench::kLarge;
using mirk::bench::kRecallRows;
using mirk::bench::kSmall;
using Size = mirk::bench::MirkSize;

constexpr int kBatch = 4096;

// The model and the rows as files for Node.js, in a folder of their own
// that goes when the benchmark ends.
class Files {
 public:
  explicit Files(const Size& size)
      : dir_(fs::temp_directory_path() / ("mirk-onnx-bench-" + std::to_string(getpid()) + "-" +
                                          std::to_string(size.inputs))) {
    fs::create_directories(dir_);
    const mirk::TMirk net = mirk::bench::MakeMirk(size);
    std::ofstream(Model(), std::ios::binary) << mirk::ExportOnnx(net);
    const std::unique_ptr<mirk::Data> data = mirk::bench::MakeRecallData(size);
    std::ofstream rows(Rows(), std::ios::binary);
    std::vector<double> row(static_cast<size_t>(size.inputs));
    for (int r = 0; r < kRecallRows; ++r) {
      data->GetInputRow(r, row);
      rows.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * sizeof(double)));
    }
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Model() const { return (dir_ / "model.onnx").string(); }
  std::string Rows() const { return (dir_ / "rows.bin").string(); }

 private:
  fs::path dir_;
};

struct Seconds {
  double clock = -1.0;
  double cpu = -1.0;
};

// The seconds Node.js reports, or negative ones with why it failed.
Seconds TimeInNode(const Files& files, const Size& size, int threads, std::string& why) {
  const std::string command = "node '" MIRK_ONNX_RUNNER "' '" MIRK_ONNXRUNTIME_DIR "' '" + files.Model() + "' '" +
                              files.Rows() + "' " + std::to_string(kRecallRows) + " " + std::to_string(size.inputs) +
                              " --time " + std::to_string(kBatch) + " " + std::to_string(threads) + " 2>&1";
  Seconds seconds;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    why = "cannot start node";
    return seconds;
  }
  std::string out;
  char chunk[256];
  while (fgets(chunk, sizeof chunk, pipe) != nullptr) out += chunk;
  const int status = pclose(pipe);
  if (status != 0 || std::sscanf(out.c_str(), "%lf %lf", &seconds.clock, &seconds.cpu) != 2) {
    why = "node failed (is onnxruntime-node in " MIRK_ONNXRUNTIME_DIR "? scripts/bench installs it): " + out;
    return Seconds{};
  }
  return seconds;
}

void OnnxRuntime(benchmark::State& state, const Size& size, int threads) {
  const Files files(size);
  Seconds total{0.0, 0.0};
  for (auto _ : state) {
    std::string why;
    const Seconds seconds = TimeInNode(files, size, threads, why);
    if (seconds.cpu < 0.0) {
      state.SkipWithError(why.c_str());
      return;
    }
    state.SetIterationTime(threads > 1 ? seconds.clock : seconds.cpu);
    total.clock += seconds.clock;
    total.cpu += seconds.cpu;
  }
  const double rows = static_cast<double>(state.iterations()) * kRecallRows;
  state.counters["rows/s"] = rows / total.cpu;
  state.counters["rows/s(clock)"] = rows / total.clock;
}

BENCHMARK_CAPTURE(OnnxRuntime, Small, kSmall, 1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OnnxRuntime, Large, kLarge, 1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OnnxRuntime, Large/2-threads, kLarge, 2)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

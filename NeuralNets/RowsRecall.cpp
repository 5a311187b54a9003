#include "NeuralNets/RowsRecall.h"

#include <algorithm>

#include "Common/Check.h"
#include "Common/Parallel.h"
#include "NeuralNets/TBasicNetwork.h"
#include "NeuralNets/TBlockRecall.h"

namespace mirk {
namespace {

// Rows of one block pass: each block of a dense set's weights serves this
// many rows while it is in cache, and the scan for weights that are not
// finite runs once per pass.
constexpr int kBlockRows = 64;
static_assert(TRowsRecall::kChunkRows % kBlockRows == 0, "a chunk is whole blocks");

}  // namespace

struct TRowsRecall::Worker {
  std::unique_ptr<TBasicNetwork> copy;  // null for worker 0
  std::unique_ptr<TBlockRecall> block;
};

TRowsRecall::TRowsRecall(TBasicNetwork& net, int threads) : net(net), threads(threads) {
  MIRK_CHECK(threads >= 1);
  workers.resize(1);
  workers[0].block = std::make_unique<TBlockRecall>(net, kBlockRows);
}

TRowsRecall::~TRowsRecall() = default;

int TRowsRecall::GetNumInputs() const noexcept { return workers[0].block->GetNumInputs(); }

int TRowsRecall::GetNumOutputs() const noexcept { return workers[0].block->GetNumOutputs(); }

void TRowsRecall::RunRows(TBlockRecall& block, std::size_t first, std::size_t count, std::span<const double> inputs,
                          std::span<double> outputs, std::span<const int> layers,
                          std::span<const std::span<double>> values) {
  const auto numInputs = static_cast<std::size_t>(block.GetNumInputs());
  const auto numOutputs = static_cast<std::size_t>(block.GetNumOutputs());
  const auto blockRows = static_cast<std::size_t>(block.GetBlockRows());
  for (std::size_t done = 0; done < count; done += blockRows) {
    const std::size_t start = first + done;
    const std::size_t n = std::min(blockRows, count - done);
    for (std::size_t r = 0; r < n; ++r) {
      std::copy_n(inputs.begin() + static_cast<std::ptrdiff_t>((start + r) * numInputs), numInputs,
                  block.Inputs(static_cast<int>(r)).begin());
    }
    block.Run(static_cast<int>(n));
    for (std::size_t r = 0; r < n; ++r) {
      const std::span<const double> out = block.Outputs(static_cast<int>(r));
      std::copy(out.begin(), out.end(), outputs.begin() + static_cast<std::ptrdiff_t>((start + r) * numOutputs));
      for (std::size_t k = 0; k < layers.size(); ++k) {
        const std::span<const double> layer = block.Values(layers[k], static_cast<int>(r));
        std::copy(layer.begin(), layer.end(),
                  values[k].begin() + static_cast<std::ptrdiff_t>((start + r) * layer.size()));
      }
    }
  }
}

void TRowsRecall::Run(std::size_t rows, std::span<const double> inputs, std::span<double> outputs,
                      std::span<const int> layers, std::span<const std::span<double>> values) {
  const std::size_t chunks = ChunkCount(rows, kChunkRows);
  const int used = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), chunks));
  // Copies before any pass starts: a pass writes into net's layers, and a
  // copy reads them.
  while (static_cast<int>(workers.size()) < used) {
    Worker& worker = workers.emplace_back();
    worker.copy = std::make_unique<TBasicNetwork>(net);
    worker.block = std::make_unique<TBlockRecall>(*worker.copy, kBlockRows);
  }
  ForEachChunk(chunks, std::max(used, 1), [&](std::size_t chunk, int worker) {
    const std::size_t first = chunk * kChunkRows;
    RunRows(*workers[static_cast<std::size_t>(worker)].block, first, std::min(kChunkRows, rows - first), inputs,
            outputs, layers, values);
  });
  // Another worker may have had the last chunk: net's layers get its last row.
  if (used > 1) RunRows(*workers[0].block, rows - 1, 1, inputs, outputs, layers, values);
}

}  // namespace mirk

/*
 * Checks ForEachChunk, which calls a callback once for each chunk index on worker threads numbered
 * from 0, along with the helpers RequireThreads and ChunkCount. The first two tests run with 1, 2,
 * 3 and 8 threads. Each compares the process's thread count from the kernel before and after, so a
 * worker still alive once ForEachChunk returns makes the test fail. Busy counters kept per worker
 * catch two calls of the same worker running at once.
 */
#include "Common/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/Exceptions.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

// The threads of this process, as the kernel counts them.
int ThreadCount() {
  // Reads the status pseudo-file of the process; if it cannot be opened or has no Threads line,
  // the loop finds nothing and the result is -1.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

TEST(Parallel, EveryChunkRunsOnceOnAWorkerOfItsOwnAndNoThreadOutlivesTheCall) {
  const int before = ThreadCount();
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    constexpr std::size_t kChunks = 40;
    std::vector<std::atomic<int>> runs(kChunks);
    std::vector<std::atomic<int>> busy(static_cast<std::size_t>(threads));
    std::atomic<bool> overlapped{false}, outOfRange{false};
    ForEachChunk(kChunks, threads, [&](std::size_t chunk, int worker) {
      // A worker index outside 0 to threads - 1 is recorded and skipped, so it never indexes busy
      // out of range.
      if (worker < 0 || worker >= threads) {
        outOfRange = true;
        return;
      }
      // A worker's scratch is its own only if its calls never overlap.
      if (busy[static_cast<std::size_t>(worker)].fetch_add(1) != 0) overlapped = true;
      ++runs[chunk];
      --busy[static_cast<std::size_t>(worker)];
    });
    for (std::size_t chunk = 0; chunk < kChunks; ++chunk) EXPECT_EQ(runs[chunk], 1) << "chunk " << chunk;
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(outOfRange);
    EXPECT_EQ(ThreadCount(), before);
  }
}

TEST(Parallel, TheLowestFailingChunksExceptionReachesTheCallerAsThrown) {
  const int before = ThreadCount();
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    std::atomic<int> later{0};
    try {
      ForEachChunk(64, threads, [&](std::size_t chunk, int) {
        if (chunk == 9) throw std::out_of_range("chunk 9");
        // Chunk 5 throws a TException and chunk 9 a standard exception; only the lower chunk's
        // TException, with its message and where intact, may reach the caller, whichever thread
        // reaches its chunk first.
        if (chunk == 5) throw TException("chunk 5", "Bad Parameter", "Here");
        if (chunk > 40) ++later;
      });
      ADD_FAILURE() << "nothing thrown";
    } catch (const TException& e) {
      EXPECT_STREQ(e.GetMessage(), "chunk 5");
      EXPECT_STREQ(e.GetWhere(), "Here");
    }
    // One thread stops at the chunk that threw.
    if (threads == 1) {
      EXPECT_EQ(later, 0);
    }
    EXPECT_EQ(ThreadCount(), before);
  }
}

TEST(Parallel, NoChunksCallNothingAndThreadCountsBelowOneAreRefused) {
  ForEachChunk(0, 4, [](std::size_t, int) { ADD_FAILURE() << "called"; });
  EXPECT_EQ(RequireThreads(1, "Where"), 1);
  EXPECT_EQ(ChunkCount(0, 256), 0u);
  // 512 / 256 is exactly 2, while 513 needs a third, partial chunk, so the count rounds up.
  EXPECT_EQ(ChunkCount(512, 256), 2u);
  EXPECT_EQ(ChunkCount(513, 256), 3u);
  for (const int threads : {0, -1}) {
    EXPECT_TEXCEPTION(RequireThreads(threads, "Where"), "Invalid thread count", "Bad Parameter", "Where");
  }
}

}  // namespace
}  // namespace mirk

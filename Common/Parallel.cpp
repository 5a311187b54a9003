/*
 * Implements the thread-count check and the chunked work loop of Common/Parallel.h. Workers share
 * one atomic counter and take their next chunk index from it. Failures are recorded under a mutex,
 * keeping the lowest failing chunk, and rethrown once every thread has been joined.
 */
#include "Common/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Common/Check.h"
#include "Common/Raise.h"

namespace mirk {

int RequireThreads(int threads, const char* where) {
  if (threads < 1) Refuse("Invalid thread count", where);
  return threads;
}

void ForEachChunk(std::size_t chunks, int threads, const std::function<void(std::size_t chunk, int worker)>& work) {
  MIRK_CHECK(threads >= 1);
  // No more workers than chunks: 2 chunks on 8 threads start one extra thread.
  const int workers = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), chunks));
  if (workers <= 1) {
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) work(chunk, 0);
    return;
  }

  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::atomic<std::size_t> next{0};
  // Chunks are handed out in order, so every chunk below the lowest one that
  // threw has been handed out and runs to its end: the lowest is final.
  std::atomic<std::size_t> stop{kNone};
  std::mutex failureLock;
  std::size_t failedChunk = kNone;
  std::exception_ptr failure;

  auto run = [&](int worker) {
    for (;;) {
      const std::size_t chunk = next.fetch_add(1, std::memory_order_relaxed);
      // Chunks above the lowest failure so far are skipped. Lower ones still run, since one of
      // them may throw and become the lowest.
      if (chunk >= chunks || chunk > stop.load(std::memory_order_relaxed)) return;
      try {
        work(chunk, worker);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureLock);
        if (chunk < failedChunk) {
          failedChunk = chunk;
          failure = std::current_exception();
          stop.store(chunk, std::memory_order_relaxed);
        }
      }
    }
  };

  {
    std::vector<std::jthread> started;
    started.reserve(static_cast<std::size_t>(workers - 1));
    for (int worker = 1; worker < workers; ++worker) {
      try {
        // A thread that fails to start ends the starting; worker 0 and the threads already running
        // take its chunks.
        started.emplace_back(run, worker);
      } catch (const std::system_error&) {
        break;
      }
    }
    run(0);
  }  // joins
  // Read after the join, so no lock is needed.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace mirk

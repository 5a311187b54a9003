// Internal to the library, not installed.
// Work shared out over threads in fixed chunks. A result that adds over
// rows must not depend on which thread ran which rows: callers cut the rows
// into chunks of a constant size, keep each chunk's partial result apart,
// and combine them in chunk order, so every thread count gives the same
// bits.
#pragma once

#include <cstddef>
#include <functional>

namespace mirk {

// threads itself, or TException ("Invalid thread count", category "Bad
// Parameter", where) when it is below 1.
int RequireThreads(int threads, const char* where);

// The number of chunks of chunkRows rows that cover rows (the last may be
// short).
constexpr std::size_t ChunkCount(std::size_t rows, std::size_t chunkRows) {
  return rows / chunkRows + (rows % chunkRows != 0 ? 1 : 0);
}

// Calls work(chunk, worker) once for each chunk in [0, chunks), on at most
// `threads` threads: the caller's own, as worker 0, and threads started for
// this call, workers 1 upwards, all joined before it returns. Chunks are
// handed out in increasing order to whichever worker is free; a worker's
// calls never overlap, so per-worker scratch (indexed by worker, fewer than
// threads) needs no lock. threads at least 1 (checked).
//
// When calls throw, no further chunks are handed out and, once every
// thread has stopped, the exception of the lowest chunk that threw is
// rethrown as it was: the one a run on one thread would have met first.
// A thread that cannot be started leaves its share to the others.
void ForEachChunk(std::size_t chunks, int threads, const std::function<void(std::size_t chunk, int worker)>& work);

}  // namespace mirk

// Internal to the library, not installed.
// Rows held in plain arrays through a network's block pass, shared out over
// threads in chunks of a fixed size. A row's outputs depend on the row
// alone, so they are the same bits whichever thread recalls them.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace mirk {

class TBasicNetwork;
class TBlockRecall;

class TRowsRecall {
 public:
  // Rows handed to one thread at a time: a constant, so that nothing about
  // the work depends on the machine.
  static constexpr std::size_t kChunkRows = 256;

  // threads at least 1 (checked). Throws what TBlockRecall's constructor
  // throws for an incomplete network. The network must keep its structure
  // and weights while this object is used.
  TRowsRecall(TBasicNetwork& net, int threads);
  TRowsRecall(const TRowsRecall&) = delete;
  TRowsRecall& operator=(const TRowsRecall&) = delete;
  ~TRowsRecall();

  int GetNumInputs() const noexcept;
  int GetNumOutputs() const noexcept;

  // Row r's GetNumInputs() inputs at inputs[r * I], its outputs to
  // outputs[r * O]; with layers, values[k] receives every node of
  // layers[k] for every row, row after row. The caller has checked the
  // sizes. Afterwards the network holds the values of the last row, as
  // after its single-vector Recall. An exception of a row reaches the
  // caller: the one a run on one thread would have met first.
  void Run(std::size_t rows, std::span<const double> inputs, std::span<double> outputs,
           std::span<const int> layers = {}, std::span<const std::span<double>> values = {});

 private:
  struct Worker;
  // rows [first, first + count) on worker's block pass.
  void RunRows(TBlockRecall& block, std::size_t first, std::size_t count, std::span<const double> inputs,
               std::span<double> outputs, std::span<const int> layers, std::span<const std::span<double>> values);

  TBasicNetwork& net;
  int threads;
  // Worker 0 recalls through net itself; the others through copies of
  // their own, made the first time they are needed, since a pass writes
  // into the network's layers.
  std::vector<Worker> workers;
};

}  // namespace mirk

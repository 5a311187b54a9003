// Internal to training, not installed: the training copy of a Mirk network,
// its weights in one flat array in the order of the four weight layers
// (TMirk::GetWeightLayer), the network's forward pass over that array, bit
// for bit what TMirk recall computes, and the backward pass that gives the
// error's gradient.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "NeuralNets/TErrorObj.h"
#include "Training/ErrorGradient.h"

namespace mirk::detail {

// The rows of a data set in ring order as GetNextRow delivers them (one
// rule with recall and the error measures: DeliveredColumns): inputs and
// targets row after row, and where each came from, to name it.
struct TRows {
  int count = 0;
  int inputs = 0;
  int outputs = 0;
  std::vector<double> x;
  std::vector<double> t;
  std::vector<int> inputColumns;   // the data's column of each input read
  std::vector<int> outputColumns;  // of each target
  int firstRow = 0;                // the data's row of row 0
  int capacity = 1;                // the data's ring size

  const double* Input(int row) const { return x.data() + static_cast<size_t>(row) * static_cast<size_t>(inputs); }
  const double* Target(int row) const { return t.data() + static_cast<size_t>(row) * static_cast<size_t>(outputs); }
  // The data's row index of row k.
  int DataRow(int k) const { return (firstRow + k) % capacity; }
};

// The first `inputs` inputs and `outputs` outputs of every occupied row;
// TException "Data set has too few inputs" / "... outputs" (where `where`)
// when the data set delivers fewer.
TRows ReadRows(const Data& data, int inputs, int outputs, const char* where);

// Refuses the first input that is not finite (and, with targets, the first
// target that is not finite or, for cross-entropy, lies outside [0, 1]),
// naming its place in the data: "Input column is not finite (row 4, column
// 1)"; `rowName` stands before the row ("row", "validation row").
void CheckRows(const TRows& rows, bool targets, TErrorKind kind, const char* rowName, const char* where);

class TFlatMirk {
 public:
  // Copies the network's structure, weights and flags. A network that does
  // not follow the plan throws as TMirk::GetWeightLayer does.
  explicit TFlatMirk(const TMirk& network);

  int NumInputs() const noexcept { return nI; }
  int NumOutputs() const noexcept { return nO; }
  size_t Size() const noexcept { return weights.size(); }
  int NumConditions() const noexcept { return nC; }
  int InputOf(int condition) const { return inputOf[static_cast<size_t>(condition)]; }
  // Where each weight layer starts in the flat array (k from 1 to 4; 5 is
  // the end).
  size_t Offset(int layer) const noexcept { return offset[static_cast<size_t>(layer - 1)]; }
  // The actions of output k: [FirstAction(k), FirstAction(k + 1)), counted
  // from Offset(4).
  int FirstAction(int output) const { return outputStart[static_cast<size_t>(output)]; }

  // The sigmoid as the network computes it, in extended precision, so that
  // the pass is bit for bit the network's; otherwise in double precision,
  // several times faster and within a few units in the last place.
  bool exact = true;

  std::vector<double> weights;  // as read from the network
  // 1 for the weights training may change: existing trainable arcs, and
  // centres whose node and arc are trainable.
  std::vector<unsigned char> trainable;
  // 1 for the existing arcs of weight layers 2 and 3 (the penalised ones).
  std::vector<unsigned char> penalised;

  // The weights as the passes below take them: those of absent arcs 0.0,
  // whatever the network stores there.
  std::vector<double> Working() const;

  // Writes w into the network's trainable weights; the others keep their
  // bits.
  void Store(TMirk& network, std::span<const double> w) const;

  // The passes take weights w laid out as `weights`, with 0.0 at absent
  // arcs (Working()); the slopes of absent arcs are left meaningless.
  //
  // The error sum over rows order[begin..end) (all rows in order when order
  // is empty) at weights w: the sum of squared differences, or the
  // cross-entropy sum as TErrorCrossEntropyObj adds it. With grad not
  // empty, adds the sum's gradient to it. With squareWeight, the squares of
  // output k count squareWeight[k] times in the sum (not in grad): the
  // error in other units.
  double Evaluate(std::span<const double> w, const TRows& rows, std::span<const int> order, int begin, int end,
                  TErrorKind kind, std::span<double> grad, std::span<const double> squareWeight = {}) const;
  // The slopes of output `output` of the row at x with respect to every
  // weight, into grad; Output(k) then gives the row's outputs.
  void RowJacobian(std::span<const double> w, const double* x, int output, std::span<double> grad) const;
  double Output(int output) const;

  // The centres of each variable put back in order where they cross, moving
  // only trainable ones; action centres within [0, 1] and ActionGap apart.
  void Project(std::span<double> w) const;
  // Marks in `held` the centres that lie on a limit of Project (a
  // neighbour's centre, a bound) where a step against `slope` would push
  // them past it; clears the other marks.
  void Held(std::span<const double> w, std::span<const double> slope, std::span<unsigned char> held) const;

 private:
  // The least distance between neighbouring action centres of an output.
  double ActionGap(int output) const;
  // Forward pass of one row into the workspace; returns the nonzero
  // memberships' count.
  int Forward(const double* w, const double* x) const;
  double Sigmoid(double x) const noexcept;
  void Backward(const double* w, const double* x, int nz, double* grad) const;

  int nI = 0, nC = 0, nR = 0, nA = 0, nO = 0;
  std::vector<size_t> offset;           // five entries
  std::vector<int> inputOf;             // per condition
  std::vector<int> left, right;         // neighbour condition, -1 for none
  std::vector<int> outputStart;         // nO + 1 action block starts

  // Workspace of one row.
  mutable std::vector<int> nzCond;
  mutable std::vector<double> nzMu, h, dh, g, dm, y, dy, num, den;
};

}  // namespace mirk::detail

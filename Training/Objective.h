// Internal to training, not installed: the function training minimises,
// the error sum of the rows plus the penalty of the existing rule arcs, and
// what the optimisers ask of it.
#pragma once

#include <span>
#include <vector>

#include "NeuralNets/TErrorObj.h"
#include "Training/ErrorGradient.h"
#include "Training/FlatMirk.h"

namespace mirk::detail {

// The error reported for a sum over rows: the root-mean-square error of the
// squares as TErrorRMSObj::Result divides it, the cross-entropy as it is.
double Reported(double sum, TErrorKind kind, int outputs, int rows);

// The absolute-value part of "LWF" is kept apart from the rest, since it
// has no gradient at 0.
//
// Sums over rows go out to `threads` threads in chunks of kChunkRows rows:
// each chunk sums its rows in order, and the chunks' sums (error, gradient,
// curvature) are added in chunk order, so every thread count gives the same
// bits; rows that fit in one chunk are summed as one pass sums them.
class TObjective {
 public:
  static constexpr int kChunkRows = 512;

  // threads at least 1 (checked).
  TObjective(const TFlatMirk& flat, const TRows& rows, TErrorKind kind, const TKQstructure* penalty, int threads = 1);

  // Marks the trainable condition centres that lie on a row's input, within
  // a millionth of their input's span: the error has a kink there, and a
  // step that moves such a centre finds no descent.
  void HoldOnRows(std::span<const double> w, std::span<unsigned char> held) const;

  double Rate() const noexcept { return rate; }
  // The diagonal of the Gauss-Newton approximation of the error's second
  // derivatives at w (sum over rows of the squared output slopes, weighted
  // by the error's curvature in the output), plus the penalty's curvature.
  void CurvatureDiagonal(std::span<const double> w, std::span<double> diag);

  // Half the penalty's slope and curvature at weight i (0 for weights it
  // does not cover): its share in the normal equations of least squares.
  double HalfSlope(std::span<const double> w, size_t i) const;
  double HalfCurvature(std::span<const double> w, size_t i) const;
  bool Penalised(size_t i) const noexcept { return flat.penalised[i] != 0; }

  // The penalty of the weights, as the error measures add it.
  double Penalty(std::span<const double> w);

  // Error sum over rows order[begin..end) with `share` of the penalty;
  // `smooth` gets the gradient without the absolute-value part, masked to
  // the trainable weights. Returns the whole function; *error the sum alone.
  double Evaluate(std::span<const double> w, std::span<const int> order, int begin, int end, double share,
                  std::span<double> smooth, double* error);

  // The error sum alone over every row of `of` (these rows or others of the
  // same network), on the threads, as flat.Evaluate with squareWeight adds
  // it within each chunk.
  double ErrorSum(std::span<const double> w, const TRows& of, std::span<const double> squareWeight = {});

  // The steepest-descent direction's negative at w for the absolute-value
  // part with rate r: the one-sided slope that points downhill, 0 where
  // neither side does.
  void PseudoGradient(std::span<const double> w, std::span<const double> smooth, double r,
                      std::span<double> out) const;

  // A penalised weight that a step carried across 0 (from the side
  // `orthant` gives) stops at 0.
  void ClipAtZero(std::span<double> w, std::span<const double> orthant) const;

  const TFlatMirk& flat;
  const TRows& rows;
  TErrorKind kind;

 private:
  // Calls work(pass, first, last, out) for the chunks of rows [begin, end):
  // pass a training copy of the worker's own, out zeroed, of out's size;
  // chunk 0 writes into out itself. Returns the chunks' sums added in
  // chunk order, after their out arrays.
  template <class Work>
  double InChunks(int begin, int end, std::span<double> out, Work work);

  int threads;
  std::vector<TFlatMirk> copies;  // the workers' after the first, whose is flat
  std::vector<double> chunkSums;
  std::vector<double> chunkOut;  // chunks 1 onwards, one out array each
  std::vector<std::vector<double>> rowScratch;  // per worker
  TWeightPenalty penalty;
  double rate;
  std::vector<size_t> penalised;
  std::vector<double> buffer;
  std::vector<std::vector<double>> columns;  // each input's values, sorted
};

}  // namespace mirk::detail

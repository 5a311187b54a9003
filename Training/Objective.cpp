/*
 * Builds the function the optimisers minimise from a flattened network and its rows: the error sum
 * over rows, its gradient and a Gauss-Newton curvature diagonal, split into row chunks across
 * worker threads, plus a penalty on the penalised weights. TObjective keeps reusable state between
 * calls (worker copies, chunk buffers, each input's sorted values), so repeated evaluations
 * allocate little. MirkErrorGradient wires one up for a network and a data set, evaluates it once
 * and turns the raw sum into the reported error and its gradient.
 */
#include "Training/Objective.h"

#include <algorithm>
#include <cmath>

#include "Common/Check.h"
#include "Common/Parallel.h"

namespace mirk {
namespace detail {

// Squares become a root-mean-square: a sum of 8 over 2 outputs and 4 rows gives sqrt(8 / 2 / 4) =
// 1; no rows or outputs give 0 rather than a division by zero.
double Reported(double sum, TErrorKind kind, int outputs, int rows) {
  if (kind == TErrorKind::CrossEntropy) return sum;
  if (rows == 0 || outputs == 0) return 0.0;
  return std::sqrt(sum / outputs / rows);
}

// rate is read from the penalty member, which is declared before it and so is already built from
// the pointer.
TObjective::TObjective(const TFlatMirk& flat, const TRows& rows, TErrorKind kind, const TKQstructure* penalty,
                       int threads)
    : flat(flat),
      rows(rows),
      kind(kind),
      threads(threads),
      penalty(penalty),
      rate(this->penalty.AbsoluteRate()) {
  MIRK_CHECK(threads >= 1);
  // The penalised indices let Penalty gather just those weights into buffer, which is sized to
  // match.
  for (size_t i = 0; i < flat.Size(); ++i) {
    if (flat.penalised[i]) penalised.push_back(i);
  }
  buffer.resize(penalised.size());
  columns.resize(static_cast<size_t>(rows.inputs));
  // Sorting each input's values lets HoldOnRows find a row near a centre by binary search.
  for (int i = 0; i < rows.inputs; ++i) {
    std::vector<double>& column = columns[static_cast<size_t>(i)];
    for (int r = 0; r < rows.count; ++r) column.push_back(rows.Input(r)[i]);
    std::sort(column.begin(), column.end());
  }
}

void TObjective::HoldOnRows(std::span<const double> w, std::span<unsigned char> held) const {
  const size_t base = flat.Offset(1);
  for (int c = 0; c < flat.NumConditions(); ++c) {
    const size_t k = base + static_cast<size_t>(c);
    if (!flat.trainable[k]) continue;
    const std::vector<double>& column = columns[static_cast<size_t>(flat.InputOf(c))];
    if (column.empty()) continue;
    // For a column spanning 0 to 10, near is 1e-5, so a centre at 3.000004 is held if some row's
    // input lies in [2.999994, 3.000014]; a constant column gives near 0, so only an exact hit
    // counts.
    const double near = 1e-6 * (column.back() - column.front());
    const auto at = std::lower_bound(column.begin(), column.end(), w[k] - near);
    if (at != column.end() && *at <= w[k] + near) held[k] = 1;
  }
}

template <class Work>
double TObjective::InChunks(int begin, int end, std::span<double> out, Work work) {
  // used is threads capped at the chunk count; worker 0 uses flat itself, so only used - 1 copies
  // are needed.
  const std::size_t chunks = ChunkCount(static_cast<std::size_t>(std::max(end - begin, 0)), kChunkRows);
  const int used = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), chunks));
  while (static_cast<int>(copies.size()) + 1 < used) copies.push_back(flat);
  // Copies only ever grow, and their exact flag is refreshed each call so every worker computes
  // alike.
  for (TFlatMirk& copy : copies) copy.exact = flat.exact;
  rowScratch.resize(static_cast<std::size_t>(std::max(used, 1)));
  chunkSums.assign(chunks, 0.0);
  // Chunk 0 writes into out directly; later chunks get their own slices, added afterwards in chunk
  // order so the result does not depend on the thread count.
  chunkOut.assign(chunks > 1 ? (chunks - 1) * out.size() : 0, 0.0);
  std::fill(out.begin(), out.end(), 0.0);
  ForEachChunk(chunks, std::max(used, 1), [&](std::size_t chunk, int worker) {
    const TFlatMirk& pass = worker == 0 ? flat : copies[static_cast<std::size_t>(worker - 1)];
    const int first = begin + static_cast<int>(chunk) * kChunkRows;
    const int last = std::min(end, first + kChunkRows);
    const std::span<double> into =
        chunk == 0 ? out : std::span<double>(chunkOut).subspan((chunk - 1) * out.size(), out.size());
    chunkSums[chunk] = work(pass, first, last, into, rowScratch[static_cast<std::size_t>(worker)]);
  });
  double sum = chunks > 0 ? chunkSums[0] : 0.0;
  for (std::size_t chunk = 1; chunk < chunks; ++chunk) {
    sum += chunkSums[chunk];
    const double* add = chunkOut.data() + (chunk - 1) * out.size();
    for (std::size_t i = 0; i < out.size(); ++i) out[i] += add[i];
  }
  return sum;
}

void TObjective::CurvatureDiagonal(std::span<const double> w, std::span<double> diag) {
  InChunks(0, rows.count, diag,
           [&](const TFlatMirk& pass, int first, int last, std::span<double> into, std::vector<double>& row) {
             row.resize(pass.Size());
             for (int r = first; r < last; ++r) {
               for (int k = 0; k < rows.outputs; ++k) {
                 pass.RowJacobian(w, rows.Input(r), k, row);
                 // Squared residuals have curvature 2; cross-entropy's is 1 / (y(1 - y)), with y
                 // clamped so it stays finite: y = 0.5 gives 4.
                 double weight = 2.0;
                 if (kind == TErrorKind::CrossEntropy) {
                   const double y = std::clamp(pass.Output(k), 1e-6, 1.0 - 1e-6);
                   weight = 1.0 / (y * (1.0 - y));
                 }
                 for (size_t i = 0; i < row.size(); ++i) into[i] += weight * row[i] * row[i];
               }
             }
             // Only diag is wanted here, so the chunk sums are ignored.
             return 0.0;
           });
  // Negative penalty curvature is dropped so the diagonal stays non-negative.
  for (const size_t i : penalised) diag[i] += std::max(0.0, penalty.SmoothCurvature(w[i]));
}

double TObjective::HalfSlope(std::span<const double> w, size_t i) const {
  return flat.penalised[i] ? 0.5 * penalty.SmoothSlope(w[i]) : 0.0;
}

double TObjective::HalfCurvature(std::span<const double> w, size_t i) const {
  return flat.penalised[i] ? 0.5 * std::max(0.0, penalty.SmoothCurvature(w[i])) : 0.0;
}

double TObjective::Penalty(std::span<const double> w) {
  if (penalty.IsNone()) return 0.0;
  // Value gets the penalised weights packed contiguously.
  for (size_t k = 0; k < penalised.size(); ++k) buffer[k] = w[penalised[k]];
  return penalty.Value(buffer, 1.0);
}

double TObjective::Evaluate(std::span<const double> w, std::span<const int> order, int begin, int end,
                            double share, std::span<double> smooth, double* error) {
  const double sum = InChunks(begin, end, smooth,
                              [&](const TFlatMirk& pass, int first, int last, std::span<double> into,
                                  std::vector<double>&) { return pass.Evaluate(w, rows, order, first, last, kind, into); });
  if (error != nullptr) *error = sum;
  // Adam passes its batch's fraction of the rows as share, so the penalty is spread over the
  // batches of an epoch.
  for (const size_t i : penalised) smooth[i] += share * penalty.SmoothSlope(w[i]);
  for (size_t i = 0; i < smooth.size(); ++i) {
    // Masking after the penalty slope leaves untrainable weights with no gradient at all.
    if (!flat.trainable[i]) smooth[i] = 0.0;
  }
  return sum + share * Penalty(w);
}

double TObjective::ErrorSum(std::span<const double> w, const TRows& of, std::span<const double> squareWeight) {
  return InChunks(0, of.count, {},
                  [&](const TFlatMirk& pass, int first, int last, std::span<double>, std::vector<double>&) {
                    return pass.Evaluate(w, of, {}, first, last, kind, {}, squareWeight);
                  });
}

void TObjective::PseudoGradient(std::span<const double> w, std::span<const double> smooth, double r,
                                std::span<double> out) const {
  std::copy(smooth.begin(), smooth.end(), out.begin());
  // With rate 0 there is no absolute-value part and the smooth gradient is the answer.
  if (r == 0.0) return;
  for (const size_t i : penalised) {
    if (!flat.trainable[i]) continue;
    if (w[i] > 0.0) {
      out[i] += r;
    } else if (w[i] < 0.0) {
      out[i] -= r;
    } else if (smooth[i] + r < 0.0) {
      out[i] = smooth[i] + r;
    } else if (smooth[i] - r > 0.0) {
      out[i] = smooth[i] - r;
    } else {
      out[i] = 0.0;
    }
  }
}

void TObjective::ClipAtZero(std::span<double> w, std::span<const double> orthant) const {
  for (const size_t i : penalised) {
    // A weight whose sign now opposes orthant's has crossed 0; an orthant entry of 0 never clips.
    if (w[i] * orthant[i] < 0.0) w[i] = 0.0;
  }
}

}  // namespace detail

using detail::TFlatMirk;
using detail::Reported;
using detail::TObjective;
using detail::TRows;

TErrorGradient MirkErrorGradient(const TMirk& network, const Data& data, TErrorKind kind, const TKQstructure* penalty,
                                 int threads) {
  static constexpr const char* kWhere = "MirkErrorGradient";
  RequireThreads(threads, kWhere);
  const TFlatMirk flat(network);
  const TRows rows = detail::ReadRows(data, flat.NumInputs(), flat.NumOutputs(), kWhere);
  TObjective objective(flat, rows, kind, penalty, threads);
  TErrorGradient result;
  result.gradient.assign(flat.Size(), 0.0);
  std::vector<double> smooth(flat.Size());
  double sum = 0.0;
  // share 1 adds the full penalty; sum receives the error alone.
  const double total = objective.Evaluate(flat.Working(), {}, 0, rows.count, 1.0, smooth, &sum);
  // The absolute values' slope: the sign of the weight, none at 0.
  for (size_t i = 0; i < smooth.size(); ++i) {
    // Here the true slope of the absolute values is wanted, not the pseudo-gradient, so a weight
    // at 0 gets nothing.
    if (objective.Penalised(i) && flat.trainable[i] && flat.weights[i] != 0.0) {
      smooth[i] += flat.weights[i] > 0.0 ? objective.Rate() : -objective.Rate();
    }
  }
  // Cross-entropy is reported as the plain sum, so its gradient needs no rescaling.
  if (kind == TErrorKind::CrossEntropy) {
    result.error = total;
    result.gradient = std::move(smooth);
    return result;
  }
  result.error = Reported(total, kind, rows.outputs, rows.count);
  // A zero error leaves the gradient at the zeros assigned earlier, avoiding a division by zero;
  // with 2 outputs, 4 rows and error 1 the scale is 1 / 16.
  if (result.error > 0.0) {
    // d sqrt(S / O / n) = dS / (2 O n sqrt(S / O / n)).
    const double scale = 1.0 / (2.0 * rows.outputs * rows.count * result.error);
    for (size_t i = 0; i < smooth.size(); ++i) result.gradient[i] = smooth[i] * scale;
  }
  return result;
}

}  // namespace mirk

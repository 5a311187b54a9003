#include "Training/MirkTraining.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include "Common/Check.h"
#include "Common/Raise.h"
#include "DataObject/Data.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/Random.h"
#include "NeuralNets/TBasicConnections.h"
#include "Training/FlatMirk.h"

namespace mirk {

using detail::TFlatMirk;
using detail::TRows;

namespace {

// Centres c[0..m) spread over [lo, hi] from the even ones u of [0, 1], the
// ends exactly at lo and hi, without overflow where hi - lo is beyond the
// largest double. False when they do not rise strictly.
bool Spread(double lo, double hi, const double* u, size_t m, double* c) {
  const double span = hi - lo;
  for (size_t j = 0; j < m; ++j) {
    c[j] = j == 0 ? lo : j + 1 == m ? hi : std::isfinite(span) ? lo + span * u[j] : lo * (1.0 - u[j]) + hi * u[j];
    if (j > 0 && !(c[j] > c[j - 1])) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<TMirk> NewMirk(const TMirkShape& shape, const Data& data, double minWeight, double maxWeight) {
  static constexpr const char* kWhere = "NewMirk";
  if (!(minWeight <= maxWeight) || !std::isfinite(minWeight) || !std::isfinite(maxWeight)) {
    Refuse("Invalid weight range", kWhere);
  }
  if (data.GetNumDataRows() == 0) Refuse("Data set has no rows", kWhere);
  const int numInputs = static_cast<int>(shape.inputMF.size());
  const int numOutputs = static_cast<int>(shape.outputMF.size());
  const TRows rows = detail::ReadRows(data, numInputs, numOutputs, kWhere);
  detail::CheckRows(rows, false, TErrorKind::Squares, "row", kWhere);
  auto network = std::make_unique<TMirk>(numInputs, shape.inputMF, shape.rules, shape.outputMF, numOutputs);
  network->InitWeights(minWeight, maxWeight);
  const std::vector<double> even = network->GetWeightLayer(1);
  std::vector<double> centres(even.size());
  size_t c = 0;
  for (int i = 0; i < numInputs; ++i) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (int r = 0; r < rows.count; ++r) {
      lo = std::min(lo, rows.Input(r)[i]);
      hi = std::max(hi, rows.Input(r)[i]);
    }
    const size_t m = static_cast<size_t>(shape.inputMF[static_cast<size_t>(i)]);
    // A column too narrow for its centres in order (a constant one) gets
    // its middle +- 0.5, or +- a millionth of the middle's size where 0.5
    // vanishes in its rounding.
    const double middle = std::isfinite(hi - lo) ? lo + 0.5 * (hi - lo) : 0.5 * lo + 0.5 * hi;
    const double half = std::fabs(middle) * 0x1p-20;
    constexpr double kLargest = std::numeric_limits<double>::max();
    if (!Spread(lo, hi, &even[c], m, &centres[c]) && !Spread(middle - 0.5, middle + 0.5, &even[c], m, &centres[c]) &&
        !Spread(std::max(middle - half, -kLargest), std::min(middle + half, kLargest), &even[c], m, &centres[c])) {
      const std::string message =
          "Input column " + std::to_string(i) + " cannot hold " + std::to_string(m) + " centres in order";
      Refuse(message.c_str(), kWhere);
    }
    c += m;
  }
  network->SetWeightLayer(1, centres);
  return network;
}

namespace {

constexpr const char* kTrain = "TrainMirk";

// The error reported for a sum over rows: the root-mean-square error of the
// squares as TErrorRMSObj::Result divides it, the cross-entropy as it is.
double Reported(double sum, TErrorKind kind, int outputs, int rows) {
  if (kind == TErrorKind::CrossEntropy) return sum;
  if (rows == 0 || outputs == 0) return 0.0;
  return std::sqrt(sum / outputs / rows);
}

// The function minimised: the error sum plus the penalty of the existing
// rule arcs, with the absolute-value part of "LWF" kept apart, since it has
// no gradient at 0.
class TObjective {
 public:
  TObjective(const TFlatMirk& flat, const TRows& rows, TErrorKind kind, const TKQstructure* penalty)
      : flat(flat), rows(rows), kind(kind), penalty(penalty), rate(this->penalty.AbsoluteRate()) {
    for (size_t i = 0; i < flat.Size(); ++i) {
      if (flat.penalised[i]) penalised.push_back(i);
    }
    buffer.resize(penalised.size());
    columns.resize(static_cast<size_t>(rows.inputs));
    for (int i = 0; i < rows.inputs; ++i) {
      std::vector<double>& column = columns[static_cast<size_t>(i)];
      for (int r = 0; r < rows.count; ++r) column.push_back(rows.Input(r)[i]);
      std::sort(column.begin(), column.end());
    }
  }

  // Marks the trainable condition centres that lie on a row's input, within
  // a millionth of their input's span: the error has a kink there, and a
  // step that moves such a centre finds no descent.
  void HoldOnRows(std::span<const double> w, std::span<unsigned char> held) const {
    const size_t base = flat.Offset(1);
    for (int c = 0; c < flat.NumConditions(); ++c) {
      const size_t k = base + static_cast<size_t>(c);
      if (!flat.trainable[k]) continue;
      const std::vector<double>& column = columns[static_cast<size_t>(flat.InputOf(c))];
      if (column.empty()) continue;
      const double near = 1e-6 * (column.back() - column.front());
      const auto at = std::lower_bound(column.begin(), column.end(), w[k] - near);
      if (at != column.end() && *at <= w[k] + near) held[k] = 1;
    }
  }

  double Rate() const noexcept { return rate; }
  // The diagonal of the Gauss-Newton approximation of the error's second
  // derivatives at w (sum over rows of the squared output slopes, weighted
  // by the error's curvature in the output), plus the penalty's curvature.
  void CurvatureDiagonal(std::span<const double> w, std::span<double> diag) {
    std::fill(diag.begin(), diag.end(), 0.0);
    row.resize(flat.Size());
    for (int r = 0; r < rows.count; ++r) {
      for (int k = 0; k < rows.outputs; ++k) {
        flat.RowJacobian(w, rows.Input(r), k, row);
        double weight = 2.0;
        if (kind == TErrorKind::CrossEntropy) {
          const double y = std::clamp(flat.Output(k), 1e-6, 1.0 - 1e-6);
          weight = 1.0 / (y * (1.0 - y));
        }
        for (size_t i = 0; i < row.size(); ++i) diag[i] += weight * row[i] * row[i];
      }
    }
    for (const size_t i : penalised) diag[i] += std::max(0.0, penalty.SmoothCurvature(w[i]));
  }

  // Half the penalty's slope and curvature at weight i (0 for weights it
  // does not cover): its share in the normal equations of least squares.
  double HalfSlope(std::span<const double> w, size_t i) const {
    return flat.penalised[i] ? 0.5 * penalty.SmoothSlope(w[i]) : 0.0;
  }
  double HalfCurvature(std::span<const double> w, size_t i) const {
    return flat.penalised[i] ? 0.5 * std::max(0.0, penalty.SmoothCurvature(w[i])) : 0.0;
  }
  bool Penalised(size_t i) const noexcept { return flat.penalised[i] != 0; }

  // The penalty of the weights, as the error measures add it.
  double Penalty(std::span<const double> w) {
    if (penalty.IsNone()) return 0.0;
    for (size_t k = 0; k < penalised.size(); ++k) buffer[k] = w[penalised[k]];
    return penalty.Value(buffer, 1.0);
  }

  // Error sum over rows order[begin..end) with `share` of the penalty;
  // `smooth` gets the gradient without the absolute-value part, masked to
  // the trainable weights. Returns the whole function; *error the sum alone.
  double Evaluate(std::span<const double> w, std::span<const int> order, int begin, int end, double share,
                  std::span<double> smooth, double* error) {
    std::fill(smooth.begin(), smooth.end(), 0.0);
    const double sum = flat.Evaluate(w, rows, order, begin, end, kind, smooth);
    if (error != nullptr) *error = sum;
    for (const size_t i : penalised) smooth[i] += share * penalty.SmoothSlope(w[i]);
    for (size_t i = 0; i < smooth.size(); ++i) {
      if (!flat.trainable[i]) smooth[i] = 0.0;
    }
    return sum + share * Penalty(w);
  }

  // The steepest-descent direction's negative at w for the absolute-value
  // part with rate r: the one-sided slope that points downhill, 0 where
  // neither side does.
  void PseudoGradient(std::span<const double> w, std::span<const double> smooth, double r,
                      std::span<double> out) const {
    std::copy(smooth.begin(), smooth.end(), out.begin());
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

  // A penalised weight that a step carried across 0 (from the side
  // `orthant` gives) stops at 0.
  void ClipAtZero(std::span<double> w, std::span<const double> orthant) const {
    for (const size_t i : penalised) {
      if (w[i] * orthant[i] < 0.0) w[i] = 0.0;
    }
  }

  const TFlatMirk& flat;
  const TRows& rows;
  TErrorKind kind;

 private:
  TWeightPenalty penalty;
  double rate;
  std::vector<size_t> penalised;
  std::vector<double> buffer;
  std::vector<std::vector<double>> columns;  // each input's values, sorted
  std::vector<double> row;
};

double Dot(std::span<const double> a, std::span<const double> b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// Solves m x = b for the symmetric positive definite p x p matrix whose
// upper triangle m holds, by Cholesky factorisation in place; false when
// the matrix is not positive definite.
bool SolveSymmetric(std::vector<double>& m, const std::vector<double>& b, size_t p, std::vector<double>& x) {
  // m = U'U with U upper triangular, row after row; each earlier row k
  // takes its share out of row i in one contiguous sweep.
  for (size_t i = 0; i < p; ++i) {
    double* ui = m.data() + i * p;
    for (size_t k = 0; k < i; ++k) {
      const double* uk = m.data() + k * p;
      const double c = uk[i];
      if (c == 0.0) continue;
      for (size_t j = i; j < p; ++j) ui[j] -= c * uk[j];
    }
    if (!(ui[i] > 0.0)) return false;
    const double d = std::sqrt(ui[i]);
    ui[i] = d;
    for (size_t j = i + 1; j < p; ++j) ui[j] /= d;
  }
  x = b;
  for (size_t i = 0; i < p; ++i) {  // U'y = b
    double v = x[i];
    for (size_t k = 0; k < i; ++k) v -= m[k * p + i] * x[k];
    x[i] = v / m[i * p + i];
  }
  for (size_t i = p; i-- > 0;) {  // U x = y
    double v = x[i];
    for (size_t j = i + 1; j < p; ++j) v -= m[i * p + j] * x[j];
    x[i] = v / m[i * p + i];
  }
  return true;
}

// Line search for the strong Wolfe conditions (sufficient decrease, and a
// slope whose size has fallen below 0.9 of the start's): steps double while
// the function keeps falling steeply, then the bracket is narrowed by
// bisection. `trial(step)` evaluates a step, leaving its value in fStep, and
// returns the slope there. False when no step gives enough decrease.
template <class Trial>
bool WolfeSearch(double f0, double slope0, double first, Trial trial, double& fStep) {
  constexpr double kDecrease = 1e-4, kCurvature = 0.9;
  double low = 0.0, fLow = f0, high = 0.0;
  double step = first;
  bool bracketed = false;
  for (int tries = 0; tries < 40; ++tries) {
    const double slope = trial(step);
    if (!std::isfinite(fStep) || fStep > f0 + kDecrease * step * slope0 || (tries > 0 && fStep >= fLow)) {
      high = step;
      bracketed = true;
    } else {
      if (std::fabs(slope) <= -kCurvature * slope0) return true;
      if (bracketed && slope * (high - low) >= 0.0) high = low;
      if (!bracketed && slope >= 0.0) {
        high = low;
        bracketed = true;
      }
      low = step;
      fLow = fStep;
    }
    step = bracketed ? 0.5 * (low + high) : 2.0 * step;
    if (bracketed && std::fabs(high - low) < 1e-12 * std::max(1.0, high)) break;
  }
  // The best point seen with enough decrease, if any.
  if (low == 0.0) return false;
  trial(low);
  return true;
}

// One run from a starting point, epoch after epoch, reporting each epoch to
// `epochDone`, which answers whether to go on.
class TRun {
 public:
  TRun(TObjective& objective, const TTrainOptions& options, TRandom& random)
      : objective(objective), options(options), random(random), n(objective.flat.Size()) {}

  template <class EpochDone>
  void Lbfgs(std::vector<double>& x, EpochDone epochDone) {
    const int m = options.memory;
    std::vector<std::vector<double>> s, y;
    std::vector<double> rho;
    std::vector<double> g(n), pg(n), d(n), xNew(n), gNew(n), orthant(n), alpha(static_cast<size_t>(m));
    std::vector<unsigned char> held(n);
    std::vector<double> scale(n, 1.0);
    constexpr int kRescale = 25;
    int rescaled = 0;
    const double rate = objective.Rate();
    double error = 0.0;
    double f = objective.Evaluate(x, {}, 0, objective.rows.count, 1.0, g, &error);
    bool fresh = true;  // the memory is empty
    bool centresOut = false;
    for (int epoch = 1; epoch <= options.epochs; ++epoch) {
      objective.PseudoGradient(x, g, rate, pg);
      // Centres held on their limits take no part in the step.
      objective.flat.Held(x, pg, held);
      objective.HoldOnRows(x, held);
      if (centresOut) {
        for (size_t i = objective.flat.Offset(1); i < objective.flat.Offset(2); ++i) held[i] = 1;
      }
      for (size_t i = 0; i < n; ++i) {
        if (held[i]) pg[i] = 0.0;
      }
      // Two-loop recursion over the stored pairs, newest first.
      for (size_t i = 0; i < n; ++i) d[i] = -pg[i];
      const size_t k = s.size();
      for (size_t j = k; j-- > 0;) {
        alpha[j] = rho[j] * Dot(s[j], d);
        for (size_t i = 0; i < n; ++i) d[i] -= alpha[j] * y[j][i];
      }
      // The starting inverse curvature: the inverse of the Gauss-Newton
      // diagonal, refreshed every kRescale epochs, scaled to the newest pair.
      if (epoch % kRescale == 1 && epoch != rescaled) {
        rescaled = epoch;
        objective.CurvatureDiagonal(x, scale);
        double mean = 0.0;
        for (const double v : scale) mean += v;
        mean = std::max(mean / static_cast<double>(n), 1e-300);
        for (double& v : scale) v = 1.0 / (v + 1e-3 * mean);
      }
      double gamma = 1.0;
      if (k > 0) {
        double yDy = 0.0;
        for (size_t i = 0; i < n; ++i) yDy += y[k - 1][i] * scale[i] * y[k - 1][i];
        gamma = Dot(s[k - 1], y[k - 1]) / yDy;
      }
      for (size_t i = 0; i < n; ++i) d[i] *= gamma * scale[i];
      for (size_t j = 0; j < k; ++j) {
        const double beta = rho[j] * Dot(y[j], d);
        for (size_t i = 0; i < n; ++i) d[i] += s[j][i] * (alpha[j] - beta);
      }
      for (size_t i = 0; i < n; ++i) {
        if (held[i]) d[i] = 0.0;
      }
      if (rate != 0.0) {
        // Stay in the orthant the pseudo-gradient points into.
        for (size_t i = 0; i < n; ++i) {
          if (objective.Penalised(i) && d[i] * pg[i] >= 0.0) d[i] = 0.0;
          orthant[i] = x[i] != 0.0 ? x[i] : -pg[i];
        }
      }
      double slope = Dot(pg, d);
      if (!(slope < 0.0)) {
        s.clear(), y.clear(), rho.clear();
        for (size_t i = 0; i < n; ++i) d[i] = -pg[i];
        slope = Dot(pg, d);
        fresh = true;
        if (!(slope < 0.0)) return;  // stationary
      }
      double fNew = 0.0, errorNew = 0.0;
      // A trial step: the point on the projected path, its function value
      // and the slope along d there.
      const auto trial = [&](double step) {
        for (size_t i = 0; i < n; ++i) xNew[i] = x[i] + step * d[i];
        if (rate != 0.0) objective.ClipAtZero(xNew, orthant);
        objective.flat.Project(xNew);
        fNew = objective.Evaluate(xNew, {}, 0, objective.rows.count, 1.0, gNew, &errorNew);
        return Dot(gNew, d);
      };
      bool accepted = false;
      if (rate == 0.0) {
        accepted = WolfeSearch(f, slope, 1.0, trial, fNew);
      } else {
        // The absolute values' slope jumps at 0: halve the step until the
        // decrease along the projected path is enough.
        double step = 1.0;
        for (int tries = 0; tries < 40 && !accepted; ++tries, step *= 0.5) {
          trial(step);
          double decrease = 0.0;
          for (size_t i = 0; i < n; ++i) decrease += pg[i] * (xNew[i] - x[i]);
          accepted = std::isfinite(fNew) && fNew <= f + 1e-4 * decrease;
        }
      }
      if (!accepted) {
        // No step along this direction lowers the error: forget the pairs
        // and follow the gradient; where that fails too, a condition centre
        // sits on a row's kink, so try once without the centres; after that
        // the run has converged.
        if (fresh && centresOut) return;
        if (fresh) centresOut = true;
        s.clear(), y.clear(), rho.clear();
        fresh = true;
        --epoch;
        continue;
      }
      centresOut = false;
      std::vector<double> sNew(n), yNew(n);
      for (size_t i = 0; i < n; ++i) {
        sNew[i] = xNew[i] - x[i];
        yNew[i] = gNew[i] - g[i];
      }
      const double sy = Dot(sNew, yNew);
      if (sy > 1e-12 * Dot(yNew, yNew) && sy > 0.0) {
        if (static_cast<int>(s.size()) == m) {
          s.erase(s.begin()), y.erase(y.begin()), rho.erase(rho.begin());
        }
        s.push_back(std::move(sNew));
        y.push_back(std::move(yNew));
        rho.push_back(1.0 / sy);
        fresh = false;
      }
      x.swap(xNew);
      g.swap(gNew);
      f = fNew;
      error = errorNew;
      if (!epochDone(epoch, x, error)) return;
    }
  }

  // Levenberg-Marquardt on the squares: each epoch solves the normal
  // equations of the linearised residuals with the Jacobian of the free
  // weights (those not held on a limit), damped by lambda times their
  // diagonal; lambda falls after a step that lowers the error and rises
  // until one does.
  template <class EpochDone>
  void Marquardt(std::vector<double>& x, EpochDone epochDone) {
    const TRows& rows = objective.rows;
    const TFlatMirk& flat = objective.flat;
    std::vector<double> g(n), gNew(n), row(n), xNew(n);
    std::vector<unsigned char> held(n);
    std::vector<size_t> free;
    std::vector<double> a, b, m, step, jacobian;
    double error = 0.0, errorNew = 0.0;
    double f = objective.Evaluate(x, {}, 0, rows.count, 1.0, g, &error);
    double lambda = 1e-3;
    for (int epoch = 1; epoch <= options.epochs; ++epoch) {
      flat.Held(x, g, held);
      objective.HoldOnRows(x, held);
      free.clear();
      for (size_t i = 0; i < n; ++i) {
        if (flat.trainable[i] && !held[i]) free.push_back(i);
      }
      const size_t p = free.size();
      if (p == 0) return;
      a.assign(p * p, 0.0);
      b.assign(p, 0.0);
      jacobian.resize(p);
      for (int r = 0; r < rows.count; ++r) {
        for (int k = 0; k < rows.outputs; ++k) {
          flat.RowJacobian(x, rows.Input(r), k, row);
          const double residual = flat.Output(k) - rows.Target(r)[k];
          for (size_t j = 0; j < p; ++j) jacobian[j] = row[free[j]];
          // The upper triangle of J'J, skipping the zeros of sparse rows.
          for (size_t i = 0; i < p; ++i) {
            const double ji = jacobian[i];
            if (ji == 0.0) continue;
            b[i] += ji * residual;
            double* ai = a.data() + i * p;
            for (size_t j = i; j < p; ++j) ai[j] += ji * jacobian[j];
          }
        }
      }
      double largest = 0.0;
      for (size_t j = 0; j < p; ++j) {
        b[j] += objective.HalfSlope(x, free[j]);
        a[j * p + j] += objective.HalfCurvature(x, free[j]);
        largest = std::max(largest, a[j * p + j]);
      }
      const double floor = 1e-9 * std::max(largest, 1e-300);
      bool accepted = false;
      for (int tries = 0; tries < 30 && !accepted; ++tries) {
        m = a;
        for (size_t j = 0; j < p; ++j) m[j * p + j] += lambda * (a[j * p + j] + floor);
        if (!SolveSymmetric(m, b, p, step)) {
          lambda *= 10.0;
          continue;
        }
        xNew = x;
        for (size_t j = 0; j < p; ++j) xNew[free[j]] -= step[j];
        flat.Project(xNew);
        const double fNew = objective.Evaluate(xNew, {}, 0, rows.count, 1.0, gNew, &errorNew);
        if (std::isfinite(fNew) && fNew < f) {
          accepted = true;
          x.swap(xNew);
          g.swap(gNew);
          f = fNew;
          error = errorNew;
          lambda = std::max(lambda / 3.0, 1e-12);
        } else {
          lambda *= 4.0;
        }
      }
      if (!accepted) return;  // no damping finds a lower error: converged
      if (!epochDone(epoch, x, error)) return;
    }
  }

  template <class EpochDone>
  void Adam(std::vector<double>& x, EpochDone epochDone) {
    const int count = objective.rows.count;
    const int batch = options.batchSize == 0 ? count : std::min(options.batchSize, count);
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> g(n), pg(n), mean(n, 0.0), square(n, 0.0), before(n);
    constexpr double kBeta1 = 0.9, kBeta2 = 0.999, kEpsilon = 1e-8;
    double power1 = 1.0, power2 = 1.0;
    std::vector<double> none(n);
    for (int epoch = 1; epoch <= options.epochs; ++epoch) {
      // Fisher-Yates with draws of 30 bits.
      for (int i = count - 1; i > 0; --i) {
        const unsigned draw = (static_cast<unsigned>(random.Next()) << 15) | static_cast<unsigned>(random.Next());
        std::swap(order[static_cast<size_t>(i)], order[draw % static_cast<unsigned>(i + 1)]);
      }
      for (int begin = 0; begin < count; begin += batch) {
        const int end = std::min(count, begin + batch);
        const double share = static_cast<double>(end - begin) / count;
        objective.Evaluate(x, order, begin, end, share, g, nullptr);
        objective.PseudoGradient(x, g, share * objective.Rate(), pg);
        power1 *= kBeta1;
        power2 *= kBeta2;
        before = x;
        for (size_t i = 0; i < n; ++i) {
          if (!objective.flat.trainable[i]) continue;
          mean[i] = kBeta1 * mean[i] + (1.0 - kBeta1) * pg[i];
          square[i] = kBeta2 * square[i] + (1.0 - kBeta2) * pg[i] * pg[i];
          const double step =
              options.learningRate * (mean[i] / (1.0 - power1)) / (std::sqrt(square[i] / (1.0 - power2)) + kEpsilon);
          x[i] -= step;
        }
        if (objective.Rate() != 0.0) objective.ClipAtZero(x, before);
        objective.flat.Project(x);
      }
      double error = 0.0;
      objective.Evaluate(x, {}, 0, count, 1.0, none, &error);
      if (!epochDone(epoch, x, error)) return;
    }
  }

 private:
  TObjective& objective;
  const TTrainOptions& options;
  TRandom& random;
  size_t n;
};

void CheckOptions(const TTrainOptions& options) {
  if (options.epochs < 0) Refuse("Invalid number of epochs", kTrain);
  if (options.patience < 0) Refuse("Invalid patience", kTrain);
  if (options.restarts < 1) Refuse("Invalid number of restarts", kTrain);
  if (options.batchSize < 0) Refuse("Invalid batch size", kTrain);
  if (!(options.learningRate > 0.0) || !std::isfinite(options.learningRate)) Refuse("Invalid learning rate", kTrain);
  if (options.memory < 1) Refuse("Invalid L-BFGS memory", kTrain);
  if (!(options.minWeight <= options.maxWeight) || !std::isfinite(options.minWeight) ||
      !std::isfinite(options.maxWeight)) {
    Refuse("Invalid weight range", kTrain);
  }
  const TWeightPenalty penalty(&options.penalty);
  if (const char* key = penalty.InvalidKey()) {
    Refuse(("Penalty " + std::string(key) + " must be a finite number of at least 0").c_str(), kTrain);
  }
  if (options.method == TTrainMethod::Marquardt) {
    if (options.error != TErrorKind::Squares) Refuse("Levenberg-Marquardt needs the squares error", kTrain);
    if (penalty.AbsoluteRate() != 0.0) {
      Refuse("Levenberg-Marquardt takes no LWF penalty", kTrain);
    }
  }
}

}  // namespace

TTrainResult TrainMirk(TMirk& network, const Data& training, const Data* validation, const TTrainOptions& options) {
  CheckOptions(options);
  TFlatMirk flat(network);
  const TRows rows = detail::ReadRows(training, flat.NumInputs(), flat.NumOutputs(), kTrain);
  if (rows.count == 0) Refuse("Training data set has no rows", kTrain);
  // A NaN or an infinity in the rows makes every error and gradient NaN,
  // and training would end "successfully" with nothing learnt.
  detail::CheckRows(rows, true, options.error, "row", kTrain);
  TRows held;
  const bool monitorValidation = validation != nullptr && validation->GetNumDataRows() > 0;
  if (monitorValidation) {
    held = detail::ReadRows(*validation, flat.NumInputs(), flat.NumOutputs(), kTrain);
    detail::CheckRows(held, true, options.error, "validation row", kTrain);
  }
  if (options.pinEndCentres) {
    // The first and the last centre of every input.
    int inputs, conditions, rules, actions, outputs;
    std::vector<int> inputMF, outputMF;
    network.GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
    size_t c = flat.Offset(1);
    for (const int m : inputMF) {
      flat.trainable[c] = 0;
      flat.trainable[c + static_cast<size_t>(m) - 1] = 0;
      c += static_cast<size_t>(m);
    }
  }
  flat.exact = options.exactSigmoid;
  TObjective objective(flat, rows, options.error, &options.penalty);
  TRandom random(options.seed);

  const auto heldError = [&](std::span<const double> w) {
    if (!monitorValidation) return 0.0;
    return Reported(flat.Evaluate(w, held, {}, 0, held.count, options.error, {}), options.error, held.outputs,
                    held.count);
  };
  TTrainResult result;
  const std::vector<double> start = flat.Working();
  std::vector<double> best = start;
  {
    const double sum = flat.Evaluate(best, rows, {}, 0, rows.count, options.error, {});
    result.trainError = Reported(sum, options.error, rows.outputs, rows.count);
    result.validationError = monitorValidation ? heldError(best) : result.trainError;
  }
  double bestMonitored = result.validationError;

  for (int restart = 0; restart < options.restarts; ++restart) {
    std::vector<double> x = start;
    if (restart > 0) {
      for (size_t i = flat.Offset(2); i < flat.Offset(4); ++i) {
        if (flat.trainable[i])
          x[i] = options.minWeight == options.maxWeight ? options.minWeight
                                                        : random.Weight(options.minWeight, options.maxWeight);
      }
    }
    flat.Project(x);
    // A run is measured against its own start.
    double runBest = monitorValidation ? heldError(x)
                                       : Reported(flat.Evaluate(x, rows, {}, 0, rows.count, options.error, {}),
                                                  options.error, rows.outputs, rows.count);
    int sinceBetter = 0;
    const auto epochDone = [&](int epoch, std::span<const double> w, double errorSum) {
      TEpochRecord record;
      record.restart = restart;
      record.epoch = epoch;
      record.trainError = Reported(errorSum, options.error, rows.outputs, rows.count);
      record.validationError = monitorValidation ? heldError(w) : record.trainError;
      result.epochs.push_back(record);
      if (options.progress) options.progress(record);
      const double monitored = record.validationError;
      if (monitored < bestMonitored) {
        bestMonitored = monitored;
        best.assign(w.begin(), w.end());
        result.bestRestart = restart;
        result.bestEpoch = epoch;
        result.trainError = record.trainError;
        result.validationError = record.validationError;
      }
      if (monitored < runBest) {
        runBest = monitored;
        sinceBetter = 0;
      } else if (++sinceBetter >= options.patience && options.patience > 0) {
        return false;
      }
      return true;
    };
    TRun run(objective, options, random);
    if (options.method == TTrainMethod::Lbfgs) {
      run.Lbfgs(x, epochDone);
    } else if (options.method == TTrainMethod::Marquardt) {
      run.Marquardt(x, epochDone);
    } else {
      run.Adam(x, epochDone);
    }
  }
  // The errors of the result as the network computes them.
  flat.exact = true;
  result.trainError = Reported(flat.Evaluate(best, rows, {}, 0, rows.count, options.error, {}), options.error,
                               rows.outputs, rows.count);
  result.validationError = monitorValidation ? heldError(best) : result.trainError;
  // Numbers too large to train on (an infinite sum of squares, NaN
  // memberships): nothing was learnt, and no error to report.
  if (!std::isfinite(result.trainError)) Refuse("Training error is not a finite number", kTrain);
  if (!std::isfinite(result.validationError)) Refuse("Validation error is not a finite number", kTrain);
  flat.Store(network, best);
  return result;
}

void CheckTrainingData(const Data& data, int inputs, int outputs, TErrorKind kind) {
  static constexpr const char* kWhere = "CheckTrainingData";
  if (inputs < 0 || outputs < 0) Refuse("Invalid number of columns", kWhere);
  detail::CheckRows(detail::ReadRows(data, inputs, outputs, kWhere), true, kind, "row", kWhere);
}

TErrorGradient MirkErrorGradient(const TMirk& network, const Data& data, TErrorKind kind, const TKQstructure* penalty) {
  static constexpr const char* kWhere = "MirkErrorGradient";
  const TFlatMirk flat(network);
  const TRows rows = detail::ReadRows(data, flat.NumInputs(), flat.NumOutputs(), kWhere);
  TObjective objective(flat, rows, kind, penalty);
  TErrorGradient result;
  result.gradient.assign(flat.Size(), 0.0);
  std::vector<double> smooth(flat.Size());
  double sum = 0.0;
  const double total = objective.Evaluate(flat.Working(), {}, 0, rows.count, 1.0, smooth, &sum);
  // The absolute values' slope: the sign of the weight, none at 0.
  for (size_t i = 0; i < smooth.size(); ++i) {
    if (objective.Penalised(i) && flat.trainable[i] && flat.weights[i] != 0.0) {
      smooth[i] += flat.weights[i] > 0.0 ? objective.Rate() : -objective.Rate();
    }
  }
  if (kind == TErrorKind::CrossEntropy) {
    result.error = total;
    result.gradient = std::move(smooth);
    return result;
  }
  result.error = Reported(total, kind, rows.outputs, rows.count);
  if (result.error > 0.0) {
    // d sqrt(S / O / n) = dS / (2 O n sqrt(S / O / n)).
    const double scale = 1.0 / (2.0 * rows.outputs * rows.count * result.error);
    for (size_t i = 0; i < smooth.size(); ++i) result.gradient[i] = smooth[i] * scale;
  }
  return result;
}

TPruneCount PruneMirk(TMirk& network, double threshold) {
  const TFlatMirk flat(network);  // refuses a network off the plan
  constexpr std::pair<int, int> kRuleSets[] = {{TMirk::kConditionLayer, TMirk::kRuleLayer},
                                               {TMirk::kRuleLayer, TMirk::kActionLayer}};
  // Before anything changes: leaving such a set's weak arcs in place would
  // report a pruning that did not happen.
  for (const auto& [from, to] : kRuleSets) {
    const TBasicConnections& set = *network.GetConnections(from, to);
    if (!set.CanEditArc(TArcEdit::Remove)) {
      const std::string message = "The rule arcs from layer " + std::to_string(from) + " to layer " +
                                  std::to_string(to) + " are " + set.GetConnectionsNType() +
                                  " and cannot be removed";
      Refuse(message.c_str(), "PruneMirk");
    }
  }
  TPruneCount count;
  for (const auto& [from, to] : kRuleSets) {
    TBasicConnections& set = *network.GetConnections(from, to);
    const int fromSize = network.GetLayer(from)->GetNumNeurons();
    const int toSize = network.GetLayer(to)->GetNumNeurons();
    for (int f = 0; f < fromSize; ++f) {
      for (int t = 0; t < toSize; ++t) {
        if (!PassesMask(set.GetFlags(f, t), FMaskAll) || !(std::fabs(*set.GetWeight(f, t)) < threshold)) continue;
        set.RemoveWeight(f, t);
        ++count.arcs;
      }
    }
  }
  count.rules = network.PruneNodes();
  return count;
}

}  // namespace mirk

#include "Training/Optimisers.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace mirk::detail {
namespace {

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

// With no pairs stored, nothing yet tells L-BFGS how long a step to take.
// A step that moves a rule weight by more than this can land where the
// sigmoids saturate: the error has fallen, the slopes have all but vanished,
// and training stalls there. Such a step is searched again from one that
// moves no rule weight by more.
constexpr double kFirstMove = 2.0;

}  // namespace

TRun::TRun(TObjective& objective, const TTrainOptions& options, TRandom& random)
    : objective(objective), options(options), random(random), n(objective.flat.Size()) {}

void TRun::Lbfgs(std::vector<double>& x, const EpochDone& epochDone) {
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
    const auto search = [&](double first) {
      if (rate == 0.0) return WolfeSearch(f, slope, first, trial, fNew);
      // The absolute values' slope jumps at 0: halve the step until the
      // decrease along the projected path is enough.
      double step = first;
      for (int tries = 0; tries < 40; ++tries, step *= 0.5) {
        trial(step);
        double decrease = 0.0;
        for (size_t i = 0; i < n; ++i) decrease += pg[i] * (xNew[i] - x[i]);
        if (std::isfinite(fNew) && fNew <= f + 1e-4 * decrease) return true;
      }
      return false;
    };
    bool accepted = search(1.0);
    if (accepted && s.empty()) {
      double moved = 0.0, along = 0.0;
      for (size_t i = objective.flat.Offset(2); i < objective.flat.Offset(4); ++i) {
        moved = std::max(moved, std::fabs(xNew[i] - x[i]));
        along = std::max(along, std::fabs(d[i]));
      }
      if (moved > kFirstMove && !search(kFirstMove / along)) search(1.0);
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

void TRun::Marquardt(std::vector<double>& x, const EpochDone& epochDone) {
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

void TRun::Adam(std::vector<double>& x, const EpochDone& epochDone) {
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

}  // namespace mirk::detail

#include "Training/FlatMirk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "Common/Check.h"
#include "Common/Raise.h"
#include "DataObject/Data.h"
#include "Mirk/TConditionLayer.h"
#include "Mirk/TMirk.h"
#include "Mirk/WeightFlags.h"
#include "NeuralNets/ActFunctions.h"
#include "NeuralNets/DataRecall.h"

namespace mirk::detail {
namespace {

// The least distance between neighbouring condition centres, as a share of
// their input's span.
constexpr double kCentreGap = 1e-4;

// The least distance between neighbouring action centres, in training's
// [0, 1]: actions named by their centres' order (low, medium, high) keep
// that order and never stand for the same value. Outputs of very many
// actions get less, so that they still fit.
constexpr double kActionGap = 0.01;

// How far inside (0, 1) cross-entropy takes its slope for an output on 0 or 1.
constexpr double kEdge = 1e-6;

}  // namespace

TRows ReadRows(const Data& data, int inputs, int outputs, const char* where) {
  TDeliveredColumns delivered = DeliveredColumns(data);
  if (delivered.inputs.size() < static_cast<size_t>(inputs)) Refuse("Data set has too few inputs", where);
  if (delivered.outputs.size() < static_cast<size_t>(outputs)) Refuse("Data set has too few outputs", where);
  delivered.inputs.resize(static_cast<size_t>(inputs));
  delivered.outputs.resize(static_cast<size_t>(outputs));
  TRows rows;
  rows.count = data.GetNumDataRows();
  rows.inputs = inputs;
  rows.outputs = outputs;
  rows.firstRow = data.GetFirstRow();
  rows.capacity = std::max(data.GetNumRows(), 1);
  rows.x.resize(static_cast<size_t>(rows.count) * static_cast<size_t>(inputs));
  rows.t.resize(static_cast<size_t>(rows.count) * static_cast<size_t>(outputs));
  for (int k = 0; k < rows.count; ++k) {
    const int row = rows.DataRow(k);
    const size_t at = static_cast<size_t>(k);
    if (inputs > 0) {
      data.GetInputRow(row, std::span(rows.x).subspan(at * static_cast<size_t>(inputs), static_cast<size_t>(inputs)),
                       delivered.inputs);
    }
    if (outputs > 0) {
      data.GetOutputRow(row,
                        std::span(rows.t).subspan(at * static_cast<size_t>(outputs), static_cast<size_t>(outputs)),
                        delivered.outputs);
    }
  }
  rows.inputColumns = std::move(delivered.inputs);
  rows.outputColumns = std::move(delivered.outputs);
  return rows;
}

void CheckRows(const TRows& rows, bool targets, TErrorKind kind, const char* rowName, const char* where) {
  const auto refuse = [&](const char* what, int k, int column) {
    const std::string message = std::string(what) + " (" + rowName + " " + std::to_string(rows.DataRow(k)) +
                                ", column " + std::to_string(column) + ")";
    Refuse(message.c_str(), where);
  };
  for (int k = 0; k < rows.count; ++k) {
    for (int i = 0; i < rows.inputs; ++i) {
      if (!std::isfinite(rows.Input(k)[i])) {
        refuse("Input column is not finite", k, rows.inputColumns[static_cast<size_t>(i)]);
      }
    }
    if (!targets) continue;
    for (int o = 0; o < rows.outputs; ++o) {
      const double t = rows.Target(k)[o];
      const int column = rows.outputColumns[static_cast<size_t>(o)];
      if (!std::isfinite(t)) refuse("Expected output is not finite", k, column);
      if (kind == TErrorKind::CrossEntropy && !(t >= 0.0 && t <= 1.0)) {
        refuse("Cross-entropy targets must lie in [0, 1]", k, column);
      }
    }
  }
}

TFlatMirk::TFlatMirk(const TMirk& network) {
  std::vector<double> layers[4];
  for (int k = 1; k <= 4; ++k) layers[k - 1] = network.GetWeightLayer(k);
  std::vector<int> inputMF, outputMF;
  network.GetStructure(nI, nC, inputMF, nR, nA, outputMF, nO);
  offset.assign(5, 0);
  for (int k = 0; k < 4; ++k) {
    offset[static_cast<size_t>(k) + 1] = offset[static_cast<size_t>(k)] + layers[k].size();
    weights.insert(weights.end(), layers[k].begin(), layers[k].end());
  }
  trainable.assign(weights.size(), 0);
  penalised.assign(weights.size(), 0);

  for (int k = 1; k <= 4; ++k) {
    const TWeightFlags flags = GetWeightFlags(network, k);
    const auto at = static_cast<std::ptrdiff_t>(Offset(k));
    std::copy(flags.trainable.begin(), flags.trainable.end(), trainable.begin() + at);
    if (k == 2 || k == 3) std::copy(flags.exists.begin(), flags.exists.end(), penalised.begin() + at);
  }

  // Conditions: owner and neighbours.
  const auto& condition = dynamic_cast<const TConditionLayer&>(*network.GetLayer(TMirk::kConditionLayer));
  inputOf.resize(static_cast<size_t>(nC));
  left.assign(static_cast<size_t>(nC), -1);
  right.assign(static_cast<size_t>(nC), -1);
  for (int c = 0; c < nC; ++c) {
    const size_t i = static_cast<size_t>(c);
    inputOf[i] = condition.GetInputOf(c);
    const int mf = condition.GetMFIndex(c);
    if (mf > 0) left[i] = c - 1;
    if (mf + 1 < inputMF[static_cast<size_t>(inputOf[i])]) right[i] = c + 1;
  }
  // Action blocks per output.
  outputStart.assign(static_cast<size_t>(nO) + 1, 0);
  for (int k = 0; k < nO; ++k)
    outputStart[static_cast<size_t>(k) + 1] = outputStart[static_cast<size_t>(k)] + outputMF[static_cast<size_t>(k)];

  nzCond.resize(static_cast<size_t>(nC));
  nzMu.resize(static_cast<size_t>(nC));
  h.resize(static_cast<size_t>(nR));
  dh.resize(static_cast<size_t>(nR));
  g.resize(static_cast<size_t>(nA));
  dm.resize(static_cast<size_t>(nA));
  y.resize(static_cast<size_t>(nO));
  dy.resize(static_cast<size_t>(nO));
  num.resize(static_cast<size_t>(nO));
  den.resize(static_cast<size_t>(nO));
}

std::vector<double> TFlatMirk::Working() const {
  std::vector<double> w = weights;
  for (size_t i = Offset(2); i < Offset(4); ++i) {
    if (!penalised[i]) w[i] = 0.0;
  }
  return w;
}

void TFlatMirk::Store(TMirk& network, std::span<const double> w) const {
  MIRK_CHECK(w.size() == weights.size());
  for (int k = 1; k <= 4; ++k) {
    std::vector<double> layer(weights.begin() + static_cast<std::ptrdiff_t>(Offset(k)),
                              weights.begin() + static_cast<std::ptrdiff_t>(Offset(k + 1)));
    for (size_t i = 0; i < layer.size(); ++i) {
      if (trainable[Offset(k) + i]) layer[i] = w[Offset(k) + i];
    }
    network.SetWeightLayer(k, layer);
  }
}

double TFlatMirk::Sigmoid(double x) const noexcept {
  if (exact) return mirk::Sigmoid(x);
  return x < -500.0 ? 1e-300 : 1.0 / (1.0 + std::exp(-x));
}

// The layers' arithmetic exactly: a sum starts at +0.0 and takes its products
// in source order, and the layer adds it to a net input of 0.0. A product
// with a membership of 0 adds a zero, which changes no such sum, so only the
// nonzero memberships are visited.
int TFlatMirk::Forward(const double* w, const double* x) const {
  const double* centre = w + Offset(1);
  int nz = 0;
  for (int c = 0; c < nC; ++c) {
    const size_t i = static_cast<size_t>(c);
    const double mu = ConditionDegree(x[inputOf[i]], centre[i], left[i] >= 0 ? centre + left[i] : nullptr,
                                      right[i] >= 0 ? centre + right[i] : nullptr);
    if (mu != 0.0) {
      nzCond[static_cast<size_t>(nz)] = c;
      nzMu[static_cast<size_t>(nz)] = mu;
      ++nz;
    }
  }
  // Each sum keeps its order (sources upwards) while the loops run along
  // the stored rows of weights; absent arcs hold 0.0 and add nothing.
  const size_t rules = static_cast<size_t>(nR);
  std::fill(h.begin(), h.end(), 0.0);
  for (int k = 0; k < nz; ++k) {
    const double* from = w + Offset(2) + static_cast<size_t>(nzCond[static_cast<size_t>(k)]) * rules;
    const double mu = nzMu[static_cast<size_t>(k)];
    for (size_t r = 0; r < rules; ++r) h[r] += from[r] * mu;
  }
  for (size_t r = 0; r < rules; ++r) h[r] = Sigmoid(0.0 + h[r]);
  const size_t actions = static_cast<size_t>(nA);
  std::fill(g.begin(), g.end(), 0.0);
  for (size_t r = 0; r < rules; ++r) {
    const double* from = w + Offset(3) + r * actions;
    const double hr = h[r];
    for (size_t a = 0; a < actions; ++a) g[a] += from[a] * hr;
  }
  for (size_t a = 0; a < actions; ++a) g[a] = Sigmoid(0.0 + g[a]);
  const double* z = w + Offset(4);
  for (int k = 0; k < nO; ++k) {
    const size_t o = static_cast<size_t>(k);
    double numerator = 0.0;
    double denominator = 0.0;
    for (int a = outputStart[o]; a < outputStart[o + 1]; ++a) {
      numerator += g[static_cast<size_t>(a)] * z[a];
      denominator += g[static_cast<size_t>(a)];
    }
    num[o] = numerator;
    den[o] = denominator;
    y[o] = numerator == 0.0 || denominator == 0.0 ? 0.0 : numerator / denominator;
  }
  return nz;
}

double TFlatMirk::Evaluate(std::span<const double> w, const TRows& rows, std::span<const int> order, int begin, int end,
                           TErrorKind kind, std::span<double> grad, std::span<const double> squareWeight) const {
  MIRK_CHECK(w.size() == weights.size());
  MIRK_CHECK(rows.inputs == nI && rows.outputs == nO);
  MIRK_CHECK(grad.empty() || grad.size() == weights.size());
  MIRK_CHECK(squareWeight.empty() || squareWeight.size() == static_cast<size_t>(nO));
  double sum = 0.0;
  for (int n = begin; n < end; ++n) {
    const int row = order.empty() ? n : order[static_cast<size_t>(n)];
    const double* x = rows.Input(row);
    const double* t = rows.Target(row);
    const int nz = Forward(w.data(), x);
    // The error as the measures add it, and its slope per output.
    for (int k = 0; k < nO; ++k) {
      const size_t o = static_cast<size_t>(k);
      double slope = 0.0;
      if (kind == TErrorKind::Squares) {
        const double d = t[k] - y[o];
        sum += squareWeight.empty() ? d * d : squareWeight[o] * (d * d);
        slope = -2.0 * d;
      } else if (y[o] == 1.0 || y[o] == 0.0) {
        sum += t[k] == y[o] ? 0.0 : TErrorCrossEntropyObj::kCertainMiss;
        // The measure jumps here, and a slope of 0 would end training on
        // the jump: take the slope just inside, which leads back in.
        const double inside = y[o] == 0.0 ? kEdge : 1.0 - kEdge;
        slope = -t[k] / inside + (1.0 - t[k]) / (1.0 - inside);
      } else {
        sum += -t[k] * std::log(y[o]) - (1.0 - t[k]) * std::log(1.0 - y[o]);
        slope = -t[k] / y[o] + (1.0 - t[k]) / (1.0 - y[o]);
      }
      dy[o] = slope;
    }
    if (!grad.empty()) Backward(w.data(), x, nz, grad.data());
  }
  return sum;
}

void TFlatMirk::RowJacobian(std::span<const double> w, const double* x, int output, std::span<double> grad) const {
  MIRK_CHECK(w.size() == weights.size() && grad.size() == weights.size());
  MIRK_CHECK(output >= 0 && output < nO);
  const int nz = Forward(w.data(), x);
  std::fill(dy.begin(), dy.end(), 0.0);
  dy[static_cast<size_t>(output)] = 1.0;
  std::fill(grad.begin(), grad.end(), 0.0);
  Backward(w.data(), x, nz, grad.data());
}

double TFlatMirk::Output(int output) const { return y[static_cast<size_t>(output)]; }

// From the slopes dy of the outputs of the row that Forward left in the
// workspace back to every weight, added to grad.
void TFlatMirk::Backward(const double* w, const double* x, int nz, double* grad) const {
  const double* centre = w + Offset(1);
  const double* rule = w + Offset(2);
  const double* action = w + Offset(3);
  const double* z = w + Offset(4);
  double* gCentre = grad + Offset(1);
  double* gRule = grad + Offset(2);
  double* gAction = grad + Offset(3);
  double* gZ = grad + Offset(4);
  std::fill(dm.begin(), dm.end(), 0.0);
  bool any = false;
  for (int k = 0; k < nO; ++k) {
    const size_t o = static_cast<size_t>(k);
    const double slope = dy[o];
    // A numerator of 0 (every action centre at 0) still gives y = num / den
    // and its slopes; only a denominator of 0 holds the output at 0.
    if (slope == 0.0 || den[o] == 0.0) continue;
    any = true;
    for (int a = outputStart[o]; a < outputStart[o + 1]; ++a) {
      const size_t i = static_cast<size_t>(a);
      gZ[a] += slope * g[i] / den[o];
      const double dg = slope * (z[a] - y[o]) / den[o];
      dm[i] = dg * g[i] * (1.0 - g[i]);
    }
  }
  if (!any) return;
  const size_t rules = static_cast<size_t>(nR);
  const size_t actions = static_cast<size_t>(nA);
  for (size_t r = 0; r < rules; ++r) {
    const double hr = h[r];
    const double* v = action + r * actions;
    double* gv = gAction + r * actions;
    double back = 0.0;
    for (size_t a = 0; a < actions; ++a) {
      gv[a] += dm[a] * hr;
      back += dm[a] * v[a];
    }
    dh[r] = back * hr * (1.0 - hr);  // the slope at the rule's net input
  }
  for (int k = 0; k < nz; ++k) {
    const size_t c = static_cast<size_t>(nzCond[static_cast<size_t>(k)]);
    const double mu = nzMu[static_cast<size_t>(k)];
    const double* wc = rule + c * rules;
    double* gc = gRule + c * rules;
    double back = 0.0;
    for (size_t r = 0; r < rules; ++r) {
      gc[r] += dh[r] * mu;
      back += dh[r] * wc[r];
    }
    // The degree's slopes in its own centre and its neighbours', case by
    // case as ConditionDegree decides; shoulders and zeros are flat.
    const double xc = x[inputOf[c]];
    const double cc = centre[c];
    const int l = left[c];
    const int rr = right[c];
    if ((l < 0 && xc <= cc) || (rr < 0 && xc >= cc)) continue;
    if (xc >= cc && xc < centre[rr]) {
      const double d = centre[rr] - cc;
      gCentre[c] += back * (centre[rr] - xc) / (d * d);
      gCentre[rr] += back * (xc - cc) / (d * d);
    } else if (xc <= cc && xc > centre[l]) {
      const double e = cc - centre[l];
      gCentre[c] -= back * (xc - centre[l]) / (e * e);
      gCentre[l] -= back * (cc - xc) / (e * e);
    }
  }
}

namespace {

// The nearest point, in the least-squares sense, to c[begin..end) in which
// every centre lies at least `gap` above its left neighbour and within
// [low, high], moving only the movable ones: each run of movable centres
// between fixed ones is pooled where it is out of order (pool adjacent
// violators, after shifting centre i down by i * gap so that the order is
// plain), then clipped to its fixed neighbours and the bounds.
void Order(double* c, const unsigned char* movable, int begin, int end, double gap, double low, double high,
           std::vector<double>& sums, std::vector<int>& counts) {
  for (int first = begin; first < end;) {
    if (!movable[first]) {
      ++first;
      continue;
    }
    int last = first;
    while (last < end && movable[last]) ++last;
    const auto shifted = [&](int i) { return c[i] - (i - begin) * gap; };
    const double lo = first > begin ? shifted(first - 1) : low;
    const double hi = last < end ? shifted(last) : high - (last - 1 - begin) * gap;
    sums.clear();
    counts.clear();
    for (int i = first; i < last; ++i) {
      sums.push_back(shifted(i));
      counts.push_back(1);
      while (sums.size() > 1) {
        const size_t k = sums.size() - 1;
        if (sums[k - 1] * counts[k] <= sums[k] * counts[k - 1]) break;
        sums[k - 1] += sums[k];
        counts[k - 1] += counts[k];
        sums.pop_back();
        counts.pop_back();
      }
    }
    int i = first;
    for (size_t k = 0; k < sums.size(); ++k) {
      const double mean = std::clamp(sums[k] / counts[k], std::min(lo, hi), hi);
      // A centre left alone keeps its bits: shifting back and forth could
      // round it.
      if (counts[k] == 1 && mean == sums[k]) {
        ++i;
        continue;
      }
      for (int j = 0; j < counts[k]; ++j, ++i) c[i] = mean + (i - begin) * gap;
    }
    first = last;
  }
}

// Calls f(begin, end, gap) for the conditions [begin, end) of each input
// and the least distance kept between their centres. Condition centres never
// meet: two equal ones would make a function jump where a row lies on them.
template <class F>
void ForEachInput(const std::vector<int>& inputOf, const double* centre, F f) {
  const int n = static_cast<int>(inputOf.size());
  for (int begin = 0; begin < n;) {
    int end = begin + 1;
    while (end < n && inputOf[static_cast<size_t>(end)] == inputOf[static_cast<size_t>(begin)]) ++end;
    const double span = centre[end - 1] - centre[begin];
    f(begin, end, std::isfinite(span) && span > 0.0 ? span * kCentreGap : 0.0);
    begin = end;
  }
}

}  // namespace

double TFlatMirk::ActionGap(int output) const {
  const int actions = outputStart[static_cast<size_t>(output) + 1] - outputStart[static_cast<size_t>(output)];
  return actions < 2 ? 0.0 : std::min(kActionGap, 0.5 / (actions - 1));
}

void TFlatMirk::Held(std::span<const double> w, std::span<const double> slope, std::span<unsigned char> held) const {
  std::fill(held.begin(), held.end(), 0);
  // A centre is held where it lies on a limit, a neighbour's or a bound,
  // and descent would push it past.
  const auto mark = [&](size_t base, int begin, int end, double gap, double low, double high) {
    const double* c = w.data() + base;
    const double tolerance = 1e-9 * std::max(std::fabs(c[end - 1] - c[begin]), 1e-300);
    for (int i = begin; i < end; ++i) {
      const size_t k = base + static_cast<size_t>(i);
      if (!trainable[k] || slope[k] == 0.0) continue;
      const double floor = i > begin ? c[i - 1] + gap : low;
      const double ceiling = i + 1 < end ? c[i + 1] - gap : high;
      if ((slope[k] > 0.0 && c[i] <= floor + tolerance) || (slope[k] < 0.0 && c[i] >= ceiling - tolerance)) {
        held[k] = 1;
      }
    }
  };
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  ForEachInput(inputOf, w.data() + Offset(1),
               [&](int begin, int end, double gap) { mark(Offset(1), begin, end, gap, -kInfinity, kInfinity); });
  for (int k = 0; k < nO; ++k) {
    mark(Offset(4), outputStart[static_cast<size_t>(k)], outputStart[static_cast<size_t>(k) + 1], ActionGap(k), 0.0,
         1.0);
  }
}

void TFlatMirk::Project(std::span<double> w) const {
  std::vector<double> sums;
  std::vector<int> counts;
  double* centre = w.data() + Offset(1);
  const unsigned char* cTrainable = trainable.data() + Offset(1);
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  ForEachInput(inputOf, centre, [&](int begin, int end, double gap) {
    Order(centre, cTrainable, begin, end, gap, -kInfinity, kInfinity, sums, counts);
  });
  // Action centres stay within [0, 1], so the outputs do.
  double* z = w.data() + Offset(4);
  const unsigned char* zTrainable = trainable.data() + Offset(4);
  for (int k = 0; k < nO; ++k) {
    Order(z, zTrainable, outputStart[static_cast<size_t>(k)], outputStart[static_cast<size_t>(k) + 1], ActionGap(k),
          0.0, 1.0, sums, counts);
  }
}

}  // namespace mirk::detail

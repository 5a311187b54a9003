/*
 * Builds, for each output of the squares error, an affine scale [lo, hi] that carries the targets
 * into training's [0, 1] and moves the action centres between that scale and the network's units.
 * The constructor reads the targets' range and the current centres once. TargetsToScale and
 * CentresToScale then run before training, and CentresToUnits runs after it, all sharing lo_ and
 * hi_. identity_ stays true only when no output's scale was changed.
 */
#include "Training/TargetScale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Common/Raise.h"

namespace mirk::detail {

namespace {

// The share of training's scale the targets' range fills, centred.
constexpr double kTargetLow = 0.1;
constexpr double kTargetHigh = 0.9;

}  // namespace

TTargetScale::TTargetScale(const TFlatMirk& flat, std::span<const double> w, const TRows& rows, TErrorKind kind,
                           const char* where) {
  const int outputs = flat.NumOutputs();
  lo_.assign(static_cast<size_t>(outputs), 0.0);
  hi_.assign(static_cast<size_t>(outputs), 1.0);
  centresInUnits_.assign(static_cast<size_t>(outputs), 0);
  squareWeight_.assign(static_cast<size_t>(outputs), 1.0);
  // Cross-entropy outputs keep the [0, 1] defaults, weight 1 and identity.
  if (kind != TErrorKind::Squares) return;
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (int k = 0; k < outputs; ++k) {
    const size_t o = static_cast<size_t>(k);
    double tlo = kInfinity, thi = -kInfinity;
    for (int r = 0; r < rows.count; ++r) {
      tlo = std::min(tlo, rows.Target(r)[k]);
      thi = std::max(thi, rows.Target(r)[k]);
    }
    double clo = kInfinity, chi = -kInfinity;
    bool frozen = false;
    for (int a = flat.FirstAction(k); a < flat.FirstAction(k + 1); ++a) {
      // The centres of output k sit after Offset(4), one per action. An output with no actions
      // leaves clo and chi infinite, and that counts as inside [0, 1].
      const size_t i = flat.Offset(4) + static_cast<size_t>(a);
      clo = std::min(clo, w[i]);
      chi = std::max(chi, w[i]);
      frozen = frozen || !flat.trainable[i];
    }
    // A frozen centre keeps its value in units: training cannot rewrite it.
    const bool centresInside = clo >= 0.0 && chi <= 1.0 && !frozen;
    // With nothing outside [0, 1], the output keeps [0, 1] and a square weight of 1.
    if (tlo >= 0.0 && thi <= 1.0 && clo >= 0.0 && chi <= 1.0) continue;
    double lo, hi;
    if (thi > tlo) {
      // For example, targets from 10 to 50 give a span of 50, so lo is 5 and hi is 55; then 10
      // maps to 0.1 and 50 to 0.9.
      const double span = (thi - tlo) / (kTargetHigh - kTargetLow);
      lo = tlo - kTargetLow * span;
      hi = thi + (1.0 - kTargetHigh) * span;
    } else {
      // One value alone: any scale holds it; one of its own size keeps
      // 0.5 from vanishing in the rounding of a large one.
      const double half = std::max(0.5, std::fabs(tlo) * 0x1p-20);
      lo = tlo - half;
      hi = tlo + half;
    }
    // Centres left in units widen the scale to cover them and are flagged for CentresToScale.
    // Centres inside [0, 1] are not flagged, because they are read as already in training's scale.
    if (!centresInside) {
      lo = std::min(lo, clo);
      hi = std::max(hi, chi);
      centresInUnits_[o] = 1;
    }
    const double width = hi - lo;
    // The negated test also catches a NaN width.
    if (!std::isfinite(width) || !(width > 0.0)) {
      const std::string message =
          "Expected outputs span too wide a range (column " + std::to_string(rows.outputColumns[o]) + ")";
      Refuse(message.c_str(), where);
    }
    lo_[o] = lo;
    hi_[o] = hi;
    squareWeight_[o] = width * width;
    identity_ = false;
  }
  for (size_t o = 0; o < lo_.size(); ++o) {
    // Widths are compared exactly, so any difference gives a common width of 0.
    if (hi_[o] - lo_[o] != hi_[0] - lo_[0]) {
      commonWidth_ = 0.0;
      return;
    }
  }
  if (!lo_.empty()) commonWidth_ = hi_[0] - lo_[0];
}

void TTargetScale::TargetsToScale(TRows& rows) const {
  if (identity_) return;
  for (int r = 0; r < rows.count; ++r) {
    double* t = rows.t.data() + static_cast<size_t>(r) * static_cast<size_t>(rows.outputs);
    for (int k = 0; k < rows.outputs; ++k) {
      const size_t o = static_cast<size_t>(k);
      // For example, with lo 5 and hi 55, a target of 30 becomes 0.5.
      if (lo_[o] != 0.0 || hi_[o] != 1.0) t[k] = (t[k] - lo_[o]) / (hi_[o] - lo_[o]);
    }
  }
}

void TTargetScale::CentresToScale(const TFlatMirk& flat, std::span<double> w) const {
  for (int k = 0; k < flat.NumOutputs(); ++k) {
    const size_t o = static_cast<size_t>(k);
    if (!centresInUnits_[o]) continue;
    for (int a = flat.FirstAction(k); a < flat.FirstAction(k + 1); ++a) {
      double& c = w[flat.Offset(4) + static_cast<size_t>(a)];
      c = (c - lo_[o]) / (hi_[o] - lo_[o]);
    }
  }
}

void TTargetScale::CentresToUnits(const TFlatMirk& flat, std::span<double> w, std::span<const double> given) const {
  for (int k = 0; k < flat.NumOutputs(); ++k) {
    const size_t o = static_cast<size_t>(k);
    if (lo_[o] == 0.0 && hi_[o] == 1.0) continue;
    for (int a = flat.FirstAction(k); a < flat.FirstAction(k + 1); ++a) {
      const size_t i = flat.Offset(4) + static_cast<size_t>(a);
      // Trainable centres are mapped back even when they started inside [0, 1]. Frozen centres are
      // copied from `given`, so no round trip through the scale changes their bits.
      w[i] = flat.trainable[i] ? lo_[o] + (hi_[o] - lo_[o]) * w[i] : given[i];
    }
  }
}

}  // namespace mirk::detail

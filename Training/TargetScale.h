// Internal to training, not installed: the units of each output. Training
// works with action centres in [0, 1]; targets of the squares error in any
// other units are mapped into that scale for training, and the centres
// mapped back into the targets' units after it. The centre of gravity is
// affine in the action centres, so mapping them by c -> lo + (hi - lo) c
// maps the output the same way.
#pragma once

#include <span>
#include <vector>

#include "Training/FlatMirk.h"

namespace mirk::detail {

class TTargetScale {
 public:
  // Each output of the squares error whose training targets or action
  // centres (in w, laid out as flat's) leave [0, 1] gets a scale: the
  // targets' range fills [0.1, 0.9] of it, which leaves the centre of
  // gravity room to reach them; where the centres leave [0, 1] too (a
  // network trained in its targets' units before), the scale also holds
  // them, so that such a network keeps its units. Trainable centres inside
  // [0, 1] are taken to be in training's scale already (a new network's). Every
  // other output, and every cross-entropy output, keeps [0, 1] as it is.
  // TException "Expected outputs span too wide a range (column 2)"
  // (category "Bad Parameter", where `where`) when the scale's width is not
  // a finite number. Squares too large for a double in units make the
  // errors in units infinite, as they are without a scale.
  TTargetScale(const TFlatMirk& flat, std::span<const double> w, const TRows& rows, TErrorKind kind,
               const char* where);

  // No output is mapped: training runs exactly as on [0, 1].
  bool Identity() const noexcept { return identity_; }
  double Low(int output) const { return lo_[static_cast<size_t>(output)]; }
  double High(int output) const { return hi_[static_cast<size_t>(output)]; }

  // The targets in training's scale.
  void TargetsToScale(TRows& rows) const;
  // The action centres of w from the network's units into training's
  // scale, and back: trainable centres mapped, the others restored from
  // `given` (the network's own), bit for bit.
  void CentresToScale(const TFlatMirk& flat, std::span<double> w) const;
  void CentresToUnits(const TFlatMirk& flat, std::span<double> w, std::span<const double> given) const;
  // (hi - lo)^2 of each output: the weight that turns its squares in
  // training's scale into squares in its units.
  std::span<const double> SquareWeights() const noexcept { return squareWeight_; }
  // The width (hi - lo) all outputs share, 1 for those kept as they are;
  // 0 where they differ. With one, an error in training's scale times it is
  // the error in units.
  double CommonWidth() const noexcept { return commonWidth_; }

 private:
  bool identity_ = true;
  std::vector<double> lo_, hi_;
  std::vector<unsigned char> centresInUnits_;
  std::vector<double> squareWeight_;
  double commonWidth_ = 1.0;
};

}  // namespace mirk::detail

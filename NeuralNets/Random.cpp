/*
 * Keeps one process-wide generator and computes TRandom's state step and its scaling of a draw
 * into a weight range.
 */
#include "NeuralNets/Random.h"

namespace mirk {
namespace {

TRandom processWide;

}  // namespace

int TRandom::Next() noexcept {
  state = state * 22695477u + 1u;
  return static_cast<int>((state >> 16) & 0x7FFFu);
}

double TRandom::Weight(double min, double max) noexcept {
  // Taking % 32767 maps 32767 to 0, so r runs from 0 to 32766 and the factor stays below 1.
  const long double r = Next() % 32767;
  const long double lo = min;
  const long double hi = max;
  return static_cast<double>(lo + r * (1.0L / 32767.0L) * (hi - lo));
}

int NextRandom() noexcept { return processWide.Next(); }

double RandomWeight(double min, double max) noexcept { return processWide.Weight(min, max); }

namespace detail {

void ResetRandomForTesting() noexcept { processWide = TRandom(1); }

}  // namespace detail
}  // namespace mirk

// The pseudo-random sequence that randomises weights: a linear congruential
// generator with a 32-bit state. The process-wide sequence starts at 1 and is
// never reseeded, so a given program run draws a given network; TRandom is
// the same generator with a state of its own, for callers that need a
// sequence of their own (training draws restarts and mini-batches from one
// seeded by its options).
#pragma once

#include <cstdint>

#include "Common/Export.h"

namespace mirk {

class MIRK_API TRandom {
 public:
  explicit TRandom(std::uint32_t seed = 1) noexcept : state(seed) {}

  // Advances the state (s = s * 22695477 + 1, modulo 2^32) and returns
  // (s >> 16) & 0x7FFF, a value from 0 to 32767.
  int Next() noexcept;
  // One draw: min + (r mod 32767) * (1/32767) * (max - min), computed in
  // extended precision and rounded to double once. Never reaches max unless
  // min equals max.
  double Weight(double min, double max) noexcept;

 private:
  std::uint32_t state;
};

// The process-wide sequence: TRandom::Next and TRandom::Weight of one
// generator that starts at 1.
MIRK_API int NextRandom() noexcept;
MIRK_API double RandomWeight(double min, double max) noexcept;

namespace detail {
// For tests only: puts the state back to 1. The library never calls it.
MIRK_API void ResetRandomForTesting() noexcept;
}  // namespace detail

}  // namespace mirk

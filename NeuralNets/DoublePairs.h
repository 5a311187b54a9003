// Internal to the library, not installed.
// Pairs of doubles in one register, through the compilers' vector
// extension (g++ and clang). Each lane rounds exactly as a scalar double
// operation does, so code on pairs gives the same bits as code on doubles.
#pragma once

#include <cstdint>
#include <cstring>

namespace mirk::detail {

using V2 = double __attribute__((vector_size(16)));
using V2Bits = std::int64_t __attribute__((vector_size(16)));

inline V2 Load(const double* p) {
  V2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace mirk::detail

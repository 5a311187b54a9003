// The two Mirk networks the recall benchmarks measure: a small one (4 inputs
// x 5, 20 rules, 1 output x 5) and a large one (64 x 7, 1024 rules, 8 x 7),
// with weights drawn as a new network gets them.
#pragma once

#include <vector>

#include "Mirk/TMirk.h"

namespace mirk::bench {

struct MirkSize {
  int inputs, inputMF, rules, outputs, outputMF;
};

constexpr MirkSize kSmall{4, 5, 20, 1, 5};
constexpr MirkSize kLarge{64, 7, 1024, 8, 7};

inline TMirk MakeMirk(const MirkSize& size) {
  const std::vector<int> inputMF(static_cast<size_t>(size.inputs), size.inputMF);
  const std::vector<int> outputMF(static_cast<size_t>(size.outputs), size.outputMF);
  TMirk net(size.inputs, inputMF, size.rules, outputMF, size.outputs);
  net.InitWeights(-1.0, 1.0);
  return net;
}

}  // namespace mirk::bench

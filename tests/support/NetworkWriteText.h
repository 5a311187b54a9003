// Helpers for the network writer's tests.
#pragma once

#include <sstream>
#include <string>

#include "FileHandler/NetworkWriter.h"
#include "NeuralNets/TBasicNetwork.h"

namespace mirk::test {

// The text WriteNetwork produces for net.
inline std::string WriteText(TBasicNetwork& net) {
  ScratchBuffer buffer;
  std::ostringstream out;
  WriteNetwork(buffer, out, net);
  return out.str();
}

}  // namespace mirk::test

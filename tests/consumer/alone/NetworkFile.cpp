// FileHandler/NetworkFile.h alone: the networks it hands out can be used.
#include "FileHandler/NetworkFile.h"

#include <istream>
#include <memory>

int LayersOf(mirk::ScratchBuffer& buffer, std::istream& in) {
  const std::unique_ptr<mirk::TBasicNetwork> loaded = mirk::LoadNetwork(buffer, "fan.mirk");
  const std::unique_ptr<mirk::TBasicNetwork> read = mirk::ReadNetwork(buffer, in);
  return loaded->GetNumLayers() + read->GetNumLayers();
}

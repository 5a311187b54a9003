// Training/MirkTraining.h alone: the network it makes can be used.
#include "Training/MirkTraining.h"

#include <memory>

int NewRules(const mirk::TMirkShape& shape, const mirk::Data& data) {
  const std::unique_ptr<mirk::TMirk> network = mirk::NewMirk(shape, data);
  return network->GetNumLayers();
}

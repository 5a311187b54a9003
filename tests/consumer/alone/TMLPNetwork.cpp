// NeuralNets/TMLPNetwork.h alone: the data sets its recall hands out can be
// used.
#include "NeuralNets/TMLPNetwork.h"

#include <memory>

int RowsRecalled(mirk::TMLPNetwork& network, mirk::Data* data) {
  const std::unique_ptr<mirk::Data> result = network.Recall(data);
  std::unique_ptr<mirk::Data> outputs;
  network.RecallOutputOnly(data, outputs);
  return result->GetNumDataRows() + outputs->GetNumOutputs();
}

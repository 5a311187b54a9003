// Mirk/TMirk.h alone: the data sets its recall hands out can be used.
#include "Mirk/TMirk.h"

#include <memory>

int RowsRecalled(mirk::TMirk& network, mirk::Data* data) {
  std::unique_ptr<mirk::Data> result, outputs;
  network.Recall(data, result);
  network.RecallOutputOnly(data, outputs);
  return result->GetNumDataRows() + outputs->GetNumOutputs() + network.NewArcsIterator()->HasArc();
}

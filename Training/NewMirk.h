// A new Mirk network shaped for a data set: condition centres over each
// input's range in the data, rule weights drawn at random.
#pragma once

#include <memory>
#include <vector>

#include "Common/Export.h"
#include "DataObject/Data.h"
#include "Mirk/TMirk.h"

namespace mirk {

// Membership counts of every input, the number of rules, membership counts
// of every output.
struct MIRK_API TMirkShape {
  std::vector<int> inputMF;
  int rules = 0;
  std::vector<int> outputMF;
};

// A new network of the shape for the data set: every input's condition
// centres spread evenly over the range of its column in the data's occupied
// rows (ResetCentres, then stretched from [0, 1]), strictly increasing: a
// column too narrow for that (a constant one) gets the range middle - 0.5
// to middle + 0.5, or middle -+ 2^-20 |middle| where 0.5 vanishes in the
// rounding of so large a middle. Rule weights are drawn from [minWeight,
// maxWeight) by InitWeights from the process-wide generator, action centres
// spread evenly over [0, 1]. Refusals, TException (category "Bad
// Parameter", where "NewMirk"), besides those of the TMirk constructor:
// "Invalid weight range" (also for one that is not finite), "Data set has
// no rows", "Data set has too few inputs" (or "outputs"), "Input column is
// not finite (row 4, column 1)", "Input column 2 cannot hold 5 centres in
// order". Rows are read as TrainMirk reads them; the place named is the
// data's own row and column index.
MIRK_API std::unique_ptr<TMirk> NewMirk(const TMirkShape& shape, const Data& data, double minWeight = -1.0,
                                        double maxWeight = 1.0);

}  // namespace mirk

// The error a Mirk network is trained on and its gradient with respect to
// every weight.
#pragma once

#include <vector>

#include "Common/Export.h"
#include "DataObject/Data.h"
#include "KQmessage/KQML.h"
#include "Mirk/TMirk.h"

namespace mirk {

// The error a network is trained on: the root-mean-square error of the
// squares, or the cross-entropy of outputs meant as probabilities.
enum class TErrorKind { Squares, CrossEntropy };

// The error of the network over the data set as the error measures compute
// it (TErrorRMSObj or TErrorCrossEntropyObj, with AddPenalty of the
// existing arcs of weight layers 2 and 3), and its gradient with respect to
// every weight, laid out as the four weight layers of GetWeightLayer one
// after the other. Weights that do not exist or are not trainable get 0.
// The slopes hold wherever the error is differentiable, on the limits
// training projects onto too (action centres on 0, on 1 or equal to a
// neighbour, every one at 0 included). Where an output is exactly 0 or 1,
// cross-entropy has no slope (it jumps to its certain miss there unless the
// target equals the output): the slope given is that of an output 1e-6
// inside, which leads training back in. threads share the rows out as
// training does (TTrainOptions::threads): every count gives the same bits;
// below 1 throws TException ("Invalid thread count", category "Bad
// Parameter", where "MirkErrorGradient").
struct MIRK_API TErrorGradient {
  double error = 0.0;
  std::vector<double> gradient;
};
MIRK_API TErrorGradient MirkErrorGradient(const TMirk& network, const Data& data, TErrorKind kind,
                                          const TKQstructure* penalty = nullptr, int threads = 1);

}  // namespace mirk

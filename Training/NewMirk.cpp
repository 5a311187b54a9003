#include "Training/NewMirk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Common/Raise.h"
#include "DataObject/Data.h"
#include "Mirk/TMirk.h"
#include "Training/FlatMirk.h"

namespace mirk {

using detail::TRows;

namespace {

// Centres c[0..m) spread over [lo, hi] from the even ones u of [0, 1], the
// ends exactly at lo and hi, without overflow where hi - lo is beyond the
// largest double. False when they do not rise strictly.
bool Spread(double lo, double hi, const double* u, size_t m, double* c) {
  const double span = hi - lo;
  for (size_t j = 0; j < m; ++j) {
    c[j] = j == 0 ? lo : j + 1 == m ? hi : std::isfinite(span) ? lo + span * u[j] : lo * (1.0 - u[j]) + hi * u[j];
    if (j > 0 && !(c[j] > c[j - 1])) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<TMirk> NewMirk(const TMirkShape& shape, const Data& data, double minWeight, double maxWeight) {
  static constexpr const char* kWhere = "NewMirk";
  if (!(minWeight <= maxWeight) || !std::isfinite(minWeight) || !std::isfinite(maxWeight)) {
    Refuse("Invalid weight range", kWhere);
  }
  if (data.GetNumDataRows() == 0) Refuse("Data set has no rows", kWhere);
  const int numInputs = static_cast<int>(shape.inputMF.size());
  const int numOutputs = static_cast<int>(shape.outputMF.size());
  const TRows rows = detail::ReadRows(data, numInputs, numOutputs, kWhere);
  detail::CheckRows(rows, false, TErrorKind::Squares, "row", kWhere);
  auto network = std::make_unique<TMirk>(numInputs, shape.inputMF, shape.rules, shape.outputMF, numOutputs);
  network->InitWeights(minWeight, maxWeight);
  const std::vector<double> even = network->GetWeightLayer(1);
  std::vector<double> centres(even.size());
  size_t c = 0;
  for (int i = 0; i < numInputs; ++i) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (int r = 0; r < rows.count; ++r) {
      lo = std::min(lo, rows.Input(r)[i]);
      hi = std::max(hi, rows.Input(r)[i]);
    }
    const size_t m = static_cast<size_t>(shape.inputMF[static_cast<size_t>(i)]);
    // A column too narrow for its centres in order (a constant one) gets
    // its middle +- 0.5, or +- a millionth of the middle's size where 0.5
    // vanishes in its rounding.
    const double middle = std::isfinite(hi - lo) ? lo + 0.5 * (hi - lo) : 0.5 * lo + 0.5 * hi;
    const double half = std::fabs(middle) * 0x1p-20;
    constexpr double kLargest = std::numeric_limits<double>::max();
    if (!Spread(lo, hi, &even[c], m, &centres[c]) && !Spread(middle - 0.5, middle + 0.5, &even[c], m, &centres[c]) &&
        !Spread(std::max(middle - half, -kLargest), std::min(middle + half, kLargest), &even[c], m, &centres[c])) {
      const std::string message =
          "Input column " + std::to_string(i) + " cannot hold " + std::to_string(m) + " centres in order";
      Refuse(message.c_str(), kWhere);
    }
    c += m;
  }
  network->SetWeightLayer(1, centres);
  return network;
}

}  // namespace mirk

/*
 * Implements the error measures and the weight penalty that they share. TWeightPenalty reads a
 * parameter structure's name and keys once, then gives the penalty's value, slope, curvature and
 * absolute rate, and TErrorObj::Penalty builds a fresh one on every call. The RMS and
 * cross-entropy measures each keep a running sum and a row count between Reset calls: Accumulate
 * adds one row, AddPenalty adds a penalty to that same sum, and Result turns the sum into the
 * reported error.
 */
#include "NeuralNets/TErrorObj.h"

#include <cmath>
#include <utility>

#include "Common/Check.h"
#include "Common/Exceptions.h"
#include "KQmessage/KQML.h"

namespace mirk {
namespace {

// The value of key as a number, or fallback when the structure lacks it.
double NumberOr(const TKQstructure& parameters, const char* key, double fallback) {
  // Lookup gives null for an absent key, and only then is the fallback used.
  const TKQstructure* value = parameters.Lookup(key);
  return value != nullptr ? KQParseDouble(value->GetName()) : fallback;
}

}  // namespace

TErrorObj::TErrorObj(int numOutputs) : numOutputs(numOutputs) {
  // Zero outputs is allowed; each row then adds nothing but the count.
  if (numOutputs < 0) throw TException("Invalid number of outputs", "Bad Parameter", "TErrorObj::TErrorObj");
}

TErrorObj::~TErrorObj() = default;

void TErrorObj::CheckRow(std::span<const double> target, std::span<const double> actual) const {
  // Only the first numOutputs values of each row are read, so longer rows are accepted and their
  // extra values are ignored.
  MIRK_CHECK(target.size() >= static_cast<size_t>(numOutputs));
  MIRK_CHECK(actual.size() >= static_cast<size_t>(numOutputs));
}

double TErrorObj::Penalty(std::span<const double> weights, const TKQstructure* parameters, double scale) {
  // The structure is parsed again on each call; a caller that needs the penalty repeatedly can
  // keep one TWeightPenalty instead.
  return TWeightPenalty(parameters).Value(weights, scale);
}

TWeightPenalty::TWeightPenalty(const TKQstructure* parameters) {
  if (parameters == nullptr) return;
  const std::string& name = parameters->GetName();
  // NONE leaves kind at None and every rate at its default.
  if (strcasecmp(name, "NONE") == 0) return;
  if (strcasecmp(name, "QUADPENALTY") == 0) {
    kind = Kind::Quad;
    epsilon1 = NumberOr(*parameters, "EPSILON1", 0.0);
    epsilon2 = NumberOr(*parameters, "EPSILON2", 0.0);
    // With EPSILON1 1, BETA 1 and EPSILON2 0, a weight of 1 adds 1 * 1 * 1 / (1 + 1) = 0.5; a BETA
    // of 0 makes the first term vanish.
    beta = NumberOr(*parameters, "BETA", 1.0);
    return;
  }
  if (strcasecmp(name, "LWF") == 0) {
    kind = Kind::Lwf;
    learningRate = NumberOr(*parameters, "LEARNINGRATE", 0.0);
    forgettingRate = NumberOr(*parameters, "FORGETTINGRATE", 0.0);
    return;
  }
  // Any other name, including an empty one, ends here.
  auto detail = KQNewError("invalid-message");
  detail->SetString("unknown-penalty", name);
  throw TKQstructure::Error(std::move(detail));
}

double TWeightPenalty::Value(std::span<const double> weights, double scale) const {
  double sum = 0.0;
  switch (kind) {
    case Kind::None:
      return 0.0;
    case Kind::Quad:
      for (const double w : weights) {
        const double w2 = w * w;
        // Example: w = 2, EPSILON1 1, BETA 1, EPSILON2 0.5, scale 1 gives 4 / 5 + 0.5 * 4 = 2.8.
        sum += scale * (epsilon1 * beta * w2 / (beta * w2 + 1.0) + epsilon2 * w2);
      }
      return sum;
    case Kind::Lwf:
      for (const double w : weights) sum += std::fabs(w);
      // Unlike Quad, LWF ignores scale and multiplies the rates once, outside the loop.
      return learningRate * forgettingRate * sum;
  }
  return 0.0;
}

double TWeightPenalty::SmoothSlope(double w) const {
  if (kind != Kind::Quad) return 0.0;
  // q is the denominator of the Quad term. At w = 1 with BETA 1, EPSILON1 1 and EPSILON2 0, the
  // slope is 2 / 4 = 0.5.
  const double q = beta * w * w + 1.0;
  return epsilon1 * 2.0 * beta * w / (q * q) + 2.0 * epsilon2 * w;
}

double TWeightPenalty::SmoothCurvature(double w) const {
  if (kind != Kind::Quad) return 0.0;
  const double b = beta * w * w;
  const double q = b + 1.0;
  // At w = 0 this reduces to 2 * EPSILON1 * BETA + 2 * EPSILON2, the largest curvature of the
  // first term.
  return epsilon1 * 2.0 * beta * (1.0 - 3.0 * b) / (q * q * q) + 2.0 * epsilon2;
}

const char* TWeightPenalty::InvalidKey() const {
  // All five values are checked whatever the kind; the unread ones keep their defaults (0.0, and
  // 1.0 for BETA), which pass.
  const std::pair<const char*, double> values[] = {{"EPSILON1", epsilon1},
                                                   {"EPSILON2", epsilon2},
                                                   {"BETA", beta},
                                                   {"LEARNINGRATE", learningRate},
                                                   {"FORGETTINGRATE", forgettingRate}};
  for (const auto& [key, value] : values) {
    // Written negated so that NaN, for which every comparison is false, is reported as well.
    if (!(std::isfinite(value) && value >= 0.0)) return key;
  }
  return nullptr;
}

double TWeightPenalty::AbsoluteRate() const { return kind == Kind::Lwf ? learningRate * forgettingRate : 0.0; }

TErrorRMSObj::TErrorRMSObj(int numOutputs) : TErrorObj(numOutputs) {}

void TErrorRMSObj::Reset() {
  count = 0;
  sumSquares = 0.0;
}

void TErrorRMSObj::Accumulate(std::span<const double> target, std::span<const double> actual) {
  CheckRow(target, actual);
  for (size_t i = 0; i < static_cast<size_t>(numOutputs); ++i) {
    const double d = target[i] - actual[i];
    sumSquares += d * d;
  }
  ++count;
}

double TErrorRMSObj::Result() const {
  // Guards both divisors; a penalty added before any row is hidden until a row arrives.
  if (count == 0 || numOutputs == 0) return 0.0;
  // Example: 2 outputs, 2 rows and a sum of squares of 8 give sqrt(8 / 2 / 2) = sqrt(2), about
  // 1.414.
  return std::sqrt(sumSquares / numOutputs / count);
}

void TErrorRMSObj::AddPenalty(std::span<const double> weights, const TKQstructure* parameters) {
  // The penalty is later divided by outputs and rows and square-rooted along with the squared
  // differences.
  sumSquares += Penalty(weights, parameters, 1.0);
}

TErrorCrossEntropyObj::TErrorCrossEntropyObj(int numOutputs) : TErrorObj(numOutputs) {}

void TErrorCrossEntropyObj::Reset() {
  count = 0;
  sum = 0.0;
}

void TErrorCrossEntropyObj::Accumulate(std::span<const double> target, std::span<const double> actual) {
  CheckRow(target, actual);
  for (size_t i = 0; i < static_cast<size_t>(numOutputs); ++i) {
    const double t = target[i];
    const double y = actual[i];
    // The exact test keeps log from ever seeing 0.0; a value merely close to 0 or 1 still goes
    // through the log formula.
    if (y == 1.0 || y == 0.0) {
      sum += t == y ? 0.0 : kCertainMiss;
    } else {
      // Example: t = 1, y = 0.5 adds -ln 0.5, about 0.693.
      sum += -t * std::log(y) - (1.0 - t) * std::log(1.0 - y);
    }
  }
  ++count;
}

double TErrorCrossEntropyObj::Result() const { return sum; }

void TErrorCrossEntropyObj::AddPenalty(std::span<const double> weights, const TKQstructure* parameters) {
  sum += Penalty(weights, parameters, 1.0);
}

}  // namespace mirk

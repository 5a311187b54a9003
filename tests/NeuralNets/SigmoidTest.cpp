#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "NeuralNets/ActFunctions.h"

namespace mirk {
namespace {

// What "sigmoid" is: extended precision, rounded once to double.
double Extended(double x) {
  if (x < -500.0) return 1e-300;
  return static_cast<double>(1.0L / (1.0L + std::exp(-static_cast<long double>(x))));
}

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

// Where the quick evaluation could go wrong: the ends of its range, the
// guard, zeros, infinities and NaN, the points where its argument reduction
// changes step (odd multiples of ln 2 / 256) or its scale (multiples of
// ln 2), and inputs whose exact sigmoid lies within 2^-72 of a half-way
// point between two doubles (found by search). On the last four of those the
// extended form rounds away from the exact value; a quick value, however
// close to the exact one, must not decide them.
std::vector<double> HardInputs() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> x = {0.0, -0.0, std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(), 1e-300, -1e-300, 0x1p-60, -0x1p-60,
                           -500.0, std::nextafter(-500.0, -inf), std::nextafter(-500.0, 0.0), 700.0,
                           std::nextafter(700.0, inf), std::nextafter(700.0, 0.0), 36.0, 38.0, 45.0, 1e300,
                           -1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 0x1.3d85d3fb066b4p+4,
                           -0x1.7dc03ef056a6ap+4, 0x1.1b9d52acd398ap+4, 0x1.4557c18bb2aaap+4, -0x1.503bf71309a8p+8,
                           -0x1.6e7ea5bc9ac3ep+7, 0x1.69dea843067p+0, -0x1.cc83a5c91d28p-1, -0x1.3b72e1c4c492ep+7,
                           -0x1.3a09a4971ce2p+8, 0x1.4021e6209406ep+1, -0x1.0f7a1c2203ad8p+1};
  const double ln2 = 0x1.62e42fefa39efp-1;
  for (const double k : {1.0, 3.0, 127.0, 129.0, -1.0, -255.0, 4097.0, -4097.0}) {
    const double edge = k * ln2 / 256;
    x.insert(x.end(), {edge, std::nextafter(edge, inf), std::nextafter(edge, -inf)});
  }
  for (const double k : {1.0, 2.0, -1.0, -60.0, 700.0}) {
    const double edge = k * ln2;
    x.insert(x.end(), {edge, std::nextafter(edge, inf), std::nextafter(edge, -inf)});
  }
  return x;
}

// Inputs spread over the range that matters, over the quick range and
// beyond, over tiny magnitudes, and over every bit pattern.
std::vector<double> RandomInputs(int count) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> narrow(-40.0, 40.0), wide(-520.0, 720.0), unit(-1.0, 1.0);
  std::vector<double> x(static_cast<size_t>(count));
  for (size_t i = 0; i < x.size(); ++i) {
    switch (i % 4) {
      case 0: x[i] = narrow(random); break;
      case 1: x[i] = wide(random); break;
      case 2: x[i] = std::ldexp(unit(random), -static_cast<int>(random() % 80)); break;
      default: {
        const std::uint64_t bits = random();
        std::memcpy(&x[i], &bits, sizeof bits);
      }
    }
  }
  return x;
}

// Every input gives the extended form's double, one at a time, in pairs, in
// place and in spans of odd length.
TEST(Sigmoid, GivesTheExtendedFormsDouble) {
  std::vector<double> x = HardInputs();
  const std::vector<double> random = RandomInputs(200000);
  x.insert(x.end(), random.begin(), random.end());
  std::vector<double> batch(x.size());
  Sigmoids(x, batch);
  std::vector<double> inPlace(x.begin() + 1, x.end());  // odd length, shifted pairs
  Sigmoids(inPlace, inPlace);
  int failures = 0;
  for (size_t i = 0; i < x.size() && failures < 10; ++i) {
    const double expected = Extended(x[i]);
    const bool same = Same(Sigmoid(x[i]), expected) && Same(batch[i], expected) &&
                      (i == 0 || Same(inPlace[i - 1], expected));
    if (!same) ++failures;
    EXPECT_TRUE(same) << std::hexfloat << "x = " << x[i] << ": " << expected << " expected, " << Sigmoid(x[i])
                      << " one at a time, " << batch[i] << " in a span";
  }
}

}  // namespace
}  // namespace mirk

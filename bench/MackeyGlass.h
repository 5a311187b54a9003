// The Mackey-Glass chaotic time series, the standard benchmark of
// neuro-fuzzy systems: dx/dt = 0.2 x(t - 17) / (1 + x(t - 17)^10) - 0.1 x(t),
// x(0) = 1.2, x(t) = 0 for t < 0, integrated with fourth-order Runge-Kutta.
#pragma once

#include <cmath>
#include <vector>

namespace mirk::bench {

// x(0), x(1), ..., x(last) at whole times, integrated with stepsPerUnit
// steps per time unit. The delayed value at a half step is the mean of the
// stored values on either side.
inline std::vector<double> MackeyGlass(int last, int stepsPerUnit = 10) {
  constexpr double kTau = 17.0;
  const double h = 1.0 / stepsPerUnit;
  const int lag = static_cast<int>(kTau * stepsPerUnit);
  const int steps = last * stepsPerUnit;
  std::vector<double> x(static_cast<size_t>(steps) + 1, 0.0);
  x[0] = 1.2;
  const auto delayed = [&](int i) { return i < 0 ? 0.0 : x[static_cast<size_t>(i)]; };
  const auto f = [](double now, double past) { return 0.2 * past / (1.0 + std::pow(past, 10.0)) - 0.1 * now; };
  for (int i = 0; i < steps; ++i) {
    const double now = x[static_cast<size_t>(i)];
    const double past0 = delayed(i - lag);
    const double past1 = delayed(i - lag + 1);
    const double pastHalf = 0.5 * (past0 + past1);
    const double k1 = f(now, past0);
    const double k2 = f(now + 0.5 * h * k1, pastHalf);
    const double k3 = f(now + 0.5 * h * k2, pastHalf);
    const double k4 = f(now + h * k3, past1);
    x[static_cast<size_t>(i) + 1] = now + h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
  }
  std::vector<double> series(static_cast<size_t>(last) + 1);
  for (int t = 0; t <= last; ++t) series[static_cast<size_t>(t)] = x[static_cast<size_t>(t) * stepsPerUnit];
  return series;
}

}  // namespace mirk::bench

/*
 * Builds CLI11 validators for numeric options: each parses the text as a double, refuses NaN and
 * infinities, then applies its own bound and names the range through Shortest.
 */
#include "MirkTool/NumberChecks.h"

#include <cmath>
#include <functional>
#include <string>

#include "MirkTool/Text.h"

namespace mirk::tool {

namespace {

CLI::Validator NumberCheck(std::function<bool(double)> accepts, std::string wanted) {
  return CLI::Validator(
      [accepts = std::move(accepts), wanted](std::string& text) -> std::string {
        double value = 0.0;
        // An empty string accepts; PositiveFinite given -2 answers "Value -2 is not a finite
        // number above 0".
        if (CLI::detail::lexical_cast(text, value) && std::isfinite(value) && accepts(value)) return {};
        return "Value " + text + " is not " + wanted;
      },
      "");
}

}  // namespace

CLI::Validator FiniteNumber() {
  return NumberCheck([](double) { return true; }, "a finite number");
}

CLI::Validator FiniteNumber(double least) {
  return NumberCheck([least](double v) { return v >= least; }, "a finite number of at least " + Shortest(least));
}

// Both bounds are inclusive: FiniteNumber(0, 1) accepts 0 and 1.
CLI::Validator FiniteNumber(double least, double most) {
  return NumberCheck([least, most](double v) { return v >= least && v <= most; },
                     "a number from " + Shortest(least) + " to " + Shortest(most));
}

CLI::Validator PositiveFinite() {
  return NumberCheck([](double v) { return v > 0.0; }, "a finite number above 0");
}

}  // namespace mirk::tool

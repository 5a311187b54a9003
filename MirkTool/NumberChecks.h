// Checks of numeric options. CLI11's own ranges let NaN through and print
// the largest double in full when a value is out of range.
#pragma once

#include <CLI/CLI.hpp>

namespace mirk::tool {

// A finite number, at least `least` (and at most `most`).
CLI::Validator FiniteNumber();
CLI::Validator FiniteNumber(double least);
CLI::Validator FiniteNumber(double least, double most);
// A finite number above 0.
CLI::Validator PositiveFinite();

}  // namespace mirk::tool

// The rows the recall benchmarks pass through the networks of MirkSizes.h:
// 100,000 rows of inputs drawn over [0, 1], where every input falls between
// two centres, the same rows for every benchmark that compares recalls.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "DataObject/Data.h"
#include "bench/MirkSizes.h"

namespace mirk::bench {

constexpr int kRecallRows = 100000;

inline std::unique_ptr<Data> MakeRecallData(const MirkSize& size) {
  auto data = std::make_unique<Data>(kRecallRows, size.inputs, 0, false);
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> value(0.0, 1.0);
  std::vector<double> row(static_cast<size_t>(size.inputs));
  for (int r = 0; r < kRecallRows; ++r) {
    for (double& v : row) v = value(random);
    data->AppendRow(row, {});
  }
  return data;
}

}  // namespace mirk::bench

#include "NeuralNets/DenseArcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "NeuralNets/TConnectedConnections.h"
#include "NeuralNets/TConnectedNetwork.h"
#include "NeuralNets/TPrunedConnections.h"
#include "support/TestNetworks.h"

namespace mirk {
namespace {

// The plain sequential sum of the sets' contract: sources from 0 upwards,
// one rounding per step, missing arcs skipped.
std::vector<double> SequentialAggregate(TBasicConnections& set, std::span<const double> x,
                                        const std::vector<double>& start) {
  std::vector<double> net = start;
  for (int to = 0; to < set.GetToSize(); ++to) {
    double sum = 0.0;
    for (int from = 0; from < set.GetFromSize(); ++from) {
      if (set.IsValid(from, to)) sum = sum + *set.GetWeight(from, to) * x[static_cast<size_t>(from)];
    }
    net[static_cast<size_t>(to)] += sum;
  }
  return net;
}

// Equal bit for bit; any two NaNs match (which operand's NaN an addition
// passes on is up to the compiler's operand order, in the reference too).
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return false;
  }
  return true;
}

// A pruneable and a fully connected set between a layer of fromSize and one
// of toSize neurons, with random weights; about half the pruneable arcs
// removed (keeping a stale weight) and some frozen. With specials, now and
// then an infinity, NaN or zero among the weights, often at missing arcs.
struct TRandomSets {
  std::unique_ptr<TBasicNetwork> pruned;
  std::unique_ptr<TConnectedNetwork> dense;
  TBasicConnections& Pruned() { return *pruned->GetConnections(1, 2); }
  TBasicConnections& Dense() { return *dense->GetConnections(1, 2); }
};

class TDraw {
 public:
  explicit TDraw(std::mt19937& random) : random(random) {}
  double Value() { return value(random); }
  double Special() { return kSpecials[random() % std::size(kSpecials)]; }
  double Maybe(bool special) { return special ? Special() : Value(); }
  bool OneIn(unsigned n) { return random() % n == 0; }

 private:
  static constexpr double kSpecials[] = {std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN(), 0.0, -0.0, 1e308};
  std::mt19937& random;
  std::uniform_real_distribution<double> value{-4.0, 4.0};
};

TRandomSets MakeRandomSets(TDraw& draw, int fromSize, int toSize, bool withSpecials) {
  TRandomSets sets{test::MakeNetwork<TBasicNetwork>({0, fromSize, toSize}),
                   test::MakeNetwork<TConnectedNetwork>({0, fromSize, toSize})};
  sets.pruned->Connect(1, 2);
  sets.dense->Connect(1, 2);
  TBasicConnections& p = sets.Pruned();
  TBasicConnections& d = sets.Dense();
  for (int to = 0; to < toSize; ++to) {
    for (int from = 0; from < fromSize; ++from) {
      *d.GetWeight(from, to) = draw.Maybe(withSpecials && draw.OneIn(50));
      *p.GetWeight(from, to) = draw.Maybe(withSpecials && draw.OneIn(50));
      if (draw.OneIn(2)) {
        p.RemoveWeight(from, to);
        *p.GetWeight(from, to) = draw.Maybe(withSpecials && draw.OneIn(4));
      } else if (draw.OneIn(3)) {
        p.FreezeWeight(from, to);
      }
    }
  }
  return sets;
}

// Random sizes around the block width, random weights and flags; now and then
// infinities and NaNs among the source outputs and at missing arcs.
TEST(DenseArcs, AggregateIsBitIdenticalToTheSequentialSum) {
  std::mt19937 random(12345);
  TDraw draw(random);
  for (int round = 0; round < 300; ++round) {
    const int fromSize = static_cast<int>(random() % 40);
    const int toSize = static_cast<int>(random() % 27);
    const bool withSpecials = round % 5 == 0;
    TRandomSets sets = MakeRandomSets(draw, fromSize, toSize, withSpecials);
    std::vector<double> x(static_cast<size_t>(fromSize));
    for (double& v : x) v = draw.Maybe(withSpecials && draw.OneIn(20));
    std::vector<double> start(static_cast<size_t>(toSize));
    for (double& v : start) v = draw.Value();
    std::copy(x.begin(), x.end(), sets.pruned->GetLayer(1)->GetOutputs().begin());
    std::copy(x.begin(), x.end(), sets.dense->GetLayer(1)->GetOutputs().begin());

    for (TBasicConnections* set : {&sets.Pruned(), &sets.Dense()}) {
      std::vector<double> fast = start;
      set->Aggregate(fast);
      std::vector<double> visited = start;
      set->TBasicConnections::Aggregate(visited);  // through the aggregating visitor
      const std::vector<double> reference = SequentialAggregate(*set, x, start);
      EXPECT_TRUE(SameBits(fast, reference)) << set->GetConnectionsNType() << " " << fromSize << "x" << toSize;
      EXPECT_TRUE(SameBits(visited, reference)) << set->GetConnectionsNType();
    }
  }
}

// The row forms add only the nonzero source values of a sparse row. Rows
// of every density side by side (zeros of both signs, all-zero rows), net
// inputs starting at -0.0, and infinite or NaN weights at arcs (where a
// zero source makes the sum NaN) and at missing arcs (where it must not).
TEST(DenseArcs, RowFormsGiveEveryRowTheSequentialSum) {
  std::mt19937 random(2468);
  TDraw draw(random);
  const double densities[] = {0.0, 0.1, 0.3, 0.5, 0.7, 1.0};
  for (int round = 0; round < 200; ++round) {
    const int fromSize = 1 + static_cast<int>(random() % 40);
    const int toSize = 1 + static_cast<int>(random() % 27);
    const int numRows = 1 + static_cast<int>(random() % 9);
    const bool withSpecials = round % 3 == 0;
    TRandomSets sets = MakeRandomSets(draw, fromSize, toSize, withSpecials);
    const size_t xStride = static_cast<size_t>(fromSize) + 1;
    const size_t netStride = static_cast<size_t>(toSize) + 2;
    std::vector<double> x(xStride * static_cast<size_t>(numRows), 7.0);
    std::vector<double> start(netStride * static_cast<size_t>(numRows), 7.0);
    for (int r = 0; r < numRows; ++r) {
      const double density = densities[random() % std::size(densities)];
      for (int f = 0; f < fromSize; ++f) {
        const bool nonzero = std::uniform_real_distribution<double>(0.0, 1.0)(random) < density;
        x[static_cast<size_t>(r) * xStride + static_cast<size_t>(f)] =
            nonzero ? draw.Maybe(withSpecials && draw.OneIn(20)) : (draw.OneIn(2) ? 0.0 : -0.0);
      }
      for (int t = 0; t < toSize; ++t) {
        start[static_cast<size_t>(r) * netStride + static_cast<size_t>(t)] = draw.OneIn(3) ? -0.0 : draw.Value();
      }
    }
    detail::TSourceLists lists;
    lists.Reserve(numRows, fromSize);
    auto* pruned = static_cast<TPrunedConnections*>(&sets.Pruned());
    auto* dense = static_cast<TConnectedConnections*>(&sets.Dense());
    std::vector<double> prunedNet = start, denseNet = start;
    pruned->AggregateRows(x, xStride, prunedNet, netStride, numRows, lists);
    dense->AggregateRows(x, xStride, denseNet, netStride, numRows, lists);
    for (int r = 0; r < numRows; ++r) {
      const auto row = [&](const std::vector<double>& v, size_t stride, int width) {
        const auto first = v.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(r) * stride);
        return std::vector<double>(first, first + width);
      };
      const std::vector<double> xRow = row(x, xStride, fromSize), startRow = row(start, netStride, toSize);
      EXPECT_TRUE(SameBits(row(prunedNet, netStride, toSize), SequentialAggregate(*pruned, xRow, startRow)))
          << "pruneable " << fromSize << "x" << toSize << " row " << r;
      EXPECT_TRUE(SameBits(row(denseNet, netStride, toSize), SequentialAggregate(*dense, xRow, startRow)))
          << "fully connected " << fromSize << "x" << toSize << " row " << r;
    }
    // Nothing written between the rows.
    for (int r = 0; r < numRows; ++r) {
      for (size_t k = static_cast<size_t>(toSize); k < netStride; ++k) {
        EXPECT_EQ(prunedNet[static_cast<size_t>(r) * netStride + k], 7.0);
        EXPECT_EQ(denseNet[static_cast<size_t>(r) * netStride + k], 7.0);
      }
    }
  }
}

TEST(DenseArcs, NodeEditMapsNewPositionsToOldOnes) {
  const detail::TNodeEdit insert{2, 1};
  const int inserted[] = {0, 1, -1, 2, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(insert.OldIndex(i), inserted[i]);
  const detail::TNodeEdit remove{1, -1};
  const int removed[] = {0, 2, 3};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(remove.OldIndex(i), removed[i]);
}

}  // namespace
}  // namespace mirk

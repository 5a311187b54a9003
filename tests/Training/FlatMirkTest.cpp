// The training copy's projection: centres back in order by the nearest
// ordered point, fixed centres untouched, action centres within [0, 1].
#include <gtest/gtest.h>

#include <vector>

#include "Mirk/TMirk.h"
#include "Training/FlatMirk.h"

namespace mirk::detail {
namespace {

TEST(FlatMirk, ProjectPoolsCrossedCentresBetweenFixedOnes) {
  TMirk net(1, std::vector{4}, 1, std::vector{3}, 1);
  net.SetWeightLayer(1, std::vector{0.0, 0.7, 0.3, 1.0});
  net.FreezeWeight(1, 0, 0);
  net.FreezeWeight(1, 3, 0);
  TFlatMirk flat(net);
  std::vector<double> w = flat.Working();
  w[flat.Offset(4)] = 1.3;
  w[flat.Offset(4) + 1] = -0.2;
  w[flat.Offset(4) + 2] = 0.5;
  const std::vector<double> rules(w.begin() + 4, w.begin() + static_cast<long>(flat.Offset(4)));
  flat.Project(w);
  // The two crossed centres meet at their mean, 1e-4 of the span apart.
  const double gap = 1e-4;
  EXPECT_EQ(w[0], 0.0);
  EXPECT_DOUBLE_EQ(w[1], 0.5 - gap / 2);
  EXPECT_DOUBLE_EQ(w[2], 0.5 + gap / 2);
  EXPECT_EQ(w[3], 1.0);
  // The actions pool around the mean of all three, inside [0, 1], a
  // hundredth apart.
  for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(w[flat.Offset(4) + static_cast<size_t>(a)], 1.6 / 3 + 0.01 * (a - 1));
  EXPECT_EQ(std::vector<double>(w.begin() + 4, w.begin() + static_cast<long>(flat.Offset(4))), rules);

  // Centres in order stay as they are, bit for bit; actions beyond the
  // bounds stop at them.
  std::vector<double> ordered = flat.Working();
  ordered[1] = 0.1 + 1e-17;
  ordered[2] = 0.9;
  ordered[flat.Offset(4)] = -0.5;
  ordered[flat.Offset(4) + 1] = 0.25;
  ordered[flat.Offset(4) + 2] = 1.5;
  std::vector<double> projected = ordered;
  flat.Project(projected);
  EXPECT_EQ(projected[1], ordered[1]);
  EXPECT_EQ(projected[2], ordered[2]);
  EXPECT_EQ(projected[flat.Offset(4)], 0.0);
  EXPECT_EQ(projected[flat.Offset(4) + 1], 0.25);
  EXPECT_EQ(projected[flat.Offset(4) + 2], 1.0);
}

// A centre on a limit is held only when descent would push it past.
TEST(FlatMirk, HeldWhereDescentPushesPastALimit) {
  TMirk net(1, std::vector{3}, 1, std::vector{2}, 1);
  TFlatMirk flat(net);
  std::vector<double> w = flat.Working();
  w[flat.Offset(4)] = 0.0;
  w[flat.Offset(4) + 1] = 1.0;
  std::vector<double> slope(w.size(), 0.0);
  slope[1] = 1.0;                   // middle centre pushed down, far from its neighbour
  slope[flat.Offset(4)] = 1.0;      // action at 0 pushed below
  slope[flat.Offset(4) + 1] = 1.0;  // action at 1 pulled back inside
  std::vector<unsigned char> held(w.size());
  flat.Held(w, slope, held);
  EXPECT_EQ(held[1], 0);
  EXPECT_EQ(held[flat.Offset(4)], 1);
  EXPECT_EQ(held[flat.Offset(4) + 1], 0);
}

}  // namespace
}  // namespace mirk::detail

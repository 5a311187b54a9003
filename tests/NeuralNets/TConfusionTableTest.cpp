// Classes told by the largest output: one-hot targets, the class a row of
// outputs names, and the table of expected against named classes.
#include "NeuralNets/TConfusionTable.h"

#include <cmath>
#include <vector>

#include "support/TestUtil.h"

namespace mirk::test {
namespace {

// One-hot means exactly one 1 and zeros everywhere else, and at least two values. A lone {1}
// fails, −0.0 counts as zero, and NaN fails.
TEST(ConfusionTable, OneHotNeedsExactlyOneOneAndZerosElsewhere) {
  const struct {
    std::vector<double> values;
    bool oneHot;
  } cases[] = {
      {{0, 1, 0}, true},     {{1, 0}, true},     {{1}, false},        {{}, false},
      {{0, 0, 0}, false},    {{1, 1, 0}, false}, {{0.5, 0.5}, false}, {{0.9999, 0}, false},
      {{-0.0, 1.0}, true},   {{NAN, 1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOneHot(c.values), c.oneHot) << testing::PrintToString(c.values);
  }
}

// ClassOf returns the first largest value, so ties go to the lower index, and it skips NaN: {NaN,
// 0.1, 0.2} gives 2. An empty row gives 0.
TEST(ConfusionTable, ClassIsTheFirstLargestValueAndNeverNaN) {
  const struct {
    std::vector<double> values;
    std::size_t cls;
  } cases[] = {
      {{0.1, 0.7, 0.2}, 1}, {{0.5, 0.5, 0.1}, 0}, {{0.2, 0.3, 0.3}, 1},
      {{NAN, 0.1, 0.2}, 2}, {{0.1, NAN, 0.05}, 0}, {{}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassOf(c.values), c.cls) << testing::PrintToString(c.values);
  }
}

// Rows go to the expected class's row and the named class's column; only
// the first Classes() values of each row count.
TEST(ConfusionTable, CountsRowsByExpectedAndNamedClass) {
  TConfusionTable table(3);
  // A table with no rows reports an accuracy of 0.
  EXPECT_EQ(table.Accuracy(), 0.0);
  const std::vector<double> rows[][2] = {
      {{1, 0, 0}, {0.9, 0.1, 0.0}}, {{0, 1, 0}, {0.2, 0.1, 0.7}},      {{0, 1, 0}, {0.1, 0.8, 0.1}},
      {{0, 0, 1}, {0.1, 0.2, 0.7}}, {{0, 0, 1, 5}, {0.6, 0.0, 0.5, 9}},
  };
  // Row 2 expects class 1 but names class 2, so it counts at (1, 2). In row 5 only the first three
  // values count: expected class 2, named class 0 (0.6 is largest), and the 5 and 9 are ignored.
  for (const auto& row : rows) table.Add(row[0], row[1]);
  // This overload adds one row by class indexes, here a correct class 1.
  table.Add(1, 1);
  const std::int64_t expected[3][3] = {{1, 0, 0}, {0, 2, 1}, {1, 0, 1}};
  for (int e = 0; e < 3; ++e) {
    for (int p = 0; p < 3; ++p) EXPECT_EQ(table.Count(e, p), expected[e][p]) << e << " " << p;
  }
  EXPECT_EQ(table.Rows(), 6);
  // Correct is the diagonal sum, 1 + 2 + 1 = 4, out of 6 rows.
  EXPECT_EQ(table.Correct(), 4);
  EXPECT_EQ(table.Accuracy(), 4.0 / 6.0);
}

TEST(ConfusionTable, RefusesClassesItDoesNotHave) {
  // Both inputs must hold at least Classes() values, and class indexes must lie in [0, Classes()).
  // Every refused call leaves the row count at 0.
  EXPECT_TEXCEPTION(TConfusionTable(-1), "Invalid number of classes", "Bad Parameter", "TConfusionTable");
  TConfusionTable table(2);
  const std::vector<double> one{1}, two{1, 0};
  EXPECT_TEXCEPTION(table.Add(one, two), "Too few values for the classes", "Bad Parameter", "TConfusionTable");
  EXPECT_TEXCEPTION(table.Add(two, one), "Too few values for the classes", "Bad Parameter", "TConfusionTable");
  EXPECT_TEXCEPTION(TConfusionTable(0).Add(std::span<const double>(), std::span<const double>()), "Too few values for the classes", "Bad Parameter",
                    "TConfusionTable");
  EXPECT_TEXCEPTION(table.Add(2, 0), "Class out of range", "Bad Parameter", "TConfusionTable");
  EXPECT_TEXCEPTION(table.Add(0, -1), "Class out of range", "Bad Parameter", "TConfusionTable");
  EXPECT_TEXCEPTION(table.Count(0, 2), "Class out of range", "Bad Parameter", "TConfusionTable");
  EXPECT_EQ(table.Rows(), 0);
}

}  // namespace
}  // namespace mirk::test

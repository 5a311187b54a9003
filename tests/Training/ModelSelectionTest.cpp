// Training with choices made for the data: which rows validate, the shape
// chosen, determinism, and the weights the file holds.
#include "Training/ModelSelection.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DataObject/Data.h"
#include "FileHandler/NetworkFile.h"
#include "FileHandler/NetworkWriter.h"
#include "KQmessage/KQML.h"
#include "Mirk/RuleExtraction/FaithfulRules.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/Random.h"

namespace mirk {
namespace {

// EPSILON2 of a penalty given as text.
double Epsilon2(const std::string& penalty) {
  const std::unique_ptr<TKQstructure> parsed = TKQstructure::Parse(penalty);
  const TKQstructure* value = parsed->Lookup("EPSILON2");
  EXPECT_NE(value, nullptr) << penalty;
  return value != nullptr ? KQToDouble(value->GetName()) : 0.0;
}

// `rows` rows of one input (its row number) sorted by class, as data files
// often are: class c holds perClass[c] rows, one-hot targets.
std::unique_ptr<Data> SortedClasses(const std::vector<int>& perClass) {
  int rows = 0;
  for (const int n : perClass) rows += n;
  const int classes = static_cast<int>(perClass.size());
  auto data = std::make_unique<Data>(std::max(rows, 1), 1, classes, false);
  int row = 0;
  for (int c = 0; c < classes; ++c) {
    for (int i = 0; i < perClass[static_cast<size_t>(c)]; ++i) {
      std::vector<double> t(static_cast<size_t>(classes), 0.0);
      t[static_cast<size_t>(c)] = 1.0;
      data->AppendRow(std::vector<double>{static_cast<double>(row++)}, t);
    }
  }
  return data;
}

std::vector<int> ClassCounts(const Data& data) {
  std::vector<int> counts(static_cast<size_t>(data.GetNumOutputs()), 0);
  std::vector<double> t(counts.size());
  for (int r = 0; r < data.GetNumDataRows(); ++r) {
    data.GetOutputRow(r, t);
    for (size_t k = 0; k < t.size(); ++k) counts[k] += t[k] == 1.0;
  }
  return counts;
}

std::vector<double> Inputs(const Data& data) {
  std::vector<double> x(1), values;
  for (int r = 0; r < data.GetNumDataRows(); ++r) {
    data.GetInputRow(r, x);
    values.push_back(x[0]);
  }
  return values;
}

// A file sorted by class loses none of its classes to the held-out share:
// each class gives its share, and both parts keep the file's order.
TEST(HoldOutRows, TakesTheShareOfEveryClassFromAFileSortedByClass) {
  const std::unique_ptr<Data> data = SortedClasses({40, 40, 20});
  const TRowSplit split = HoldOutRows(*data, 0.2, true, 1);
  ASSERT_NE(split.validation, nullptr);
  EXPECT_EQ(ClassCounts(*split.validation), (std::vector{8, 8, 4}));
  EXPECT_EQ(ClassCounts(*split.train), (std::vector{32, 32, 16}));
  std::vector<double> held = Inputs(*split.validation), kept = Inputs(*split.train);
  EXPECT_TRUE(std::is_sorted(held.begin(), held.end()));
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  std::set<double> every(held.begin(), held.end());
  every.insert(kept.begin(), kept.end());
  EXPECT_EQ(every.size(), 100u);
  // The last rows are not what is held out.
  EXPECT_LT(held.front(), 40.0);
}

TEST(HoldOutRows, TheSeedDrawsTheRowsAndTheSameSeedTheSameOnes) {
  const std::unique_ptr<Data> data = SortedClasses({60});
  const std::vector<double> one = Inputs(*HoldOutRows(*data, 0.25, false, 1).validation);
  EXPECT_EQ(one.size(), 15u);
  EXPECT_EQ(Inputs(*HoldOutRows(*data, 0.25, false, 1).validation), one);
  EXPECT_NE(Inputs(*HoldOutRows(*data, 0.25, false, 2).validation), one);
}

TEST(HoldOutRows, DataTooSmallForAUsefulSplitHoldsOutNothing) {
  const struct {
    std::vector<int> perClass;
    double share;
    bool classes;
  } cases[] = {
      {{49}, 0.2, false},         // fewer than 50 rows
      {{30, 29, 1}, 0.2, true},   // a class of one row
      {{60}, 0.0, false},         // no share asked for
      {{60}, 0.001, false},       // a share that rounds to no row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.perClass.size());
    const std::unique_ptr<Data> data = SortedClasses(c.perClass);
    const TRowSplit split = HoldOutRows(*data, c.share, c.classes, 1);
    EXPECT_EQ(split.validation, nullptr);
    EXPECT_EQ(split.train->GetNumDataRows(), data->GetNumDataRows());
  }
}

TEST(OneHotTargets, OnlyZerosAndOnesWithOneOneARowOverTwoOutputsOrMore) {
  const struct {
    int outputs;
    std::vector<std::vector<double>> targets;
    bool oneHot;
  } cases[] = {
      {3, {{1, 0, 0}, {0, 0, 1}}, true},
      {3, {{1, 0, 0}, {0, 1, 1}}, false},  // two ones
      {3, {{1, 0, 0}, {0, 0, 0}}, false},  // none
      {2, {{0.9, 0.1}}, false},
      {1, {{1}, {1}}, false},  // one output is no class
  };
  for (const auto& c : cases) {
    Data data(static_cast<int>(c.targets.size()), 1, c.outputs, false);
    for (const std::vector<double>& t : c.targets) data.AppendRow(std::vector<double>{0.5}, t);
    EXPECT_EQ(OneHotTargets(data), c.oneHot) << c.targets.size() << " rows, " << c.outputs << " outputs";
  }
}

// y = 0.1 + 0.8 x1 * x2 over a grid of 10 x 10, in [0.1, 0.9].
std::unique_ptr<Data> Product() {
  auto data = std::make_unique<Data>(100, 2, 1, false);
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      const double a = i / 9.0, b = j / 9.0;
      data->AppendRow(std::vector<double>{a, b}, std::vector<double>{0.1 + 0.8 * a * b});
    }
  }
  return data;
}

std::vector<std::uint64_t> Bits(const TMirk& network) {
  std::vector<std::uint64_t> bits;
  for (int layer = 1; layer <= 4; ++layer) {
    for (const double w : network.GetWeightLayer(layer)) bits.push_back(std::bit_cast<std::uint64_t>(w));
  }
  return bits;
}

// The network returned, the file written from it and the network read
// back hold the same bits; the same call gives the same network, whatever
// the process-wide generator did in between.
TEST(SelectMirk, TheSameCallGivesTheSameNetworkAndTheFileHoldsItsBits) {
  const std::unique_ptr<Data> data = Product();
  TSelectOptions options;
  options.train.epochs = 200;
  const TSelection first = SelectMirk(*data, nullptr, options);
  RandomWeight(0.0, 1.0);
  const TSelection second = SelectMirk(*data, nullptr, options);
  EXPECT_EQ(Bits(*first.network), Bits(*second.network));

  ScratchBuffer buffer;
  std::stringstream file;
  WriteNetwork(buffer, file, *first.network);
  const std::unique_ptr<TBasicNetwork> read = ReadNetwork(buffer, file);
  const auto* reread = dynamic_cast<const TMirk*>(read.get());
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(Bits(*reread), Bits(*first.network));

  options.train.seed = 2;
  EXPECT_NE(Bits(*SelectMirk(*data, nullptr, options).network), Bits(*first.network));
}

// Every shape tried is reported; the one chosen is among them and no
// larger than the best, and it learnt the product.
TEST(SelectMirk, ChoosesAShapeByValidationAndReportsWhatItTried) {
  const std::unique_ptr<Data> data = Product();
  TSelectOptions options;
  options.train.epochs = 300;
  const TSelection s = SelectMirk(*data, nullptr, options);
  EXPECT_TRUE(s.report.heldOut);
  EXPECT_EQ(s.report.validationRows, 20);
  EXPECT_EQ(s.report.trainRows, 80);
  ASSERT_GE(s.report.trials.size(), 2u);
  EXPECT_EQ(s.report.trials[0].shape.rules, 4);
  EXPECT_EQ(s.report.trials[0].shape.inputMF, (std::vector{2, 2}));
  EXPECT_EQ(s.report.trials[0].shape.outputMF, (std::vector{5}));
  EXPECT_EQ(s.report.penalty.rfind("(QUADPENALTY :EPSILON2 ", 0), 0u) << s.report.penalty;
  EXPECT_LT(s.report.result.validationError, 0.03);
  EXPECT_LE(s.report.shape.rules, 32);
}

TEST(SelectMirk, KeepsAFixedShapeAndWithoutValidationRowsTrainsOnAll) {
  const std::unique_ptr<Data> data = Product();
  TSelectOptions options;
  options.train.epochs = 50;
  options.shape = TMirkShape{{2, 3}, 5, {4}};
  options.holdout = 0.0;
  options.choosePenalty = false;
  const TSelection s = SelectMirk(*data, nullptr, options);
  EXPECT_EQ(s.report.shape.inputMF, (std::vector{2, 3}));
  EXPECT_EQ(s.report.shape.rules, 5);
  EXPECT_EQ(s.report.validationRows, 0);
  EXPECT_EQ(s.report.trainRows, 100);
  EXPECT_EQ(s.report.penalty, "NONE");
  EXPECT_EQ(s.report.trials.size(), 1u);
}

// Training goes on from a network in its shape.
TEST(SelectMirk, GoesOnFromAGivenNetwork) {
  const std::unique_ptr<Data> data = Product();
  TSelectOptions options;
  options.train.epochs = 30;
  options.shape = TMirkShape{{3, 3}, 6, {3}};
  const TSelection start = SelectMirk(*data, nullptr, options);
  options.shape.reset();
  const TSelection on = SelectMirk(*data, nullptr, options, start.network.get());
  EXPECT_EQ(on.report.shape.rules, 6);
  // Never worse than the start, which it may keep.
  EXPECT_LT(on.report.result.validationError, start.report.result.validationError + 1e-9);
}

// Classes whose validation rows came out of the training rows train again
// on all of them; numbers, and classes validated on rows of their own, keep
// the network validated.
TEST(SelectMirk, RefitsClassesOnEveryRowOnlyWhenTheirRowsWereHeldOut) {
  const std::unique_ptr<Data> classes = SortedClasses({50, 50});
  TSelectOptions options;
  options.train.error = TErrorKind::CrossEntropy;
  options.train.epochs = 60;
  options.refit = 1.25;
  const TSelection refitted = SelectMirk(*classes, nullptr, options);
  EXPECT_TRUE(refitted.report.heldOut);
  EXPECT_TRUE(refitted.report.refitted);
  EXPECT_EQ(refitted.report.result.validationError, refitted.report.result.trainError);

  options.refit = 0.0;
  const TSelection validated = SelectMirk(*classes, nullptr, options);
  EXPECT_FALSE(validated.report.refitted);
  // The decay grows with the rows it weighs against: all 100, not the 80
  // the validated network trained on.
  EXPECT_EQ(validated.report.trainRows, 80);
  EXPECT_DOUBLE_EQ(Epsilon2(refitted.report.penalty), Epsilon2(validated.report.penalty) * 100.0 / 80.0);
  options.refit = 1.25;
  EXPECT_FALSE(SelectMirk(*classes, classes.get(), options).report.refitted);

  TSelectOptions squares;
  squares.train.epochs = 60;
  squares.refit = 1.25;
  EXPECT_FALSE(SelectMirk(*Product(), nullptr, squares).report.refitted);
}

// The product of two inputs beside a third that carries nothing: the rule
// arcs that carry least go while the validation loss stays within 10% of
// the whole network's, and the rules then say what the network computes.
TEST(SelectMirk, RemovesTheRuleArcsThatCarryLeastWhileValidationAllows) {
  auto data = std::make_unique<Data>(100, 3, 1, false);
  std::uint32_t state = 7;
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      state = state * 1664525u + 1013904223u;
      const double a = i / 9.0, b = j / 9.0, noise = static_cast<double>(state >> 8) / (1 << 24);
      data->AppendRow(std::vector<double>{a, noise, b}, std::vector<double>{0.1 + 0.8 * a * b});
    }
  }
  TSelectOptions options;
  options.train.epochs = 300;
  options.readable = false;
  const TSelection whole = SelectMirk(*data, nullptr, options);
  const TFaithfulRules all = FaithfulRules(*whole.network, {0.0, 0.0, 0.0, 0.0, -1.0, -1.0, false});
  EXPECT_EQ(whole.report.arcsRemoved, 0);
  EXPECT_EQ(all.arcs, all.layerArcs);

  options.readable = true;
  const TSelection readable = SelectMirk(*data, nullptr, options);
  EXPECT_EQ(readable.report.shape.rules, whole.report.shape.rules);
  EXPECT_EQ(readable.report.arcsBefore, all.arcs);
  EXPECT_GT(readable.report.arcsRemoved, 0);
  const TFaithfulRules kept = FaithfulRules(*readable.network, {0.0, 0.0, 0.0, 0.0, -1.0, -1.0, false});
  EXPECT_EQ(kept.arcs, all.arcs - readable.report.arcsRemoved);
  EXPECT_LE(readable.report.result.validationError, std::sqrt(1.1) * whole.report.result.validationError * (1 + 1e-6));
}

}  // namespace
}  // namespace mirk

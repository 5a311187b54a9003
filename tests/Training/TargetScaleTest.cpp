// Targets in their own units: training maps them into the scale of its
// action centres and the centres back, so that the network answers in the
// targets' units; networks already in units keep them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "DataObject/Data.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/Random.h"
#include "Training/MirkTraining.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

// Rows of one input x = i / (n - 1) with the targets f(x).
template <class F>
std::unique_ptr<Data> Rows(int n, int outputs, F f) {
  auto data = std::make_unique<Data>(n, 1, outputs, false);
  for (int i = 0; i < n; ++i) {
    const double x = i / (n - 1.0);
    data->AppendRow(std::vector{x}, f(x));
  }
  return data;
}

std::vector<double> Outputs(TMirk& net, double x, int outputs) {
  std::vector<double> y(static_cast<size_t>(outputs));
  net.Recall(std::vector{x}, y);
  return y;
}

std::vector<double> AllWeights(const TMirk& net) {
  std::vector<double> all;
  for (int k = 1; k <= 4; ++k) {
    const std::vector<double> layer = net.GetWeightLayer(k);
    all.insert(all.end(), layer.begin(), layer.end());
  }
  return all;
}

TTrainOptions Options(int epochs) {
  TTrainOptions options;
  options.epochs = epochs;
  return options;
}

// An output of 25 to 346 answers in those units beside one in [0, 1] that
// trains as it always did; the errors are the network's own, validation
// rows mapped as the training rows are.
TEST(TargetScale, NetworkAnswersInTheTargetsUnits) {
  const auto f = [](double x) { return std::vector{25.0 + 321.0 * x * x, 0.2 + 0.5 * x}; };
  const std::unique_ptr<Data> data = Rows(41, 2, f);
  detail::ResetRandomForTesting();
  std::unique_ptr<TMirk> net = NewMirk({{4}, 6, {3, 3}}, *data);
  const TTrainResult result = TrainMirk(*net, *data, data.get(), Options(300));

  const std::vector<double> centres = net->GetWeightLayer(4);
  EXPECT_LT(centres[0], 25.0);
  EXPECT_GT(centres[2], 346.0);
  for (size_t a = 3; a < 6; ++a) EXPECT_TRUE(centres[a] >= 0.0 && centres[a] <= 1.0) << centres[a];

  double squares = 0.0;
  for (int i = 0; i <= 40; ++i) {
    const double x = i / 40.0;
    const std::vector<double> y = Outputs(*net, x, 2), t = f(x);
    squares += (y[0] - t[0]) * (y[0] - t[0]) + (y[1] - t[1]) * (y[1] - t[1]);
  }
  const double rms = std::sqrt(squares / 82.0);
  EXPECT_LT(rms, 0.02 * 321.0);
  EXPECT_DOUBLE_EQ(result.trainError, rms);
  EXPECT_EQ(result.validationError, result.trainError);
  for (const TEpochRecord& e : result.epochs) EXPECT_EQ(e.validationError, e.trainError);
  // Reported in units from the first epoch: never the scale's size of it.
  EXPECT_GT(result.epochs.front().trainError, 1.0);
}

// Targets mapped by hand into [0.1, 0.9] train as the same targets in
// units do, with a penalty too: the network in units is the other with its
// action centres mapped back.
TEST(TargetScale, TrainsAsTargetsMappedIntoTheCentresScale) {
  const auto target = [](double x) { return 600.0 + 640.0 * std::sin(5.0 * x); };
  const std::unique_ptr<Data> units = Rows(31, 1, [&](double x) { return std::vector{target(x)}; });
  double tlo = 1e300, thi = -1e300;
  for (int i = 0; i < 31; ++i) {
    tlo = std::min(tlo, units->GetOutputDatum(i, 0));
    thi = std::max(thi, units->GetOutputDatum(i, 0));
  }
  const std::unique_ptr<Data> mapped =
      Rows(31, 1, [&](double x) { return std::vector{0.1 + 0.8 * (target(x) - tlo) / (thi - tlo)}; });
  const double span = (thi - tlo) / 0.8, lo = tlo - 0.1 * span;

  TTrainOptions options = Options(25);
  options.penalty = *TKQstructure::Parse("(QUADPENALTY :EPSILON1 0.01 :EPSILON2 0.001 :BETA 1)");
  detail::ResetRandomForTesting();
  std::unique_ptr<TMirk> inUnits = NewMirk({{4}, 5, {3}}, *units);
  TMirk byHand(*inUnits);
  const TTrainResult a = TrainMirk(*inUnits, *units, nullptr, options);
  const TTrainResult b = TrainMirk(byHand, *mapped, nullptr, options);

  for (const int layer : {1, 2, 3}) {
    const std::vector<double> wa = inUnits->GetWeightLayer(layer), wb = byHand.GetWeightLayer(layer);
    for (size_t i = 0; i < wa.size(); ++i) EXPECT_NEAR(wa[i], wb[i], 1e-6) << layer << " " << i;
  }
  const std::vector<double> ca = inUnits->GetWeightLayer(4), cb = byHand.GetWeightLayer(4);
  for (size_t i = 0; i < ca.size(); ++i) EXPECT_NEAR(ca[i], lo + span * cb[i], 1e-6 * span) << i;
  EXPECT_NEAR(a.trainError, span * b.trainError, 1e-6 * span);
  EXPECT_EQ(a.bestEpoch, b.bestEpoch);
  EXPECT_GT(a.bestEpoch, 10) << "a network that did not move shows nothing";
}

// A network in units goes on in them: no epoch leaves it as it was, bit
// for bit; more epochs start from its answers, not from [0, 1].
TEST(TargetScale, NetworkInUnitsKeepsThem) {
  const std::unique_ptr<Data> data = Rows(25, 1, [](double x) { return std::vector{1000.0 - 700.0 * x * x * x}; });
  detail::ResetRandomForTesting();
  std::unique_ptr<TMirk> net = NewMirk({{3}, 4, {3}}, *data);
  const TTrainResult first = TrainMirk(*net, *data, nullptr, Options(200));
  const std::vector<double> trained = AllWeights(*net);

  const TTrainResult none = TrainMirk(*net, *data, nullptr, Options(0));
  EXPECT_EQ(AllWeights(*net), trained);
  EXPECT_EQ(none.trainError, first.trainError);

  const TTrainResult more = TrainMirk(*net, *data, nullptr, Options(20));
  EXPECT_LE(more.trainError, first.trainError);
  ASSERT_GT(more.bestEpoch, 0);
  EXPECT_NEAR(more.epochs[static_cast<size_t>(more.bestEpoch) - 1].trainError, more.trainError, 1e-6 * more.trainError);
  EXPECT_GT(more.epochs.front().trainError, 0.0);
  EXPECT_LT(more.epochs.front().trainError, 2.0 * first.trainError);  // not from a network read in [0, 1]
  for (const double x : {0.0, 0.5, 1.0}) EXPECT_NEAR(Outputs(*net, x, 1)[0], 1000.0 - 700.0 * x * x * x, 35.0) << x;
}

// Two levels learnt with more actions than levels: the spare ones drifted
// onto a neighbour ("medium 100, high 100"), so that two names stood for one
// value. They stay in order, a hundredth of the scale apart.
TEST(TargetScale, ActionCentresStayOrderedAndApart) {
  const std::unique_ptr<Data> data = Rows(40, 1, [](double x) { return std::vector{x < 0.7 ? 10.0 : 90.0}; });
  for (const TMirkShape& shape : {TMirkShape{{3}, 6, {3}}, TMirkShape{{3}, 4, {5}}}) {
    SCOPED_TRACE(shape.outputMF[0]);
    detail::ResetRandomForTesting();
    std::unique_ptr<TMirk> net = NewMirk(shape, *data);
    const TTrainResult result = TrainMirk(*net, *data, nullptr, Options(500));
    EXPECT_LT(result.trainError, 12.0);  // a step is hard for smooth memberships
    const std::vector<double> centres = net->GetWeightLayer(4);
    const double gap = 0.01 * (80.0 / 0.8);  // of the scale: the range of 10 to 90 fills 0.8 of it
    for (size_t a = 1; a < centres.size(); ++a) {
      EXPECT_GE(centres[a] - centres[a - 1], gap * (1.0 - 1e-9)) << testing::PrintToString(centres);
    }
  }
}

// One value alone has no range: any scale around it will do.
TEST(TargetScale, ConstantTargetsAndRangesBeyondTheDoubles) {
  for (const double value : {300.0, -2.5, 1e12}) {
    SCOPED_TRACE(value);
    const std::unique_ptr<Data> data = Rows(9, 1, [&](double) { return std::vector{value}; });
    detail::ResetRandomForTesting();
    std::unique_ptr<TMirk> net = NewMirk({{3}, 3, {3}}, *data);
    const TTrainResult result = TrainMirk(*net, *data, nullptr, Options(100));
    EXPECT_LT(result.trainError, 1e-3 * std::max(1.0, std::fabs(value)));
    EXPECT_NEAR(Outputs(*net, 0.5, 1)[0], value, 1e-3 * std::max(1.0, std::fabs(value)));
  }
  const double most = std::numeric_limits<double>::max();
  const std::unique_ptr<Data> wide = Rows(2, 1, [&](double x) { return std::vector{x == 0.0 ? -most : most}; });
  std::unique_ptr<TMirk> net = NewMirk({{3}, 3, {3}}, *wide);
  EXPECT_TEXCEPTION(TrainMirk(*net, *wide, nullptr, Options(10)), "Expected outputs span too wide a range (column 0)",
                    "Bad Parameter", "TrainMirk");
}

}  // namespace
}  // namespace mirk

// Training of Mirk networks: the gradient against finite differences of the
// error measures, what training may and may not change, determinism, a small
// problem learned, pruning and new networks from a shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DataObject/Data.h"
#include "FileHandler/Filer.h"
#include "FileHandler/NetworkFile.h"
#include "KQmessage/KQML.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/Random.h"
#include "NeuralNets/TBasicConnections.h"
#include "NeuralNets/TErrorObj.h"
#include "Training/MirkTraining.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

// Sorted draws from [low, high): the centres of one variable.
std::vector<double> SortedDraws(TRandom& random, int count, double low, double high) {
  std::vector<double> values(static_cast<size_t>(count));
  for (double& v : values) v = random.Weight(low, high);
  std::sort(values.begin(), values.end());
  return values;
}

// A network of the shape with every weight drawn: centres in order, rule
// weights in [-2, 2), action centres in [0, 1).
std::unique_ptr<TMirk> RandomMirk(const TMirkShape& shape, TRandom& random) {
  const int inputs = static_cast<int>(shape.inputMF.size());
  const int outputs = static_cast<int>(shape.outputMF.size());
  auto net = std::make_unique<TMirk>(inputs, shape.inputMF, shape.rules, shape.outputMF, outputs);
  std::vector<double> centres, actions;
  for (const int m : shape.inputMF) {
    for (const double c : SortedDraws(random, m, -0.1, 1.1)) centres.push_back(c);
  }
  for (const int m : shape.outputMF) {
    for (const double c : SortedDraws(random, m, 0.0, 1.0)) actions.push_back(c);
  }
  net->SetWeightLayer(1, centres);
  net->SetWeightLayer(4, actions);
  for (const int layer : {2, 3}) {
    std::vector<double> w = net->GetWeightLayer(layer);
    for (double& v : w) v = random.Weight(-2.0, 2.0);
    net->SetWeightLayer(layer, w);
  }
  return net;
}

// Rows of inputs drawn from [-0.2, 1.2) and targets from [0, 1).
std::unique_ptr<Data> RandomData(TRandom& random, int rows, int inputs, int outputs) {
  auto data = std::make_unique<Data>(rows, inputs, outputs, false);
  std::vector<double> in(static_cast<size_t>(inputs)), out(static_cast<size_t>(outputs));
  for (int r = 0; r < rows; ++r) {
    for (double& v : in) v = random.Weight(-0.2, 1.2);
    for (double& v : out) v = random.Weight(0.0, 1.0);
    data->AppendRow(in, out);
  }
  return data;
}

// The weights of the existing arcs of weight layers 2 and 3, in the order of
// GetWeightLayer: what the penalty covers.
std::vector<double> PenalisedWeights(const TMirk& net) {
  int inputs, conditions, rules, actions, outputs;
  std::vector<int> inputMF, outputMF;
  net.GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
  std::vector<double> weights;
  for (const int layer : {2, 3}) {
    const std::vector<double> w = net.GetWeightLayer(layer);
    const int to = layer == 2 ? rules : actions;
    for (size_t i = 0; i < w.size(); ++i) {
      bool exists = false;
      net.WeightExists(layer, static_cast<int>(i) / to, static_cast<int>(i) % to, exists);
      if (exists) weights.push_back(w[i]);
    }
  }
  return weights;
}

// The error through the network's own recall and the library's measures.
double MeasuredError(TMirk& net, Data& data, TErrorKind kind, const TKQstructure* penalty) {
  std::unique_ptr<Data> produced;
  net.RecallOutputOnly(&data, produced);
  const int outputs = data.GetNumOutputs();
  TErrorRMSObj squares(outputs);
  TErrorCrossEntropyObj entropy(outputs);
  TErrorObj& measure = kind == TErrorKind::Squares ? static_cast<TErrorObj&>(squares) : entropy;
  std::vector<double> target(static_cast<size_t>(outputs)), actual(static_cast<size_t>(outputs));
  for (int r = 0; r < data.GetNumDataRows(); ++r) {
    data.GetOutputRow(r, target);
    produced->GetOutputRow(r, actual);
    measure.Accumulate(target, actual);
  }
  measure.AddPenalty(PenalisedWeights(net), penalty);
  return measure.Result();
}

std::vector<double> AllWeights(const TMirk& net) {
  std::vector<double> all;
  for (int layer = 1; layer <= 4; ++layer) {
    const std::vector<double> w = net.GetWeightLayer(layer);
    all.insert(all.end(), w.begin(), w.end());
  }
  return all;
}

// Every weight of the network moved by a central difference: the slope of
// MirkErrorGradient agrees with the error measures to 1e-6 relative error,
// and the weights listed in `fixed` (layer, index) have no slope at all.
void ExpectGradientMatchesCentralDifferences(TMirk& net, Data& data, TErrorKind kind, const TKQstructure* penalty,
                                             const std::vector<std::pair<int, size_t>>& fixed) {
  const TErrorGradient analytic = MirkErrorGradient(net, data, kind, penalty);
  EXPECT_EQ(analytic.error, MeasuredError(net, data, kind, penalty));

  const std::vector<double> all = AllWeights(net);
  ASSERT_EQ(analytic.gradient.size(), all.size());
  double largest = 0.0;
  for (const double g : analytic.gradient) largest = std::max(largest, std::fabs(g));
  ASSERT_GT(largest, 0.0);
  size_t i = 0;
  for (int layer = 1; layer <= 4; ++layer) {
    const std::vector<double> original = net.GetWeightLayer(layer);
    for (size_t k = 0; k < original.size(); ++k, ++i) {
      const double h = 1e-6 * std::max(1.0, std::fabs(original[k]));
      std::vector<double> moved = original;
      moved[k] = original[k] + h;
      net.SetWeightLayer(layer, moved);
      const double up = MeasuredError(net, data, kind, penalty);
      moved[k] = original[k] - h;
      net.SetWeightLayer(layer, moved);
      const double down = MeasuredError(net, data, kind, penalty);
      net.SetWeightLayer(layer, original);
      const double numeric = (up - down) / (2.0 * h);
      const double slope = analytic.gradient[i];
      if (std::find(fixed.begin(), fixed.end(), std::pair{layer, k}) != fixed.end()) {
        EXPECT_EQ(slope, 0.0) << "layer " << layer << " weight " << k;
        continue;
      }
      const double scale = std::max({std::fabs(numeric), std::fabs(slope), 1e-3 * largest});
      EXPECT_LT(std::fabs(slope - numeric) / scale, 1e-6)
          << "layer " << layer << " weight " << k << ": " << slope << " against " << numeric;
    }
  }
}

struct GradientCase {
  const char* name;
  TMirkShape shape;
  TErrorKind kind;
  const char* penalty;  // text form of the parameter structure
};

// Every trainable weight, each weight kind, moved by a central difference:
// the analytic slope agrees to 1e-6 relative error. Pruned and frozen
// arcs have no slope. The rows are drawn, so none lies on a centre, where
// the degrees have kinks.
TEST(MirkTraining, GradientMatchesCentralDifferencesOfTheErrorMeasures) {
  const GradientCase cases[] = {
      {"one input, one rule", {{2}, 1, {2}}, TErrorKind::Squares, "(NONE)"},
      {"two inputs, two outputs", {{3, 2}, 4, {3, 2}}, TErrorKind::Squares, "(NONE)"},
      {"three inputs, weight decay",
       {{4, 2, 3}, 6, {5}},
       TErrorKind::Squares,
       "(QUADPENALTY :EPSILON1 0.3 :EPSILON2 0.02 :BETA 2)"},
      {"cross-entropy with forgetting",
       {{3, 3}, 5, {2, 2, 3}},
       TErrorKind::CrossEntropy,
       "(LWF :LEARNINGRATE 0.5 :FORGETTINGRATE 0.1)"},
  };
  TRandom random(2024);
  for (const GradientCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TMirk> net = RandomMirk(c.shape, random);
    const int inputs = static_cast<int>(c.shape.inputMF.size());
    const int outputs = static_cast<int>(c.shape.outputMF.size());
    std::unique_ptr<Data> data = RandomData(random, 25, inputs, outputs);
    // One pruned and one frozen arc in each rule layer, a frozen centre of
    // each kind: none of them has a slope.
    const int rules = c.shape.rules;
    int actions = 0;
    for (const int m : c.shape.outputMF) actions += m;
    net->GetConnections(TMirk::kConditionLayer, TMirk::kRuleLayer)->RemoveWeight(0, 0);
    net->GetConnections(TMirk::kRuleLayer, TMirk::kActionLayer)->RemoveWeight(0, 0);
    net->FreezeWeight(2, rules - 1, 1);
    net->FreezeWeight(3, 1, rules - 1);
    net->FreezeWeight(1, 1, 0);
    net->FreezeWeight(4, 0, 1);
    const std::vector<std::pair<int, size_t>> fixed = {{1, 1},
                                                       {2, 0},
                                                       {2, static_cast<size_t>(2 * rules - 1)},
                                                       {3, 0},
                                                       {3, static_cast<size_t>((rules - 1) * actions + 1)},
                                                       {4, 1}};
    const std::unique_ptr<TKQstructure> penalty = TKQstructure::Parse(c.penalty);
    ExpectGradientMatchesCentralDifferences(*net, *data, c.kind, penalty.get(), fixed);
  }
}

// The points where the projection leaves a step: action centres all 0,
// equal to a neighbour, on 0 or 1; condition centres one gap apart; rule
// weights at 0, where forgetting has its kink. Training stands on these
// and must see the true slope there: a zero slope ends it as converged.
// Cross-entropy jumps where an output is exactly 0 or 1, so its points
// keep every output inside.
TEST(MirkTraining, GradientMatchesCentralDifferencesOnTheEdgesOfTheProjection) {
  const struct {
    const char* name;
    TErrorKind kind;
    std::vector<double> actions;
    bool centresMeet;  // the middle centres of input 0 one gap apart
    bool zeroRules;    // half the rule weights exactly 0
  } points[] = {
      {"action centres all 0", TErrorKind::Squares, {0.0, 0.0, 0.0}, false, false},
      {"action centres all 1", TErrorKind::Squares, {1.0, 1.0, 1.0}, false, false},
      {"action centres on both bounds", TErrorKind::Squares, {0.0, 0.0, 1.0}, false, false},
      {"action centres equal inside", TErrorKind::Squares, {0.4, 0.4, 0.4}, true, true},
      {"cross-entropy, actions on both bounds", TErrorKind::CrossEntropy, {0.0, 1.0, 1.0}, true, false},
      {"cross-entropy, equal actions", TErrorKind::CrossEntropy, {0.0, 0.6, 0.6}, false, true},
  };
  const char* penalties[] = {"(NONE)", "(QUADPENALTY :EPSILON1 0.3 :EPSILON2 0.02 :BETA 2)",
                             "(LWF :LEARNINGRATE 0.5 :FORGETTINGRATE 0.1)"};
  TRandom random(77);
  for (const auto& p : points) {
    for (const char* text : penalties) {
      SCOPED_TRACE(std::string(p.name) + ", " + text);
      std::unique_ptr<TMirk> net = RandomMirk({{4, 3}, 5, {3}}, random);
      std::unique_ptr<Data> data = RandomData(random, 25, 2, 1);
      net->SetWeightLayer(4, p.actions);
      if (p.centresMeet) {
        // Crossed centres as the projection leaves them: their mean, a
        // ten-thousandth of the input's span apart.
        std::vector<double> centres = net->GetWeightLayer(1);
        const double mean = 0.5 * (centres[1] + centres[2]), gap = 1e-4 * (centres[3] - centres[0]);
        centres[1] = mean - gap / 2;
        centres[2] = mean + gap / 2;
        net->SetWeightLayer(1, centres);
      }
      if (p.zeroRules) {
        for (const int layer : {2, 3}) {
          std::vector<double> w = net->GetWeightLayer(layer);
          for (size_t k = 0; k < w.size(); k += 2) w[k] = 0.0;
          net->SetWeightLayer(layer, w);
        }
      }
      const std::unique_ptr<TKQstructure> penalty = TKQstructure::Parse(text);
      ExpectGradientMatchesCentralDifferences(*net, *data, p.kind, penalty.get(), {});
    }
  }
}

// Rows of a grid over [0, 1]^2 with target f(x0, x1).
template <class F>
std::unique_ptr<Data> GridData(int steps, F f) {
  auto data = std::make_unique<Data>(steps * steps, 2, 1, false);
  for (int i = 0; i < steps; ++i) {
    for (int j = 0; j < steps; ++j) {
      const double x0 = i / (steps - 1.0), x1 = j / (steps - 1.0);
      data->AppendRow(std::vector{x0, x1}, std::vector{f(x0, x1)});
    }
  }
  return data;
}

double RecalledError(TMirk& net, Data& data) {
  double error = 0.0;
  net.RecallOutputOnly(&data, error);
  return error;
}

// Frozen and pruned arcs and frozen or pinned centres keep their bits; the
// rest moves, with each variable's centres in order and the action centres
// within [0, 1]. The errors returned are the network's own.
TEST(MirkTraining, ChangesOnlyTrainableWeightsAndKeepsCentresInOrder) {
  const struct {
    const char* name;
    TTrainMethod method;
    int epochs;
  } methods[] = {{"L-BFGS", TTrainMethod::Lbfgs, 40}, {"Adam", TTrainMethod::Adam, 15}};
  for (const auto& m : methods) {
    SCOPED_TRACE(m.name);
    TRandom random(99);
    std::unique_ptr<TMirk> net = RandomMirk({{3, 4}, 6, {3}}, random);
    std::unique_ptr<Data> data = GridData(7, [](double a, double b) { return 0.2 + 0.6 * a * b; });
    net->GetConnections(TMirk::kConditionLayer, TMirk::kRuleLayer)->RemoveWeight(2, 1);
    net->GetConnections(TMirk::kRuleLayer, TMirk::kActionLayer)->RemoveWeight(4, 2);
    net->FreezeWeight(2, 3, 5);  // condition 5 -> rule 3
    net->FreezeWeight(3, 0, 1);  // rule 1 -> action 0
    net->FreezeWeight(1, 4, 1);  // condition 4 (input 1)
    net->FreezeWeight(4, 0, 1);  // action 1
    const std::vector<double> before = AllWeights(*net);
    // Layer 1: 7 centres, layer 2: 7 x 6, layer 3: 6 x 3, layer 4: 3.
    const size_t kept[] = {0, 2, 3, 4, 6, 7 + 2 * 6 + 1, 7 + 5 * 6 + 3, 49 + 1 * 3 + 0, 49 + 4 * 3 + 2, 67 + 1};

    TTrainOptions options;
    options.method = m.method;
    options.epochs = m.epochs;
    options.batchSize = 10;
    const TTrainResult result = TrainMirk(*net, *data, nullptr, options);

    const std::vector<double> after = AllWeights(*net);
    for (const size_t i : kept)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(after[i]), std::bit_cast<std::uint64_t>(before[i])) << i;
    bool exists = true;
    net->WeightExists(2, 2, 1, exists);
    EXPECT_FALSE(exists);
    net->WeightExists(3, 4, 2, exists);
    EXPECT_FALSE(exists);
    size_t moved = 0;
    for (size_t i = 0; i < after.size(); ++i) moved += after[i] != before[i];
    EXPECT_GT(moved, after.size() / 2);
    EXPECT_TRUE(std::is_sorted(after.begin(), after.begin() + 3));
    EXPECT_TRUE(std::is_sorted(after.begin() + 3, after.begin() + 7));
    EXPECT_TRUE(std::is_sorted(after.begin() + 67, after.end()));
    for (size_t i = 67; i < after.size(); ++i) {
      EXPECT_GE(after[i], 0.0);
      EXPECT_LE(after[i], 1.0);
    }
    EXPECT_EQ(result.trainError, RecalledError(*net, *data));
    EXPECT_LT(result.trainError, result.epochs.front().trainError);
  }
}

// The same network, data and options give the same bits, restarts and
// mini-batches included; another seed gives another network. The
// process-wide generator is left alone.
TEST(MirkTraining, SameSeedSameNetwork) {
  TRandom random(5);
  const std::unique_ptr<TMirk> start = RandomMirk({{3, 3}, 5, {3}}, random);
  const std::unique_ptr<Data> data = GridData(6, [](double a, double b) { return 0.5 + 0.3 * (a - b); });
  TTrainOptions options;
  options.method = TTrainMethod::Adam;
  options.batchSize = 7;
  options.epochs = 6;
  options.restarts = 3;
  options.seed = 7;
  const auto train = [&](std::uint32_t seed) {
    TMirk net = *start;
    options.seed = seed;
    TTrainResult result = TrainMirk(net, *data, nullptr, options);
    return std::pair{AllWeights(net), result.epochs.size()};
  };
  detail::ResetRandomForTesting();
  const auto first = train(7);
  EXPECT_EQ(NextRandom(), 346);  // the first draw of the process-wide sequence
  const auto second = train(7);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.second, 18u);
  EXPECT_NE(train(8).first, first.first);
}

// 1,300 rows: two whole chunks of the threads and part of a third. Every
// thread count gives the same error, gradient, epochs and network.
TEST(MirkTraining, EveryThreadCountTrainsTheSameNetwork) {
  TRandom random(9);
  const std::unique_ptr<TMirk> start = RandomMirk({{3, 3}, 6, {3}}, random);
  const std::unique_ptr<Data> data = RandomData(random, 1300, 2, 1);
  const TKQstructure penalty = *TKQstructure::Parse("(LWF :LEARNINGRATE 0.01 :FORGETTINGRATE 0.1)");
  for (const TErrorKind kind : {TErrorKind::Squares, TErrorKind::CrossEntropy}) {
    const TErrorGradient one = MirkErrorGradient(*start, *data, kind, &penalty, 1);
    for (const int threads : {2, 3}) {
      const TErrorGradient many = MirkErrorGradient(*start, *data, kind, &penalty, threads);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(many.error), std::bit_cast<std::uint64_t>(one.error));
      EXPECT_EQ(many.gradient, one.gradient);
    }
  }
  EXPECT_TEXCEPTION(MirkErrorGradient(*start, *data, TErrorKind::Squares, nullptr, 0), "Invalid thread count",
                    "Bad Parameter", "MirkErrorGradient");

  struct Run {
    std::vector<double> weights;
    std::vector<double> errors;
  };
  const auto train = [&](TTrainMethod method, int threads) {
    TMirk net = *start;
    TTrainOptions options;
    options.method = method;
    options.batchSize = 0;
    options.epochs = 12;
    options.restarts = 2;
    options.threads = threads;
    Run run;
    for (const TEpochRecord& epoch : TrainMirk(net, *data, nullptr, options).epochs) run.errors.push_back(epoch.trainError);
    run.weights = AllWeights(net);
    return run;
  };
  for (const TTrainMethod method : {TTrainMethod::Lbfgs, TTrainMethod::Adam}) {
    const Run one = train(method, 1);
    ASSERT_FALSE(one.errors.empty());
    for (const int threads : {2, 3}) {
      const Run many = train(method, threads);
      EXPECT_EQ(many.errors, one.errors) << threads << " threads";
      EXPECT_EQ(many.weights, one.weights) << threads << " threads";
    }
  }
}

// A smooth surface of two inputs, learnt from a random start by each method
// to a stated RMS error; cross-entropy learns a split of the square.
TEST(MirkTraining, LearnsSmallProblems) {
  std::unique_ptr<Data> surface = GridData(9, [](double a, double b) { return 0.1 + 0.8 * a * (1.0 - b); });
  const struct {
    const char* name;
    TTrainMethod method;
    int epochs;
    double error;
  } methods[] = {{"L-BFGS", TTrainMethod::Lbfgs, 300, 0.02},
                 {"Adam", TTrainMethod::Adam, 300, 0.03},
                 {"Levenberg-Marquardt", TTrainMethod::Marquardt, 40, 0.02}};
  for (const auto& m : methods) {
    SCOPED_TRACE(m.name);
    detail::ResetRandomForTesting();
    std::unique_ptr<TMirk> net = NewMirk({{3, 3}, 9, {3}}, *surface);
    TTrainOptions options;
    options.method = m.method;
    options.epochs = m.epochs;
    options.batchSize = 9;
    const TTrainResult result = TrainMirk(*net, *surface, nullptr, options);
    EXPECT_GT(result.epochs.front().trainError, 0.1);
    EXPECT_LT(result.trainError, m.error);
  }

  TTrainOptions options;
  detail::ResetRandomForTesting();
  std::unique_ptr<Data> split = GridData(8, [](double a, double b) { return a + b > 1.0 ? 1.0 : 0.0; });
  std::unique_ptr<TMirk> classifier = NewMirk({{2, 2}, 4, {2}}, *split);
  options.error = TErrorKind::CrossEntropy;
  TrainMirk(*classifier, *split, nullptr, options);
  std::unique_ptr<Data> produced;
  classifier->RecallOutputOnly(split.get(), produced);
  for (int r = 0; r < split->GetNumDataRows(); ++r) {
    EXPECT_EQ(produced->GetOutputDatum(r, 0) > 0.5, split->GetOutputDatum(r, 0) == 1.0) << "row " << r;
  }
}

// Rows of one input i / (n - 1), i = 0 .. n - 1, with target f(i, x).
template <class F>
std::unique_ptr<Data> LineData(int n, F f) {
  auto data = std::make_unique<Data>(n, 1, 1, false);
  for (int i = 0; i < n; ++i) {
    const double x = i / (n - 1.0);
    data->AppendRow(std::vector{x}, std::vector{f(i, x)});
  }
  return data;
}

// Targets low in [0, 1]: the first step overshoots, and the projection puts
// every action centre at 0, where the output is 0. The slope there still
// points up; read as 0, it ended training after one epoch as converged,
// with a network whose output is always 0.
TEST(MirkTraining, GoesOnFromActionCentresProjectedToZero) {
  const struct {
    const char* name;
    std::unique_ptr<Data> data;
    TMirkShape shape;
  } cases[] = {
      {"alternating 0.1 and 0.15", LineData(8, [](int i, double) { return i % 2 == 0 ? 0.1 : 0.15; }), {{3}, 4, {3}}},
      {"0.1 + 0.3 x^4, 3:4:3", LineData(21, [](int, double x) { return 0.1 + 0.3 * std::pow(x, 4); }), {{3}, 4, {3}}},
      {"0.1 + 0.3 x^4, 5:8:3", LineData(21, [](int, double x) { return 0.1 + 0.3 * std::pow(x, 4); }), {{5}, 8, {3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    detail::ResetRandomForTesting();
    std::unique_ptr<TMirk> net = NewMirk(c.shape, *c.data);
    const TTrainResult result = TrainMirk(*net, *c.data, nullptr, TTrainOptions());
    EXPECT_GT(result.epochs.size(), 10u);
    EXPECT_LT(result.trainError, 0.05);  // 0.127 and 0.186 when stalled
    const std::vector<double> actions = net->GetWeightLayer(4);
    EXPECT_GT(*std::max_element(actions.begin(), actions.end()), 0.0);
  }

  // Cross-entropy jumps to its certain miss where every action centre is 0
  // (or 1); a slope of 0 there ended training before its first epoch.
  const std::unique_ptr<Data> data = LineData(8, [](int i, double) { return i % 2 == 0 ? 0.1 : 0.15; });
  for (const double edge : {0.0, 1.0}) {
    SCOPED_TRACE(edge);
    detail::ResetRandomForTesting();
    std::unique_ptr<TMirk> net = NewMirk({{3}, 4, {3}}, *data);
    net->SetWeightLayer(4, std::vector{edge, edge, edge});
    TTrainOptions options;
    options.error = TErrorKind::CrossEntropy;
    const TTrainResult result = TrainMirk(*net, *data, nullptr, options);
    EXPECT_GT(result.epochs.size(), 10u);
    EXPECT_LT(result.trainError, 3.1);  // 2.99 at best; 8e6 on the edge
  }
}

// Actions are named by their centres' order (low, medium, high): spare
// actions drifted onto a neighbour, or stayed where they started equal, so
// that two names stood for one value. Every output, squares in [0, 1] or
// cross-entropy, keeps its centres in order and a hundredth apart.
TEST(MirkTraining, ActionCentresStayOrderedAndApart) {
  const std::unique_ptr<Data> levels = LineData(40, [](int, double x) { return x < 0.7 ? 0.2 : 0.8; });
  const std::unique_ptr<Data> classes = LineData(40, [](int, double x) { return x < 0.7 ? 0.0 : 1.0; });
  const struct {
    const char* name;
    const Data& data;
    TErrorKind error;
    int actions;
    bool equal;     // every action centre starts at 0.5
    double within;  // the error reached
  } cases[] = {
      // Without the gap: 0.2, 0.2, 0.8, 0.8, 0.8.
      {"two levels, five actions", *levels, TErrorKind::Squares, 5, false, 1e-3},
      // Without the gap: 0.2, 0.722, 0.722, and an error of 0.12.
      {"two levels, equal centres", *levels, TErrorKind::Squares, 3, true, 1e-3},
      // Without the gap: 0, 0, 1, 1, 1.
      {"classes, five actions", *classes, TErrorKind::CrossEntropy, 5, false, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    detail::ResetRandomForTesting();
    std::unique_ptr<TMirk> net = NewMirk({{3}, 6, {c.actions}}, c.data);
    if (c.equal) net->SetWeightLayer(4, std::vector<double>(static_cast<size_t>(c.actions), 0.5));
    TTrainOptions options;
    options.error = c.error;
    options.epochs = 500;
    const TTrainResult result = TrainMirk(*net, c.data, nullptr, options);
    EXPECT_LT(result.trainError, c.within);
    const std::vector<double> centres = net->GetWeightLayer(4);
    for (size_t a = 1; a < centres.size(); ++a) {
      EXPECT_GE(centres[a] - centres[a - 1], 0.01 * (1.0 - 1e-9)) << testing::PrintToString(centres);
    }
  }
}

// With validation rows that nothing can fit, training stops `patience`
// epochs after the best one and returns the best network.
TEST(MirkTraining, StopsWhenTheValidationErrorNoLongerFalls) {
  std::unique_ptr<Data> data = GridData(6, [](double a, double) { return 0.2 + 0.6 * a; });
  std::unique_ptr<Data> noise = GridData(6, [](double a, double b) { return std::fmod(7.0 * a + 13.0 * b, 1.0); });
  detail::ResetRandomForTesting();
  std::unique_ptr<TMirk> net = NewMirk({{3, 3}, 4, {3}}, *data);
  TTrainOptions options;
  options.epochs = 400;
  options.patience = 5;
  const TTrainResult result = TrainMirk(*net, *data, noise.get(), options);
  ASSERT_LT(result.epochs.size(), 400u);
  EXPECT_EQ(result.epochs.size(), static_cast<size_t>(result.bestEpoch + 5));
  EXPECT_EQ(result.validationError, RecalledError(*net, *noise));
  EXPECT_EQ(result.trainError, RecalledError(*net, *data));
}

// Forgetting drives the weights of the arcs from an input the target does
// not depend on to zero; pruning removes them.
TEST(MirkTraining, ForgettingLeavesZerosThatPruningRemoves) {
  std::unique_ptr<Data> data = GridData(7, [](double a, double) { return 0.2 + 0.6 * a; });
  detail::ResetRandomForTesting();
  std::unique_ptr<TMirk> net = NewMirk({{3, 3}, 4, {2}}, *data);
  TTrainOptions options;
  options.epochs = 200;
  options.penalty = *TKQstructure::Parse("(LWF :LEARNINGRATE 1 :FORGETTINGRATE 0.05)");
  TrainMirk(*net, *data, nullptr, options);
  const std::vector<double> rules = net->GetWeightLayer(2);
  int zeros = 0;
  for (const double w : rules) zeros += w == 0.0;
  EXPECT_GE(zeros, 8);  // of 24
  const TPruneCount pruned = PruneMirk(*net, 1e-9);
  EXPECT_GE(pruned.arcs, zeros);
}

// Pruning removes trainable arcs below the threshold in size, keeps frozen
// ones, and then the rule nodes left without arcs to the actions.
TEST(MirkTraining, PruneRemovesWeakArcsThenRulesWithoutConsequences) {
  TMirk net(1, std::vector{2}, 3, std::vector{2}, 1);
  net.SetWeightLayer(2, std::vector{0.5, -0.01, 0.02, 0.03, -0.9, 0.0});  // c0: r0 r1 r2, c1: r0 r1 r2
  net.SetWeightLayer(3, std::vector{0.7, 0.04, -0.02, 0.01, 0.6, -0.8});  // r0: a0 a1, r1, r2
  net.FreezeWeight(2, 2, 0);                                              // c0 -> r2 (0.02) stays
  const TPruneCount count = PruneMirk(net, 0.05);
  EXPECT_EQ(count.arcs, 6);   // c0->r1, c1->r0, c1->r2, r0->a1, r1->a0, r1->a1
  EXPECT_EQ(count.rules, 1);  // rule 1 had only weak consequences
  EXPECT_EQ(net.GetWeightLayer(2), (std::vector{0.5, 0.02, 0.0, 0.0}));
  EXPECT_EQ(net.GetWeightLayer(3), (std::vector{0.7, 0.0, 0.6, -0.8}));
  bool exists = true;
  net.WeightExists(2, 1, 1, exists);
  EXPECT_FALSE(exists);
}

// A network file may hold its rule arcs in a fully connected set, which
// cannot lose arcs: pruning it stopped the process. It is refused, and the
// network is left as it was.
TEST(MirkTraining, PruneRefusesRuleArcsThatCannotBeRemoved) {
  ScratchBuffer buffer;
  std::unique_ptr<TBasicNetwork> loaded =
      LoadNetwork(buffer, std::string(MIRK_TEST_DATA_DIR) + "/mirk/fully-connected-rules.mirk");
  auto& net = dynamic_cast<TMirk&>(*loaded);
  const std::vector<double> before = AllWeights(net);
  EXPECT_TEXCEPTION(PruneMirk(net, 0.05),
                    "The rule arcs from layer 3 to layer 4 are FullyConnected and cannot be removed", "Bad Parameter",
                    "PruneMirk");
  EXPECT_EQ(AllWeights(net), before);
}

// A new network: each input's centres evenly over its column's range, the
// rule weights InitWeights draws, even action centres.
TEST(MirkTraining, NewNetworkSpreadsCentresOverTheData) {
  Data data(3, 3, 1, false);
  data.AppendRow(std::vector{2.0, -1.0, 5.0}, std::vector{0.5});
  data.AppendRow(std::vector{4.0, 0.0, 5.0}, std::vector{0.5});
  data.AppendRow(std::vector{3.0, 3.0, 5.0}, std::vector{0.5});
  detail::ResetRandomForTesting();
  const std::unique_ptr<TMirk> net = NewMirk({{3, 5, 2}, 4, {3}}, data, -2.0, 2.0);
  EXPECT_EQ(net->GetWeightLayer(1), (std::vector{2.0, 3.0, 4.0, -1.0, 0.0, 1.0, 2.0, 3.0, 4.5, 5.5}));
  EXPECT_EQ(net->GetWeightLayer(4), (std::vector{0.0, 0.5, 1.0}));
  detail::ResetRandomForTesting();
  TMirk drawn(3, std::vector{3, 5, 2}, 4, std::vector{3}, 1);
  drawn.InitWeights(-2.0, 2.0);
  EXPECT_EQ(net->GetWeightLayer(2), drawn.GetWeightLayer(2));
  EXPECT_EQ(net->GetWeightLayer(3), drawn.GetWeightLayer(3));

  EXPECT_TEXCEPTION(NewMirk({{3, 3, 3, 3}, 4, {3}}, data), "Data set has too few inputs", "Bad Parameter", "NewMirk");
  EXPECT_TEXCEPTION(NewMirk({{3}, 4, {3, 3}}, data), "Data set has too few outputs", "Bad Parameter", "NewMirk");
  EXPECT_TEXCEPTION(NewMirk({{3}, 4, {3}}, Data(2, 1, 1, false)), "Data set has no rows", "Bad Parameter", "NewMirk");
}

// Columns at the ends of the doubles: a range beyond the largest double
// made the middle centre infinite, and a constant 1e300 absorbed the
// widening by 0.5 into three equal centres. Every column gets finite,
// strictly increasing centres that span its values.
TEST(MirkTraining, NewNetworkCentresRiseStrictlyWithinTheDoubles) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  const struct {
    const char* name;
    std::vector<double> column;
    int m;
  } cases[] = {
      {"beyond the largest double", {-1e308, 0.0, 1e308}, 3},
      {"from the lowest to the largest double", {-kLargest, kLargest}, 4},
      {"constant 1e300", {1e300, 1e300}, 3},
      {"constant largest double", {kLargest}, 5},
      {"constant lowest double", {-kLargest}, 2},
      {"two neighbouring doubles", {1.0, std::nextafter(1.0, 2.0)}, 5},
      {"constant 0", {0.0}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data data(static_cast<int>(c.column.size()), 1, 1, false);
    for (const double x : c.column) data.AppendRow(std::vector{x}, std::vector{0.5});
    const std::vector<double> centres = NewMirk({{c.m}, 2, {2}}, data)->GetWeightLayer(1);
    ASSERT_EQ(centres.size(), static_cast<size_t>(c.m));
    for (size_t j = 0; j < centres.size(); ++j) {
      EXPECT_TRUE(std::isfinite(centres[j])) << j;
      if (j > 0) {
        EXPECT_LT(centres[j - 1], centres[j]) << j;
      }
    }
    EXPECT_LE(centres.front(), *std::min_element(c.column.begin(), c.column.end()));
    EXPECT_GE(centres.back(), *std::max_element(c.column.begin(), c.column.end()));
  }
  Data wide(3, 1, 1, false);
  for (const double x : {-1e308, 0.0, 1e308}) wide.AppendRow(std::vector{x}, std::vector{0.5});
  EXPECT_EQ(NewMirk({{3}, 2, {2}}, wide)->GetWeightLayer(1), (std::vector{-1e308, 0.0, 1e308}));
}

// Targets too large for their squares: training learnt nothing, reported
// an infinite error and exited as a success. Refused, the network left
// as it was.
TEST(MirkTraining, RefusesAnErrorThatIsNotAFiniteNumber) {
  std::unique_ptr<Data> data = GridData(3, [](double a, double) { return a; });
  std::unique_ptr<Data> huge = GridData(3, [](double a, double b) { return a + b > 1.5 ? 1e200 : a; });
  detail::ResetRandomForTesting();
  std::unique_ptr<TMirk> net = NewMirk({{2, 2}, 3, {2}}, *data);
  const std::vector<double> before = AllWeights(*net);
  EXPECT_TEXCEPTION(TrainMirk(*net, *huge, nullptr, TTrainOptions()), "Training error is not a finite number",
                    "Bad Parameter", "TrainMirk");
  EXPECT_TEXCEPTION(TrainMirk(*net, *data, huge.get(), TTrainOptions()), "Validation error is not a finite number",
                    "Bad Parameter", "TrainMirk");
  EXPECT_EQ(AllWeights(*net), before);
}

TEST(MirkTraining, RefusesBadOptionsAndData) {
  std::unique_ptr<Data> data = GridData(3, [](double a, double) { return a; });
  TMirk net(2, std::vector{2, 2}, 2, std::vector{2}, 1);
  const struct {
    void (*set)(TTrainOptions&);
    const char* message;
  } cases[] = {
      {[](TTrainOptions& o) { o.epochs = -1; }, "Invalid number of epochs"},
      {[](TTrainOptions& o) { o.patience = -1; }, "Invalid patience"},
      {[](TTrainOptions& o) { o.restarts = 0; }, "Invalid number of restarts"},
      {[](TTrainOptions& o) { o.batchSize = -1; }, "Invalid batch size"},
      {[](TTrainOptions& o) { o.learningRate = 0.0; }, "Invalid learning rate"},
      {[](TTrainOptions& o) { o.memory = 0; }, "Invalid L-BFGS memory"},
      {[](TTrainOptions& o) { o.threads = 0; }, "Invalid thread count"},
      {[](TTrainOptions& o) { o.minWeight = 1.0, o.maxWeight = -1.0; }, "Invalid weight range"},
      {[](TTrainOptions& o) { o.maxWeight = std::numeric_limits<double>::infinity(); }, "Invalid weight range"},
      // Penalty values that trained nothing and reported success.
      {[](TTrainOptions& o) { o.penalty = *TKQstructure::Parse("(QUADPENALTY :EPSILON2 nan)"); },
       "Penalty EPSILON2 must be a finite number of at least 0"},
      {[](TTrainOptions& o) { o.penalty = *TKQstructure::Parse("(QUADPENALTY :EPSILON2 inf)"); },
       "Penalty EPSILON2 must be a finite number of at least 0"},
      {[](TTrainOptions& o) { o.penalty = *TKQstructure::Parse("(QUADPENALTY :EPSILON1 -5)"); },
       "Penalty EPSILON1 must be a finite number of at least 0"},
      {[](TTrainOptions& o) { o.penalty = *TKQstructure::Parse("(QUADPENALTY :EPSILON1 1 :BETA -1)"); },
       "Penalty BETA must be a finite number of at least 0"},
      {[](TTrainOptions& o) { o.penalty = *TKQstructure::Parse("(LWF :LEARNINGRATE nan :FORGETTINGRATE 1)"); },
       "Penalty LEARNINGRATE must be a finite number of at least 0"},
      {[](TTrainOptions& o) { o.penalty = *TKQstructure::Parse("(lwf :learningrate 1 :forgettingrate -0.5)"); },
       "Penalty FORGETTINGRATE must be a finite number of at least 0"},
  };
  for (const auto& c : cases) {
    TTrainOptions options;
    c.set(options);
    EXPECT_TEXCEPTION(TrainMirk(net, *data, nullptr, options), c.message, "Bad Parameter", "TrainMirk");
  }
  TTrainOptions options;
  EXPECT_TEXCEPTION(TrainMirk(net, Data(3, 2, 1, false), nullptr, options), "Training data set has no rows",
                    "Bad Parameter", "TrainMirk");
  EXPECT_TEXCEPTION(TrainMirk(net, Data(3, 1, 1, false), nullptr, options), "Data set has too few inputs",
                    "Bad Parameter", "TrainMirk");
  // Non-finite rows would train to NaN and still report success. The
  // refusal names the first such value (row 6 is the first with a = 1).
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    std::unique_ptr<Data> target = GridData(3, [bad](double a, double) { return a > 0.5 ? bad : a; });
    EXPECT_TEXCEPTION(TrainMirk(net, *target, nullptr, options), "Expected output is not finite (row 6, column 0)",
                      "Bad Parameter", "TrainMirk");
    EXPECT_TEXCEPTION(TrainMirk(net, *data, target.get(), options),
                      "Expected output is not finite (validation row 6, column 0)", "Bad Parameter", "TrainMirk");
    Data input(1, 2, 1, false);
    input.AppendRow(std::vector{0.5, bad}, std::vector{0.5});
    EXPECT_TEXCEPTION(TrainMirk(net, input, nullptr, options), "Input column is not finite (row 0, column 1)",
                      "Bad Parameter", "TrainMirk");
  }
  std::unique_ptr<Data> wide = GridData(3, [](double a, double) { return 2.0 * a; });
  options.error = TErrorKind::CrossEntropy;
  EXPECT_TEXCEPTION(TrainMirk(net, *wide, nullptr, options),
                    "Cross-entropy targets must lie in [0, 1] (row 6, column 0)", "Bad Parameter", "TrainMirk");
  options.method = TTrainMethod::Marquardt;
  EXPECT_TEXCEPTION(TrainMirk(net, *data, nullptr, options), "Levenberg-Marquardt needs the squares error",
                    "Bad Parameter", "TrainMirk");
  options.error = TErrorKind::Squares;
  options.penalty = *TKQstructure::Parse("(LWF :LEARNINGRATE 1 :FORGETTINGRATE 0.1)");
  EXPECT_TEXCEPTION(TrainMirk(net, *data, nullptr, options), "Levenberg-Marquardt takes no LWF penalty",
                    "Bad Parameter", "TrainMirk");
  options = TTrainOptions();
  options.penalty = TKQstructure("DECAY");
  EXPECT_THROW(TrainMirk(net, *data, nullptr, options), TKQstructure::Error);
}

// A refusal names the value by the data's own row and column: the ring's
// index of the row (here the newest row overwrote row 0) and the column
// behind a selection. The first row read is the oldest.
TEST(MirkTraining, RefusalsNameTheDataRowAndColumn) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  Data ring(3, 3, 2, false);
  ring.AppendRow(std::vector{0.1, 0.2, 0.3}, std::vector{0.5, 0.5});
  ring.AppendRow(std::vector{0.1, 0.2, 0.3}, std::vector{0.5, kNaN});
  ring.AppendRow(std::vector{0.1, 0.2, 0.3}, std::vector{0.5, 0.5});
  ring.AppendRow(std::vector{0.1, kNaN, 0.3}, std::vector{0.5, 0.5});  // row 0, read last
  EXPECT_TEXCEPTION(CheckTrainingData(ring, 3, 2, TErrorKind::Squares),
                    "Expected output is not finite (row 1, column 1)", "Bad Parameter", "CheckTrainingData");
  EXPECT_TEXCEPTION(CheckTrainingData(ring, 3, 1, TErrorKind::Squares), "Input column is not finite (row 0, column 1)",
                    "Bad Parameter", "CheckTrainingData");
  ring.SetColumnSelections(std::vector{2, 1}, std::vector{1});
  EXPECT_TEXCEPTION(CheckTrainingData(ring, 1, 1, TErrorKind::Squares),
                    "Expected output is not finite (row 1, column 1)", "Bad Parameter", "CheckTrainingData");
  EXPECT_TEXCEPTION(CheckTrainingData(ring, 2, 0, TErrorKind::Squares), "Input column is not finite (row 0, column 1)",
                    "Bad Parameter", "CheckTrainingData");
  ring.SetColumnSelections(std::vector{2, 0}, std::vector{0});
  CheckTrainingData(ring, 2, 1, TErrorKind::CrossEntropy);  // the selected columns are all fine
  EXPECT_TEXCEPTION(CheckTrainingData(ring, 3, 1, TErrorKind::Squares), "Data set has too few inputs",
                    "Bad Parameter", "CheckTrainingData");
  EXPECT_TEXCEPTION(NewMirk({{2, 2, 2}, 2, {2}}, ring), "Data set has too few inputs", "Bad Parameter", "NewMirk");
  ring.SetColumnSelections({}, {});
  EXPECT_TEXCEPTION(NewMirk({{2, 2, 2}, 2, {2}}, ring), "Input column is not finite (row 0, column 1)",
                    "Bad Parameter", "NewMirk");
}

// Training reads rows as recall and the error measures do: an output
// selection counts only with an input selection. Training read the
// selected outputs alone, and reported an error that recall of the same
// data did not find.
TEST(MirkTraining, ReadsRowsAsRecallAndTheErrorMeasuresDo) {
  std::unique_ptr<Data> data = std::make_unique<Data>(36, 2, 2, false);
  for (int i = 0; i < 36; ++i) {
    const double a = (i % 6) / 5.0, b = (i / 6) / 5.0;
    data->AppendRow(std::vector{a, b}, std::vector{0.2 + 0.6 * a * b, 0.5});
  }
  const struct {
    const char* name;
    std::vector<int> inputs;
    std::vector<int> outputs;
  } selections[] = {
      {"outputs selected alone: all outputs are read", {}, {1}},
      {"both selected", {1, 0}, {1}},
      {"inputs selected alone", {1, 0}, {}},
  };
  for (const auto& c : selections) {
    SCOPED_TRACE(c.name);
    data->SetColumnSelections(c.inputs, c.outputs);
    detail::ResetRandomForTesting();
    std::unique_ptr<TMirk> net = NewMirk({{3, 3}, 4, {3}}, *data);
    const TErrorGradient start = MirkErrorGradient(*net, *data, TErrorKind::Squares);
    EXPECT_EQ(start.error, RecalledError(*net, *data));
    TTrainOptions options;
    options.epochs = 30;
    const TTrainResult result = TrainMirk(*net, *data, nullptr, options);
    EXPECT_EQ(result.trainError, RecalledError(*net, *data));
    EXPECT_LT(result.trainError, start.error);
  }
}

// The iris example of examples/: trained on its training file with
// forgetting and pruned, the network names the species of the test file's
// flowers by its largest output.
TEST(MirkTraining, IrisExampleClassifiesTheTestFlowers) {
  ScratchBuffer buffer;
  std::unique_ptr<Data> train, test;
  ASSERT_EQ(LoadDataSet(buffer, std::string(MIRK_EXAMPLES_DIR) + "/iris-train.data", train), SUCCESS);
  ASSERT_EQ(LoadDataSet(buffer, std::string(MIRK_EXAMPLES_DIR) + "/iris-test.data", test), SUCCESS);
  ASSERT_EQ(train->GetNumDataRows(), 100);
  ASSERT_EQ(test->GetNumDataRows(), 50);
  detail::ResetRandomForTesting();
  std::unique_ptr<TMirk> net = NewMirk({{3, 3, 3, 3}, 6, {2, 2, 2}}, *train);
  TTrainOptions options;
  options.error = TErrorKind::CrossEntropy;
  options.epochs = 300;
  options.restarts = 3;
  options.penalty = *TKQstructure::Parse("(LWF :LEARNINGRATE 1 :FORGETTINGRATE 0.02)");
  TrainMirk(*net, *train, nullptr, options);
  PruneMirk(*net, 0.1);
  std::unique_ptr<Data> produced;
  net->RecallOutputOnly(test.get(), produced);
  int right = 0;
  for (int r = 0; r < test->GetNumDataRows(); ++r) {
    int best = 0, species = 0;
    for (int k = 1; k < 3; ++k) {
      if (produced->GetOutputDatum(r, k) > produced->GetOutputDatum(r, best)) best = k;
      if (test->GetOutputDatum(r, k) == 1.0) species = k;
    }
    right += best == species;
  }
  EXPECT_GE(right, 45);  // 47 when written
}

}  // namespace
}  // namespace mirk

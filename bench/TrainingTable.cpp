// The training table: each problem of bench/TrainingProblems.h trained in
// a few ways, one row each with the error on the test rows and on the
// training rows, the rule nodes of the network trained, the seconds of one
// training (NewMirk and training; the mean over the folds of
// cross-validation, the median over --runs runs), and the test error of the
// rules mirk rules prints, as a network of the arcs they show, with the
// share of the rule arcs they show.
//
//   training_table [--runs N] [--write DIR] [FILTER]
//
// FILTER is a regular expression that picks rows by their name
// ("Training/friedman/tuned"). --write DIR writes every split as data set
// files (DIR/friedman-train.data, DIR/iris-fold1-test.data, ...) for the
// peers (bench/peers.sh) and for the command, and trains nothing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "DataObject/Data.h"
#include "FileHandler/Filer.h"
#include "KQmessage/KQML.h"
#include "Mirk/RuleExtraction/FaithfulRules.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/Random.h"
#include "Training/MirkTraining.h"
#include "Training/ModelSelection.h"
#include "TrainingProblems.h"

namespace {

using namespace mirk;
using namespace mirk::bench;

// A network trained and the map of its outputs into the targets' units,
// output k to low[k] + (high[k] - low[k]) * y (empty: as they are).
struct Trained {
  std::unique_ptr<TMirk> net;
  std::vector<double> low, high;
};

// A way of training: a network from the training rows. Targets reach it
// as the problem has them.
using Trainer = std::function<Trained(const Data& train)>;

struct Way {
  std::string name;
  Trainer train;
};

// The range of the targets of the training rows, per output.
struct Scale {
  std::vector<double> low, high;
};

Scale TargetScale(const Data& data) {
  Scale s;
  for (int k = 0; k < data.GetNumOutputs(); ++k) {
    double lo = data.GetOutputDatum(0, k), hi = lo;
    for (int r = 1; r < data.GetNumDataRows(); ++r) {
      lo = std::min(lo, data.GetOutputDatum(r, k));
      hi = std::max(hi, data.GetOutputDatum(r, k));
    }
    s.low.push_back(lo);
    s.high.push_back(hi);
  }
  return s;
}

// A copy of the rows with each target mapped from its training range into
// [0.1, 0.9], as a user had to before the trainer took targets in their
// own units.
std::unique_ptr<Data> MapTargets(const Data& data, const Scale& s) {
  auto mapped = std::make_unique<Data>(data.GetNumDataRows(), data.GetNumInputs(), data.GetNumOutputs(), false);
  std::vector<double> in(static_cast<size_t>(data.GetNumInputs())), out(static_cast<size_t>(data.GetNumOutputs()));
  for (int r = 0; r < data.GetNumDataRows(); ++r) {
    data.GetInputRow(r, in);
    data.GetOutputRow(r, out);
    for (size_t k = 0; k < out.size(); ++k) out[k] = 0.1 + 0.8 * (out[k] - s.low[k]) / (s.high[k] - s.low[k]);
    mapped->AppendRow(in, out);
  }
  return mapped;
}

// The map of outputs in [0.1, 0.9] back into the targets' units.
void Unmap(Trained& t, const Scale& s) {
  for (size_t k = 0; k < s.low.size(); ++k) {
    const double unit = (s.high[k] - s.low[k]) / 0.8;
    t.low.push_back(s.low[k] - 0.1 * unit);
    t.high.push_back(s.low[k] + 0.9 * unit);
  }
}

// A share of the rows to validate on, the others to train on: the first
// rows of a shuffled order (seed 1, the share of each class for one-hot
// targets), or with `everyFifth` the fifth, tenth, ... rows.
std::pair<std::unique_ptr<Data>, std::unique_ptr<Data>> SplitOff(const Data& data, double share, bool classes,
                                                                  bool everyFifth) {
  const int n = data.GetNumDataRows();
  std::vector<int> order(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) order[static_cast<size_t>(r)] = r;
  Draws draws(1);
  for (int i = n - 1; i > 0 && !everyFifth; --i) {
    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(draws.Below(i + 1))]);
  }
  std::vector<double> in(static_cast<size_t>(data.GetNumInputs())), out(static_cast<size_t>(data.GetNumOutputs()));
  auto train = std::make_unique<Data>(n, data.GetNumInputs(), data.GetNumOutputs(), false);
  auto held = std::make_unique<Data>(n, data.GetNumInputs(), data.GetNumOutputs(), false);
  std::vector<int> seen(static_cast<size_t>(std::max(data.GetNumOutputs(), 1)), 0), total(seen.size(), 0);
  const auto group = [&](int r) {
    data.GetOutputRow(r, out);
    return classes ? ClassOf(out) : 0;
  };
  for (int r = 0; r < n; ++r) ++total[static_cast<size_t>(group(r))];
  for (const int r : order) {
    const size_t g = static_cast<size_t>(group(r));
    data.GetInputRow(r, in);
    data.GetOutputRow(r, out);
    const bool validate = everyFifth ? r % 5 == 4 : seen[g] < std::lround(share * total[g]);
    ++seen[g];
    (validate ? held : train)->AppendRow(in, out);
  }
  return {std::move(train), std::move(held)};
}

// The options a user set by hand, as the command takes them.
struct Hand {
  TMirkShape shape;
  TTrainOptions options;
  double holdout = 0.0;  // the share validated on (SplitOff)
  bool everyFifth = false;
  bool crossEntropy = false;
};

// Trains a new network of the shape with the options, the targets mapped
// into [0.1, 0.9] for squares, as the command needed them.
Trainer ByHand(Hand hand) {
  return [hand](const Data& data) {
    const bool classes = OneHotTargets(data);
    const Scale s = TargetScale(data);
    const bool map = !hand.crossEntropy;
    std::unique_ptr<Data> rows = map ? MapTargets(data, s) : data.Clone();
    // A fresh process-wide sequence, as a new run of the command has; the
    // centres spread over the range of all rows.
    detail::ResetRandomForTesting();
    TMirkShape shape = hand.shape;
    shape.inputMF.resize(static_cast<size_t>(data.GetNumInputs()), shape.inputMF.empty() ? 3 : shape.inputMF.back());
    shape.outputMF.resize(static_cast<size_t>(data.GetNumOutputs()),
                          shape.outputMF.empty() ? 5 : shape.outputMF.back());
    std::unique_ptr<TMirk> net = NewMirk(shape, *rows, hand.options.minWeight, hand.options.maxWeight);
    std::unique_ptr<Data> held;
    if (hand.holdout > 0.0) std::tie(rows, held) = SplitOff(*rows, hand.holdout, classes, hand.everyFifth);
    TTrainOptions options = hand.options;
    options.error = hand.crossEntropy ? TErrorKind::CrossEntropy : TErrorKind::Squares;
    TrainMirk(*net, *rows, held.get(), options);
    Trained t{std::move(net), {}, {}};
    if (map) Unmap(t, s);
    return t;
  };
}

// `mirk train DATA -o NET` with no options: the library call the command
// makes, one-hot targets learnt as classes, targets in their own units.
Trainer Defaults(double refit = 0.0, int restarts = 1) {
  return [=](const Data& data) {
    TSelectOptions options;
    options.refit = refit;
    options.train.restarts = restarts;
    options.train.error = OneHotTargets(data) ? TErrorKind::CrossEntropy : TErrorKind::Squares;
    return Trained{SelectMirk(data, nullptr, options).network, {}, {}};
  };
}

// The command's defaults before training chose them, every option left
// alone but the shape.
TTrainOptions Untouched() {
  TTrainOptions o;
  o.epochs = 500;
  o.patience = 50;
  o.restarts = 1;
  return o;
}

Hand Shape(std::vector<int> in, int rules, std::vector<int> out) {
  Hand h;
  h.shape = TMirkShape{std::move(in), rules, std::move(out)};
  h.options = Untouched();
  return h;
}

std::vector<Way> WaysOf(const Problem& p) {
  std::vector<Way> ways;
  ways.push_back({"defaults", Defaults()});
  ways.push_back({"refit 1.25", Defaults(1.25)});
  ways.push_back({"restarts 3", Defaults(0.0, 3)});
  // The account of a new user: --shape 3:16:5, nothing else.
  ways.push_back({"3:16:5 alone", ByHand(Shape({3}, 16, {5}))});
  Hand tuned = Shape({3}, 16, {5});
  tuned.options.epochs = 3000;
  tuned.options.patience = 100;
  tuned.holdout = 0.2;
  tuned.options.restarts = 3;
  if (p.file == "friedman") {
    tuned.shape.rules = 8;
  } else if (p.file == "mackey-glass") {
    // As the benchmark of the series had it before the table.
    tuned.everyFifth = true;
    tuned.shape.rules = 32;
    tuned.options.epochs = 2000;
    tuned.options.patience = 300;
    tuned.options.penalty = *TKQstructure::Parse("(QUADPENALTY :EPSILON2 3e-7)");
  } else {
    tuned.shape = TMirkShape{{3}, 6, {2}};
    tuned.crossEntropy = true;
    tuned.options.penalty = *TKQstructure::Parse("(LWF :LEARNINGRATE 1 :FORGETTINGRATE 0.02)");
    tuned.options.epochs = 300;
  }
  ways.push_back({"tuned by hand", ByHand(tuned)});
  return ways;
}

// ---- Measuring ---------------------------------------------------------------

std::vector<std::vector<double>> Outputs(const Trained& t, const Data& data) {
  std::vector<std::vector<double>> y;
  std::vector<double> in(static_cast<size_t>(data.GetNumInputs()));
  for (int r = 0; r < data.GetNumDataRows(); ++r) {
    data.GetInputRow(r, in);
    std::vector<double> out(static_cast<size_t>(data.GetNumOutputs()));
    t.net->Recall(in, out);
    for (size_t k = 0; k < t.low.size(); ++k) out[k] = t.low[k] + (t.high[k] - t.low[k]) * out[k];
    y.push_back(std::move(out));
  }
  return y;
}

// RMSE, NDEI or the share of rows whose largest output is the class.
double ErrorOf(Measure m, const Trained& net, const Data& data) {
  const std::vector<std::vector<double>> y = Outputs(net, data);
  const int n = data.GetNumDataRows();
  std::vector<double> t(static_cast<size_t>(data.GetNumOutputs()));
  if (m == Measure::Accuracy) {
    int right = 0;
    for (int r = 0; r < n; ++r) {
      data.GetOutputRow(r, t);
      right += ClassOf(y[static_cast<size_t>(r)]) == ClassOf(t);
    }
    return static_cast<double>(right) / n;
  }
  double squares = 0.0, mean = 0.0, spread = 0.0;
  for (int r = 0; r < n; ++r) {
    data.GetOutputRow(r, t);
    for (size_t k = 0; k < t.size(); ++k) squares += std::pow(t[k] - y[static_cast<size_t>(r)][k], 2);
    mean += t[0];
  }
  const double rmse = std::sqrt(squares / n / static_cast<double>(t.size()));
  if (m == Measure::Rmse) return rmse;
  mean /= n;
  for (int r = 0; r < n; ++r) spread += std::pow(data.GetOutputDatum(r, 0) - mean, 2);
  return rmse / std::sqrt(spread / n);
}

// The printed rules (mirk rules' defaults) as a network of the arcs they
// show: its test error, and the share of the rule arcs they show.
struct Row {
  double test = 0.0, train = 0.0, rules = 0.0, seconds = 0.0;
  double rulesTest = 0.0, arcsShown = 0.0;
};

Row Run(const Problem& p, const Way& way, int runs) {
  Row row;
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    double seconds = 0.0;
    Row sum;
    for (const Split& s : p.splits) {
      const auto start = std::chrono::steady_clock::now();
      const Trained net = way.train(*s.train);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      sum.test += ErrorOf(p.measure, net, *s.test);
      sum.train += ErrorOf(p.measure, net, *s.train);
      int inputs, conditions, rules, actions, outputs;
      std::vector<int> inputMF, outputMF;
      net.net->GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
      sum.rules += rules;
      const TFaithfulRules printed = FaithfulRules(*net.net);
      const Trained asRules{std::make_unique<TMirk>(RulesNetwork(*net.net, printed)), net.low, net.high};
      sum.rulesTest += ErrorOf(p.measure, asRules, *s.test);
      sum.arcsShown += static_cast<double>(printed.arcsShown) / std::max(printed.layerArcs, 1);
    }
    const double folds = static_cast<double>(p.splits.size());
    row = {sum.test / folds, sum.train / folds, sum.rules / folds, 0.0, sum.rulesTest / folds, sum.arcsShown / folds};
    times.push_back(seconds / folds);
  }
  std::sort(times.begin(), times.end());
  row.seconds = times[times.size() / 2];
  return row;
}

const char* MeasureName(Measure m) {
  return m == Measure::Rmse ? "RMSE" : m == Measure::Ndei ? "NDEI" : "accuracy";
}

std::string Number(double v, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

void Write(const std::vector<Problem>& problems, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (const Problem& p : problems) {
    for (size_t f = 0; f < p.splits.size(); ++f) {
      const std::string stem =
          (folder / p.file).string() + (p.splits.size() > 1 ? "-fold" + std::to_string(f + 1) : std::string());
      if (SaveDataSets(stem + "-train.data", p.splits[f].train.get(), nullptr) != SUCCESS ||
          SaveDataSets(stem + "-test.data", p.splits[f].test.get(), nullptr) != SUCCESS) {
        throw std::runtime_error("cannot write " + stem);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 1;
  std::string filter = ".";
  std::string write;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--write" && i + 1 < argc) {
      write = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "usage: training_table [--runs N] [--write DIR] [FILTER]\n";
      return 2;
    } else {
      filter = arg;
    }
  }
  try {
    const std::vector<Problem> problems = TrainingProblems(MIRK_EXAMPLES_DIR);
    if (!write.empty()) {
      Write(problems, write);
      return 0;
    }
    const std::regex pick(filter);
    bool header = false;
    for (const Problem& p : problems) {
      for (const Way& way : WaysOf(p)) {
        if (!std::regex_search("Training/" + p.file + "/" + way.name, pick)) continue;
        if (!header) {
          std::cout << "| problem | training | test | train | rules (of at most 32) | seconds | printed rules, test | rule arcs shown (of unpruned layers) |\n"
                       "|---|---|---|---|---|---|---|---|\n";
          header = true;
        }
        const Row row = Run(p, way, runs);
        const char* format = p.measure == Measure::Accuracy ? "%.1f%%" : "%.4g";
        const double scale = p.measure == Measure::Accuracy ? 100.0 : 1.0;
        std::cout << "| " << p.name << " (" << MeasureName(p.measure) << ") | " << way.name << " | "
                  << Number(scale * row.test, format) << " | " << Number(scale * row.train, format) << " | "
                  << Number(row.rules, "%.3g") << " | " << Number(row.seconds, "%.2f") << " | "
                  << Number(scale * row.rulesTest, format) << " | " << Number(100.0 * row.arcsShown, "%.0f%%") << " |"
                  << std::endl;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "training_table: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

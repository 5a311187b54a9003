#include "Training/ModelSelection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include "Common/Check.h"
#include "Common/NumberText.h"
#include "Common/Raise.h"
#include "FileHandler/NetworkFile.h"
#include "FileHandler/NetworkWriter.h"
#include "Mirk/RuleExtraction/FaithfulRules.h"
#include "Mirk/WeightFlags.h"
#include "NeuralNets/Random.h"
#include "Training/FlatMirk.h"

namespace mirk {

using detail::TRows;

namespace {

constexpr const char* kWhere = "SelectMirk";

// Candidate shapes, smallest first: membership functions per input, rules.
constexpr std::pair<int, int> kCandidates[] = {{2, 4}, {3, 8}, {3, 16}, {3, 32}};
constexpr std::pair<int, int> kUnvalidated{3, 8};
constexpr int kOutputMFSquares = 5;
constexpr int kOutputMFClasses = 2;
// A larger shape must lower the validation loss by more than this share.
constexpr double kGain = 0.02;
constexpr int kSearchEpochs = 300;
constexpr int kSearchPatience = 50;
constexpr double kClassDecay = 0.03;
constexpr int kFewestRows = 50;
constexpr int kFewestPerClass = 2;
// Removing rule arcs for readable rules: the share of the arcs left that a
// round removes at first, the least share tried, and the most rounds.
constexpr double kFirstShare = 0.2;
constexpr double kLeastShare = 0.05;
constexpr int kMostRounds = 20;
// Rounds that remove what the rules printed leave out.
constexpr int kShownRounds = 3;
// How much more mean square validation loss readable rules may cost.
constexpr double kReadableLoss = 1.1;

std::vector<int> AllRows(const TRows& rows) {
  std::vector<int> every(static_cast<size_t>(rows.count));
  for (int r = 0; r < rows.count; ++r) every[static_cast<size_t>(r)] = r;
  return every;
}

// room: rows the caller appends after these; a Data object keeps only as
// many rows as it was made for, the first ones overwritten.
std::unique_ptr<Data> DataOf(const TRows& rows, const std::vector<int>& pick, int room = 0) {
  auto data =
      std::make_unique<Data>(std::max<int>(1, static_cast<int>(pick.size()) + room), rows.inputs, rows.outputs, false);
  for (const int r : pick) {
    data->AppendRow(std::span<const double>(rows.Input(r), static_cast<size_t>(rows.inputs)),
                    std::span<const double>(rows.Target(r), static_cast<size_t>(rows.outputs)));
  }
  return data;
}

int ClassOf(const TRows& rows, int r) {
  const double* t = rows.Target(r);
  return static_cast<int>(std::max_element(t, t + rows.outputs) - t);
}

TKQstructure Decay(double epsilon2) {
  std::string text = "(QUADPENALTY :EPSILON2 ";
  AppendShortest(text, epsilon2);
  return *TKQstructure::Parse(text + ")");
}

// What every training of one selection shares.
struct TContext {
  const TSelectOptions& options;
  const Data& all;  // centres spread over these rows' inputs
  const Data& train;
  const Data* held;
  bool classes;
};

struct TTrained {
  std::unique_ptr<TMirk> network;
  TTrainResult result;
};

TMirkShape ShapeOf(const TContext& c, std::pair<int, int> candidate) {
  TMirkShape shape{std::vector<int>(static_cast<size_t>(c.all.GetNumInputs()), candidate.first), candidate.second,
                   std::vector<int>(static_cast<size_t>(c.all.GetNumOutputs()),
                                    c.classes ? kOutputMFClasses : kOutputMFSquares)};
  return shape;
}

// Trains a new network of the shape, or goes on from `start`.
TTrained Train(const TContext& c, TMirkShape shape, const TMirk* start, const TKQstructure& penalty, int epochs,
               int patience, int restarts) {
  TTrained t;
  if (start != nullptr) {
    t.network = std::make_unique<TMirk>(*start);
  } else {
    if (c.options.fitShape) c.options.fitShape(shape);
    // A range of 0 draws nothing from the process-wide generator, whose
    // state would make the network depend on what ran before.
    t.network = NewMirk(shape, c.all, 0.0, 0.0);
    DrawRuleWeights(*t.network, c.options.train.seed, c.options.initRange);
    if (c.options.prepare) c.options.prepare(*t.network);
  }
  TTrainOptions o = c.options.train;
  o.epochs = epochs;
  o.patience = patience;
  o.restarts = restarts;
  o.penalty = penalty;
  t.result = TrainMirk(*t.network, c.train, c.held, o);
  return t;
}

TMirkShape StructureOf(const TMirk& network) {
  TMirkShape shape;
  int inputs, conditions, actions, outputs;
  network.GetStructure(inputs, conditions, shape.inputMF, shape.rules, actions, shape.outputMF, outputs);
  return shape;
}

// The mean square of an RMS error in units where the targets' range spans
// 0.8 (as targets mapped into [0.1, 0.9] have it), times the outputs.
double RelativeSquare(double rms, const TRows& rows) {
  double range = 0.0;
  for (int k = 0; k < rows.outputs; ++k) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int r = 0; r < rows.count; ++r) {
      lo = std::min(lo, rows.Target(r)[k]);
      hi = std::max(hi, rows.Target(r)[k]);
    }
    range = std::max(range, hi - lo);
  }
  if (!(range > 0.0) || !std::isfinite(range)) return 0.0;
  const double relative = 0.8 * rms / range;
  return relative * relative * rows.outputs;
}

// The share of the targets' variance a mean square error leaves unexplained.
double Unexplained(double rms, const TRows& rows) {
  double variance = 0.0;
  for (int k = 0; k < rows.outputs; ++k) {
    double mean = 0.0, square = 0.0;
    for (int r = 0; r < rows.count; ++r) mean += rows.Target(r)[k];
    mean /= rows.count;
    for (int r = 0; r < rows.count; ++r) square += (rows.Target(r)[k] - mean) * (rows.Target(r)[k] - mean);
    variance += square / rows.count;
  }
  if (!(variance > 0.0)) return 1.0;
  return std::min(1.0, rms * rms * rows.outputs / variance);
}

// The squared differences of every validation row's outputs from its
// targets. For classes too: the cross-entropy trained on keeps falling with
// more rules as the outputs grow surer, long after the classes named have
// stopped changing, and whether the class named is right alone is too
// coarse a measure for a few dozen rows.
std::vector<double> RowLosses(TMirk& network, const TRows& rows) {
  std::vector<double> y(static_cast<size_t>(rows.outputs)), losses;
  for (int r = 0; r < rows.count; ++r) {
    network.Recall(std::span<const double>(rows.Input(r), static_cast<size_t>(rows.inputs)), y);
    double loss = 0.0;
    for (int k = 0; k < rows.outputs; ++k) {
      const double d = rows.Target(r)[k] - y[static_cast<size_t>(k)];
      loss += d * d;
    }
    losses.push_back(loss);
  }
  return losses;
}

// Whether loss a, row by row, is worse than loss b by more than kGain of b
// and by more than one standard error of the rows' differences: a
// difference the choice of validation rows could have made is no reason
// for more rules.
bool ClearlyWorse(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = static_cast<double>(a.size());
  double sum = 0.0, square = 0.0, base = 0.0;
  for (size_t r = 0; r < a.size(); ++r) {
    const double d = a[r] - b[r];
    sum += d;
    square += d * d;
    base += b[r];
  }
  const double mean = sum / n;
  const double error = a.size() > 1 ? std::sqrt(std::max(0.0, square / n - mean * mean) / (n - 1)) : 0.0;
  return mean > error && mean > kGain * base / n;
}

// The rule arcs that exist in weight layers 2 and 3.
int ArcsOf(const TMirk& network) {
  int arcs = 0;
  for (const int layer : {2, 3}) {
    for (const unsigned char exists : GetWeightFlags(network, layer).exists) arcs += exists != 0;
  }
  return arcs;
}

// The network with its condition weights balanced (BalancedConditions) and
// the weakest `share` of its rule arcs removed, weakest by what an arc can
// add to an action's net input: a consequence weight itself, a condition
// weight times a quarter (the sigmoid's steepest slope) of its rule's
// largest consequence weight. Arcs balanced to 0 go as well. None when
// nothing would go.
std::optional<TMirk> WithoutWeakest(const TMirk& network, double share) {
  TRuleThresholds every;
  every.condition = every.consequence = every.rule = every.conditionLevel = 0.0;
  const TFaithfulRules rules = FaithfulRules(network, every);
  std::vector<double> sizes;
  std::vector<double> reach(rules.rules.size(), 0.0);
  for (size_t r = 0; r < rules.rules.size(); ++r) {
    for (const TRuleConsequence& q : rules.rules[r].consequences) {
      reach[r] = std::max(reach[r], std::abs(q.weight));
      sizes.push_back(std::abs(q.weight));
    }
    for (const TRuleCondition& k : rules.rules[r].conditions) sizes.push_back(std::abs(k.weight) * reach[r] / 4.0);
  }
  const auto drop = static_cast<size_t>(share * static_cast<double>(sizes.size()));
  if (drop == 0 && rules.arcsShown == rules.arcs) return std::nullopt;
  std::vector<double> sorted = sizes;
  std::sort(sorted.begin(), sorted.end());
  // Arcs at or below the cut go; ties at the cut all go together.
  const double cut = drop == 0 ? -1.0 : sorted[drop - 1];
  TFaithfulRules kept;
  for (size_t r = 0; r < rules.rules.size(); ++r) {
    TFaithfulRule rule = rules.rules[r];
    std::erase_if(rule.consequences, [&](const TRuleConsequence& q) { return std::abs(q.weight) <= cut; });
    std::erase_if(rule.conditions,
                  [&](const TRuleCondition& k) { return std::abs(k.weight) * reach[r] / 4.0 <= cut; });
    if (!rule.consequences.empty()) kept.rules.push_back(std::move(rule));
  }
  return RulesNetwork(network, kept);
}

// Whether the validation loss a, summed over the rows, exceeds b's by
// more than kReadableLoss.
bool LosesBy(const std::vector<double>& a, const std::vector<double>& b) {
  double sumA = 0.0, sumB = 0.0;
  for (size_t r = 0; r < a.size(); ++r) {
    sumA += a[r];
    sumB += b[r];
  }
  return !(sumA <= kReadableLoss * sumB);
}

}  // namespace

bool OneHotTargets(const Data& data) {
  const TRows rows = detail::ReadRows(data, 0, data.GetNumOutputs(), "OneHotTargets");
  if (rows.outputs < 2 || rows.count == 0) return false;
  for (int r = 0; r < rows.count; ++r) {
    int ones = 0;
    for (int k = 0; k < rows.outputs; ++k) {
      const double t = rows.Target(r)[k];
      if (t == 1.0) {
        ++ones;
      } else if (t != 0.0) {
        return false;
      }
    }
    if (ones != 1) return false;
  }
  return true;
}

void DrawRuleWeights(TMirk& network, std::uint32_t seed, double range) {
  TRandom random(seed);
  for (int layer = 2; layer <= 3; ++layer) {
    std::vector<double> weights = network.GetWeightLayer(layer);
    const int destinations = network.GetLayer(layer + 1)->GetNumNeurons();
    const size_t sources = weights.size() / static_cast<size_t>(destinations);
    for (int to = 0; to < destinations; ++to) {
      for (size_t from = 0; from < sources; ++from) {
        weights[from * static_cast<size_t>(destinations) + static_cast<size_t>(to)] =
            range == 0.0 ? -range : random.Weight(-range, range);
      }
    }
    network.SetWeightLayer(layer, weights);
  }
}

TRowSplit HoldOutRows(const Data& data, double share, bool classes, std::uint32_t seed) {
  const TRows rows = detail::ReadRows(data, data.GetNumInputs(), data.GetNumOutputs(), "HoldOutRows");
  std::vector<int> train(static_cast<size_t>(rows.count)), held;
  for (int r = 0; r < rows.count; ++r) train[static_cast<size_t>(r)] = r;
  const int groups = classes && rows.outputs >= 2 ? rows.outputs : 1;
  std::vector<int> total(static_cast<size_t>(groups), 0), seen(total.size(), 0);
  const auto group = [&](int r) { return static_cast<size_t>(groups > 1 ? ClassOf(rows, r) : 0); };
  for (int r = 0; r < rows.count; ++r) ++total[group(r)];
  const bool thin = std::any_of(total.begin(), total.end(), [](int n) { return n > 0 && n < kFewestPerClass; });
  if (!(share > 0.0) || rows.count < kFewestRows || thin) return {DataOf(rows, train), nullptr};
  TRandom random(seed);
  std::vector<int> order = train;
  for (int i = rows.count - 1; i > 0; --i) {
    const unsigned draw = (static_cast<unsigned>(random.Next()) << 15) | static_cast<unsigned>(random.Next());
    std::swap(order[static_cast<size_t>(i)], order[draw % static_cast<unsigned>(i + 1)]);
  }
  train.clear();
  for (const int r : order) {
    const size_t g = group(r);
    (seen[g]++ < std::lround(share * total[g]) ? held : train).push_back(r);
  }
  if (train.empty() || held.empty()) return {DataOf(rows, order), nullptr};
  // Each part keeps the file's order.
  std::sort(train.begin(), train.end());
  std::sort(held.begin(), held.end());
  return {DataOf(rows, train), DataOf(rows, held)};
}

void RoundAsWritten(TMirk& network) {
  ScratchBuffer buffer;
  std::stringstream file;
  WriteNetwork(buffer, file, network);
  const std::unique_ptr<TBasicNetwork> read = ReadNetwork(buffer, file);
  const auto* written = dynamic_cast<const TMirk*>(read.get());
  MIRK_CHECK(written != nullptr);
  for (int layer = 1; layer <= 4; ++layer) network.SetWeightLayer(layer, written->GetWeightLayer(layer));
}

TSelection SelectMirk(const Data& training, const Data* validation, const TSelectOptions& options,
                      const TMirk* from) {
  const bool classes = options.train.error == TErrorKind::CrossEntropy && training.GetNumOutputs() >= 2;
  int inputs = training.GetNumInputs(), outputs = training.GetNumOutputs();
  if (from != nullptr) {
    const TMirkShape shape = StructureOf(*from);
    inputs = static_cast<int>(shape.inputMF.size());
    outputs = static_cast<int>(shape.outputMF.size());
  }
  const TRows rows = detail::ReadRows(training, inputs, outputs, kWhere);
  if (rows.count == 0) Refuse("Training data set has no rows", "TrainMirk");

  TSelection selection;
  TSelectReport& report = selection.report;
  std::unique_ptr<Data> all = DataOf(rows, AllRows(rows));
  TRowSplit split;
  const Data* train = all.get();
  const Data* held = validation != nullptr && validation->GetNumDataRows() > 0 ? validation : nullptr;
  report.heldOut = held != nullptr && options.heldOut;
  if (held == nullptr) {
    split = HoldOutRows(*all, options.holdout, classes, options.train.seed);
    if (split.validation != nullptr) {
      train = split.train.get();
      held = split.validation.get();
      report.heldOut = true;
    }
  }
  report.trainRows = train->GetNumDataRows();
  report.validationRows = held != nullptr ? held->GetNumDataRows() : 0;
  const TContext c{options, *all, *train, held, classes};
  const TTrainOptions& o = options.train;
  const int searchEpochs = std::min(o.epochs, kSearchEpochs);
  const int searchPatience = o.patience == 0 ? 0 : kSearchPatience;
  const TRows trainRows = detail::ReadRows(*train, inputs, outputs, kWhere);

  const auto keep = [&](TTrained t, const TKQstructure& penalty, double decay) {
    report.shape = StructureOf(*t.network);
    report.trials.push_back({report.shape, t.result.validationError, t.result.bestEpoch, decay});
    report.penalty = penalty.ToText();
    report.result = std::move(t.result);
    selection.network = std::move(t.network);
  };

  // Decay from the error of a start without it: the probe's, or that of
  // the network training goes on from.
  double decay = classes ? kClassDecay : 0.0;
  double unexplained = 1.0;
  const bool squares = options.choosePenalty && !classes;
  const TKQstructure none{"NONE"};
  if (from != nullptr) {
    if (squares) {
      TTrained start = Train(c, {}, from, none, 0, 0, 1);
      decay = RelativeSquare(start.result.validationError, trainRows);
    }
    const TKQstructure penalty = options.choosePenalty ? Decay(decay) : o.penalty;
    keep(Train(c, {}, from, penalty, o.epochs, o.patience, o.restarts), penalty, decay);
    RoundAsWritten(*selection.network);
    return selection;
  }

  std::vector<TMirkShape> candidates;
  if (options.shape) {
    candidates.push_back(*options.shape);
  } else if (held == nullptr) {
    candidates.push_back(ShapeOf(c, kUnvalidated));
  } else {
    for (const auto& candidate : kCandidates) candidates.push_back(ShapeOf(c, candidate));
  }
  if (squares) {
    const TMirkShape probeShape = options.shape ? *options.shape : ShapeOf(c, kUnvalidated);
    const TTrained probe = Train(c, probeShape, nullptr, none, searchEpochs, searchPatience, 1);
    decay = RelativeSquare(probe.result.validationError, trainRows);
    unexplained = Unexplained(probe.result.validationError, trainRows);
  }
  const TKQstructure penalty = options.choosePenalty ? Decay(decay) : o.penalty;

  // Larger shapes while each is clearly better than the one before; the
  // last that was.
  std::vector<TTrained> tried;
  std::vector<double> lastLosses;
  size_t pick = 0;
  const TRows heldRows = held != nullptr ? detail::ReadRows(*held, inputs, outputs, kWhere) : TRows{};
  // A single candidate is the network's only pass or its first one.
  const bool alone = candidates.size() == 1;
  for (const TMirkShape& shape : candidates) {
    tried.push_back(alone ? Train(c, shape, nullptr, penalty, o.epochs, o.patience, o.restarts)
                          : Train(c, shape, nullptr, penalty, searchEpochs, searchPatience, 1));
    const TTrained& t = tried.back();
    report.trials.push_back({StructureOf(*t.network), t.result.validationError, t.result.bestEpoch, decay});
    if (candidates.size() == 1) break;
    std::vector<double> losses = RowLosses(*t.network, heldRows);
    if (tried.size() > 1 && !ClearlyWorse(lastLosses, losses)) break;
    pick = tried.size() - 1;
    lastLosses = std::move(losses);
  }
  TTrained chosen = std::move(tried[pick]);
  const TMirkShape chosenShape = StructureOf(*chosen.network);
  if (o.restarts > 1 && !alone) {
    TTrained again = Train(c, candidates[pick], nullptr, penalty, searchEpochs, searchPatience, o.restarts);
    if (again.result.validationError < chosen.result.validationError) chosen = std::move(again);
  }
  report.shape = chosenShape;
  report.penalty = penalty.ToText();
  report.result = chosen.result;
  const int firstEpochs = chosen.result.bestEpoch;
  selection.network = std::move(chosen.network);

  // A longer pass with less decay, from the network chosen.
  TKQstructure last = penalty;
  if (held != nullptr && !classes && (alone || o.epochs > searchEpochs)) {
    const double less = options.choosePenalty ? decay * unexplained : decay;
    const TKQstructure second = options.choosePenalty ? Decay(less) : o.penalty;
    TTrained longer = Train(c, {}, selection.network.get(), second, o.epochs, o.patience, 1);
    if (longer.result.validationError < report.result.validationError) {
      keep(std::move(longer), second, less);
      last = second;
    }
  }
  // The rules printed are the network: the weakest rule arcs go, a share
  // at a time, and what is left trains on, while the validation loss stays
  // within kReadableLoss of the whole network's; a share that loses more is
  // halved and tried again.
  if (options.readable && held != nullptr && options.refit <= 0.0) {
    const std::vector<double> whole = RowLosses(*selection.network, heldRows);
    report.arcsBefore = ArcsOf(*selection.network);
    // Trains on from `start` and keeps what that gives while validation
    // allows.
    const auto keepIfClose = [&](const TMirk& start) {
      TTrained tuned = Train(c, {}, &start, last, o.epochs, o.patience, 1);
      if (LosesBy(RowLosses(*tuned.network, heldRows), whole)) return false;
      report.arcsRemoved = report.arcsBefore - ArcsOf(*tuned.network);
      report.result = std::move(tuned.result);
      selection.network = std::move(tuned.network);
      return true;
    };
    double share = kFirstShare;
    for (int round = 0; round < kMostRounds && share >= kLeastShare; ++round) {
      const std::optional<TMirk> sparse = WithoutWeakest(*selection.network, share);
      if (!sparse) break;
      if (!keepIfClose(*sparse)) share /= 2.0;
    }
    // Then what the rules would leave out goes too, where that costs as
    // little, so that they print the whole network.
    for (int round = 0; round < kShownRounds; ++round) {
      const TFaithfulRules shown = FaithfulRules(*selection.network);
      if (shown.arcsShown == shown.arcs || !keepIfClose(RulesNetwork(*selection.network, shown))) break;
    }
  }

  // Classes train again on every row, a little longer than they were best
  // at, the decay grown with the rows it weighs against.
  if (options.refit > 0.0 && report.heldOut && classes) {
    std::unique_ptr<Data> every = DataOf(trainRows, AllRows(trainRows), heldRows.count);
    std::vector<double> in(static_cast<size_t>(inputs)), out(static_cast<size_t>(outputs));
    for (int r = 0; r < heldRows.count; ++r) {
      every->AppendRow(std::span<const double>(heldRows.Input(r), static_cast<size_t>(inputs)),
                       std::span<const double>(heldRows.Target(r), static_cast<size_t>(outputs)));
    }
    const double grow = static_cast<double>(every->GetNumDataRows()) / report.trainRows;
    const TContext whole{options, *all, *every, nullptr, classes};
    const int epochs = std::max(1, static_cast<int>(std::lround(options.refit * firstEpochs)));
    const TKQstructure refitPenalty = options.choosePenalty ? Decay(decay * grow) : o.penalty;
    TTrained refit = Train(whole, candidates[pick], nullptr, refitPenalty, epochs, 0, 1);
    report.result = std::move(refit.result);
    report.penalty = refitPenalty.ToText();
    report.refitted = true;
    selection.network = std::move(refit.network);
  }
  RoundAsWritten(*selection.network);
  return selection;
}

}  // namespace mirk

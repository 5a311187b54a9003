// Training with the choices made for the data that a user would otherwise
// tune: which rows validate, the shape of the network, the strength of
// weight decay and the length of training, each by the error of the
// validation rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Export.h"
#include "DataObject/Data.h"
#include "Mirk/RuleExtraction/FaithfulRules.h"
#include "Mirk/TMirk.h"
#include "Training/MirkTraining.h"

namespace mirk {

struct MIRK_API TSelectOptions {
  // How each network trains. epochs and patience are those of the longest
  // pass; restarts beyond the first are spent on the shape chosen. The
  // seed draws the validation rows and every network's rule weights.
  TTrainOptions train;
  // A fixed shape; none: chosen among the candidates (SelectMirk).
  std::optional<TMirkShape> shape;
  // True: weight decay chosen for the data (train.penalty is ignored);
  // false: train.penalty as it is.
  bool choosePenalty = true;
  // The share of the training rows held out to validate on when no
  // validation rows are given; 0: none.
  double holdout = 0.2;
  // Rule weights of every new network are drawn from [-initRange,
  // initRange).
  double initRange = 1.0;
  // Called on each candidate shape before its network is built, and on the
  // network built (a categorical input's functions fixed to its categories).
  std::function<void(TMirkShape&)> fitShape;
  std::function<void(TMirk&)> prepare;
  // The validation rows given were held out of the training rows (as
  // HoldOutRows holds them out), so that a refit may train on them too.
  bool heldOut = false;
  // Above 0: classes whose validation rows were held out of the training
  // rows train again, from the start, on all of them, for this many times
  // the epochs the network chosen was best at. Off by default: on the
  // benchmarks it won a point on iris and lost seven on a noisier problem,
  // with nothing left to validate what it gives.
  double refit = 0.0;
  // Rule arcs removed for readable rules (see SelectMirk).
  bool readable = true;
};

// A network tried: its shape, its validation error, the epoch it was best
// at and the decay it trained with (EPSILON2 of "QUADPENALTY").
struct MIRK_API TSelectTrial {
  TMirkShape shape;
  double validationError = 0.0;
  int bestEpoch = 0;
  double decay = 0.0;
};

struct MIRK_API TSelectReport {
  TMirkShape shape;                 // of the network returned
  std::vector<TSelectTrial> trials;  // in the order tried
  std::string penalty;              // the penalty of the last pass, as text
  int trainRows = 0;
  int validationRows = 0;  // 0: nothing validated, training error monitored
  bool heldOut = false;    // the validation rows came from the training rows
  TTrainResult result;     // of the pass that gave the network
  bool refitted = false;   // trained again on every row (refit)
  int arcsBefore = 0;      // rule arcs before those for readable rules went
  int arcsRemoved = 0;     // rule arcs removed for readable rules
};

struct MIRK_API TSelection {
  std::unique_ptr<TMirk> network;
  TSelectReport report;
};

// Trains a network for the data and returns it with what was chosen.
//
// Validation rows: `validation` when given, else HoldOutRows of the
// training rows with options.holdout and the seed, by class for
// cross-entropy.
//
// Shape: the fixed one, or among 2:4, 3:8, 3:16 and 3:32 ("membership
// functions per input:rules"; 5 functions per output for squares, 2 for
// classes), tried from the smallest up. Fewer rules are preferred: a larger
// shape is kept only while it is clearly better than the one before, its
// mean square validation loss (every output's, classes too) lower by more
// than 2% and by more than one standard error of the rows' differences.
// Without validation rows the shape is 3:8.
//
// Decay ("QUADPENALTY" EPSILON2 of the rule arcs): 0.03 for cross-entropy;
// for squares the mean square validation error of a short probe without
// decay (3:8, or the fixed shape) in units of the targets' range mapped
// onto 0.8, times the outputs, so that decay weighs what the data cannot
// explain; then a second, longer pass from the network chosen with that
// decay shrunk by the probe's unexplained share of the targets' variance,
// kept if it validates better.
//
// Candidates train min(300, epochs) epochs with patience 50; the second
// pass, and a fixed shape's first, train.epochs with train.patience (and
// train.restarts). With `from`, training goes on from
// that network in one pass, its decay from its own error.
//
// Readable rules (options.readable, with validation rows and no refit):
// the rule arcs that carry least go and the rest trains on from where it
// was (train.epochs, train.patience, the last pass's decay), so that the
// rules printed show nearly every arc the network keeps. Each round takes
// the rule-layer weights balanced (BalancedConditions, which drops arcs it
// balances to 0) and removes the weakest 20% of the arcs left, weakest by
// what an arc can add to an action's net input (a consequence weight; a
// condition weight times a quarter of its rule's largest consequence
// weight); a round is kept while the validation loss (the mean square the
// shapes are chosen by) stays within 10% of the whole network's, and one
// that loses more is tried again with half the share, down to 5%, in at
// most 20 rounds. Then, in up to three rounds kept by the same test, the
// arcs that FaithfulRules with its default thresholds leaves out go and
// the rest trains on, so that the rules printed are the network.
//
// With options.refit, classes whose validation rows were held out of the
// training rows then train again from the start on every row.
//
// The network returned holds every weight rounded as the network file
// writes it (RoundAsWritten). The same data, options and seed give the same
// network. Refusals are TrainMirk's and NewMirk's.
MIRK_API TSelection SelectMirk(const Data& training, const Data* validation, const TSelectOptions& options,
                               const TMirk* from = nullptr);

// Rows to train on and rows to validate on: `share` of the rows, drawn by
// the seed (with `classes`, at least two outputs and every row's class its
// largest target: that share of each class), each part in the data's row
// order. Data too small for a useful split (fewer than 50 rows, or a class
// with fewer than 2) and a share that leaves either part empty hold out
// nothing: validation is null and train holds every row.
struct MIRK_API TRowSplit {
  std::unique_ptr<Data> train;
  std::unique_ptr<Data> validation;
};
MIRK_API TRowSplit HoldOutRows(const Data& data, double share, bool classes, std::uint32_t seed);

// Every target is 0 or 1 with exactly one 1 a row, over at least two
// outputs: classes.
MIRK_API bool OneHotTargets(const Data& data);

// Rounds every weight and centre to the value the network file holds for
// it, so that the network, the file written from it and the network read
// back from that file hold the same bits.
MIRK_API void RoundAsWritten(TMirk& network);

// Rule weights of weight layers 2 and 3 drawn as InitWeights draws them
// (each set to-major, layer 2 first) from [-range, range), by a generator
// of its own seeded with `seed` instead of the process-wide one.
MIRK_API void DrawRuleWeights(TMirk& network, std::uint32_t seed, double range);

}  // namespace mirk

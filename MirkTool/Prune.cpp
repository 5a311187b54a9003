// mirk prune NET -o NET [--threshold X]: removes the weak rule arcs of a
// Mirk network and the rules left without consequences.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "Mirk/RuleExtraction/FaithfulRules.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "Mirk/TMirk.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/NetworkOutput.h"
#include "MirkTool/NumberChecks.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"
#include "Training/MirkTraining.h"

namespace mirk::tool {

namespace {

// Filled by CLI11 while it parses; the action returned below reads it afterwards.
struct PruneOptions {
  std::string network;
  std::string output;
  std::string labels;
  double threshold = 0.05;
  bool asStored = false;
};

}  // namespace

Action SetupPrune(CLI::App& command) {
  // Held in a shared_ptr because CLI11 binds these fields by reference, and the lambda keeps its
  // own copy of the pointer, so the fields outlive this function until the action runs.
  auto o = std::make_shared<PruneOptions>();
  command.add_option("NET", o->network, "Mirk network file")->required()->type_name("");
  command.add_option("-o,--output", o->output, "Network file to write")->required()->type_name("NET");
  command
      .add_option("--threshold", o->threshold,
                  "Remove trainable rule arcs whose weight is below X in size (default 0.05)")
      ->check(FiniteNumber(0.0))
      ->type_name("X");
  command.add_flag("--as-stored", o->asStored,
                   "Compare the condition weights as stored, not balanced as mirk rules reads them");
  command.add_option("--labels", o->labels, "Label file naming the network's parts (default: the one beside NET)")
      ->type_name("FILE");
  command.footer(
      "Arcs into and out of the rule nodes whose weight lies strictly between -X and X are\n"
      "removed (frozen arcs stay), then every rule node left without an arc to an action.\n"
      "Training with forgetting, --penalty \"(LWF :LEARNINGRATE l :FORGETTINGRATE f)\", drives\n"
      "the weights of useless arcs to zero first. One line on standard output tells what went.\n"
      "The network's names go with it into the label file beside the new network. The\n"
      "condition weights are first stored balanced, as mirk rules reads them (the network\n"
      "computes the same), so that an arc goes when the rules show it as weak.");
  // Runs after parsing: load, balance unless --as-stored, prune, then write the network with its
  // labels.
  return [o] {
    const std::unique_ptr<TMirk> network = LoadMirkNetwork(o->network);
    // Balancing and pruning run inside AboutFile with the input path; the prune count they return
    // passes straight through.
    const TPruneCount count = AboutFile(o->network, nullptr, [&] {
      // Must come before PruneMirk, so the threshold is compared against the balanced weights.
      if (!o->asStored) BalanceConditions(*network);
      return PruneMirk(*network, o->threshold);
    });
    // The labels are looked up beside the input network, or taken from --labels, before writing,
    // so their names go with the pruned network.
    const StoredLabels names = FindLabels(o->labels, o->network, *network);
    WriteNetworkWithLabels(o->output, *network, *ReadableLabels(*network, names.labels.get()));
    // Goes to standard output ("-"), for example "pruned: 12 arcs, 3 rules".
    WriteOutput("-", "pruned: " + std::to_string(count.arcs) + " arcs, " + std::to_string(count.rules) + " rules\n");
    return 0;
  };
}

}  // namespace mirk::tool

// mirk rules NET [--data DATA] [--json]: the rules of a Mirk network as the
// network computes them, one rule a line or as JSON for scripts; with a
// data set, how closely those rules follow the whole network on it.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "Common/NumberText.h"
#include "FileHandler/CsvNames.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/RuleExtraction/FaithfulRules.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "MirkTool/CommandError.h"
#include "MirkTool/DataFiles.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/Json.h"
#include "MirkTool/NumberChecks.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"
#include "MirkTool/Text.h"
#include "MirkTool/TrainingData.h"

namespace mirk::tool {

namespace {

// Filled by the parser, then read by the action. The action outlives SetupRules because it holds
// this through a shared_ptr. threshold, all and asStored are folded into thresholds by the action
// before any rule is extracted.
struct RulesOptions {
  std::string network;
  std::string labels;
  std::string data;
  DataFileOptions files;
  std::string output = "-";
  TRuleThresholds thresholds;
  // The common floor from --threshold. The action copies it into thresholds.minCondition and
  // thresholds.minConsequence, each only when its own --threshold-in or --threshold-out was not
  // given.
  double threshold = 0.0;
  bool all = false;
  bool asStored = false;
  bool json = false;
};

// The rows of a data set or CSV file, read whole as training reads them (a
// CSV file's columns found by the network's names), through the network
// and its rules.
TRuleFidelity Fidelity(const TMirk& network, const std::string& networkPath, const StoredLabels& names,
                       const TFaithfulRules& rules, const RulesOptions& o) {
  // The column plan comes from the network's labels. It is built under AboutFile with the label
  // file's path, or with the network's path when no label file was found (names.path empty). A CSV
  // file's columns are then matched by the names the network was trained with.
  const TCsvPlan plan = AboutFile(names.path.empty() ? networkPath : names.path, nullptr,
                                  [&] { return PlanFromLabels(*names.labels, network); });
  // No column options are passed ({}), so the plan alone decides which columns are inputs and
  // targets.
  const TrainingFile file = ReadTrainingFile(o.data, o.files, {}, &plan);
  // Messages say "standard input" rather than "-".
  const std::string name = o.data == "-" ? "standard input" : o.data;
  int inputs = 0, conditions = 0, numRules = 0, actions = 0, outputs = 0;
  std::vector<int> inputMF, outputMF;
  // GetStructure fills all seven values by reference. Only inputs and outputs are used here; the
  // rest are needed out-parameters.
  network.GetStructure(inputs, conditions, inputMF, numRules, actions, outputMF, outputs);
  // The data's column counts are checked against the network's before any row reaches the meter,
  // so a mismatch is reported under the data file's name.
  CheckDataFits(name, file.data->GetNumInputs(), file.data->GetNumOutputs(), inputs, outputs, true);
  // The meter takes both the whole network and the extracted rules. Add runs every row of the file
  // through both, and Result sums them up.
  TRuleFidelityMeter meter(network, rules);
  AboutFile(name, nullptr, [&] { meter.Add(*file.data); });
  return meter.Result();
}

// A share shown as a percentage with one decimal, such as 0.5 giving "50.0%".
std::string Percent(double share) { return FormatFixed(100.0 * share, 1) + "%"; }

// The measures depend on f.classes: three percentages for class targets, or three plain numbers at
// FormatGeneral precision 4 otherwise. Then come the row count and the arc counts. Example: 1 row,
// 12 arcs shown, 40 arcs and 64 layer arcs end the line with "(1 row; rules show 12 of 40 rule
// arcs, 64 unpruned)". With 40 layer arcs the ", 64 unpruned" part is left out.
std::string FidelityLine(const TRuleFidelity& f, const TFaithfulRules& rules) {
  std::string line = "fidelity: ";
  if (f.classes) {
    line += "rules accuracy " + Percent(f.rules) + ", network " + Percent(f.network) + ", same class " +
            Percent(f.agreement);
  } else {
    line += "rules RMSE " + FormatGeneral(f.rules, 4) + ", network " + FormatGeneral(f.network, 4) +
            ", RMS difference " + FormatGeneral(f.agreement, 4);
  }
  // "row" is singular only for exactly 1. The unpruned count appears only when pruning left fewer
  // arcs than the layer holds (arcs < layerArcs).
  return line + " (" + std::to_string(f.rows) + (f.rows == 1 ? " row" : " rows") + "; rules show " +
         std::to_string(rules.arcsShown) + " of " + std::to_string(rules.arcs) + " rule arcs" +
         (rules.arcs < rules.layerArcs ? ", " + std::to_string(rules.layerArcs) + " unpruned" : std::string()) +
         ")\n";
}

// An atom's object, left open for more members: its variable, its
// membership function, its weight ("degree") and whether it reads "not".
void BeginAtom(JsonWriter& json, const char* kind, const std::string& variable, const std::string& mf, double weight) {
  // The object is left open: the caller adds any further members and must call EndObject itself.
  json.BeginObject(true);
  json.Member(kind, variable);
  json.Member("is", mf);
  json.NumberMember("degree", weight);
  // "not" follows the sign alone: a weight of -0.3 gives true, while 0 and positive weights give
  // false.
  json.BoolMember("not", weight < 0.0);
}

// Every field the rules had when they came from the classic extraction
// ("if" and "then" atoms with their degree, the weight) stays; the others
// are new.
std::string RulesJson(const TFaithfulRules& rules, const TMirkLabel& labels, const TRuleThresholds& thresholds,
                      const TRuleFidelity* fidelity) {
  // JsonWriter appends to text. Finish must run before text is returned.
  std::string text;
  JsonWriter json(text);
  json.BeginObject();
  json.Key("rules");
  json.BeginArray();
  for (const TFaithfulRule& rule : rules.rules) {
    json.BeginObject();
    // The rule node's number, as the network numbers its rule nodes.
    json.Member("rule", rule.node);
    json.Key("if");
    json.BeginArray();
    for (const TRuleCondition& c : rule.conditions) {
      // A condition atom has no members beyond BeginAtom's, so it is closed at once. A consequence
      // atom also gets its action's "centre" before closing.
      BeginAtom(json, "input", NameOfInput(labels, c.input), NameOfCondition(labels, c.node), c.weight);
      json.EndObject();
    }
    json.EndArray();
    json.Key("then");
    json.BeginArray();
    for (const TRuleConsequence& q : rule.consequences) {
      BeginAtom(json, "output", NameOfOutput(labels, q.output), NameOfAction(labels, q.node), q.weight);
      json.NumberMember("centre", q.centre);
      json.EndObject();
    }
    json.EndArray();
    json.Key("effects");
    json.BeginArray();
    // One entry per output the rule affects: the centre it pulls that output to, and whether it
    // drives actions of different centres (mixed).
    for (const TRuleEffect& e : rule.effects) {
      json.BeginObject(true);
      json.Member("output", NameOfOutput(labels, e.output));
      json.NumberMember("centre", e.centre);
      json.BoolMember("mixed", e.mixed);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Key("arcs");
  json.BeginObject(true);
  json.Member("shown", rules.arcsShown);
  json.Member("total", rules.arcs);
  json.Member("unpruned", rules.layerArcs);
  json.EndObject();
  // The thresholds as actually used, after --all, --as-stored and --threshold were folded in by
  // the action.
  json.Key("thresholds");
  json.BeginObject(true);
  json.NumberMember("condition_share", thresholds.condition);
  json.NumberMember("condition_level", thresholds.conditionLevel);
  json.NumberMember("consequence_share", thresholds.consequence);
  json.NumberMember("rule_share", thresholds.rule);
  json.NumberMember("condition_floor", thresholds.minCondition);
  json.NumberMember("consequence_floor", thresholds.minConsequence);
  json.BoolMember("balanced", thresholds.balance);
  json.EndObject();
  // Present only with --data. Otherwise the caller passes a null pointer.
  if (fidelity != nullptr) {
    json.Key("fidelity");
    json.BeginObject(true);
    json.Member("rows", static_cast<long>(fidelity->rows));
    json.Member("measure", fidelity->classes ? "accuracy" : "rmse");
    json.NumberMember("rules", fidelity->rules);
    json.NumberMember("network", fidelity->network);
    json.NumberMember("agreement", fidelity->agreement);
    json.EndObject();
  }
  json.EndObject();
  json.Finish();
  return text;
}

}  // namespace

// Declares the options on command and returns the action. By the time the action runs, the parser
// has filled *o. The action also captures the --threshold-in and --threshold-out option handles so
// it can see whether they were given.
Action SetupRules(CLI::App& command) {
  auto o = std::make_shared<RulesOptions>();
  // A default-constructed TRuleThresholds supplies the defaults quoted in the help text. Printed
  // through share at 3 significant digits, they always match what extraction uses when an option
  // is omitted.
  const TRuleThresholds defaults;
  const auto share = [](double value) { return FormatGeneral(value, 3); };
  command.add_option("NET", o->network, "Mirk network file")->required()->type_name("");
  command
      .add_option("--labels", o->labels,
                  "Label file naming the variables and membership functions (default: the one beside NET)")
      ->type_name("FILE");
  command
      .add_option("--data", o->data,
                  "Data set or CSV file with the targets, on which to compare the rules with the network "
                  "('-': standard input)")
      ->type_name("DATA");
  AddDataFileOptions(command, o->files, false);
  command
      .add_option("--condition-share", o->thresholds.condition,
                  "A condition shows when its weight is at least F times the rule's largest condition weight, "
                  "in size (default " +
                      share(defaults.condition) + ")")
      ->check(FiniteNumber(0.0, 1.0))
      ->type_name("F");
  command
      .add_option(
          "--condition-level", o->thresholds.conditionLevel,
          "A condition also shows when its weight reaches X in size (default " + share(defaults.conditionLevel) + ")")
      ->check(FiniteNumber(0.0))
      ->type_name("X");
  command
      .add_option("--consequence-share", o->thresholds.consequence,
                  "The same for consequences (default " + share(defaults.consequence) + ")")
      ->check(FiniteNumber(0.0, 1.0))
      ->type_name("F");
  command
      .add_option("--rule-share", o->thresholds.rule,
                  "A rule shows when its largest consequence weight is at least F times the largest of any "
                  "rule (default " +
                      share(defaults.rule) + ")")
      ->check(FiniteNumber(0.0, 1.0))
      ->type_name("F");
  command.add_flag("--all", o->all, "Show every arc with a weight other than 0: all shares and the level 0");
  command.add_flag("--as-stored", o->asStored,
                   "Read the condition weights as the network stores them, not balanced (see below)");
  command
      .add_option("--threshold", o->threshold,
                  "A condition or consequence also needs a weight above X in size (default 0)")
      ->check(FiniteNumber())
      ->type_name("X");
  // The two handles are kept so the action can tell, through count(), whether these options
  // appeared. A given value, even 0, is never replaced by --threshold.
  auto* in = command.add_option("--threshold-in", o->thresholds.minCondition, "The same for the conditions alone")
                 ->check(FiniteNumber())
                 ->type_name("X");
  auto* out =
      command.add_option("--threshold-out", o->thresholds.minConsequence, "The same for the consequences alone")
          ->check(FiniteNumber())
          ->type_name("X");
  command.add_flag("--json", o->json, "Write the rules as JSON, with every weight");
  command.add_option("-o,--output", o->output, "File to write ('-': standard output, the default)")->type_name("FILE");
  command.footer(
      "One line per rule node that carries weight, numbered as the network numbers its rule nodes\n"
      "(the numbers of mirk info):\n"
      "  rule 3: if PetalLength is long and PetalWidth is not short then Virginica is yes (\u2248 1)\n"
      "A condition with a positive weight reads \"X is A\", one with a negative weight \"X is not A\";\n"
      "conditions of one input join with \"or\" (\"X is A or B\": its memberships add up). A\n"
      "consequence reads \"Y is B\" when the rule drives the action B, \"Y is not B\" when it damps\n"
      "it. The number in parentheses is the centre of that action, in the output's units: where the\n"
      "action pulls the output. A rule that drives actions of different centres of one output pulls\n"
      "it both ways: it shows as \"Y \u2248 C [mixed: A, B]\", C being the centre of gravity of the\n"
      "actions it drives, weighted by its weights into them.\n"
      "An input's memberships add up to 1, so one number added to all its weights into a rule and\n"
      "taken from all of another input's changes nothing; the rules read each rule's weights with\n"
      "every such number moved onto one input (balanced), which leaves most weak arcs at 0.\n"
      "With --data, one more line compares the rules, as a network of the arcs they show alone, with\n"
      "the whole network on the data set: accuracy for one-hot class targets, otherwise RMSE in the\n"
      "targets' units, and how often they agree (or the RMS difference of their outputs).");
  return [o, in, out] {
    if (in->count() == 0) o->thresholds.minCondition = o->threshold;
    if (out->count() == 0) o->thresholds.minConsequence = o->threshold;
    o->thresholds.balance = !o->asStored;
    // --all zeroes the shares and the level but leaves the floors alone, so --threshold,
    // --threshold-in and --threshold-out still apply with it.
    if (o->all)
      o->thresholds.condition = o->thresholds.conditionLevel = o->thresholds.consequence = o->thresholds.rule = 0.0;
    // The labels are found next to the network, or from --labels, and decoded into names for the
    // output. Rule extraction then runs under AboutFile with the network's path.
    const std::unique_ptr<TMirk> network = LoadMirkNetwork(o->network);
    const StoredLabels names = FindLabels(o->labels, o->network, *network);
    const std::unique_ptr<TMirkLabel> labels = DecodedLabels(*names.labels);
    const TFaithfulRules rules = AboutFile(o->network, nullptr, [&] { return FaithfulRules(*network, o->thresholds); });
    std::unique_ptr<TRuleFidelity> fidelity;
    // Fidelity is measured only with --data. The null unique_ptr otherwise tells RulesJson and the
    // text form to leave it out.
    if (!o->data.empty()) {
      fidelity = std::make_unique<TRuleFidelity>(Fidelity(*network, o->network, names, rules, *o));
    }
    std::string text;
    if (o->json) {
      text = RulesJson(rules, *labels, o->thresholds, fidelity.get());
    } else {
      text = FormatFaithfulRules(rules, *labels);
      // In text form the fidelity line follows the rules.
      if (fidelity) text += FidelityLine(*fidelity, rules);
    }
    // "-", the default, writes to standard output.
    WriteOutput(o->output, text);
    return 0;
  };
}

}  // namespace mirk::tool

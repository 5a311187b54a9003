// mirk rules NET [--labels FILE] [--threshold X] [--json]: the rules the
// library's extraction (ReMirk) finds in a Mirk network, one rule a line,
// or as JSON for scripts.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "KQmessage/KQML.h"
#include "Mirk/RuleExtraction/RuleText.h"
#include "Mirk/RuleExtraction/TMirkRule.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/Json.h"
#include "MirkTool/NumberChecks.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"
#include "MirkTool/Text.h"
#include "RuleObject/RuleObject.h"

namespace mirk::tool {

namespace {

struct RulesOptions {
  std::string network;
  std::string labels;
  std::string output = "-";
  double threshold = 0.0;
  double thresholdIn = 0.0;
  double thresholdOut = 0.0;
  bool json = false;
};

// The extraction's parameter structure; the shortest texts keep every digit
// of the thresholds given.
std::unique_ptr<TKQstructure> Parameters(const RulesOptions& o, bool in, bool out) {
  auto parameters = std::make_unique<TKQstructure>("parameters");
  parameters->SetString("method", "ReMirk");
  parameters->SetString("threshold", Shortest(o.threshold));
  if (in) parameters->SetString("thresholdin", Shortest(o.thresholdIn));
  if (out) parameters->SetString("thresholdout", Shortest(o.thresholdOut));
  return parameters;
}

void AtomJson(JsonWriter& json, const char* kind, const char* variable, const char* mf, double degree) {
  json.BeginObject(true);
  json.Member(kind, variable);
  json.Member("is", mf);
  json.Key("degree");
  json.Number(degree);
  json.EndObject();
}

// Names come from the labels, which also named the rule set's MF lists.
std::string RulesJson(const TFuzzyRuleSet& ruleSet, const TMirkLabel& labels) {
  std::string text;
  JsonWriter json(text);
  json.BeginObject();
  json.Key("rules");
  json.BeginArray();
  const int count = ruleSet.Rules != nullptr ? ruleSet.Rules->GetNumRules() : 0;
  for (int i = 0; i < count; ++i) {
    const TRule& rule = ruleSet.Rules->GetRule(i);
    json.BeginObject();
    json.Key("if");
    json.BeginArray();
    const TRuleExpression* condition = rule.GetCondition();
    const TRuleExprList* list = condition != nullptr ? condition->GetExprList() : nullptr;
    for (int k = 0; list != nullptr && k < list->GetNumSubExpressions(); ++k) {
      // Extraction makes one "and" list of atoms.
      if (const TRuleAtom* atom = list->GetSubExpression(k).GetAtom()) {
        int first = 0;
        for (int v = 0; v < atom->Variable; ++v) first += labels.GetInputMF()[static_cast<size_t>(v)];
        AtomJson(json, "input", labels.GetInputName(atom->Variable), labels.GetConditionName(first + atom->MFIndex),
                 atom->Degree);
      }
    }
    json.EndArray();
    json.Key("then");
    json.BeginArray();
    const TRuleConsequenceList* consequences = rule.GetConsequences();
    for (int k = 0; consequences != nullptr && k < consequences->GetNumConsequences(); ++k) {
      const TRuleAtom& atom = consequences->GetConsequence(k);
      int first = 0;
      for (int v = 0; v < atom.Variable; ++v) first += labels.GetOutputMF()[static_cast<size_t>(v)];
      AtomJson(json, "output", labels.GetOutputName(atom.Variable), labels.GetActionName(first + atom.MFIndex),
               atom.Degree);
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.Finish();
  return text;
}

}  // namespace

Action SetupRules(CLI::App& command) {
  auto o = std::make_shared<RulesOptions>();
  command.add_option("NET", o->network, "Mirk network file")->required()->type_name("");
  command.add_option("--labels", o->labels, "Label file naming the variables and membership functions")
      ->type_name("FILE");
  command
      .add_option("--threshold", o->threshold,
                  "A condition or consequence needs a weight above X (default 0; conditions also above 0)")
      ->check(FiniteNumber())
      ->type_name("X");
  auto* in = command.add_option("--threshold-in", o->thresholdIn, "The threshold of the conditions alone")
                 ->check(FiniteNumber())
                 ->type_name("X");
  auto* out = command.add_option("--threshold-out", o->thresholdOut, "The threshold of the consequences alone")
                  ->check(FiniteNumber())
                  ->type_name("X");
  command.add_flag("--json", o->json, "Write the rules as JSON, with every degree");
  command.add_option("-o,--output", o->output, "File to write ('-': standard output, the default)")
      ->type_name("FILE");
  command.footer(
      "One rule per rule node that has a condition and a consequence strong enough: for each\n"
      "input the membership function with the greatest weight into the rule node, and every\n"
      "output membership function the rule node drives with a weight above the threshold.\n"
      "Each line reads: if INPUT is MF and ... then OUTPUT is MF (WEIGHT) and ...");
  return [o, in, out] {
    const std::unique_ptr<TMirk> network = LoadMirkNetwork(o->network);
    const std::unique_ptr<TMirkLabel> labels = LabelsFor(o->labels, o->network, *network);
    std::unique_ptr<TFuzzyRuleSet> ruleSet;
    AboutFile(o->network, nullptr, [&] {
      TMirkRule::ExtractRules(*network, ruleSet, Parameters(*o, in->count() > 0, out->count() > 0), labels.get());
    });
    WriteOutput(o->output, o->json ? RulesJson(*ruleSet, *labels) : FormatRules(*ruleSet));
    return 0;
  };
}

}  // namespace mirk::tool

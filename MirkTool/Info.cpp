// mirk info NET [--labels FILE] [--json]: what a network file holds; for a
// Mirk network also its variables with their named centres and its rule
// nodes, numbered as mirk rules numbers them.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Common/NumberText.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/RuleExtraction/FaithfulRules.h"
#include "Mirk/TMirk.h"
#include "MirkTool/CommandError.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/Json.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"
#include "MirkTool/Text.h"
#include "NeuralNets/TBasicConnections.h"
#include "NeuralNets/TBasicLayer.h"
#include "NeuralNets/TBasicNetwork.h"

namespace mirk::tool {

namespace {

// One row of the layer table; a missing layer shows as type and function "none" with 0 neurons.
struct LayerInfo {
  int index;
  std::string type;
  int neurons;
  std::string function;
};

// One connected set from layer from to layer to: arcs counts its weights under FMaskExists,
// trainable under FMaskAll.
struct SetInfo {
  int from;
  int to;
  std::string type;
  int arcs;
  int trainable;
};

// One input or output of a Mirk network with its membership centres.
struct VariableInfo {
  std::string name;
  std::vector<double> centres;
  std::vector<std::string> functions;  // the membership functions' names
};

// One rule node: its existing arcs in and out, its largest consequence
// weight in size, and whether mirk rules shows it.
struct RuleInfo {
  // Counts of existing arcs into the node from conditions and out to actions; strongest stays 0
  // for a node with no consequence arc.
  int conditions = 0;
  int consequences = 0;
  double strongest = 0.0;
  bool shown = false;
};

// Everything Describe gathers, printed by AsText or AsJson; the variables and rule nodes are
// filled only when isMirk.
struct NetworkInfo {
  std::string type;
  int inputLayer;
  int outputLayer;
  std::vector<LayerInfo> layers;
  std::vector<SetInfo> sets;
  bool isMirk = false;
  std::vector<VariableInfo> inputs;
  int rules = 0;
  std::vector<RuleInfo> ruleNodes;
  std::vector<VariableInfo> outputs;
};

// The layer's activation function by its registry name: a layer whose function is null gives
// "mixed", and one the registry does not name gives "unnamed".
std::string FunctionName(TBasicNetwork& network, TBasicLayer& layer) {
  const ActFunction fn = layer.GetActivationFunction();
  if (fn == nullptr) return "mixed";
  const char* name = network.GetFnRegistry().FindName(fn);
  return name != nullptr ? name : "unnamed";
}

// Splits centres into consecutive blocks of counts[i] values.
std::vector<VariableInfo> Variables(const std::vector<double>& centres, const std::vector<int>& counts) {
  // Centres {a, b, c, d, e} with counts {2, 3} give {a, b} and {c, d, e}. If the centres run out,
  // later variables get fewer, and extra centres are ignored.
  std::vector<VariableInfo> variables;
  size_t next = 0;
  for (const int count : counts) {
    VariableInfo v;
    for (int k = 0; k < count && next < centres.size(); ++k) v.centres.push_back(centres[next++]);
    variables.push_back(std::move(v));
  }
  return variables;
}

// Counts each rule node's existing arcs from conditions (weight layer 2) and to actions (weight
// layer 3).
std::vector<RuleInfo> RuleNodes(const TMirk& network, int rules, int conditions, int actions) {
  std::vector<RuleInfo> nodes(static_cast<size_t>(rules));
  const std::vector<double> in = network.GetWeightLayer(2), out = network.GetWeightLayer(3);
  for (int r = 0; r < rules; ++r) {
    RuleInfo& node = nodes[static_cast<size_t>(r)];
    bool exists = false;
    for (int c = 0; c < conditions; ++c) {
      network.WeightExists(2, c, r, exists);
      // The bool adds 1 for an existing arc.
      node.conditions += exists;
    }
    for (int a = 0; a < actions; ++a) {
      network.WeightExists(3, r, a, exists);
      if (!exists) continue;
      ++node.consequences;
      // Layer 3 weights lie rule by rule: with 4 actions, rule 2's arc to action 1 is entry 9.
      // Only existing arcs count toward the strongest.
      node.strongest = std::max(node.strongest, std::abs(out[static_cast<size_t>(r * actions + a)]));
    }
  }
  // shown marks each node FaithfulRules returns a rule for.
  for (const TFaithfulRule& rule : FaithfulRules(network).rules) nodes[static_cast<size_t>(rule.node)].shown = true;
  return nodes;
}

// Gathers the layers and connection sets of any network, then, for a Mirk network, the named
// variables and the rule nodes.
NetworkInfo Describe(TBasicNetwork& network, const std::string& networkPath, const std::string& labelFile) {
  NetworkInfo info;
  info.type = network.GetNetworkNType();
  info.inputLayer = network.GetInLayer();
  info.outputLayer = network.GetOutLayer();
  const int n = network.GetNumLayers();
  for (int i = 0; i < n; ++i) {
    // A null layer slot is still listed, so the table numbers every index below GetNumLayers.
    TBasicLayer* layer = network.GetLayer(i);
    if (layer == nullptr) {
      info.layers.push_back({i, "none", 0, "none"});
    } else {
      info.layers.push_back({i, layer->GetLayerNType(), layer->GetNumNeurons(), FunctionName(network, *layer)});
    }
  }
  // Every ordered pair of layers is asked, n × n sets, and unconnected ones are left out.
  for (int from = 0; from < n; ++from) {
    for (int to = 0; to < n; ++to) {
      TBasicConnections* set = network.GetConnections(from, to);
      if (!set->IsConnected()) continue;
      info.sets.push_back(
          {from, to, set->GetConnectionsNType(), set->GetNumWeights(FMaskExists), set->GetNumWeights(FMaskAll)});
    }
  }
  // Only a Mirk network has the parts labels name, so an explicit --labels on any other network is
  // refused; without one, a non-Mirk network is described plainly.
  const auto* mirk = dynamic_cast<const TMirk*>(&network);
  if (mirk == nullptr && !labelFile.empty()) {
    throw CommandError(labelFile + ": labels name the parts of a Mirk network, not of a network of type " + info.type);
  }
  if (mirk != nullptr) {
    info.isMirk = true;
    int inputs, conditions, actions, outputs;
    std::vector<int> inputMF, outputMF;
    mirk->GetStructure(inputs, conditions, inputMF, info.rules, actions, outputMF, outputs);
    const std::unique_ptr<TMirkLabel> labels = LabelsFor(labelFile, networkPath, *mirk);
    // Weight layer 1 holds the input centres, split by inputMF into one block per input.
    info.inputs = Variables(mirk->GetWeightLayer(1), inputMF);
    // Conditions are numbered on across inputs: inputMF {3, 2} gives input 0 conditions 0 to 2 and
    // input 1 conditions 3 and 4.
    int condition = 0;
    for (int i = 0; i < inputs; ++i) {
      // Indexed by input number, so inputMF must hold a count for every input.
      VariableInfo& v = info.inputs[static_cast<size_t>(i)];
      v.name = NameOfInput(*labels, i);
      // Each centre gets the name of the condition it stands for.
      for (size_t k = 0; k < v.centres.size(); ++k) v.functions.push_back(NameOfCondition(*labels, condition++));
    }
    // Output centres come from weight layer 4, split by outputMF, and actions are numbered on
    // across outputs the same way.
    info.outputs = Variables(mirk->GetWeightLayer(4), outputMF);
    int action = 0;
    for (int i = 0; i < outputs; ++i) {
      VariableInfo& v = info.outputs[static_cast<size_t>(i)];
      v.name = NameOfOutput(*labels, i);
      for (size_t k = 0; k < v.centres.size(); ++k) v.functions.push_back(NameOfAction(*labels, action++));
    }
    info.ruleNodes = RuleNodes(*mirk, info.rules, conditions, actions);
  }
  return info;
}

// Centres and weights in text: six significant digits, or every digit.
std::string Number(double value, bool allDigits) { return allDigits ? Shortest(value) : FormatGeneral(value, 6); }

// "short 4.3, medium 6, long 7.7"
std::string Centres(const VariableInfo& v, bool allDigits) {
  std::string text;
  for (size_t k = 0; k < v.centres.size(); ++k) {
    if (k > 0) text += ", ";
    // Each centre follows its function's name, as in "short 4.3".
    text += v.functions[k] + " " + Number(v.centres[k], allDigits);
  }
  return text;
}

void AppendVariables(std::string& out, const char* kind, const std::vector<VariableInfo>& variables, bool allDigits) {
  // Number columns are right-aligned; names and centre lists are left-aligned.
  TextTable table({true, false, true, false});
  table.Add({kind, "name", "memberships", "centres"});
  for (size_t i = 0; i < variables.size(); ++i) {
    const VariableInfo& v = variables[i];
    table.Add({std::to_string(i), v.name, std::to_string(v.centres.size()), Centres(v, allDigits)});
  }
  // A blank line sets each table off from the one before.
  out += '\n';
  table.AppendTo(out);
}

void AppendRules(std::string& out, const NetworkInfo& info, bool allDigits) {
  // The rule count is printed even when there is no rule node to tabulate.
  out += "\nrules  " + std::to_string(info.rules) + "\n";
  if (info.ruleNodes.empty()) return;
  TextTable table({true, true, true, true, false});
  table.Add({"rule", "conditions", "consequences", "strongest", "shown"});
  for (size_t r = 0; r < info.ruleNodes.size(); ++r) {
    const RuleInfo& node = info.ruleNodes[r];
    // strongest follows --all-digits, like the centres.
    table.Add({std::to_string(r), std::to_string(node.conditions), std::to_string(node.consequences),
               Number(node.strongest, allDigits), node.shown ? "yes" : "no"});
  }
  out += '\n';
  table.AppendTo(out);
}

// Text layout: the network line, the layer table, the connection table and, for a Mirk network,
// inputs, rules and outputs in that order.
std::string AsText(const NetworkInfo& info, bool allDigits) {
  std::string out = "network  " + info.type + "\n";
  out += "layers   " + std::to_string(info.layers.size()) + " (input layer " + std::to_string(info.inputLayer) +
         ", output layer " + std::to_string(info.outputLayer) + ")\n\n";
  TextTable layers({true, false, true, false});
  layers.Add({"layer", "type", "neurons", "function"});
  for (const LayerInfo& l : info.layers) {
    layers.Add({std::to_string(l.index), l.type, std::to_string(l.neurons), l.function});
  }
  layers.AppendTo(out);
  out += '\n';
  TextTable sets({true, true, false, true, true});
  sets.Add({"from", "to", "connections", "arcs", "trainable"});
  for (const SetInfo& s : info.sets) {
    sets.Add(
        {std::to_string(s.from), std::to_string(s.to), s.type, std::to_string(s.arcs), std::to_string(s.trainable)});
  }
  sets.AppendTo(out);
  if (info.isMirk) {
    AppendVariables(out, "input", info.inputs, allDigits);
    AppendRules(out, info, allDigits);
    AppendVariables(out, "output", info.outputs, allDigits);
  }
  return out;
}

// An array with one object per variable: its name, membership count, centres and function names,
// the last two in step.
void AppendVariablesJson(JsonWriter& json, const char* key, const std::vector<VariableInfo>& variables) {
  json.Key(key);
  json.BeginArray();
  for (const VariableInfo& v : variables) {
    json.BeginObject(true);
    json.Member("name", v.name);
    json.Member("memberships", static_cast<long>(v.centres.size()));
    json.Key("centres");
    json.BeginArray();
    // The --all-digits choice does not reach JSON; centres go through json.Number.
    for (const double c : v.centres) json.Number(c);
    json.EndArray();
    json.Key("functions");
    json.BeginArray();
    for (const std::string& f : v.functions) json.String(f);
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
}

// Holds what AsText prints, keyed by name and in the same order; the Mirk keys appear only for a
// Mirk network.
std::string AsJson(const NetworkInfo& info) {
  std::string out;
  JsonWriter json(out);
  json.BeginObject();
  json.Member("type", info.type);
  json.Member("input_layer", info.inputLayer);
  json.Member("output_layer", info.outputLayer);
  json.Key("layers");
  json.BeginArray();
  for (const LayerInfo& l : info.layers) {
    json.BeginObject(true);
    json.Member("index", l.index);
    json.Member("type", l.type);
    json.Member("neurons", l.neurons);
    json.Member("function", l.function);
    json.EndObject();
  }
  json.EndArray();
  json.Key("connections");
  json.BeginArray();
  for (const SetInfo& s : info.sets) {
    json.BeginObject(true);
    json.Member("from", s.from);
    json.Member("to", s.to);
    json.Member("type", s.type);
    json.Member("arcs", s.arcs);
    json.Member("trainable", s.trainable);
    json.EndObject();
  }
  json.EndArray();
  if (info.isMirk) {
    AppendVariablesJson(json, "inputs", info.inputs);
    json.Member("rules", info.rules);
    json.Key("rule_nodes");
    json.BeginArray();
    for (size_t r = 0; r < info.ruleNodes.size(); ++r) {
      const RuleInfo& node = info.ruleNodes[r];
      json.BeginObject(true);
      // A node's number is its position, as in the text table.
      json.Member("rule", static_cast<long>(r));
      json.Member("conditions", node.conditions);
      json.Member("consequences", node.consequences);
      json.NumberMember("strongest", node.strongest);
      json.BoolMember("shown", node.shown);
      json.EndObject();
    }
    json.EndArray();
    AppendVariablesJson(json, "outputs", info.outputs);
  }
  json.EndObject();
  json.Finish();
  return out;
}

struct InfoOptions {
  std::string network;
  std::string labels;
  bool json = false;
  bool allDigits = false;
};

}  // namespace

Action SetupInfo(CLI::App& command) {
  // Shared so the returned action keeps the options alive after setup.
  auto options = std::make_shared<InfoOptions>();
  command.add_option("NET", options->network, "Network file")->required()->type_name("");
  command
      .add_option("--labels", options->labels,
                  "Label file naming the variables and membership functions (default: the one beside NET)")
      ->type_name("FILE");
  command.add_flag("--json", options->json, "Write JSON instead of text");
  command.add_flag("--all-digits", options->allDigits,
                   "Write centres and weights with every digit that reads back exactly (default: 6 significant)");
  command.footer(
      "Prints the network's type, its layers with sizes and activation functions and its\n"
      "connection sets with existing and trainable arcs; for a Mirk network also its inputs\n"
      "and outputs with their membership functions' names and centres (named by the label file\n"
      "beside it, or --labels, or the default labels), and its rule nodes, numbered as mirk\n"
      "rules numbers them, with their existing arcs in and out, their largest consequence weight\n"
      "in size and whether mirk rules shows them. JSON always holds every digit.");
  return [options] {
    // Any network type loads; Describe finds out whether it is a Mirk network.
    const std::unique_ptr<TBasicNetwork> network = LoadAnyNetwork(options->network);
    // Describe's errors are reported against the network file.
    const NetworkInfo info =
        AboutFile(options->network, nullptr, [&] { return Describe(*network, options->network, options->labels); });
    // Always written to standard output; info has no -o option.
    WriteOutput("-", options->json ? AsJson(info) : AsText(info, options->allDigits));
    return 0;
  };
}

}  // namespace mirk::tool

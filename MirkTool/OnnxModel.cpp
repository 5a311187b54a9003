/*
 * Turns a Mirk network into the bytes of an ONNX model in two stages. CheckPlan inspects layers,
 * connection sets and activation functions, throws TException for anything outside the expected
 * shape, and returns a Plan of pointers into the network plus its neuron counts. MirkGraph then
 * reads only that Plan and adds constants and nodes to an OnnxGraph: memberships, two sigmoid
 * layers of matrix products, a centre of gravity and a NaN mask, before serialising the model. The
 * Plan's pointers borrow from the network, so the network must outlive the export.
 */
#include "MirkTool/OnnxModel.h"

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "Common/Exceptions.h"
#include "Mirk/TConditionLayer.h"
#include "Mirk/TMirk.h"
#include "Mirk/TMirkOutputLayer.h"
#include "Mirk/TToOutputConnections.h"
#include "MirkTool/OnnxGraph.h"
#include "NeuralNets/ActFunctions.h"
#include "NeuralNets/TConnectedConnections.h"
#include "NeuralNets/TGainLayer.h"
#include "NeuralNets/TPrunedConnections.h"
#include "NeuralNets/TSimpleInputLayer.h"
#include "NeuralNets/TSimpleLayer.h"

#ifndef MIRK_VERSION
#error "MIRK_VERSION is the project's version"
#endif

namespace mirk {

namespace {

using onnx::ElementType;
using onnx::OnnxGraph;

// Passed as the exception's location for every refusal below.
constexpr const char* kWhere = "ExportOnnx";

// Through the public exception alone: this library links the shared
// library too, which keeps its internal raising helpers to itself.
[[noreturn]] void RefuseNetwork(const std::string& message) {
  throw TException(message.c_str(), "Bad Parameter", kWhere);
}
[[noreturn]] void Incomplete() { RefuseNetwork("Incomplete Mirk network"); }

// The parts of a network that follows the plan.
struct Plan {
  const TConditionLayer* condition;
  const TBasicLayer* rule;
  const TBasicLayer* action;
  const TMirkOutputLayer* output;
  const TBasicConnections* ruleWeights;    // condition -> rule
  const TBasicConnections* actionWeights;  // rule -> action
  const TToOutputConnections* centres;
  int inputs, conditions, rules, actions, outputs;
};

// Compares exact dynamic types, so a subclass of an accepted layer or set type is refused.
bool Is(const auto& object, const std::type_info& type) { return typeid(object) == type; }

// A set that sums existing arcs as the standard pass does.
bool IsWeightSet(const TBasicConnections& set) {
  return Is(set, typeid(TPrunedConnections)) || Is(set, typeid(TConnectedConnections));
}

// Every neuron must carry the function; a layer with no neurons passes.
void RequireFunction(const TBasicLayer& layer, ActFunction function, const char* layerName, const char* name) {
  for (int i = 0; i < layer.GetNumNeurons(); ++i) {
    if (layer.GetNeuron(i)->GetActivationFunction() != function) {
      RefuseNetwork(std::string("The ") + layerName + " layer's activation function is not " + name);
    }
  }
}

// The layer count and the null checks come first because every later step dereferences the layers.
Plan CheckPlan(const TMirk& net) {
  if (net.GetNumLayers() != TMirk::kNumLayers) Incomplete();
  for (int i = 0; i < TMirk::kNumLayers; ++i) {
    if (net.GetLayer(i) == nullptr) Incomplete();
  }
  const TBasicLayer& input = *net.GetLayer(TMirk::kInputLayer);
  // Value-initialised so every pointer starts null and every count zero.
  Plan plan{};
  plan.condition = dynamic_cast<const TConditionLayer*>(net.GetLayer(TMirk::kConditionLayer));
  plan.rule = net.GetLayer(TMirk::kRuleLayer);
  plan.action = net.GetLayer(TMirk::kActionLayer);
  plan.output = dynamic_cast<const TMirkOutputLayer*>(net.GetLayer(TMirk::kOutputLayer));
  const auto standard = [](const TBasicLayer& layer) {
    return Is(layer, typeid(TSimpleLayer)) || Is(layer, typeid(TGainLayer));
  };
  // condition and output are null here when their dynamic_cast found another type.
  if (!Is(input, typeid(TSimpleInputLayer)) || plan.condition == nullptr || !standard(*plan.rule) ||
      !standard(*plan.action) || plan.output == nullptr) {
    Incomplete();
  }
  plan.inputs = input.GetNumNeurons();
  plan.conditions = plan.condition->GetNumNeurons();
  plan.rules = plan.rule->GetNumNeurons();
  plan.actions = plan.action->GetNumNeurons();
  plan.outputs = plan.output->GetNumNeurons();
  // The condition layer's blocks must cover exactly its neurons and read all inputs, and the
  // output layer's blocks must map exactly the action neurons onto the outputs, since Build
  // indexes by these counts.
  if (plan.condition->GetNumInputs() != plan.inputs ||
      plan.condition->GetInputBlocks().GetNumNodes() != plan.conditions ||
      plan.output->GetOutputBlocks().GetNumVariables() != plan.outputs ||
      plan.output->GetOutputBlocks().GetNumNodes() != plan.actions) {
    Incomplete();
  }
  plan.ruleWeights = net.GetConnections(TMirk::kConditionLayer, TMirk::kRuleLayer);
  plan.actionWeights = net.GetConnections(TMirk::kRuleLayer, TMirk::kActionLayer);
  plan.centres =
      dynamic_cast<const TToOutputConnections*>(net.GetConnections(TMirk::kActionLayer, TMirk::kOutputLayer));
  // centres is null when the set is not a TToOutputConnections; its action count must match the
  // action layer, because Build reads one centre per action.
  if (!IsWeightSet(*plan.ruleWeights) || !IsWeightSet(*plan.actionWeights) || plan.centres == nullptr ||
      plan.centres->GetNumActions() != plan.actions) {
    Incomplete();
  }
  // The rule and action layers add every set from a lower layer; the
  // condition and output layers read only their own sources.
  for (const int to : {TMirk::kRuleLayer, TMirk::kActionLayer}) {
    // Stops below to - 1 because the set from the layer directly beneath is the weight set
    // captured above; only the other lower sets must be unconnected.
    for (int from = 0; from < to - 1; ++from) {
      if (net.GetConnections(from, to)->IsConnected()) {
        RefuseNetwork("The connections from layer " + std::to_string(from) + " to layer " + std::to_string(to) +
               " are not part of a Mirk network");
      }
    }
  }
  RequireFunction(*plan.condition, ActMirkCondition, "condition", "Mirk-condition");
  RequireFunction(*plan.rule, ActSigmoid, "rule", "sigmoid");
  RequireFunction(*plan.action, ActSigmoid, "action", "sigmoid");
  return plan;
}

// The weights of a set as a from x to matrix, row-major; an arc that does
// not exist adds nothing, as a zero weight.
std::vector<double> DenseWeights(const TBasicConnections& set, int from, int to) {
  // Sized with size_t products so large layers do not overflow int; arc (f, t) lands at f * to +
  // t, e.g. from 2 and to 3 put (1, 2) at index 5.
  std::vector<double> w(static_cast<size_t>(from) * static_cast<size_t>(to), 0.0);
  size_t at = 0;
  for (int f = 0; f < from; ++f) {
    for (int t = 0; t < to; ++t, ++at) {
      // Arcs that IsValid rejects stay 0, which adds nothing to the product.
      if (set.IsValid(f, t)) w[at] = *set.GetWeight(f, t);
    }
  }
  return w;
}

class MirkGraph {
 public:
  explicit MirkGraph(const Plan& plan) : plan_(plan), g_("mirk") {}

  // Call once per MirkGraph: the constant names are fixed, so a second call would add them again.
  // The shared scalars are created before Memberships and Sigmoid, which use them.
  std::string Build() {
    const std::int64_t conditions = plan_.conditions, rules = plan_.rules, actions = plan_.actions;
    const std::int64_t outputs = plan_.outputs;
    g_.Input("X", ElementType::Double, "N", plan_.inputs);
    one_ = g_.Scalar("one", 1.0);
    zero_ = g_.Scalar("zero", 0.0);
    floor_ = g_.Scalar("sigmoid_floor", -500.0);
    least_ = g_.Scalar("sigmoid_least", 1e-300);

    const std::string memberships = Memberships();
    const std::string ruleWeights =
        g_.Constant("rule_weights", std::vector<std::int64_t>{conditions, rules},
                    DenseWeights(*plan_.ruleWeights, plan_.conditions, plan_.rules));
    // [N, conditions] times [conditions, rules] gives [N, rules] before the sigmoid.
    const std::string ruleValues = Sigmoid(g_.Node("MatMul", {memberships, ruleWeights}), "rules");
    const std::string actionWeights =
        g_.Constant("action_weights", std::vector<std::int64_t>{rules, actions},
                    DenseWeights(*plan_.actionWeights, plan_.rules, plan_.actions));
    const std::string actionValues = Sigmoid(g_.Node("MatMul", {ruleValues, actionWeights}), "actions");

    // Centre of gravity: each output's sums over its own block of actions,
    // as matrix products with zeros elsewhere.
    std::vector<double> centres(static_cast<size_t>(actions * outputs), 0.0);
    std::vector<double> owned(centres.size(), 0.0);
    const std::span<const double> centre = plan_.centres->GetCentres();
    // Each action puts its centre, and a 1, in the column of the output that owns it. With actions
    // owned by outputs 0, 0 and 1, action 2 fills row 2, column 1, so numerator sums activation
    // times centre and denominator sums activations per output.
    for (int a = 0; a < plan_.actions; ++a) {
      const size_t at = static_cast<size_t>(a) * static_cast<size_t>(outputs) +
                        static_cast<size_t>(plan_.output->GetOutputBlocks().GetVariableOf(a));
      centres[at] = centre[static_cast<size_t>(a)];
      owned[at] = 1.0;
    }
    const std::vector<std::int64_t> actionsByOutputs{actions, outputs};
    const std::string numerator =
        g_.Node("MatMul", {actionValues, g_.Constant("action_centres", actionsByOutputs, centres)}, {}, "numerator");
    const std::string denominator =
        g_.Node("MatMul", {actionValues, g_.Constant("action_outputs", actionsByOutputs, owned)}, {}, "denominator");
    // Where still evaluates Div everywhere; selecting 0 when either sum is 0 discards the
    // division's infinity or NaN.
    const std::string noWeight =
        g_.Node("Or", {g_.Node("Equal", {numerator, zero_}), g_.Node("Equal", {denominator, zero_})});
    const std::string y =
        g_.Node("Where", {noWeight, zero_, g_.Node("Div", {numerator, denominator})}, {}, "centre_of_gravity");

    // A NaN input is not an input the network can answer: the whole row is NaN.
    const std::string nanInputs = g_.Node("Cast", {g_.Node("IsNaN", {"X"})}, {{"to", int(ElementType::Double)}});
    // Axis 1 runs across a row's inputs. From opset 13, ReduceSum takes its axes as an input
    // tensor, hence the constant.
    const std::int64_t rowAxis = 1;
    // keepdims leaves [N, 1], which broadcasts across every output column in the Where below.
    const std::string nanCount =
        g_.Node("ReduceSum", {nanInputs, g_.Constant("row_axis", std::vector<std::int64_t>{1}, {&rowAxis, 1})},
                {{"keepdims", 1}});
    const std::string nanRows = g_.Node("Greater", {nanCount, zero_}, {}, "nan_rows");
    // Named "Y" so that it matches the graph output declared next.
    g_.Node("Where", {nanRows, g_.Scalar("nan", std::numeric_limits<double>::quiet_NaN()), y}, {}, "Y");
    g_.Output("Y", ElementType::Double, "N", outputs);

    // Field order follows ModelInfo: IR version, opset, producer name, producer version, doc
    // string.
    return g_.Model({kOnnxIrVersion, kOnnxOpset, "mirk", MIRK_VERSION, DocString()});
  }

 private:
  // The condition layer's rules, the first that holds deciding: a shoulder
  // (no left neighbour and x <= c, or no right one and x >= c) gives 1;
  // x >= c and x < cR gives 1 - (x - c) / (cR - c); x <= c and x > cL gives
  // 1 - (c - x) / (c - cL); anything else 0. A missing neighbour's centre
  // and width are placeholders that no case reaches.
  std::string Memberships() {
    const size_t n = static_cast<size_t>(plan_.conditions);
    std::vector<std::int64_t> owner(n);
    std::vector<double> centre(n), right(n), rightWidth(n), left(n), leftWidth(n);
    std::vector<std::uint8_t> noLeft(n), noRight(n);
    for (size_t c = 0; c < n; ++c) {
      const TConditionNeuron& node = plan_.condition->GetConditionNeuron(static_cast<int>(c));
      // The input column each condition reads; Gather on axis 1 picks these columns, so x is [N,
      // conditions].
      owner[c] = plan_.condition->GetInputOf(static_cast<int>(c));
      centre[c] = node.centre;
      noLeft[c] = node.left == nullptr;
      noRight[c] = node.right == nullptr;
      // A missing neighbour's placeholder width is 1 rather than 0, because Div runs on every
      // element even where Where discards it.
      right[c] = noRight[c] ? node.centre : node.right->centre;
      rightWidth[c] = noRight[c] ? 1.0 : node.right->centre - node.centre;
      left[c] = noLeft[c] ? node.centre : node.left->centre;
      leftWidth[c] = noLeft[c] ? 1.0 : node.centre - node.left->centre;
    }
    const std::vector<std::int64_t> dims{plan_.conditions};
    const std::string c = g_.Constant("centre", dims, centre);
    const std::string x = g_.Node("Gather", {"X", g_.Constant("input_of", dims, owner)}, {{"axis", 1}}, "x");
    // At x == c both comparisons hold; with both neighbours present, rightSide gives 1 - 0 / width
    // = 1. With c = 2, cR = 4 and x = 3, rightDegree is 1 - 1 / 2 = 0.5.
    const std::string atOrBelow = g_.Node("LessOrEqual", {x, c});
    const std::string atOrAbove = g_.Node("GreaterOrEqual", {x, c});
    const std::string shoulder =
        g_.Node("Or", {g_.Node("And", {atOrBelow, g_.BoolConstant("no_left", dims, noLeft)}),
                       g_.Node("And", {atOrAbove, g_.BoolConstant("no_right", dims, noRight)})});
    const std::string rightSide =
        g_.Node("And", {atOrAbove, g_.Node("Less", {x, g_.Constant("right_centre", dims, right)})});
    const std::string rightDegree = g_.Node(
        "Sub", {one_, g_.Node("Div", {g_.Node("Sub", {x, c}), g_.Constant("right_width", dims, rightWidth)})});
    const std::string leftSide =
        g_.Node("And", {atOrBelow, g_.Node("Greater", {x, g_.Constant("left_centre", dims, left)})});
    const std::string leftDegree = g_.Node(
        "Sub", {one_, g_.Node("Div", {g_.Node("Sub", {c, x}), g_.Constant("left_width", dims, leftWidth)})});
    // The nested Where keeps the rules' order: shoulder first, then the right side, then the left
    // side, otherwise 0.
    return g_.Node("Where",
                   {shoulder, one_,
                    g_.Node("Where", {rightSide, rightDegree, g_.Node("Where", {leftSide, leftDegree, zero_})})},
                   {}, "memberships");
  }

  // 1 / (1 + e^-z) written out, so that the engine rounds each step as
  // written rather than by a formula of its own, and the network's guard.
  std::string Sigmoid(const std::string& z, const std::string& output) {
    const std::string value =
        g_.Node("Div", {one_, g_.Node("Add", {one_, g_.Node("Exp", {g_.Node("Neg", {z})})})});
    // Below z = -500 the value is replaced by 1e-300, whatever the formula gives there.
    return g_.Node("Where", {g_.Node("Less", {z, floor_}), least_, value}, {}, output);
  }

  std::string DocString() const {
    return "Mirk network: " + std::to_string(plan_.inputs) + " inputs, " + std::to_string(plan_.conditions) +
           " conditions, " + std::to_string(plan_.rules) + " rules, " + std::to_string(plan_.actions) +
           " actions, " + std::to_string(plan_.outputs) + " outputs. Y[n] is the network's recall of X[n].";
  }

  // A reference: the Plan must outlive this object, as ExportOnnx's local does.
  const Plan& plan_;
  OnnxGraph g_;
  std::string one_, zero_, floor_, least_;
};

}  // namespace

// CheckPlan throws before any graph is built, so a refused network produces no bytes.
std::string ExportOnnx(const TMirk& network) {
  const Plan plan = CheckPlan(network);
  return MirkGraph(plan).Build();
}

}  // namespace mirk

/*
 * Builds Mirk networks and reads or changes their weights, flags and node outputs. Each public
 * operation first runs CheckLayers or CheckPlan, which look up the six layers and the sets of
 * weight layers 2 to 4 by type and size and refuse with "Incomplete Mirk network" when a network
 * read from a file lacks parts. After the check, weights are reached through WeightAddress for
 * single pairs and through ForEachWeight for whole layers. The constructor checks every count
 * before it creates any layer, then stores the layers, sets their functions and connects the
 * adjacent pairs.
 */
#include "Mirk/TMirk.h"

#include <climits>
#include <type_traits>
#include <utility>

#include "Common/Check.h"
#include "Common/Exceptions.h"
#include "Common/Parallel.h"
#include "Common/Raise.h"
#include "DataObject/Data.h"
#include "KQmessage/KQML.h"
#include "Mirk/TConditionLayer.h"
#include "Mirk/TMFBlocks.h"
#include "Mirk/TMirkOutputLayer.h"
#include "Mirk/TToConditionConnections.h"
#include "Mirk/TToOutputConnections.h"
#include "NeuralNets/DataRecall.h"
#include "NeuralNets/TErrorObj.h"
#include "NeuralNets/TPrunedConnections.h"
#include "NeuralNets/TSimpleInputLayer.h"

namespace mirk {
namespace {

// T, const when the network is.
template <class T, bool Const>
using Access = std::conditional_t<Const, const T, T>;

// The layers of a network that follows the plan, with their sizes; the
// layers are const when the network is.
template <bool Const>
struct TMirkLayers {
  // input, rule and action stay const even on a mutable network because only their node counts are
  // read; condition and output are cast to their own types because their counts and centres are
  // used.
  const TBasicLayer* input;
  Access<TConditionLayer, Const>* condition;
  const TBasicLayer* rule;
  const TBasicLayer* action;
  Access<TMirkOutputLayer, Const>* output;
  // Node counts are taken once during the check, so later code sizes loops and range tests from
  // these instead of asking the layers again.
  int numInputs;
  int numConditions;
  int numRules;
  int numActions;
  int numOutputs;
};

// The layers plus the sets of the four weight layers.
template <bool Const>
struct TMirkPlan : TMirkLayers<Const> {
  // Filled by CheckPlan. rules and actions may be any set type, while centres must be a
  // TToOutputConnections.
  Access<TBasicConnections, Const>* rules = nullptr;        // weight layer 2
  Access<TBasicConnections, Const>* actions = nullptr;      // weight layer 3
  Access<TToOutputConnections, Const>* centres = nullptr;  // weight layer 4
};

// Every plan failure gives the same message, with where naming the public operation that asked.
// The function never returns, so callers need no code after a failed test.
[[noreturn]] void Incomplete(const char* where) { Refuse("Incomplete Mirk network", where); }

// A network read from a file may lack layers or sets, or hold others than the
// plan's; every operation that relies on the plan checks it first.
template <class Net, bool Const = std::is_const_v<Net>>
TMirkLayers<Const> CheckLayers(Net& net, const char* where) {
  // The slot count and each slot are tested before any GetLayer result is dereferenced below.
  if (net.GetNumLayers() != TMirk::kNumLayers) Incomplete(where);
  for (int i = 0; i < TMirk::kNumLayers; ++i) {
    if (net.GetLayer(i) == nullptr) Incomplete(where);
  }
  TMirkLayers<Const> layers{};
  layers.input = net.GetLayer(TMirk::kInputLayer);
  // dynamic_cast yields null for a layer of another type, and the test below turns that into the
  // same refusal as a missing layer.
  layers.condition = dynamic_cast<Access<TConditionLayer, Const>*>(net.GetLayer(TMirk::kConditionLayer));
  layers.rule = net.GetLayer(TMirk::kRuleLayer);
  layers.action = net.GetLayer(TMirk::kActionLayer);
  layers.output = dynamic_cast<Access<TMirkOutputLayer, Const>*>(net.GetLayer(TMirk::kOutputLayer));
  if (layers.condition == nullptr || layers.output == nullptr) Incomplete(where);
  layers.numInputs = layers.input->GetNumNeurons();
  layers.numConditions = layers.condition->GetNumNeurons();
  layers.numRules = layers.rule->GetNumNeurons();
  layers.numActions = layers.action->GetNumNeurons();
  layers.numOutputs = layers.output->GetNumNeurons();
  const std::span<const int> inputMF = layers.condition->GetInputMF();
  const std::span<const int> outputMF = layers.output->GetOutputMF();
  // The condition layer must map as many inputs as the input layer has nodes, and its counts must
  // add up to its node count. The output layer needs one count per output and as many actions as
  // the action layer has nodes. Total is a long long, so a large count sum cannot wrap in this
  // comparison.
  if (layers.condition->GetNumInputs() != layers.numInputs ||
      TMFBlocks::Total(inputMF) != layers.numConditions ||
      outputMF.size() != static_cast<size_t>(layers.numOutputs) ||
      layers.output->GetNumActions() != layers.numActions) {
    Incomplete(where);
  }
  return layers;
}

template <class Net, bool Const = std::is_const_v<Net>>
TMirkPlan<Const> CheckPlan(Net& net, const char* where) {
  // The layers are checked first, so the sizes that the set tests and later indexing rely on are
  // already consistent.
  TMirkPlan<Const> plan{CheckLayers(net, where)};
  plan.rules = net.GetConnections(TMirk::kConditionLayer, TMirk::kRuleLayer);
  plan.actions = net.GetConnections(TMirk::kRuleLayer, TMirk::kActionLayer);
  plan.centres = dynamic_cast<Access<TToOutputConnections, Const>*>(
      net.GetConnections(TMirk::kActionLayer, TMirk::kOutputLayer));
  // The centres set must be the output-side type and must cover every action node, because
  // WeightAddress and ForEachWeight index it by action number.
  if (!plan.rules->IsConnected() || !plan.actions->IsConnected() || plan.centres == nullptr ||
      plan.centres->GetNumActions() != plan.numActions) {
    Incomplete(where);
  }
  return plan;
}

// Weight layer k joins node layers k and k + 1, so only 1 to 4 exist; the bias layer takes part in
// none.
void CheckWeightLayer(int layer, const char* where) {
  if (layer < 1 || layer > 4) Refuse("Invalid weight layer", where);
}

bool Within(int node, int size) { return node >= 0 && node < size; }

// The address of weight (from, to) of a weight layer, or none when the pair
// is not a weight of that layer.
template <bool Const>
Access<double, Const>* WeightAddress(const TMirkPlan<Const>& plan, int layer, int from, int to) {
  // Layers 1 and 4 hold one weight per condition or action node, so only the pair (owning input,
  // node) or (node, owning output) is a weight. With input counts {3, 2}, condition 3 belongs to
  // input 1, so (1, 3) gives its centre and (0, 3) gives null. Layers 2 and 3 are dense, so any
  // pair within range is addressed, pruned or not.
  switch (layer) {
    case 1:
      if (!Within(to, plan.numConditions) || plan.condition->GetInputOf(to) != from) return nullptr;
      return &plan.condition->GetConditionNeuron(to).centre;
    case 2:
      if (!Within(from, plan.numConditions) || !Within(to, plan.numRules)) return nullptr;
      return plan.rules->GetWeight(from, to);
    case 3:
      if (!Within(from, plan.numRules) || !Within(to, plan.numActions)) return nullptr;
      return plan.actions->GetWeight(from, to);
    default:
      if (!Within(from, plan.numActions) || plan.output->GetOutputOf(from) != to) return nullptr;
      return plan.centres->GetWeight(from, to);
  }
}

// Sizes of the two layers a weight layer joins.
template <bool Const>
std::pair<int, int> Sides(const TMirkLayers<Const>& layers, int layer) {
  switch (layer) {
    case 1: return {layers.numInputs, layers.numConditions};
    case 2: return {layers.numConditions, layers.numRules};
    case 3: return {layers.numRules, layers.numActions};
    default: return {layers.numActions, layers.numOutputs};
  }
}

// The count of a whole weight layer in the order of GetWeightLayer.
template <bool Const>
size_t LayerCount(const TMirkPlan<Const>& plan, int layer) {
  // Layers 2 and 3 are full matrices: 5 conditions and 4 rules give 20 weights. The products are
  // taken in size_t so that two int sizes cannot overflow.
  switch (layer) {
    case 1: return static_cast<size_t>(plan.numConditions);
    case 2: return static_cast<size_t>(plan.numConditions) * static_cast<size_t>(plan.numRules);
    case 3: return static_cast<size_t>(plan.numRules) * static_cast<size_t>(plan.numActions);
    default: return static_cast<size_t>(plan.numActions);
  }
}

// Calls visit(address) for every weight of a whole weight layer, in the
// order of GetWeightLayer: source-major for the rule sets.
template <bool Const, class Visit>
void ForEachWeight(const TMirkPlan<Const>& plan, int layer, Visit visit) {
  switch (layer) {
    case 1:
      for (int c = 0; c < plan.numConditions; ++c) visit(plan.condition->GetConditionNeuron(c).centre);
      break;
    case 2:
      for (int c = 0; c < plan.numConditions; ++c) {
        // The outer loop runs over sources, so the value visited c * numRules + r times after the
        // start is the weight c -> r.
        for (int r = 0; r < plan.numRules; ++r) visit(*plan.rules->GetWeight(c, r));
      }
      break;
    case 3:
      for (int r = 0; r < plan.numRules; ++r) {
        for (int a = 0; a < plan.numActions; ++a) visit(*plan.actions->GetWeight(r, a));
      }
      break;
    default:
      // Each action node has a single weight, at the output that owns it.
      for (int a = 0; a < plan.numActions; ++a) visit(*plan.centres->GetWeight(a, plan.output->GetOutputOf(a)));
  }
}

int SumOfCounts(int count, std::span<const int> counts, const char* belowTwo) {
  // Only the first count entries are read; the constructor has already checked that the span holds
  // that many.
  const std::span<const int> given = counts.first(static_cast<size_t>(count));
  // Every count is tested before the sum is taken, so {3, 1} reports the "Must be >= 2" message
  // even if a later sum would also be too large.
  for (const int m : given) {
    if (m < 2) Refuse(belowTwo, "TMirk::TMirk");
  }
  const long long sum = TMFBlocks::Total(given);
  if (sum > INT_MAX) Refuse("Too many membership functions", "TMirk::TMirk");
  return static_cast<int>(sum);
}

}  // namespace

// Only the slots are reserved here; no layer or set exists until the file reader installs them.
TMirk::TMirk() { Init(kNumLayers); }

TMirk::TMirk(int numInputs, std::span<const int> inputMF, int numRules, std::span<const int> outputMF,
             int numOutputs) {
  Init(kNumLayers);
  // These size tests come before SumOfCounts, which takes first(count) of each span and would go
  // out of range on a short one.
  if (numInputs < 0 || inputMF.size() < static_cast<size_t>(numInputs)) {
    Refuse("Invalid number of inputs", "TMirk::TMirk");
  }
  if (numRules < 0) Refuse("Invalid number of rules", "TMirk::TMirk");
  if (numOutputs < 0 || outputMF.size() < static_cast<size_t>(numOutputs)) {
    Refuse("Invalid number of outputs", "TMirk::TMirk");
  }
  // Both sums, and so every count check, finish before any layer is created, so a refusal here
  // leaves no layers behind.
  const int numConditions = SumOfCounts(numInputs, inputMF, "Must be >= 2 MF per input");
  const int numActions = SumOfCounts(numOutputs, outputMF, "Must be >= 2 MF per output");

  SetLayer(kBiasLayer, std::make_unique<TSimpleLayer>(this, kBiasLayer, 0));
  SetLayer(kInputLayer, std::make_unique<TSimpleInputLayer>(this, kInputLayer, numInputs));
  // SetInputMF is called while this code still owns the layer. Its counts add up to numConditions
  // by construction and each is at least 2, so its own checks pass.
  auto condition = std::make_unique<TConditionLayer>(this, kConditionLayer, numConditions);
  condition->SetInputMF(numInputs, inputMF);
  SetLayer(kConditionLayer, std::move(condition));
  SetLayer(kRuleLayer, std::make_unique<TSimpleLayer>(this, kRuleLayer, numRules));
  SetLayer(kActionLayer, std::make_unique<TSimpleLayer>(this, kActionLayer, numActions));
  auto output = std::make_unique<TMirkOutputLayer>(this, kOutputLayer, numOutputs);
  output->SetOutputMF(numActions, outputMF);
  SetLayer(kOutputLayer, std::move(output));

  // The functions are set after every layer is stored. The condition layer's function reads the
  // neighbour chains that SetInputMF has just built.
  GetLayer(kInputLayer)->SetActivationFunction(ActLinear);
  GetLayer(kConditionLayer)->SetActivationFunction(ActMirkCondition);
  GetLayer(kRuleLayer)->SetActivationFunction(ActSigmoid);
  GetLayer(kActionLayer)->SetActivationFunction(ActSigmoid);
  GetLayer(kOutputLayer)->SetActivationFunction(ActCog);

  // Only the four adjacent pairs from the input layer on are joined; the bias layer gets no set.
  Connect(kInputLayer, kConditionLayer);
  Connect(kConditionLayer, kRuleLayer);
  Connect(kRuleLayer, kActionLayer);
  Connect(kActionLayer, kOutputLayer);
}

TMirk::~TMirk() = default;

// The Mirk sets refuse missing layers themselves (TException); a pruneable
// set needs both layers stored.
void TMirk::Connect(int fromLayer, int toLayer) {
  MIRK_CHECK(fromLayer >= 0 && fromLayer < GetNumLayers() && toLayer >= 0 && toLayer < GetNumLayers());
  // Connecting a pair that is already connected keeps the existing set and its weights.
  if (GetConnections(fromLayer, toLayer)->IsConnected()) return;
  if (fromLayer == kInputLayer && toLayer == kConditionLayer) {
    Cell(fromLayer, toLayer) = std::make_unique<TToConditionConnections>(this, fromLayer, toLayer);
  } else if (fromLayer == kActionLayer && toLayer == kOutputLayer) {
    Cell(fromLayer, toLayer) = std::make_unique<TToOutputConnections>(this, fromLayer, toLayer);
  } else {
    CheckConnectable(fromLayer, toLayer);
    Cell(fromLayer, toLayer) = std::make_unique<TPrunedConnections>(this, fromLayer, toLayer);
  }
}

const char* TMirk::GetNetworkNType() const { return "Mirk"; }

void TMirk::GetStructure(int& numInputs, int& numConditions, std::vector<int>& inputMF, int& numRules,
                         int& numActions, std::vector<int>& outputMF, int& numOutputs) const {
  // Only the layers are checked, not the sets, so this succeeds on a network whose sets are
  // missing.
  const auto layers = CheckLayers(*this, "TMirk::GetStructure");
  const std::span<const int> inputCounts = layers.condition->GetInputMF();
  const std::span<const int> outputCounts = layers.output->GetOutputMF();
  numInputs = layers.numInputs;
  numConditions = layers.numConditions;
  inputMF.assign(inputCounts.begin(), inputCounts.end());
  numRules = layers.numRules;
  numActions = layers.numActions;
  outputMF.assign(outputCounts.begin(), outputCounts.end());
  numOutputs = layers.numOutputs;
}

void TMirk::GetWeightValue(int layer, int from, int to, double& value) const {
  static constexpr const char* kWhere = "TMirk::GetWeightValue";
  CheckWeightLayer(layer, kWhere);
  // The plan is checked before the pair, so an incomplete network reports "Incomplete Mirk
  // network" rather than "Invalid weight number".
  const double* weight = WeightAddress(CheckPlan(*this, kWhere), layer, from, to);
  if (weight == nullptr) Refuse("Invalid weight number", kWhere);
  value = *weight;
}

void TMirk::SetWeightValue(int layer, int from, int to, double value) {
  static constexpr const char* kWhere = "TMirk::SetWeightValue";
  CheckWeightLayer(layer, kWhere);
  double* weight = WeightAddress(CheckPlan(*this, kWhere), layer, from, to);
  if (weight == nullptr) Refuse("Invalid weight number", kWhere);
  *weight = value;
}

std::vector<double> TMirk::GetWeightLayer(int layer) const {
  static constexpr const char* kWhere = "TMirk::GetWeightLayer";
  CheckWeightLayer(layer, kWhere);
  const auto plan = CheckPlan(*this, kWhere);
  std::vector<double> weights;
  weights.reserve(LayerCount(plan, layer));
  ForEachWeight(plan, layer, [&weights](const double& weight) { weights.push_back(weight); });
  return weights;
}

void TMirk::SetWeightLayer(int layer, std::span<const double> weights) {
  static constexpr const char* kWhere = "TMirk::SetWeightLayer";
  CheckWeightLayer(layer, kWhere);
  const auto plan = CheckPlan(*this, kWhere);
  // The length is checked before ForEachWeight writes, so a span of the wrong length changes no
  // weight. next then advances once per weight, in the same order GetWeightLayer reads them.
  if (weights.size() != LayerCount(plan, layer)) Refuse("Wrong number of weights", kWhere);
  auto next = weights.begin();
  ForEachWeight(plan, layer, [&next](double& weight) { weight = *next++; });
}

namespace {

// FreezeWeight and UnfreezeWeight: the trainable flag of a condition node, or
// the set's flag of an existing arc.
void SetTrainable(TMirk& net, int layer, int to, int from, bool trainable, const char* where) {
  CheckWeightLayer(layer, where);
  const auto plan = CheckPlan(net, where);
  // Layer 1 ignores from: each condition node has a single incoming weight, its centre, so only
  // the node number is checked.
  if (layer == 1) {
    if (!Within(to, plan.numConditions)) Refuse("Invalid weight number", where);
    plan.condition->GetConditionNeuron(to).trainable = trainable;
    return;
  }
  TBasicConnections* set = layer == 2 ? plan.rules : layer == 3 ? plan.actions : plan.centres;
  const auto [fromSize, toSize] = Sides(plan, layer);
  // Unlike WeightAddress, this also requires the arc to pass IsValid, so a pair that is in range
  // but not an arc is refused.
  if (!Within(from, fromSize) || !Within(to, toSize) || !set->IsValid(from, to)) {
    Refuse("Invalid weight number", where);
  }
  const TArcEdit edit = trainable ? TArcEdit::Unfreeze : TArcEdit::Freeze;
  // The set is asked whether it allows the edit before any flag changes, so a refusal leaves every
  // flag as it was.
  if (!set->CanEditArc(edit)) Refuse("Weight cannot be frozen", where);
  if (trainable) {
    set->UnfreezeWeight(from, to);
  } else {
    set->FreezeWeight(from, to);
  }
}

}  // namespace

void TMirk::FreezeWeight(int layer, int to, int from) {
  SetTrainable(*this, layer, to, from, false, "TMirk::FreezeWeight");
}

void TMirk::UnfreezeWeight(int layer, int to, int from) {
  SetTrainable(*this, layer, to, from, true, "TMirk::UnfreezeWeight");
}

void TMirk::WeightExists(int layer, int from, int to, bool& exists) const {
  static constexpr const char* kWhere = "TMirk::WeightExists";
  CheckWeightLayer(layer, kWhere);
  const auto plan = CheckPlan(*this, kWhere);
  const auto [fromSize, toSize] = Sides(plan, layer);
  // Unlike the weight accessors, a pair of existing nodes that is not a weight gives false here
  // instead of a refusal.
  if (!Within(from, fromSize) || !Within(to, toSize)) Refuse("Invalid node number", kWhere);
  switch (layer) {
    case 1: exists = plan.condition->GetInputOf(to) == from; break;
    case 2: exists = plan.rules->IsValid(from, to); break;
    case 3: exists = plan.actions->IsValid(from, to); break;
    default: exists = plan.output->GetOutputOf(from) == to;
  }
}

void TMirk::GetActivationValue(int layer, int node, double& value) const {
  static constexpr const char* kWhere = "TMirk::GetActivationValue";
  // Both bounds are tested because a network read from a file may hold fewer slots than
  // kNumLayers. Layer 0 passes this test, but it has no nodes, so any node number there is refused
  // below.
  if (layer < 0 || layer >= kNumLayers || layer >= GetNumLayers()) Refuse("Invalid node layer", kWhere);
  const TBasicLayer* nodes = GetLayer(layer);
  if (nodes == nullptr || !Within(node, nodes->GetNumNeurons())) Refuse("Invalid node number", kWhere);
  value = nodes->GetOutputs()[static_cast<size_t>(node)];
}

void TMirk::InitWeights(double Minimum, double Maximum) {
  MIRK_CHECK(Minimum <= Maximum);
  const auto plan = CheckPlan(*this, "TMirk::InitWeights");
  // The condition and action centres return to even spacing whatever the range; only weight layers
  // 2 and 3 use Minimum and Maximum.
  plan.condition->ResetCentres(plan.condition->GetNumInputs());
  plan.rules->Randomize(Minimum, Maximum);
  plan.actions->Randomize(Minimum, Maximum);
  plan.centres->ResetCentres();
}

void TMirk::Recall(Data* data, std::unique_ptr<Data>& result, int threads) {
  static constexpr const char* kWhere = "TMirk::Recall";
  // The checks run in the order data, threads, plan, so a null data set is reported before an
  // incomplete network. The plan is checked only for its refusal and is then discarded.
  RequireData(data, kWhere);
  RequireThreads(threads, kWhere);
  CheckPlan(*this, kWhere);
  result = RecallDataSet(*this, data, true, threads, kWhere);
}

void TMirk::RecallOutputOnly(Data* data, std::unique_ptr<Data>& result, int threads) {
  static constexpr const char* kWhere = "TMirk::RecallOutputOnly";
  RequireData(data, kWhere);
  RequireThreads(threads, kWhere);
  CheckPlan(*this, kWhere);
  result = RecallDataSet(*this, data, false, threads, kWhere);
}

void TMirk::RecallOutputOnly(Data* data, double& error, int threads) {
  static constexpr const char* kWhere = "TMirk::RecallOutputOnly";
  RequireData(data, kWhere);
  RequireThreads(threads, kWhere);
  const auto plan = CheckPlan(*this, kWhere);
  // One accumulator sized to the output count collects every row before Result turns the sum into
  // the root-mean-square value.
  TErrorRMSObj measure(plan.numOutputs);
  RecallIntoMeasure(*this, data, measure, threads, kWhere);
  error = measure.Result();
}

}  // namespace mirk

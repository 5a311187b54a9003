/*
 * Wraps one TMirk for Python: it loads and saves through the file handlers, recalls and explains
 * numpy rows, reads and writes weight layers with their flags, and turns label files into names
 * and rule texts. The constructor reads the structure counts once, and every array is checked
 * against them and shaped by them. Recall and Explain never run on the kept network. They borrow a
 * copy from an idle pool, taken and returned while the interpreter lock is held. SetWeights writes
 * the kept network, empties the pool and advances a version number. Copies still out during that
 * change are then dropped on return instead of reused.
 */
#include "Network.h"

#include <algorithm>
#include <span>
#include <sstream>
#include <utility>

#include "FileHandler/LabelFile.h"
#include "FileHandler/NetworkFile.h"
#include "FileHandler/NetworkWriter.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/RuleExtraction/FaithfulRules.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "Mirk/RuleExtraction/TMirkLabel.h"
#include "Mirk/WeightFlags.h"
#include "MirkTool/OnnxModel.h"
#include "NeuralNets/ArrayRecall.h"

namespace mirk::python {

namespace {

// The loaders return the base type; the cast confirms a TMirk. Ownership moves only on success:
// release() follows the cast, so the new pointer owns the same object. On failure the original
// pointer still owns the network and frees it as the exception unwinds.
std::unique_ptr<TMirk> AsMirk(std::unique_ptr<TBasicNetwork> network, const std::string& source) {
  auto* mirk = dynamic_cast<TMirk*>(network.get());
  if (mirk == nullptr) {
    throw py::value_error(source + ": not a Mirk network: it holds a network of type " +
                          network->GetNetworkNType());
  }
  network.release();
  return std::unique_ptr<TMirk>(mirk);
}

// Sizes of a weight layer as numpy shows it.
std::vector<py::ssize_t> LayerShape(int layer, int conditions, int rules, int actions) {
  // With 6 conditions, 4 rules and 3 actions: layer 2 gives (6, 4), layer 3 gives (4, 3), layer 1
  // gives (6,). Any other layer number, 4 included, gives (3,).
  switch (layer) {
    case 2:
      return {conditions, rules};
    case 3:
      return {rules, actions};
    default:
      return {layer == 1 ? conditions : actions};
  }
}

// Copies the flags in order into the array's buffer, so flags must hold exactly as many entries as
// the shape has elements.
py::array_t<bool> Mask(const std::vector<unsigned char>& flags, std::vector<py::ssize_t> shape) {
  py::array_t<bool> mask(std::move(shape));
  std::transform(flags.begin(), flags.end(), mask.mutable_data(), [](unsigned char f) { return f != 0; });
  return mask;
}

// The default labels with the names given in place of theirs.
std::unique_ptr<TMirkLabel> Given(const TMirk& network, const Names& names) {
  // Starts from the generated default labels and replaces whole kinds. An empty list keeps that
  // kind's defaults. A wrong count raises, e.g. "the network has 4 inputs, 3 names were given".
  // The setter is a member pointer so one lambda serves all four kinds.
  auto labels = GenerateLabels(network);
  const auto set = [&](const std::vector<std::string>& list, int count, const char* kind, auto setter) {
    if (list.empty()) return;
    if (list.size() != static_cast<size_t>(count)) {
      throw py::value_error(std::string("the network has ") + std::to_string(count) + " " + kind + ", " +
                            std::to_string(list.size()) + " names were given");
    }
    for (int i = 0; i < count; ++i) (labels.get()->*setter)(i, list[static_cast<size_t>(i)]);
  };
  set(names.inputs, labels->GetNumInputs(), "inputs", &TMirkLabel::SetInputName);
  set(names.conditions, labels->GetNumConditions(), "conditions", &TMirkLabel::SetConditionName);
  set(names.outputs, labels->GetNumOutputs(), "outputs", &TMirkLabel::SetOutputName);
  set(names.actions, labels->GetNumActions(), "actions", &TMirkLabel::SetActionName);
  return labels;
}

Names NamesOf(const TMirkLabel& labels) {
  // A null name becomes an empty string, so each list keeps one entry per label of its kind.
  const auto list = [&](int count, const char* (TMirkLabel::*getter)(int) const) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      const char* name = (labels.*getter)(i);
      names.push_back(name == nullptr ? "" : name);
    }
    return names;
  };
  return {list(labels.GetNumInputs(), &TMirkLabel::GetInputName),
          list(labels.GetNumConditions(), &TMirkLabel::GetConditionName),
          list(labels.GetNumOutputs(), &TMirkLabel::GetOutputName),
          list(labels.GetNumActions(), &TMirkLabel::GetActionName)};
}

}  // namespace

// The counts are read only here. SetWeights changes values, never structure, so they stay valid
// for the object's life.
Network::Network(std::unique_ptr<TMirk> network) : network_(std::move(network)) {
  network_->GetStructure(inputs_, conditions_, inputMF_, rules_, actions_, outputMF_, outputs_);
}

Network Network::Load(const std::string& path) {
  ScratchBuffer buffer;
  return Network(AsMirk(LoadNetwork(buffer, path), path));
}

Network Network::FromText(const std::string& text) {
  ScratchBuffer buffer;
  std::istringstream in(text);
  return Network(AsMirk(ReadNetwork(buffer, in), "the text"));
}

std::string Network::ToText() const {
  ScratchBuffer buffer;
  std::ostringstream out;
  WriteNetwork(buffer, out, *network_);
  return std::move(out).str();
}

void Network::Save(const std::string& path) const {
  ScratchBuffer buffer;
  SaveNetwork(buffer, path, *network_);
}

std::unique_ptr<TMirk> Network::Borrow() {
  // An empty pool means a full copy of the kept network. Copies are made on the first recall and
  // whenever more recalls overlap than the pool holds; later calls reuse returned copies.
  if (idle_.empty()) return std::make_unique<TMirk>(*network_);
  std::unique_ptr<TMirk> copy = std::move(idle_.back());
  idle_.pop_back();
  return copy;
}

// A dropped copy is freed as its pointer leaves scope.
void Network::GiveBack(std::unique_ptr<TMirk> copy, unsigned long version) {
  // A copy made before the weights changed is stale.
  if (version == version_) idle_.push_back(std::move(copy));
}

// Zero rows pass these checks; the caller then builds a (0, n_outputs) result.
std::size_t Network::Rows(const InArray& x) const {
  if (x.ndim() != 2) throw py::value_error("expected a 2-D array of rows, got " + std::to_string(x.ndim()) + "-D");
  if (x.shape(1) != inputs_) {
    throw py::value_error("the rows have " + std::to_string(x.shape(1)) + " columns, the network reads " +
                          std::to_string(inputs_) + " inputs");
  }
  return static_cast<std::size_t>(x.shape(0));
}

py::array_t<double> Network::Recall(const InArray& x, int threads) {
  if (threads < 1) throw py::value_error("threads must be at least 1, got " + std::to_string(threads));
  const std::size_t rows = Rows(x);
  py::array_t<double> y({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(outputs_)});
  // InArray guarantees C-order float64, so the flat span holds row r's inputs from r * inputs_
  // onward.
  const std::span<const double> in(x.data(), rows * static_cast<std::size_t>(inputs_));
  const std::span<double> out(y.mutable_data(), rows * static_cast<std::size_t>(outputs_));
  std::unique_ptr<TMirk> copy = Borrow();
  // The version is read while the lock is still held, so a SetWeights that runs during the recall
  // is seen at GiveBack.
  const unsigned long version = version_;
  {
    // Only raw buffers and the borrowed copy are used inside this block, never a Python object, so
    // other Python threads may run meanwhile.
    py::gil_scoped_release release;
    RecallRows(*copy, rows, in, out, {}, {}, threads);
  }
  GiveBack(std::move(copy), version);
  return y;
}

py::dict Network::Explain(const InArray& x) {
  const std::size_t rows = Rows(x);
  const auto array = [&](int width) {
    return py::array_t<double>({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(width)});
  };
  py::array_t<double> conditions = array(conditions_), rules = array(rules_), actions = array(actions_),
                      outputs = array(outputs_);
  const auto span = [&](py::array_t<double>& a, int width) {
    return std::span<double>(a.mutable_data(), rows * static_cast<std::size_t>(width));
  };
  // layers and values pair by index: the condition layer's values go into conditions, the rule
  // layer's into rules, the action layer's into actions. Outputs come through the output span.
  const int layers[] = {TMirk::kConditionLayer, TMirk::kRuleLayer, TMirk::kActionLayer};
  const std::span<double> values[] = {span(conditions, conditions_), span(rules, rules_), span(actions, actions_)};
  const std::span<const double> in(x.data(), rows * static_cast<std::size_t>(inputs_));
  std::unique_ptr<TMirk> copy = Borrow();
  const unsigned long version = version_;
  {
    py::gil_scoped_release release;
    RecallRows(*copy, rows, in, span(outputs, outputs_), layers, values);
  }
  GiveBack(std::move(copy), version);
  py::dict result;
  result["conditions"] = conditions;
  result["rules"] = rules;
  result["actions"] = actions;
  result["outputs"] = outputs;
  return result;
}

py::array_t<double> Network::Weights(int layer) const {
  // Copies into a fresh array, so writing the returned array never changes the network.
  const std::vector<double> weights = network_->GetWeightLayer(layer);
  py::array_t<double> array(LayerShape(layer, conditions_, rules_, actions_));
  std::copy(weights.begin(), weights.end(), array.mutable_data());
  return array;
}

py::array_t<bool> Network::Exists(int layer) const {
  return Mask(GetWeightFlags(*network_, layer).exists, LayerShape(layer, conditions_, rules_, actions_));
}

py::array_t<bool> Network::Trainable(int layer) const {
  return Mask(GetWeightFlags(*network_, layer).trainable, LayerShape(layer, conditions_, rules_, actions_));
}

void Network::SetWeights(int layer, const InArray& weights) {
  const TWeightFlags flags = GetWeightFlags(*network_, layer);
  const std::vector<py::ssize_t> shape = LayerShape(layer, conditions_, rules_, actions_);
  // Example: layer 1 with 6 conditions expects (6,), and a mismatch reports "weight layer 1 has
  // the shape (6,)". Layer 2 with 6 conditions and 4 rules reports "(6, 4)", in Python tuple
  // notation.
  if (weights.ndim() != static_cast<py::ssize_t>(shape.size()) ||
      !std::equal(shape.begin(), shape.end(), weights.shape())) {
    std::string expected;
    for (const py::ssize_t n : shape) expected += (expected.empty() ? "" : ", ") + std::to_string(n);
    throw py::value_error("weight layer " + std::to_string(layer) + " has the shape (" + expected +
                          (shape.size() == 1 ? ",)" : ")"));
  }
  std::vector<double> layerWeights = network_->GetWeightLayer(layer);
  // Both the flags and the layer use the same flat order as the numpy array, so index i matches
  // element i. Entries not marked trainable keep their current value.
  for (std::size_t i = 0; i < layerWeights.size(); ++i) {
    if (flags.trainable[i]) layerWeights[i] = weights.data()[i];
  }
  network_->SetWeightLayer(layer, layerWeights);
  // Idle copies hold the old weights and are dropped. Copies now borrowed are refused at GiveBack
  // by the version change.
  idle_.clear();
  ++version_;
}

std::string Network::LabelText(const Names& given) const {
  std::ostringstream out;
  // Given fills the caller's names, ReadableLabels names the rest, and WriteLabels writes them as
  // tokens.
  WriteLabels(out, *ReadableLabels(*network_, Given(*network_, given).get()));
  return std::move(out).str();
}

Names Network::ReadableNames(const Names& given) const {
  // Same labels as LabelText, but decoded from tokens into the text a user reads.
  return NamesOf(*DecodedLabels(*ReadableLabels(*network_, Given(*network_, given).get())));
}

std::vector<std::string> Network::RuleTexts(const std::optional<Names>& given, double threshold) const {
  const std::unique_ptr<TMirkLabel> labels =
      given ? DecodedLabels(*ReadableLabels(*network_, Given(*network_, *given).get())) : GenerateLabels(*network_);
  TRuleThresholds thresholds;
  // One threshold serves both condition and consequence arcs.
  thresholds.minCondition = thresholds.minConsequence = threshold;
  std::vector<std::string> texts;
  for (const TFaithfulRule& rule : FaithfulRules(*network_, thresholds).rules) {
    texts.push_back(FormatFaithfulRule(rule, *labels));
  }
  return texts;
}

Names Network::ReadLabelText(const std::string& text) const {
  std::istringstream in(text);
  std::unique_ptr<TMirkLabel> labels;
  ReadLabels(in, labels);
  const std::span<const int> inputMF = labels->GetInputMF(), outputMF = labels->GetOutputMF();
  // The four-iterator std::equal also compares lengths, so a label file with a different number of
  // membership-function counts is refused.
  if (labels->GetNumInputs() != inputs_ || labels->GetNumOutputs() != outputs_ ||
      !std::equal(inputMF.begin(), inputMF.end(), inputMF_.begin(), inputMF_.end()) ||
      !std::equal(outputMF.begin(), outputMF.end(), outputMF_.begin(), outputMF_.end())) {
    throw py::value_error("the labels do not fit the network");
  }
  return NamesOf(*labels);
}

py::bytes Network::ToOnnx() const { return py::bytes(ExportOnnx(*network_)); }

}  // namespace mirk::python

/*
 * Gives a Mirk network's membership functions readable names. Names that look machine-made are
 * replaced by a fixed scheme assigned by the rank of each function's centre, while names a person
 * chose are kept. StructureOf and FirstNode locate each variable's consecutive nodes, Ranks orders
 * the centres, MachineMade decides whether given names stay, and NamesFor combines these.
 * Categorical inputs, whose centres are frozen at 0, 1, 2 and so on, keep their given names.
 * DecodedLabels returns a copy of a label set with every name passed through DecodeName.
 */
#include "Mirk/RuleExtraction/ReadableLabels.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "Common/Raise.h"
#include "FileHandler/NameCodec.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/TMirk.h"
#include "Mirk/WeightFlags.h"
#include "NeuralNets/TBasicConnections.h"

namespace mirk {

namespace {

struct Structure {
  int inputs = 0, conditions = 0, rules = 0, actions = 0, outputs = 0;
  std::vector<int> inputMF, outputMF;
};

Structure StructureOf(const TMirk& network) {
  Structure s;
  network.GetStructure(s.inputs, s.conditions, s.inputMF, s.rules, s.actions, s.outputMF, s.outputs);
  return s;
}

// Each variable's nodes are assumed consecutive, so its first node is the sum of the earlier
// counts: counts {3, 2, 4} and variable 2 give 5.
int FirstNode(std::span<const int> counts, int variable) {
  return std::accumulate(counts.begin(), counts.begin() + variable, 0);
}

// Position of each centre in ascending order, equal centres by position.
std::vector<int> Ranks(std::span<const double> centres) {
  // Example: centres {0.5, 0.2, 0.5} sort to order {1, 0, 2}, giving ranks {1, 0, 2}. The stable
  // sort keeps the earlier of two equal centres lower.
  std::vector<int> order(centres.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return centres[a] < centres[b]; });
  std::vector<int> rank(centres.size());
  for (std::size_t k = 0; k < order.size(); ++k) rank[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
  return rank;
}

// Whether the names look made by a machine: the default letter codes in
// order, or one of the readable sets in any order.
bool MachineMade(const std::vector<std::string>& names) {
  // An empty list counts as machine-made, since the letter loop finds no mismatch.
  const int count = static_cast<int>(names.size());
  bool letters = true;
  for (int j = 0; j < count && letters; ++j) {
    std::string code = IndexToLetters(j);
    code.erase(0, code.find_first_not_of(' '));
    letters = names[static_cast<std::size_t>(j)] == code;
  }
  if (letters) return true;
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  // Scheme names are compared encoded, as labels store them, and both sides are sorted, so any
  // order of a readable set matches.
  for (const auto& scheme : {ReadableMFNames(count), ClassMFNames(count)}) {
    std::vector<std::string> tokens;
    for (const std::string& name : scheme) tokens.push_back(EncodeName(name));
    std::sort(tokens.begin(), tokens.end());
    if (tokens == sorted) return true;
  }
  return false;
}

// The names of one variable's membership functions in a label set; empty
// when one of them is unset.
template <class Get>
std::vector<std::string> NamesOf(int first, int count, Get get) {
  std::vector<std::string> names;
  for (int j = 0; j < count; ++j) {
    const char* name = get(first + j);
    if (name == nullptr) return {};
    names.emplace_back(name);
  }
  return names;
}

// Names for one variable: the given ones where a person chose them (or
// `keep`), else the scheme's by the rank of each centre.
std::vector<std::string> NamesFor(const std::vector<std::string>& given, bool keep, std::span<const double> centres,
                                  const std::vector<std::string>& scheme) {
  // Given names stay when a person chose them, or when keep is set even if they look machine-made.
  // An empty list, meaning some name was unset, always takes the scheme.
  if (!given.empty() && (keep || !MachineMade(given))) return given;
  const std::vector<int> rank = Ranks(centres);
  std::vector<std::string> names;
  // Node j takes the scheme name at its centre's rank. With scheme {low, medium, high} and centres
  // {0.7, 0.1, 0.4}, ranks {2, 0, 1} give {high, low, medium}.
  for (const int r : rank) names.push_back(EncodeName(scheme[static_cast<std::size_t>(r)]));
  return names;
}

}  // namespace

// Counts 2 to 7 have worded sets ordered from lowest to highest centre. Any other count gets
// "level 1" up to "level n", and a count of 0 or less gives an empty list.
std::vector<std::string> ReadableMFNames(int count) {
  switch (count) {
    case 2: return {"low", "high"};
    case 3: return {"low", "medium", "high"};
    case 4: return {"very low", "low", "high", "very high"};
    case 5: return {"very low", "low", "medium", "high", "very high"};
    case 6: return {"very low", "low", "medium low", "medium high", "high", "very high"};
    case 7: return {"very low", "low", "medium low", "medium", "medium high", "high", "very high"};
    default: break;
  }
  std::vector<std::string> names;
  for (int j = 1; j <= count; ++j) names.push_back("level " + std::to_string(j));
  return names;
}

// Only a two-function class output reads "no"/"yes"; other counts share the readable sets.
std::vector<std::string> ClassMFNames(int count) {
  if (count == 2) return {"no", "yes"};
  return ReadableMFNames(count);
}

// An input is categorical when each of its condition nodes has a non-trainable centre equal to its
// position within the input, 0 up to the count minus 1.
bool IsCategoricalInput(const TMirk& network, int input) {
  const Structure s = StructureOf(network);
  if (input < 0 || input >= s.inputs) Refuse("Input number out of bounds", "IsCategoricalInput");
  const TWeightFlags flags = GetWeightFlags(network, 1);
  const std::vector<double> centres = network.GetWeightLayer(1);
  const int first = FirstNode(s.inputMF, input);
  for (int j = 0; j < s.inputMF[static_cast<std::size_t>(input)]; ++j) {
    const auto c = static_cast<std::size_t>(first + j);
    if (flags.trainable[c] || centres[c] != j) return false;
  }
  return true;
}

// Sets the j-th centre of the input to j and freezes it both as a node and as the
// input-to-condition arc, which is the form IsCategoricalInput checks.
void MakeCategoricalInput(TMirk& network, int input) {
  const Structure s = StructureOf(network);
  if (input < 0 || input >= s.inputs) Refuse("Input number out of bounds", "MakeCategoricalInput");
  TBasicConnections& arcs = *network.GetConnections(TMirk::kInputLayer, TMirk::kConditionLayer);
  const int first = FirstNode(s.inputMF, input);
  for (int j = 0; j < s.inputMF[static_cast<std::size_t>(input)]; ++j) {
    network.SetWeightValue(1, input, first + j, j);
    network.FreezeWeight(1, first + j, input);
    // The node's flag is not kept by a network file; the arc's is.
    arcs.FreezeWeight(input, first + j);
  }
}

// The given labels must match the network in input and output counts and in every variable's
// function count, or the call refuses before building anything. Generated labels are the base, and
// the given input and output names are overlaid on them.
std::unique_ptr<TMirkLabel> ReadableLabels(const TMirk& network, const TMirkLabel* given) {
  const Structure s = StructureOf(network);
  if (given != nullptr &&
      (given->GetNumInputs() != s.inputs || given->GetNumOutputs() != s.outputs ||
       !std::ranges::equal(given->GetInputMF(), s.inputMF) || !std::ranges::equal(given->GetOutputMF(), s.outputMF))) {
    Refuse("Labels do not fit the network", "ReadableLabels");
  }
  std::unique_ptr<TMirkLabel> labels = GenerateLabels(network);
  const std::vector<double> conditionCentres = network.GetWeightLayer(1);
  const std::vector<double> actionCentres = network.GetWeightLayer(4);

  for (int i = 0; i < s.inputs; ++i) {
    if (given != nullptr && given->GetInputName(i) != nullptr) labels->SetInputName(i, given->GetInputName(i));
    const int first = FirstNode(s.inputMF, i);
    const int count = s.inputMF[static_cast<std::size_t>(i)];
    std::vector<std::string> names;
    if (given != nullptr) names = NamesOf(first, count, [&](int c) { return given->GetConditionName(c); });
    // Categorical inputs pass keep = true, so their given names stay even when they look
    // machine-made.
    names = NamesFor(names, IsCategoricalInput(network, i),
                     std::span(conditionCentres).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count)),
                     ReadableMFNames(count));
    for (int j = 0; j < count; ++j) labels->SetConditionName(first + j, names[static_cast<std::size_t>(j)]);
  }
  for (int k = 0; k < s.outputs; ++k) {
    if (given != nullptr && given->GetOutputName(k) != nullptr) labels->SetOutputName(k, given->GetOutputName(k));
    const int first = FirstNode(s.outputMF, k);
    const int count = s.outputMF[static_cast<std::size_t>(k)];
    std::vector<std::string> names;
    if (given != nullptr) names = NamesOf(first, count, [&](int a) { return given->GetActionName(a); });
    std::string column, className;
    // The name is read after any given one is copied in, so a given output name decides whether
    // the no/yes scheme applies.
    const bool isClass = SplitClassOutputName(labels->GetOutputName(k), column, className);
    // Output names are never forced to stay; machine-made ones are always replaced by rank.
    names = NamesFor(names, false,
                     std::span(actionCentres).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count)),
                     isClass ? ClassMFNames(count) : ReadableMFNames(count));
    for (int j = 0; j < count; ++j) labels->SetActionName(first + j, names[static_cast<std::size_t>(j)]);
  }
  return labels;
}

// Builds an empty label set of the same shape, then copies each name that is set through
// DecodeName; unset names stay unset.
std::unique_ptr<TMirkLabel> DecodedLabels(const TMirkLabel& labels) {
  auto decoded = std::make_unique<TMirkLabel>(labels.GetNumInputs(), labels.GetInputMF(), labels.GetNumOutputs(),
                                              labels.GetOutputMF());
  const auto copy = [](int count, auto get, auto set) {
    for (int i = 0; i < count; ++i)
      if (const char* name = get(i)) set(i, DecodeName(name));
  };
  copy(labels.GetNumInputs(), [&](int i) { return labels.GetInputName(i); },
       [&](int i, const std::string& n) { decoded->SetInputName(i, n); });
  copy(labels.GetNumConditions(), [&](int i) { return labels.GetConditionName(i); },
       [&](int i, const std::string& n) { decoded->SetConditionName(i, n); });
  copy(labels.GetNumOutputs(), [&](int i) { return labels.GetOutputName(i); },
       [&](int i, const std::string& n) { decoded->SetOutputName(i, n); });
  copy(labels.GetNumActions(), [&](int i) { return labels.GetActionName(i); },
       [&](int i, const std::string& n) { decoded->SetActionName(i, n); });
  return decoded;
}

}  // namespace mirk

#include "Mirk/RuleExtraction/TMirkRule.h"

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Common/Exceptions.h"
#include "Common/Raise.h"
#include "Mirk/RuleExtraction/TMirkLabel.h"
#include "Mirk/TMFBlocks.h"
#include "Mirk/TMirk.h"

namespace mirk {

namespace {

constexpr const char* kGetWhere = "TMirkRule::GetMirkMF";
constexpr const char* kSetWhere = "TMirkRule::SetMirkMF";
// The output count error names the operation with a single colon.
constexpr const char* kSetOutputCountWhere = "TMirkRule:SetMirkMF";


// The MF blocks of one side of the network (inputs or outputs), each
// variable with at least two functions and together exactly `nodes` nodes.
TMFBlocks CheckedBlocks(const std::vector<int>& counts, int nodes, const char* where) {
  for (int count : counts) {
    if (count < 2) Refuse("Membership counts do not fit the network", where);
  }
  if (TMFBlocks::Total(counts) != nodes) Refuse("Membership counts do not fit the network", where);
  return TMFBlocks(counts);
}

struct Structure {
  TMFBlocks inputs;
  TMFBlocks outputs;
  int numConditions;
  int numActions;
};

Structure QueryStructure(const TMirk& network, const char* where) {
  int numInputs = 0, numConditions = 0, numRules = 0, numActions = 0, numOutputs = 0;
  std::vector<int> inputMF, outputMF;
  network.GetStructure(numInputs, numConditions, inputMF, numRules, numActions, outputMF, numOutputs);
  return {CheckedBlocks(inputMF, numConditions, where), CheckedBlocks(outputMF, numActions, where),
          numConditions, numActions};
}

// ---- Network to lists ----------------------------------------------------------

using NameOf = const char* (TMirkLabel::*)(int) const;

// The set of the variable whose nodes start at `first`: shoulders on the
// outer centres, triangles between, each reaching to its neighbours' centres.
std::unique_ptr<TBasicMFSet> MakeSet(const char* name, int count, int first,
                                     std::span<const double> centre, const TMirkLabel& labels,
                                     NameOf nodeName) {
  auto set = std::make_unique<TBasicMFSet>("Triangular", name, count, 0.0, 1.0);
  const int last = count - 1;
  for (int m = 0; m <= last; ++m) {
    const int k = first + m;
    const auto at = [&](int node) { return centre[static_cast<std::size_t>(node)]; };
    const char* term = (labels.*nodeName)(k);
    std::unique_ptr<TBasicMF> mf;
    if (m == 0) {
      mf = std::make_unique<TLShoulderTriangularMF>(term, at(k), at(k + 1));
    } else if (m == last) {
      mf = std::make_unique<TRShoulderTriangularMF>(term, at(k - 1), at(k));
    } else {
      mf = std::make_unique<TTriangularMF>(term, at(k - 1), at(k), at(k + 1));
    }
    set->SetMF(m, std::move(mf));
  }
  return set;
}

std::unique_ptr<TMFSetList> MakeList(const char* listName, const TMFBlocks& blocks,
                                     std::span<const double> centres, const TMirkLabel& labels,
                                     NameOf variableName, NameOf nodeName) {
  auto list = std::make_unique<TMFSetList>(blocks.GetNumVariables(), listName);
  for (int v = 0; v < blocks.GetNumVariables(); ++v) {
    list->SetMFSet(v, MakeSet((labels.*variableName)(v), blocks.GetCount(v), blocks.GetStart(v), centres,
                              labels, nodeName));
  }
  return list;
}

// ---- Lists to network ----------------------------------------------------------

// Every set a side of the network needs, with the right number of MFs.
void CheckSets(const TMFSetList& list, const TMFBlocks& blocks, const char* countWhere) {
  for (int v = 0; v < blocks.GetNumVariables(); ++v) {
    const TBasicMFSet* set = list.GetMFSet(v);
    if (set == nullptr) Refuse("Invalid MF set number", kSetWhere);
    if (set->GetNumberOfMF() != blocks.GetCount(v)) {
      Refuse("Number of Fuzzy MF not appropriate for this network", countWhere);
    }
  }
}

struct ShapeMessages {
  const char* first;
  const char* inner;
  const char* last;

  const char* order;
};

constexpr ShapeMessages kInputShapes{"Inappropriate Input MF type: Should be LeftShouldered",
                                     "Inappropriate Input MF type: Should be Centred",
                                     "Inappropriate Input MF type: Should be RightShouldered",
                                     "Input MF centres out of order in "};
constexpr ShapeMessages kOutputShapes{"Inappropriate Output MF type: Should be LeftShouldered",
                                      "Inappropriate Output MF type: Should be Centred",
                                      "Inappropriate Output MF type: Should be RightShouldered",
                                      "Output MF centres out of order in "};

// The centre of an MF of the type a position asks for; nullptr for an empty
// slot, another type, or a class that only claims the type name.
const double* CentreOf(const TBasicMF* mf, const char* type) {
  if (mf == nullptr || strcasecmp(mf->GetType(), type) != 0) return nullptr;
  if (const auto* centred = dynamic_cast<const TCentredMF*>(mf)) return &centred->Centre;
  if (const auto* triangle = dynamic_cast<const TTriangularMF*>(mf)) return &triangle->Centre;
  return nullptr;
}

// The centres of a side's sets in node order.
std::vector<double> Centres(const TMFSetList& list, const TMFBlocks& blocks, const ShapeMessages& messages) {
  std::vector<double> centres;
  for (int v = 0; v < blocks.GetNumVariables(); ++v) {
    const TBasicMFSet& set = *list.GetMFSet(v);
    const int last = blocks.GetCount(v) - 1;
    for (int m = 0; m <= last; ++m) {
      const bool first = m == 0;
      const bool end = m == last;
      const char* type = first ? "LeftShoulderedTriangular" : end ? "RightShoulderedTriangular" : "Triangular";
      const double* centre = CentreOf(set.GetMF(m), type);
      if (centre == nullptr) Refuse(first ? messages.first : end ? messages.last : messages.inner, kSetWhere);
      // Each function reaches to its neighbours' centres: centres out of
      // order (or NaN) would give memberships that mean nothing.
      if (!first && !(*centre >= centres.back())) {
        const std::string variable = set.GetName() != nullptr ? set.GetName() : "set " + std::to_string(v);
        Refuse((messages.order + variable).c_str(), kSetWhere);
      }
      centres.push_back(*centre);
    }
  }
  return centres;
}

}  // namespace

void TMirkRule::GetMirkMF(const TMirk& network, const TMirkLabel& labels,
                          std::unique_ptr<TMFSetList>& inputs, std::unique_ptr<TMFSetList>& outputs) {
  const Structure s = QueryStructure(network, kGetWhere);
  if (labels.GetNumInputs() != s.inputs.GetNumVariables() || labels.GetNumOutputs() != s.outputs.GetNumVariables() ||
      labels.GetNumConditions() != s.numConditions || labels.GetNumActions() != s.numActions) {
    Refuse("Labels unsuitable for this network", kBadFormat, kGetWhere);
  }
  const std::vector<double> conditionCentres = network.GetWeightLayer(1);
  const std::vector<double> actionCentres = network.GetWeightLayer(4);
  auto in = MakeList("Inputs", s.inputs, conditionCentres, labels, &TMirkLabel::GetInputName,
                     &TMirkLabel::GetConditionName);
  auto out = MakeList("Outputs", s.outputs, actionCentres, labels, &TMirkLabel::GetOutputName,
                      &TMirkLabel::GetActionName);
  inputs = std::move(in);
  outputs = std::move(out);
}

void TMirkRule::SetMirkMF(TMirk& network, const TMFSetList& inputs, const TMFSetList& outputs) {
  const Structure s = QueryStructure(network, kSetWhere);
  CheckSets(inputs, s.inputs, kSetWhere);
  CheckSets(outputs, s.outputs, kSetOutputCountWhere);
  const std::vector<double> conditionCentres = Centres(inputs, s.inputs, kInputShapes);
  const std::vector<double> actionCentres = Centres(outputs, s.outputs, kOutputShapes);

  // Reading both layers first proves the network can take both writes; if
  // the second fails all the same, the first is undone.
  const std::vector<double> oldConditions = network.GetWeightLayer(1);
  network.GetWeightLayer(4);
  network.SetWeightLayer(1, conditionCentres);
  try {
    network.SetWeightLayer(4, actionCentres);
  } catch (...) {
    network.SetWeightLayer(1, oldConditions);
    throw;
  }
}

}  // namespace mirk

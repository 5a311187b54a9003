/*
 * Binds the generic connection interface to the condition nodes' centres, which are stored in the
 * condition layer itself. Construction validates the layer pair through ConditionCount and sizes
 * one flag per condition node. Every accessor then fetches the layer again through Layer(), which
 * checks that its node count still matches the flags. Visits, freezing and flag access key on the
 * condition node alone, since each node has a single incoming arc from the input that GetInputOf
 * names.
 */
#include "Mirk/TToConditionConnections.h"

#include "Common/Check.h"
#include "Common/Raise.h"
#include "Mirk/TConditionLayer.h"
#include "NeuralNets/TBasicNetwork.h"
#include "NeuralNets/TIterateObj.h"
#include "NeuralNets/TIterateObj2.h"
#include "NeuralNets/TIterateObj3.h"

namespace mirk {
namespace {

// The number of condition nodes the set is built for; refuses layers that do
// not make an input layer and a condition layer with its counts.
int ConditionCount(const TBasicNetwork* network, int fromLayer, int toLayer) {
  static constexpr const char* kWhere = "TToConditionConnections::TToConditionConnections";
  const int numLayers = network->GetNumLayers();
  if (fromLayer < 0 || fromLayer >= numLayers || toLayer < 0 || toLayer >= numLayers) {
    Refuse("Invalid layer number", kWhere);
  }
  const TBasicLayer* from = network->GetLayer(fromLayer);
  const auto* to = dynamic_cast<const TConditionLayer*>(network->GetLayer(toLayer));
  if (from == nullptr || to == nullptr) Refuse("Connections to conditions need a condition layer", kWhere);
  // The input count must equal the source layer's node count. A layer with nodes but an empty
  // count list has had no counts installed. A layer with zero nodes passes and yields a set with
  // no arcs.
  if (to->GetNumInputs() != from->GetNumNeurons() ||
      (to->GetNumNeurons() > 0 && to->GetInputMF().empty())) {
    Refuse("Membership counts of the condition layer do not match the inputs", kWhere);
  }
  return to->GetNumNeurons();
}

}  // namespace

TToConditionConnections::TToConditionConnections(TBasicNetwork* network, int fromLayer, int toLayer)
    : TBasicConnections(network, fromLayer, toLayer) {
  // ConditionCount runs before any flag exists, so a refused pair throws out of the constructor
  // and no set is built.
  flags.assign(static_cast<size_t>(ConditionCount(network, fromLayer, toLayer)), FMaskAll);
}

TConditionLayer& TToConditionConnections::Layer() const {
  // The layer is looked up on each call rather than held, and the size check catches a condition
  // layer whose node count no longer matches the flags.
  auto* layer = dynamic_cast<TConditionLayer*>(network->GetLayer(toLayer));
  MIRK_CHECK(layer != nullptr && static_cast<size_t>(layer->GetNumNeurons()) == flags.size());
  return *layer;
}

int TToConditionConnections::NodeOrCheck(int to) const {
  MIRK_CHECK(to >= 0 && static_cast<size_t>(to) < flags.size());
  return to;
}

double* TToConditionConnections::GetWeight(int, int to) {
  // The pointer leads into the condition layer's neuron, so writing through it changes the centre
  // the layer itself uses.
  return &Layer().GetConditionNeuron(NodeOrCheck(to)).centre;
}

bool TToConditionConnections::IsValid(int from, int to) const {
  // The bound is tested first, so GetInputOf is only asked about a real node.
  return to >= 0 && static_cast<size_t>(to) < flags.size() && Layer().GetInputOf(to) == from;
}

void TToConditionConnections::RemoveWeight(int, int) {}

void TToConditionConnections::AddWeight(int, int) {}

void TToConditionConnections::UnfreezeWeight(int from, int to) { SetFlags(from, to, FMaskAll); }

// Freezing keeps the arc with its flag set to FMaskExists; unfreezing restores FMaskAll, the value
// every flag starts with.
void TToConditionConnections::FreezeWeight(int from, int to) { SetFlags(from, to, FMaskExists); }

void TToConditionConnections::IterateInArcs(TIterateObj& visitor, int to, int) {
  // The node is checked before the layer is fetched. Prepare runs even when the exists bit is
  // clear, so the visitor can be prepared and then see no arc.
  const size_t c = static_cast<size_t>(NodeOrCheck(to));
  TConditionLayer& layer = Layer();
  visitor.Prepare(*this);
  if (flags[c] & FMaskExists) {
    visitor.VisitArc(layer.GetInputOf(to), to, &layer.GetConditionNeuron(to).centre, flags[c] & FMaskTrainable);
  }
}

void TToConditionConnections::IterateOutArcs(TIterateObj& visitor, int from, int) {
  TConditionLayer& layer = Layer();
  MIRK_CHECK(from >= 0 && from < layer.GetNumInputs());
  visitor.Prepare(*this);
  // GetConditionNodes lists the nodes fed by input from, and each node's own flag decides whether
  // its arc is visited.
  for (const int c : layer.GetConditionNodes(from)) {
    const TArcFlags flag = flags[static_cast<size_t>(c)];
    if (flag & FMaskExists) visitor.VisitArc(from, c, &layer.GetConditionNeuron(c).centre, flag & FMaskTrainable);
  }
}

void TToConditionConnections::Iterate(TIterateObj& visitor, int mask) {
  TConditionLayer& layer = Layer();
  visitor.Prepare(*this);
  for (size_t c = 0; c < flags.size(); ++c) {
    if (!PassesMask(flags[c], mask)) continue;
    const int node = static_cast<int>(c);
    visitor.VisitArc(layer.GetInputOf(node), node, &layer.GetConditionNeuron(node).centre,
                     flags[c] & FMaskTrainable);
  }
}

void TToConditionConnections::Iterate2(TIterateObj2& visitor, TBasicNetwork& net2, int mask) {
  // The matching set in net2 is treated as this type, and the size check confirms equal node
  // counts before centres are paired by node index.
  auto& set2 = static_cast<TToConditionConnections&>(MatchingSet(net2));
  MIRK_CHECK(set2.flags.size() == flags.size());
  TConditionLayer& layer = Layer();
  TConditionLayer& layer2 = set2.Layer();
  visitor.Prepare(*this, set2);
  for (size_t c = 0; c < flags.size(); ++c) {
    if (!PassesMask(flags[c], mask)) continue;
    const int node = static_cast<int>(c);
    visitor.VisitArc(layer.GetInputOf(node), node, &layer.GetConditionNeuron(node).centre,
                     &layer2.GetConditionNeuron(node).centre, flags[c] & FMaskTrainable);
  }
}

void TToConditionConnections::Iterate3(TIterateObj3& visitor, TBasicNetwork& net2, TBasicNetwork& net3,
                                       int mask) {
  auto& set2 = static_cast<TToConditionConnections&>(MatchingSet(net2));
  auto& set3 = static_cast<TToConditionConnections&>(MatchingSet(net3));
  MIRK_CHECK(set2.flags.size() == flags.size() && set3.flags.size() == flags.size());
  TConditionLayer& layer = Layer();
  TConditionLayer& layer2 = set2.Layer();
  TConditionLayer& layer3 = set3.Layer();
  visitor.Prepare(*this, set2, set3);
  for (size_t c = 0; c < flags.size(); ++c) {
    if (!PassesMask(flags[c], mask)) continue;
    const int node = static_cast<int>(c);
    visitor.VisitArc(layer.GetInputOf(node), node, &layer.GetConditionNeuron(node).centre,
                     &layer2.GetConditionNeuron(node).centre, &layer3.GetConditionNeuron(node).centre,
                     flags[c] & FMaskTrainable);
  }
}

const char* TToConditionConnections::GetConnectionsNType() const { return "ToConditionConnections"; }

TArcFlags TToConditionConnections::GetFlags(int, int to) const { return flags[static_cast<size_t>(NodeOrCheck(to))]; }

void TToConditionConnections::SetFlags(int, int to, TArcFlags val) {
  flags[static_cast<size_t>(NodeOrCheck(to))] = val;
}

std::unique_ptr<TBasicConnections> TToConditionConnections::Clone(TBasicNetwork* owner) const {
  // Only the layer numbers are passed on. The new set starts with every flag FMaskAll, so arcs
  // frozen here come back unfrozen.
  return std::make_unique<TToConditionConnections>(owner, fromLayer, toLayer);
}

void TToConditionConnections::RemoveFromNode(int) {
  // The node count is fixed by the condition layer, so every node insertion or removal is refused
  // instead of resizing the flags.
  Refuse("Connections to conditions cannot lose nodes", "TToConditionConnections::RemoveFromNode");
}

void TToConditionConnections::RemoveToNode(int) {
  Refuse("Connections to conditions cannot lose nodes", "TToConditionConnections::RemoveToNode");
}

void TToConditionConnections::InsertFromNode(int, double, double, bool) {
  Refuse("Connections to conditions cannot gain nodes", "TToConditionConnections::InsertFromNode");
}

void TToConditionConnections::InsertToNode(int, double, double, bool) {
  Refuse("Connections to conditions cannot gain nodes", "TToConditionConnections::InsertToNode");
}

bool TToConditionConnections::CanEditArc(TArcEdit) const { return true; }

bool TToConditionConnections::CanEditNodes() const { return false; }

}  // namespace mirk

/*
 * Default behaviour shared by connection sets, mostly built by handing a visitor to the subclass's
 * Iterate or IterateInArcs and reading its count or sum afterwards. The weight lists count with
 * GetNumWeights(mask) first to check the buffer, then visit again to copy, so both passes must
 * select the same arcs in the same order. Sets without flag storage or arc edits inherit the fixed
 * answers and the stopping checks here. Layer sizes are read from the network on each call, never
 * cached.
 */
#include "NeuralNets/TBasicConnections.h"

#include <cstring>

#include "Common/Check.h"
#include "NeuralNets/TBasicNetwork.h"
#include "NeuralNets/TIterateObj.h"

namespace mirk {

TBasicConnections::TBasicConnections(TBasicNetwork* network, int fromLayer, int toLayer)
    : network(network), fromLayer(fromLayer), toLayer(toLayer) {}

TBasicConnections::~TBasicConnections() = default;

bool TBasicConnections::IsConnected() const { return true; }

int TBasicConnections::GetNumWeights(int mask) {
  TIterateObjGetNumWeights counter;
  Iterate(counter, mask);
  return counter.count;
}

int TBasicConnections::GetWeights(std::span<double> out, int mask) {
  // Two passes over the arcs: the count bounds the buffer, then the visitor writes out[0], out[1],
  // ... in visiting order, and the return is that second pass's count.
  MIRK_CHECK(out.size() >= static_cast<size_t>(GetNumWeights(mask)));
  TIterateObjGetWeights visitor(out.data());
  Iterate(visitor, mask);
  return visitor.count;
}

int TBasicConnections::SetWeights(std::span<const double> in, int mask) {
  MIRK_CHECK(in.size() >= static_cast<size_t>(GetNumWeights(mask)));
  TIterateObjSetWeights visitor(in.data());
  Iterate(visitor, mask);
  return visitor.count;
}

void TBasicConnections::Randomize(double min, double max) {
  TIterateObjRandomize visitor(min, max);
  Iterate(visitor, FMaskAll);
}

// Adds rather than stores, so every set into the same destination layer accumulates into one
// netInputs; the sum is reset for each destination neuron before its arcs are visited.
void TBasicConnections::Aggregate(std::span<double> netInputs) {
  const int toSize = GetToSize();
  MIRK_CHECK(netInputs.size() >= static_cast<size_t>(toSize));
  TIterateObjAggregate visitor;
  for (int to = 0; to < toSize; ++to) {
    visitor.sum = 0.0;
    IterateInArcs(visitor, to, FMaskExists);
    netInputs[static_cast<size_t>(to)] += visitor.sum;
  }
}

bool TBasicConnections::IsTrainable(int from, int to) const { return IsValid(from, to); }

void TBasicConnections::RemoveWeight(int, int) { MIRK_CHECK(false); }

void TBasicConnections::AddWeight(int, int) { MIRK_CHECK(false); }

void TBasicConnections::UnfreezeWeight(int, int) { MIRK_CHECK(false); }

void TBasicConnections::FreezeWeight(int, int) { MIRK_CHECK(false); }

TArcFlags TBasicConnections::GetFlags(int, int) const { return FMaskAll; }

void TBasicConnections::SetFlags(int, int, TArcFlags val) {
  // Nothing is stored: GetFlags still answers FMaskAll afterwards.
  MIRK_CHECK((val==FMaskAll) || (val==FMaskExists));
}

void TBasicConnections::InsertFromNode(int, double, double, bool) { MIRK_CHECK(false); }

void TBasicConnections::InsertToNode(int, double, double, bool) { MIRK_CHECK(false); }

bool TBasicConnections::CanEditArc(TArcEdit) const { return false; }

bool TBasicConnections::CanEditNodes() const { return true; }

std::vector<TArcFlags> TBasicConnections::GetAllFlags() {
  std::vector<TArcFlags> flags(static_cast<size_t>(GetNumWeights(FMaskExists)));
  TIterateObjGetFlags visitor(flags.data());
  Iterate(visitor, FMaskExists);
  // The fill must visit exactly as many arcs as the count that sized the vector.
  MIRK_CHECK(static_cast<size_t>(visitor.count) == flags.size());
  return flags;
}

void TBasicConnections::SetAllFlags(std::span<const TArcFlags> values) {
  MIRK_CHECK(values.size() >= static_cast<size_t>(GetNumWeights(FMaskExists)));
  TIterateObjSetFlags visitor(values.data());
  Iterate(visitor, FMaskExists);
}

void TBasicConnections::AllUntrainable() {
  TIterateObjAllUntrainable visitor;
  Iterate(visitor, FMaskExists);
}

int TBasicConnections::GetFromSize() const { return network->GetLayer(fromLayer)->GetNumNeurons(); }

int TBasicConnections::GetToSize() const { return network->GetLayer(toLayer)->GetNumNeurons(); }

TBasicConnections& TBasicConnections::MatchingSet(TBasicNetwork& net) {
  TBasicConnections* conn1 = this;
  TBasicConnections* conn2 = net.GetConnections(fromLayer, toLayer);
  // Only the type names are compared; equal layer sizes are assumed, not checked here.
  MIRK_CHECK(std::strcmp(conn1 -> GetConnectionsNType(), conn2 -> GetConnectionsNType()) == 0);
  return *conn2;
}

}  // namespace mirk

/*
 * A fully connected set holds a dense weight matrix laid out by TDenseShape, with every arc
 * present and trainable. Weight lists run from-major, while Randomize and the iterators run
 * to-major. Forward sums are left to AggregateDense for one vector and to AggregateDenseRows for a
 * block of rows. Inserting or removing a node rebuilds the storage through Reshape and then
 * replaces shape.
 */
#include "NeuralNets/TConnectedConnections.h"

#include <algorithm>

#include "Common/Check.h"
#include "NeuralNets/Random.h"
#include "NeuralNets/TBasicNetwork.h"
#include "NeuralNets/TIterateObj.h"
#include "NeuralNets/TIterateObj2.h"
#include "NeuralNets/TIterateObj3.h"

namespace mirk {

TConnectedConnections::TConnectedConnections(TBasicNetwork* network, int fromLayer, int toLayer)
    : TBasicConnections(network, fromLayer, toLayer), shape{GetFromSize(), GetToSize()} {
  // Storage is sized by StorageSize, and every access in this file goes through shape.Index rather
  // than from and to directly.
  array_weights.assign(shape.StorageSize(), 0.0);
}

TConnectedConnections::TConnectedConnections(TBasicNetwork* network, int fromLayer, int toLayer,
                                             const detail::TDenseShape& shape)
    : TBasicConnections(network, fromLayer, toLayer), shape(shape) {}

// The mask is ignored because every arc counts: 3 sources and 2 destinations give 6.
int TConnectedConnections::GetNumWeights(int) { return shape.fromSize * shape.toSize; }

int TConnectedConnections::GetWeights(std::span<double> out, int) {
  MIRK_CHECK(out.size() >= static_cast<size_t>(shape.fromSize) * shape.toSize);
  size_t k = 0;
  for (int from = 0; from < shape.fromSize; ++from) {
    // From-major order: with 2 destinations, out[0] and out[1] are source 0's weights to
    // destinations 0 and 1.
    for (int to = 0; to < shape.toSize; ++to) out[k++] = array_weights[shape.Index(from, to)];
  }
  return static_cast<int>(k);
}

int TConnectedConnections::SetWeights(std::span<const double> in, int) {
  MIRK_CHECK(in.size() >= static_cast<size_t>(shape.fromSize) * shape.toSize);
  size_t k = 0;
  for (int from = 0; from < shape.fromSize; ++from) {
    for (int to = 0; to < shape.toSize; ++to) array_weights[shape.Index(from, to)] = in[k++];
  }
  return static_cast<int>(k);
}

void TConnectedConnections::Randomize(double min, double max) {
  for (int to = 0; to < shape.toSize; ++to) {
    for (int from = 0; from < shape.fromSize; ++from) {
      // Equal bounds store min without drawing. Otherwise the to-major loop fixes which arc
      // receives which random draw.
      array_weights[shape.Index(from, to)] = min == max ? min : RandomWeight(min, max);
    }
  }
}

double* TConnectedConnections::GetWeight(int from, int to) {
  MIRK_CHECK(from >= 0 && from < shape.fromSize && to >= 0 && to < shape.toSize);
  return &array_weights[shape.Index(from, to)];
}

void TConnectedConnections::Aggregate(std::span<double> netInputs) {
  const std::span<const double> x = network->GetLayer(fromLayer)->GetOutputs();
  // The source outputs must match fromSize exactly, while netInputs may be longer than toSize.
  MIRK_CHECK(x.size() == static_cast<size_t>(shape.fromSize));
  MIRK_CHECK(netInputs.size() >= static_cast<size_t>(shape.toSize));
  detail::AggregateDense(array_weights.data(), shape, x.data(), netInputs.data());
}

void TConnectedConnections::AggregateRows(std::span<const double> sources, size_t sourceStride, std::span<double> net,
                            size_t netStride, int numRows, detail::TSourceLists& lists) const {
  detail::AggregateDenseRows(array_weights.data(), shape, sources, sourceStride, net, netStride, numRows, lists);
}

// Every arc exists and is trainable, so adding or unfreezing a weight has nothing to do;
// CanEditArc reports exactly these two edits.
bool TConnectedConnections::IsValid(int, int) const { return true; }

bool TConnectedConnections::IsTrainable(int, int) const { return true; }

void TConnectedConnections::AddWeight(int, int) {}

void TConnectedConnections::UnfreezeWeight(int, int) {}

void TConnectedConnections::IterateInArcs(TIterateObj& visitor, int to, int) {
  MIRK_CHECK(to >= 0 && to < shape.toSize);
  visitor.Prepare(*this);
  // Every arc is reported as trainable.
  for (int from = 0; from < shape.fromSize; ++from) visitor.VisitArc(from, to, GetWeight(from, to), true);
}

void TConnectedConnections::IterateOutArcs(TIterateObj& visitor, int from, int) {
  MIRK_CHECK(from >= 0 && from < shape.fromSize);
  visitor.Prepare(*this);
  for (int to = 0; to < shape.toSize; ++to) visitor.VisitArc(from, to, GetWeight(from, to), true);
}

void TConnectedConnections::Iterate(TIterateObj& visitor, int) {
  visitor.Prepare(*this);
  for (int to = 0; to < shape.toSize; ++to) {
    for (int from = 0; from < shape.fromSize; ++from) visitor.VisitArc(from, to, GetWeight(from, to), true);
  }
}

void TConnectedConnections::Iterate2(TIterateObj2& visitor, TBasicNetwork& net2, int) {
  TBasicConnections& conn2 = MatchingSet(net2);
  visitor.Prepare(*this, conn2);
  for (int to = 0; to < shape.toSize; ++to) {
    for (int from = 0; from < shape.fromSize; ++from) {
      // conn2 is read by the same from and to through its GetWeight.
      visitor.VisitArc(from, to, GetWeight(from, to), conn2.GetWeight(from, to), true);
    }
  }
}

void TConnectedConnections::Iterate3(TIterateObj3& visitor, TBasicNetwork& net2, TBasicNetwork& net3, int) {
  TBasicConnections& conn2 = MatchingSet(net2);
  TBasicConnections& conn3 = MatchingSet(net3);
  visitor.Prepare(*this, conn2, conn3);
  for (int to = 0; to < shape.toSize; ++to) {
    for (int from = 0; from < shape.fromSize; ++from) {
      visitor.VisitArc(from, to, GetWeight(from, to), conn2.GetWeight(from, to), conn3.GetWeight(from, to), true);
    }
  }
}

const char* TConnectedConnections::GetConnectionsNType() const { return "FullyConnected"; }

std::unique_ptr<TBasicConnections> TConnectedConnections::Clone(TBasicNetwork* owner) const {
  // The shape-taking constructor skips the zero fill, since the weights are copied next.
  std::unique_ptr<TConnectedConnections> copy(new TConnectedConnections(owner, fromLayer, toLayer, shape));
  copy->array_weights = array_weights;
  return copy;
}

void TConnectedConnections::RemoveFromNode(int node) {
  MIRK_CHECK(node >= 0 && node < shape.fromSize);
  const detail::TDenseShape next{shape.fromSize - 1, shape.toSize};
  // The pair gives a position and a count change: here one source node is removed at node. shape
  // is replaced only afterwards, because Reshape reads the old storage with the old shape.
  array_weights = detail::Reshape(array_weights, shape, next, {node, -1}, {});
  shape = next;
}

void TConnectedConnections::RemoveToNode(int node) {
  MIRK_CHECK(node >= 0 && node < shape.toSize);
  const detail::TDenseShape next{shape.fromSize, shape.toSize - 1};
  array_weights = detail::Reshape(array_weights, shape, next, {}, {node, -1});
  shape = next;
}

void TConnectedConnections::InsertFromNode(int node, double min, double max, bool attached) {
  // A fully connected set cannot hold a node without arcs, so only an attached insert is accepted.
  MIRK_CHECK(attached);
  // node may equal fromSize, which appends.
  MIRK_CHECK(node >= 0 && node <= shape.fromSize);
  const detail::TDenseShape next{shape.fromSize + 1, shape.toSize};
  array_weights = detail::Reshape(array_weights, shape, next, {node, 1}, {});
  shape = next;
  // The new node's weights are drawn after the reshape and indexed with the new shape.
  for (int to = 0; to < shape.toSize; ++to) array_weights[shape.Index(node, to)] = RandomWeight(min, max);
}

void TConnectedConnections::InsertToNode(int node, double min, double max, bool attached) {
  MIRK_CHECK(attached);
  MIRK_CHECK(node >= 0 && node <= shape.toSize);
  const detail::TDenseShape next{shape.fromSize, shape.toSize + 1};
  array_weights = detail::Reshape(array_weights, shape, next, {}, {node, 1});
  shape = next;
  for (int from = 0; from < shape.fromSize; ++from) array_weights[shape.Index(from, node)] = RandomWeight(min, max);
}

bool TConnectedConnections::CanEditArc(TArcEdit edit) const {
  return edit == TArcEdit::Add || edit == TArcEdit::Unfreeze;
}

}  // namespace mirk

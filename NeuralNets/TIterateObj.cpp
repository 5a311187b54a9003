/*
 * Fills the set-wide fields of the visitors and defines the per-arc Visit bodies of the
 * one-network visitors. Prepare takes the layer numbers, the set pointer, the layer objects and
 * the output arrays from the set's own network; SetLayers reaches Prepare through the network's
 * GetConnections. The two- and three-network visitors take layer numbers from the first set only,
 * but look up layers and outputs in each network separately.
 */
#include "NeuralNets/TIterateObj.h"

#include "Common/Check.h"
#include "NeuralNets/Random.h"
#include "NeuralNets/TBasicNetwork.h"
#include "NeuralNets/TIterateObj2.h"
#include "NeuralNets/TIterateObj3.h"

namespace mirk {
namespace {

TBasicLayer* LayerOf(TBasicNetwork& network, int i) { return network.GetLayer(i); }

// None while the network has no layer there.
double* OutputsOf(TBasicLayer* layer) { return layer != nullptr ? layer->GetOutputs().data() : nullptr; }

}  // namespace

void TIterateObj::SetLayers(TBasicLayer& from, TBasicLayer& to) {
  // The network comes from from alone; to contributes only its layer number, so both layers must
  // belong to the same network.
  SetLayers(*from.GetNetwork(), from.GetLayerNum(), to.GetLayerNum());
}

void TIterateObj::SetLayers(TBasicNetwork& network, int from, int to) {
  // The set returned for the pair is dereferenced without a test, so the pair must already have a
  // set.
  Prepare(*network.GetConnections(from, to));
}

void TIterateObj::Prepare(TBasicConnections& set) {
  TBasicNetwork& network = *set.GetNetwork();
  fromLayer = set.GetFromLayer();
  toLayer = set.GetToLayer();
  conns = &set;
  fromLayerObj = LayerOf(network, fromLayer);
  toLayerObj = LayerOf(network, toLayer);
  fromOutputs = OutputsOf(fromLayerObj);
  toOutputs = OutputsOf(toLayerObj);
}

// fromOutputs is read unchecked; it is null when the source layer is missing.
void TIterateObjAggregate::Visit() { sum += fromOutputs[fromNode] * *weight; }

void TIterateObjGetNumWeights::Visit() { ++count; }

void TIterateObjGetWeights::Visit() {
  *cursor++ = *weight;
  ++count;
}

void TIterateObjSetWeights::Visit() {
  *weight = *cursor++;
  ++count;
}

// An empty range sets the weight directly, without calling RandomWeight.
void TIterateObjRandomize::Visit() { *weight = min == max ? min : RandomWeight(min, max); }

// count is the index of the next free slot, so buffer must hold one entry per visited arc.
void TIterateObjGetFlags::Visit() { buffer[count++] = conns->GetFlags(fromNode, toNode); }

void TIterateObjSetFlags::Visit() { conns->SetFlags(fromNode, toNode, values[index++]); }

void TIterateObjAllUntrainable::Visit() { conns->FreezeWeight(fromNode, toNode); }

void TIterateObjPruneNode::Visit() { ++count; }

TIterateObj2::TIterateObj2(TBasicNetwork& net1, TBasicNetwork& net2, int from, int to, int fromNodeIndex,
                           int toNodeIndex) {
  // Both sets are fetched for the same layer pair, and the node indices are stored after Prepare.
  Prepare(*net1.GetConnections(from, to), *net2.GetConnections(from, to));
  fromNode = fromNodeIndex;
  toNode = toNodeIndex;
}

void TIterateObj2::Prepare(TBasicConnections& set1, TBasicConnections& set2) {
  // Only set1's layer numbers are kept; set2 is taken to join the same pair.
  fromLayer = set1.GetFromLayer();
  toLayer = set1.GetToLayer();
  conns1 = &set1;
  conns2 = &set2;
  fromLayerObj1 = LayerOf(*set1.GetNetwork(), fromLayer);
  toLayerObj1 = LayerOf(*set1.GetNetwork(), toLayer);
  fromLayerObj2 = LayerOf(*set2.GetNetwork(), fromLayer);
  toLayerObj2 = LayerOf(*set2.GetNetwork(), toLayer);
  fromOutputs1 = OutputsOf(fromLayerObj1);
  toOutputs1 = OutputsOf(toLayerObj1);
  fromOutputs2 = OutputsOf(fromLayerObj2);
  toOutputs2 = OutputsOf(toLayerObj2);
}

TIterateObj3::TIterateObj3(TBasicNetwork& net1, TBasicNetwork& net2, TBasicNetwork& net3, int from, int to,
                           int fromNodeIndex, int toNodeIndex) {
  Prepare(*net1.GetConnections(from, to), *net2.GetConnections(from, to), *net3.GetConnections(from, to));
  fromNode = fromNodeIndex;
  toNode = toNodeIndex;
}

void TIterateObj3::Prepare(TBasicConnections& set1, TBasicConnections& set2, TBasicConnections& set3) {
  // As in TIterateObj2, the layer numbers come from set1 alone.
  fromLayer = set1.GetFromLayer();
  toLayer = set1.GetToLayer();
  conns1 = &set1;
  conns2 = &set2;
  conns3 = &set3;
  fromLayerObj1 = LayerOf(*set1.GetNetwork(), fromLayer);
  toLayerObj1 = LayerOf(*set1.GetNetwork(), toLayer);
  fromLayerObj2 = LayerOf(*set2.GetNetwork(), fromLayer);
  toLayerObj2 = LayerOf(*set2.GetNetwork(), toLayer);
  fromLayerObj3 = LayerOf(*set3.GetNetwork(), fromLayer);
  toLayerObj3 = LayerOf(*set3.GetNetwork(), toLayer);
  fromOutputs1 = OutputsOf(fromLayerObj1);
  toOutputs1 = OutputsOf(toLayerObj1);
  fromOutputs2 = OutputsOf(fromLayerObj2);
  toOutputs2 = OutputsOf(toLayerObj2);
  fromOutputs3 = OutputsOf(fromLayerObj3);
  toOutputs3 = OutputsOf(toLayerObj3);
}

}  // namespace mirk

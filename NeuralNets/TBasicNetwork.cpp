/*
 * Holds a network as n_layers layers plus an n_layers by n_layers grid of connection sets, one per
 * (fromLayer, toLayer) pair, where an unconnected pair holds an empty set rather than null. Weight
 * lists, randomizing and counting walk the grid with fromLayer outer and toLayer inner, so a flat
 * weight list is grouped by source layer, then destination. Recall propagates every layer in index
 * order. Structural edits check first, rebuild or adjust the grid and layers, then Renumber so
 * stored indices match positions. Init must run before use, and each layer slot must be filled
 * with SetLayer.
 */
#include "NeuralNets/TBasicNetwork.h"

#include <algorithm>

#include "Common/Check.h"
#include "Common/Raise.h"
#include "NeuralNets/TArcsIterator.h"
#include "NeuralNets/TEmptyConnections.h"
#include "NeuralNets/TIterateObj.h"
#include "NeuralNets/TPrunedConnections.h"

namespace mirk {

TBasicNetwork::TBasicNetwork() = default;

TBasicNetwork::TBasicNetwork(int numLayers) { Init(numLayers); }

TBasicNetwork::TBasicNetwork(const TBasicNetwork& x) { CopyFrom(x); }

TBasicNetwork& TBasicNetwork::operator=(const TBasicNetwork& x) {
  // Without the self check Release would destroy x before it is copied.
  if (this != &x) {
    Release();
    CopyFrom(x);
  }
  return *this;
}

TBasicNetwork::~TBasicNetwork() { Release(); }

void TBasicNetwork::Init(int numLayers) {
  MIRK_CHECK(numLayers >= 0);
  // Earlier layers, sets and registrations are discarded. Layers start as null slots; the input
  // position is 1 and the output the last, so Init(3) gives input 1 and output 2, with layer 0
  // below the input.
  Release();
  n_layers = numLayers;
  inLayer = 1;
  outLayer = numLayers - 1;
  priv_conns.resize(static_cast<size_t>(numLayers) * numLayers);
  layers.resize(static_cast<size_t>(numLayers));
  for (int to = 0; to < numLayers; ++to) {
    for (int from = 0; from < numLayers; ++from) Cell(from, to) = std::make_unique<TEmptyConnections>(this, from, to);
  }
  fnRegistry = std::make_unique<TFnRegistry>();
  fnRegistry->RegisterDefaults();
}

// Sets before layers: a set may refer to its layers until it is gone.
void TBasicNetwork::Release() {
  priv_conns.clear();
  layers.clear();
  fnRegistry.reset();
  n_layers = 0;
}

void TBasicNetwork::CopyFrom(const TBasicNetwork& x) {
  n_layers = x.n_layers;
  inLayer = x.inLayer;
  outLayer = x.outLayer;
  // Layers are cloned before sets, each owned by this network; every layer and set of x must be
  // present (checked), so a network with an unset layer slot cannot be copied.
  layers.resize(x.layers.size());
  for (size_t i = 0; i < x.layers.size(); ++i) {
    MIRK_CHECK(x.layers[i] != nullptr);
    layers[i] = x.layers[i]->Clone(this);
  }
  priv_conns.resize(x.priv_conns.size());
  for (size_t i = 0; i < x.priv_conns.size(); ++i) {
    MIRK_CHECK(x.priv_conns[i] != nullptr);
    priv_conns[i] = x.priv_conns[i]->Clone(this);
  }
  // A fresh registry with only the defaults; registrations made on x are not carried over.
  fnRegistry = std::make_unique<TFnRegistry>();
  fnRegistry->RegisterDefaults();
}

const TBasicLayer* TBasicNetwork::GetLayer(int i) const {
  MIRK_CHECK(i >= 0 && i < n_layers);
  return layers[static_cast<size_t>(i)].get();
}

TBasicLayer* TBasicNetwork::GetLayer(int i) {
  MIRK_CHECK(i >= 0 && i < n_layers);
  return layers[static_cast<size_t>(i)].get();
}

const TBasicLayer& TBasicNetwork::Layer(int i) const {
  const TBasicLayer* layer = GetLayer(i);
  MIRK_CHECK(layer != nullptr);
  return *layer;
}

TBasicLayer& TBasicNetwork::Layer(int i) {
  TBasicLayer* layer = GetLayer(i);
  MIRK_CHECK(layer != nullptr);
  return *layer;
}

void TBasicNetwork::SetLayer(int i, std::unique_ptr<TBasicLayer> layer) {
  MIRK_CHECK(i >= 0 && i < n_layers);
  // The layer must already carry this network and this index, since nothing renumbers it here.
  MIRK_CHECK(layer != nullptr && layer->GetNetwork() == this && layer->GetLayerNum() == i);
  layers[static_cast<size_t>(i)] = std::move(layer);
}

void TBasicNetwork::SetConnections(int fromLayer, int toLayer, std::unique_ptr<TBasicConnections> set) {
  MIRK_CHECK(fromLayer >= 0 && fromLayer < n_layers && toLayer >= 0 && toLayer < n_layers);
  MIRK_CHECK(set != nullptr && set->GetNetwork() == this);
  MIRK_CHECK(set->GetFromLayer() == fromLayer && set->GetToLayer() == toLayer);
  Cell(fromLayer, toLayer) = std::move(set);
}

const TFnRegistry& TBasicNetwork::GetFnRegistry() const {
  MIRK_CHECK(fnRegistry != nullptr);
  return *fnRegistry;
}

TFnRegistry& TBasicNetwork::GetFnRegistry() {
  MIRK_CHECK(fnRegistry != nullptr);
  return *fnRegistry;
}

int TBasicNetwork::GetNumWeights(int mask) {
  int count = 0;
  for (int from = 0; from < n_layers; ++from) {
    for (int to = 0; to < n_layers; ++to) count += Cell(from, to)->GetNumWeights(mask);
  }
  return count;
}

int TBasicNetwork::GetWeights(std::span<double> out, int mask) {
  size_t position = 0;
  for (int from = 0; from < n_layers; ++from) {
    // Each set writes from position on into the rest of the buffer: with 3 layers, a set (0,1) of
    // 4 weights fills out[0..3] and a set (1,2) of 2 weights fills out[4..5]. SetWeights reads in
    // the same order, so a list round-trips.
    for (int to = 0; to < n_layers; ++to) position += Cell(from, to)->GetWeights(out.subspan(position), mask);
  }
  return static_cast<int>(position);
}

int TBasicNetwork::SetWeights(std::span<const double> in, int mask) {
  size_t position = 0;
  for (int from = 0; from < n_layers; ++from) {
    for (int to = 0; to < n_layers; ++to) position += Cell(from, to)->SetWeights(in.subspan(position), mask);
  }
  return static_cast<int>(position);
}

void TBasicNetwork::Randomize(double min, double max) {
  for (int from = 0; from < n_layers; ++from) {
    for (int to = 0; to < n_layers; ++to) Cell(from, to)->Randomize(min, max);
  }
}

void TBasicNetwork::Connect(int fromLayer, int toLayer) {
  CheckConnectable(fromLayer, toLayer);
  // An already connected set is kept with its weights; only an empty one is replaced.
  if (Cell(fromLayer, toLayer)->IsConnected()) return;
  Cell(fromLayer, toLayer) = std::make_unique<TPrunedConnections>(this, fromLayer, toLayer);
}

void TBasicNetwork::CheckConnectable(int fromLayer, int toLayer) const {
  MIRK_CHECK(fromLayer >= 0 && fromLayer < n_layers && toLayer >= 0 && toLayer < n_layers);
  MIRK_CHECK(GetLayer(fromLayer) != nullptr && GetLayer(toLayer) != nullptr);
}

void TBasicNetwork::Disconnect(int fromLayer, int toLayer) {
  MIRK_CHECK(fromLayer >= 0 && fromLayer < n_layers && toLayer >= 0 && toLayer < n_layers);
  MIRK_CHECK(Cell(fromLayer, toLayer) != nullptr);
  // Whatever set was there is discarded with its weights and flags.
  Cell(fromLayer, toLayer) = std::make_unique<TEmptyConnections>(this, fromLayer, toLayer);
}

void TBasicNetwork::Recall(std::span<const double> inputs, std::span<double> outputs) {
  // A view of the output layer's cells, which the passes below fill in place before they are
  // copied out.
  const std::span<const double> result = Layer(outLayer).GetOutputs();
  MIRK_CHECK(inputs.size() >= static_cast<size_t>(Layer(inLayer).GetNumNeurons()));
  MIRK_CHECK(outputs.size() >= result.size());
  // Index order means every lower-numbered source layer is finished before a layer adds its sets.
  for (int i = 0; i < n_layers; ++i) Layer(i).Propagate(inputs);
  std::copy(result.begin(), result.end(), outputs.begin());
}

const char* TBasicNetwork::GetNetworkNType() const { return "Basic"; }

std::unique_ptr<TArcsIterator> TBasicNetwork::NewArcsIterator() {
  MIRK_CHECK(false);
  return nullptr;
}

int TBasicNetwork::GetNumNeurons() const {
  int count = 0;
  for (int i = 0; i < n_layers; ++i) count += Layer(i).GetNumNeurons();
  return count;
}

TBasicNeuron* TBasicNetwork::GetNeuron(int index) {
  MIRK_CHECK(index>=0);
  MIRK_CHECK(index<GetNumNeurons());
  // Flattens the layers in order: with 2, 3 and 4 neurons, index 4 loses 2 at layer 0, then 2 < 3
  // stops at layer 1, neuron 2.
  int i = 0;
  while (index >= Layer(i).GetNumNeurons()) index -= Layer(i++).GetNumNeurons();
  return Layer(i).GetNeuron(index);
}

// Layers hand out neurons only through their non-const GetNeuron; nothing
// is changed here.
const TBasicNeuron* TBasicNetwork::GetNeuron(int index) const {
  return const_cast<TBasicNetwork*>(this)->GetNeuron(index);
}

void TBasicNetwork::CheckHiddenLayer(int LayerNum) const {
  const int numLayers = n_layers;
  MIRK_CHECK(LayerNum>=0);
  MIRK_CHECK(LayerNum<numLayers);
  MIRK_CHECK(LayerNum!=inLayer);
  MIRK_CHECK(LayerNum!=outLayer);
}

void TBasicNetwork::InsertNode(int layerNum, int node, double min, double max, bool attached) {
  CheckHiddenLayer(layerNum);
  TBasicLayer& layer = Layer(layerNum);
  MIRK_CHECK(node>=0);
  MIRK_CHECK(node<=layer.GetNumNeurons());
  // Every set's editability is asked before anything changes, so a refusal leaves the network as
  // it was.
  if (!NodesEditable(layerNum))
    Refuse("Connection set cannot insert nodes", "TBasicNetwork::InsertNode");
  // The layer inserts first and the count rises after, as the layer interface expects; then every
  // set out of and into the layer gets the node, the set from the layer to itself both ways.
  layer.InsertNeuron(node);
  ++layer.numNeurons;
  for (int i = 0; i < n_layers; ++i) {
    Cell(layerNum, i)->InsertFromNode(node, min, max, attached);
    Cell(i, layerNum)->InsertToNode(node, min, max, attached);
  }
}

void TBasicNetwork::RemoveNode(int layerNum, int node) {
  CheckHiddenLayer(layerNum);
  TBasicLayer& layer = Layer(layerNum);
  MIRK_CHECK(node>=0);
  MIRK_CHECK(node<layer.GetNumNeurons());
  if (!NodesEditable(layerNum))
    Refuse("Connection set cannot remove nodes", "TBasicNetwork::RemoveNode");
  // Same order as insertion: the neuron goes, the count falls, then every set from and into the
  // layer drops the node.
  layer.RemoveNeuron(node);
  --layer.numNeurons;
  for (int i = 0; i < n_layers; ++i) {
    Cell(layerNum, i)->RemoveFromNode(node);
    Cell(i, layerNum)->RemoveToNode(node);
  }
}

bool TBasicNetwork::NodesEditable(int layerNum) const {
  for (int i = 0; i < n_layers; ++i)
    if (!GetConnections(layerNum, i)->CanEditNodes() || !GetConnections(i, layerNum)->CanEditNodes()) return false;
  return true;
}

int TBasicNetwork::PruneNodes() {
  TIterateObjPruneNode counter;
  int removed = 0;
  // Layers from just below the output downward, nodes from last to first, so a removal never
  // shifts a node still to be visited; removing a node drops its incoming arcs, which can leave a
  // lower node with no outgoing arc before that node's layer is scanned.
  for (int layerNum = outLayer - 1; layerNum >= 0; --layerNum) {
    // The input layer and layers whose sets cannot edit nodes are left alone; layers above the
    // output are never scanned.
    if (layerNum == inLayer || layerNum == outLayer || !NodesEditable(layerNum)) continue;
    for (int node = Layer(layerNum).GetNumNeurons() - 1; node >= 0; --node) {
      counter.count = 0;
      // A node is kept when any existing arc leaves it, trainable or frozen.
      IterateOutArcs(counter, layerNum, node, FMaskExists);
      if (counter.count == 0) {
        RemoveNode(layerNum, node);
        ++removed;
      }
    }
  }
  return removed;
}

void TBasicNetwork::IterateInArcs(TIterateObj& visitor, int layerNum, int node, int mask) {
  MIRK_CHECK(layerNum >= 0 && layerNum < n_layers);
  for (int from = 0; from < n_layers; ++from) Cell(from, layerNum)->IterateInArcs(visitor, node, mask);
}

void TBasicNetwork::IterateOutArcs(TIterateObj& visitor, int layerNum, int node, int mask) {
  MIRK_CHECK(layerNum >= 0 && layerNum < n_layers);
  for (int to = 0; to < n_layers; ++to) Cell(layerNum, to)->IterateOutArcs(visitor, node, mask);
}

namespace {

// Position of an old index after a layer is inserted at layerNum.
int Shifted(int i, int layerNum) { return i >= layerNum ? i + 1 : i; }

}  // namespace

void TBasicNetwork::InsertLayer(int LayerNum, std::unique_ptr<TBasicLayer> layer) {
  const int numLayers = n_layers;
  MIRK_CHECK(LayerNum>=0);
  MIRK_CHECK(LayerNum<=numLayers);
  MIRK_CHECK(layer != nullptr && layer->GetNetwork() == this);
  const int size = numLayers + 1;
  // The new grid is indexed to * size + from; each old set moves to its shifted pair, so inserting
  // at 1 moves set (0,1) to (0,2).
  std::vector<std::unique_ptr<TBasicConnections>> cells(static_cast<size_t>(size) * size);
  for (int to = 0; to < numLayers; ++to) {
    for (int from = 0; from < numLayers; ++from) {
      cells[static_cast<size_t>(Shifted(to, LayerNum)) * size + Shifted(from, LayerNum)] = std::move(Cell(from, to));
    }
  }
  for (int t = 0; t < size; ++t) {
    // The new layer's row and column get empty sets; the diagonal cell (LayerNum, LayerNum) is
    // made once, by the first statement.
    cells[static_cast<size_t>(t) * size + LayerNum] = std::make_unique<TEmptyConnections>(this, LayerNum, t);
    if (t != LayerNum) cells[static_cast<size_t>(LayerNum) * size + t] = std::make_unique<TEmptyConnections>(this, t, LayerNum);
  }
  layers.insert(layers.begin() + LayerNum, std::move(layer));
  priv_conns = std::move(cells);
  n_layers = size;
  // An index at or above the insertion moves up: with input 1 and output 2, inserting at 2 makes
  // the output 3.
  if (inLayer >= LayerNum) ++inLayer;
  if (outLayer >= LayerNum) ++outLayer;
  // Moved sets and layers still carry their old indices until here.
  Renumber();
}

void TBasicNetwork::RemoveLayer(int LayerNum) {
  // Only a hidden layer can go, so inLayer and outLayer never equal LayerNum below.
  CheckHiddenLayer(LayerNum);
  const int size = n_layers - 1;
  std::vector<std::unique_ptr<TBasicConnections>> cells(static_cast<size_t>(size) * size);
  for (int to = 0; to < size; ++to) {
    for (int from = 0; from < size; ++from) {
      // Shifted maps each new index to its old one, skipping the removed row and column: removing
      // layer 1, new index 1 reads old index 2.
      cells[static_cast<size_t>(to) * size + from] = std::move(Cell(Shifted(from, LayerNum), Shifted(to, LayerNum)));
    }
  }
  priv_conns = std::move(cells);  // destroys the sets to and from the layer
  layers.erase(layers.begin() + LayerNum);
  n_layers = size;
  if (inLayer >= LayerNum) --inLayer;
  if (outLayer >= LayerNum) --outLayer;
  Renumber();
}

// Gives every layer, its neurons and every set the indices of their positions.
void TBasicNetwork::Renumber() {
  // Null layer slots are skipped; every cell holds a set, so all sets are renumbered.
  for (int i = 0; i < n_layers; ++i) {
    TBasicLayer* layer = layers[static_cast<size_t>(i)].get();
    if (layer == nullptr) continue;
    layer->layerNum = i;
    for (int n = 0; n < layer->GetNumNeurons(); ++n) layer->GetNeuron(n)->layerNum = i;
  }
  for (int to = 0; to < n_layers; ++to) {
    for (int from = 0; from < n_layers; ++from) {
      Cell(from, to)->fromLayer = from;
      Cell(from, to)->toLayer = to;
    }
  }
}

}  // namespace mirk

// The visitor over corresponding arcs of three networks of the same
// structure (a set's Iterate3). The first network's set decides which arcs
// are visited and whether they are trainable; the others supply the weight
// addresses at the same positions.
#pragma once

#include "Common/Export.h"
#include "NeuralNets/TBasicConnections.h"

namespace mirk {

class TBasicLayer;
class TBasicNetwork;

class MIRK_API TIterateObj3 {
 public:
  TIterateObj3() = default;
  TIterateObj3(TBasicNetwork& net1, TBasicNetwork& net2, TBasicNetwork& net3, int fromLayer, int toLayer,
               int fromNode, int toNode);
  virtual ~TIterateObj3() = default;

  virtual void Visit() {}

  void Prepare(TBasicConnections& set1, TBasicConnections& set2, TBasicConnections& set3);
  void VisitArc(int from, int to, double* arcWeight1, double* arcWeight2, double* arcWeight3,
                bool arcTrainable) {
    fromNode = from;
    toNode = to;
    weight1 = arcWeight1;
    weight2 = arcWeight2;
    weight3 = arcWeight3;
    trainable = arcTrainable;
    Visit();
  }

  int fromLayer = 0;
  int toLayer = 0;
  int fromNode = 0;
  int toNode = 0;
  TBasicConnections* conns1 = nullptr;
  TBasicConnections* conns2 = nullptr;
  TBasicConnections* conns3 = nullptr;
  double* weight1 = nullptr;
  double* weight2 = nullptr;
  double* weight3 = nullptr;
  bool trainable = false;
  TBasicLayer* fromLayerObj1 = nullptr;
  TBasicLayer* toLayerObj1 = nullptr;
  TBasicLayer* fromLayerObj2 = nullptr;
  TBasicLayer* toLayerObj2 = nullptr;
  TBasicLayer* fromLayerObj3 = nullptr;
  TBasicLayer* toLayerObj3 = nullptr;
  double* fromOutputs1 = nullptr;
  double* toOutputs1 = nullptr;
  double* fromOutputs2 = nullptr;
  double* toOutputs2 = nullptr;
  double* fromOutputs3 = nullptr;
  double* toOutputs3 = nullptr;
};

}  // namespace mirk

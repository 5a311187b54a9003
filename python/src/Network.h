// The network object of the Python package: a Mirk network with recall
// over numpy arrays, its structure, weights, rules and file texts.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Mirk/TMirk.h"

namespace mirk::python {

namespace py = pybind11;

// Rows in: float64, C order, converted only when they are not so already.
using InArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Names of a network's inputs, conditions, outputs and actions, in their
// order.
struct Names {
  std::vector<std::string> inputs, conditions, outputs, actions;
};

class Network {
 public:
  // The network must follow the Mirk plan (refused as GetStructure refuses).
  explicit Network(std::unique_ptr<TMirk> network);

  static Network Load(const std::string& path);
  static Network FromText(const std::string& text);
  std::string ToText() const;
  void Save(const std::string& path) const;

  int Inputs() const { return inputs_; }
  int Outputs() const { return outputs_; }
  int Rules() const { return rules_; }
  const std::vector<int>& InputMF() const { return inputMF_; }
  const std::vector<int>& OutputMF() const { return outputMF_; }

  // One row of outputs per row of x, through the library's block recall
  // without the interpreter lock, its rows shared out over threads (at
  // least 1; every count gives the same bits).
  py::array_t<double> Recall(const InArray& x, int threads);
  // The values of the condition, rule, action and output layers per row.
  py::dict Explain(const InArray& x);

  // Weight layer 1 and 4 as vectors, 2 and 3 as (sources, destinations).
  py::array_t<double> Weights(int layer) const;
  py::array_t<bool> Exists(int layer) const;
  py::array_t<bool> Trainable(int layer) const;
  // Writes the trainable weights of the layer; the others keep their bits.
  void SetWeights(int layer, const InArray& weights);

  // Names come as tokens of a label file (FileHandler/NameCodec.h); an
  // empty list stands for the default names of its kind.
  //
  // The label file mirk keeps beside a network of these names, membership
  // functions named by the order of their centres (ReadableLabels).
  std::string LabelText(const Names& given) const;
  // Those names decoded, as a user reads them.
  Names ReadableNames(const Names& given) const;
  // The rules of the library's extraction, one text a rule: in the
  // readable names, or the default ones without names.
  std::vector<std::string> RuleTexts(const std::optional<Names>& given, double threshold) const;
  // The tokens of a label file's text, which must fit the network.
  Names ReadLabelText(const std::string& text) const;

  // The bytes of an ONNX model that recalls the network.
  py::bytes ToOnnx() const;

 private:
  // Each recall runs on a copy of its own, since a pass writes into the
  // network's layers: threads that recall at once never share one. The
  // pool is guarded by the interpreter lock: borrowed and given back with
  // it held, used without it.
  std::unique_ptr<TMirk> Borrow();
  void GiveBack(std::unique_ptr<TMirk> copy, unsigned long version);
  // Checks x and allocates the outputs' array.
  std::size_t Rows(const InArray& x) const;

  std::unique_ptr<TMirk> network_;
  std::vector<std::unique_ptr<TMirk>> idle_;
  unsigned long version_ = 0;  // moves on with every change of weights
  int inputs_ = 0, conditions_ = 0, rules_ = 0, actions_ = 0, outputs_ = 0;
  std::vector<int> inputMF_, outputMF_;
};

}  // namespace mirk::python

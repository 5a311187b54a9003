// An ONNX graph built step by step (constant tensors, nodes of the standard
// operator set, inputs and outputs) and written as a model file's bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "MirkTool/ProtoWriter.h"

namespace mirk::onnx {

// Element types by their numbers in ONNX's TensorProto.DataType.
enum class ElementType : int { Int64 = 7, Bool = 9, Double = 11 };

// An integer attribute of a node (the only kind the Mirk graph uses).
struct IntAttribute {
  std::string_view name;
  std::int64_t value;
};

// Which model the graph goes into.
struct ModelInfo {
  std::int64_t irVersion;
  std::int64_t opsetVersion;  // of the default domain, ai.onnx
  std::string producerName;
  std::string producerVersion;
  std::string docString;
};

class OnnxGraph {
 public:
  explicit OnnxGraph(std::string name) : name_(std::move(name)) {}

  // Constant tensors (initializers), elements in row-major order; their
  // count must be the product of dims (checked). Each returns name.
  std::string Constant(const std::string& name, std::span<const std::int64_t> dims,
                              std::span<const double> values);
  std::string Constant(const std::string& name, std::span<const std::int64_t> dims,
                              std::span<const std::int64_t> values);
  // Elements are 0 (false) or 1 (true).
  std::string BoolConstant(const std::string& name, std::span<const std::int64_t> dims,
                                  std::span<const std::uint8_t> values);
  // A scalar (a tensor without dimensions).
  std::string Scalar(const std::string& name, double value) { return Constant(name, {}, {&value, 1}); }

  // A node of the default domain with one output, named output or, when
  // that is empty, a fresh name; returns the output's name. Inputs are names
  // of constants, graph inputs or earlier nodes' outputs (not checked here:
  // the model checker and the runtimes do).
  std::string Node(std::string_view op, std::initializer_list<std::string_view> inputs,
                   std::initializer_list<IntAttribute> attributes = {}, std::string output = {});

  // The graph's inputs and outputs: tensors of this element type whose
  // first dimension is the symbol rows (any size) and the second width.
  void Input(const std::string& name, ElementType type, std::string_view rows, std::int64_t width);
  void Output(const std::string& name, ElementType type, std::string_view rows, std::int64_t width);

  // The bytes of a model file holding the graph.
  std::string Model(const ModelInfo& info) const;

 private:
  std::string AddConstant(const std::string& name, std::span<const std::int64_t> dims, ElementType type,
                                 size_t count, std::string raw);
  static ProtoWriter ValueInfo(const std::string& name, ElementType type, std::string_view rows, std::int64_t width);

  std::string name_;
  std::vector<ProtoWriter> nodes_;
  std::vector<ProtoWriter> constants_;
  std::vector<ProtoWriter> inputs_;
  std::vector<ProtoWriter> outputs_;
  int fresh_ = 0;
};

}  // namespace mirk::onnx

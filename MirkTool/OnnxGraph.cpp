/*
 * Builds an ONNX model as protobuf bytes through ProtoWriter. Each constant, node, input and
 * output is encoded as a finished message when it is added and kept in its own list. Model then
 * nests those lists in a graph message, and puts the graph with its opset in a model message.
 * Constants carry little-endian raw data checked against the product of their dimensions. Nodes
 * given no output name are named t0, t1 and so on from a counter.
 */
#include "MirkTool/OnnxGraph.h"

#include <bit>
#include <functional>
#include <numeric>

#include "Common/Check.h"

namespace mirk::onnx {

namespace {

// Field numbers of onnx.proto.
namespace model {
constexpr int kIrVersion = 1, kProducerName = 2, kProducerVersion = 3, kDocString = 6, kGraph = 7, kOpsetImport = 8;
}
namespace opset {
constexpr int kVersion = 2;
}
namespace graph {
constexpr int kNode = 1, kName = 2, kInitializer = 5, kInput = 11, kOutput = 12;
}
namespace node {
constexpr int kInput = 1, kOutput = 2, kName = 3, kOpType = 4, kAttribute = 5;
}
namespace attribute {
constexpr int kName = 1, kI = 3, kType = 20;
constexpr std::int64_t kTypeInt = 2;
}
namespace tensor {
constexpr int kDims = 1, kDataType = 2, kName = 8, kRawData = 9;
}
namespace value_info {
constexpr int kName = 1, kType = 2;
}
namespace type {
constexpr int kTensorType = 1;  // TypeProto
constexpr int kElemType = 1, kShape = 2;  // TypeProto.Tensor
constexpr int kDim = 1;  // TensorShapeProto
constexpr int kDimValue = 1, kDimParam = 2;  // TensorShapeProto.Dimension
}

// Raw data of tensors is little-endian, whatever the machine.
void AppendLittleEndian(std::string& raw, std::uint64_t bits) {
  // Lowest byte first: the bits 0x0102 give 02 01 and then six zero bytes.
  for (int i = 0; i < 8; ++i) raw.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

size_t Count(std::span<const std::int64_t> dims) {
  // Starts at 1, so empty dims, a scalar, hold one value; {2, 3} gives 6, and a negative dimension
  // fails the check.
  return std::accumulate(dims.begin(), dims.end(), size_t{1}, [](size_t n, std::int64_t d) {
    MIRK_CHECK(d >= 0);
    return n * static_cast<size_t>(d);
  });
}

// "t" and the number, built without the prepending or assigning of a
// literal that g++ 12 -O3 warns about (a false -Wrestrict).
std::string FreshName(int number) {
  std::string name(1, 't');
  name += std::to_string(number);
  return name;
}

}  // namespace

std::string OnnxGraph::Constant(const std::string& name, std::span<const std::int64_t> dims,
                                std::span<const double> values) {
  std::string raw;
  raw.reserve(values.size() * 8);
  // bit_cast keeps the double's bit pattern as it is, so values go out exactly.
  for (const double v : values) AppendLittleEndian(raw, std::bit_cast<std::uint64_t>(v));
  return AddConstant(name, dims, ElementType::Double, values.size(), std::move(raw));
}

std::string OnnxGraph::Constant(const std::string& name, std::span<const std::int64_t> dims,
                                std::span<const std::int64_t> values) {
  std::string raw;
  raw.reserve(values.size() * 8);
  // A negative value becomes its two's-complement pattern, as the conversion to unsigned is
  // modular.
  for (const std::int64_t v : values) AppendLittleEndian(raw, static_cast<std::uint64_t>(v));
  return AddConstant(name, dims, ElementType::Int64, values.size(), std::move(raw));
}

std::string OnnxGraph::BoolConstant(const std::string& name, std::span<const std::int64_t> dims,
                                    std::span<const std::uint8_t> values) {
  std::string raw;
  // Booleans take one byte each, and only 0 or 1 is let through.
  for (const std::uint8_t v : values) {
    MIRK_CHECK(v <= 1);
    raw.push_back(static_cast<char>(v));
  }
  return AddConstant(name, dims, ElementType::Bool, values.size(), std::move(raw));
}

std::string OnnxGraph::AddConstant(const std::string& name, std::span<const std::int64_t> dims, ElementType type,
                                   size_t count, std::string raw) {
  // dims {2, 3} with five values fails here, before anything is recorded.
  MIRK_CHECK(Count(dims) == count);
  // Fields go in order: each dimension as a repeated dims entry, then type, name and raw data.
  ProtoWriter& t = constants_.emplace_back();
  for (const std::int64_t d : dims) t.Int(tensor::kDims, d);
  t.Int(tensor::kDataType, static_cast<std::int64_t>(type));
  t.Bytes(tensor::kName, name);
  t.Bytes(tensor::kRawData, raw);
  return name;
}

std::string OnnxGraph::Node(std::string_view op, std::initializer_list<std::string_view> inputs,
                            std::initializer_list<IntAttribute> attributes, std::string output) {
  // The counter moves only when no output name is given; the output doubles as the node name, and
  // the returned name feeds later nodes' inputs.
  if (output.empty()) output = FreshName(fresh_++);
  ProtoWriter& n = nodes_.emplace_back();
  for (const std::string_view in : inputs) n.Bytes(node::kInput, in);
  n.Bytes(node::kOutput, output);
  n.Bytes(node::kName, output);
  n.Bytes(node::kOpType, op);
  for (const IntAttribute& a : attributes) {
    ProtoWriter attr;
    attr.Bytes(attribute::kName, a.name);
    attr.Int(attribute::kI, a.value);
    // The type field marks each attribute as an integer one, matching the value written to kI.
    attr.Int(attribute::kType, attribute::kTypeInt);
    n.Message(node::kAttribute, attr);
  }
  return output;
}

ProtoWriter OnnxGraph::ValueInfo(const std::string& name, ElementType type, std::string_view rows,
                                 std::int64_t width) {
  // The shape has two dimensions, a named one for rows and a fixed width: rows "N" and width 4
  // give [N, 4].
  ProtoWriter first, second, shape, tensorType, typeProto, info;
  first.Bytes(type::kDimParam, rows);
  second.Int(type::kDimValue, width);
  shape.Message(type::kDim, first);
  shape.Message(type::kDim, second);
  tensorType.Int(type::kElemType, static_cast<std::int64_t>(type));
  tensorType.Message(type::kShape, shape);
  typeProto.Message(type::kTensorType, tensorType);
  info.Bytes(value_info::kName, name);
  info.Message(value_info::kType, typeProto);
  return info;
}

void OnnxGraph::Input(const std::string& name, ElementType type, std::string_view rows, std::int64_t width) {
  inputs_.push_back(ValueInfo(name, type, rows, width));
}

void OnnxGraph::Output(const std::string& name, ElementType type, std::string_view rows, std::int64_t width) {
  outputs_.push_back(ValueInfo(name, type, rows, width));
}

// Model is const and rebuilds the graph from the stored lists, so it can be called more than once;
// the doc string is written only when set.
std::string OnnxGraph::Model(const ModelInfo& info) const {
  ProtoWriter g;
  for (const ProtoWriter& n : nodes_) g.Message(graph::kNode, n);
  g.Bytes(graph::kName, name_);
  for (const ProtoWriter& c : constants_) g.Message(graph::kInitializer, c);
  for (const ProtoWriter& in : inputs_) g.Message(graph::kInput, in);
  for (const ProtoWriter& out : outputs_) g.Message(graph::kOutput, out);

  ProtoWriter opsetId;
  opsetId.Int(opset::kVersion, info.opsetVersion);
  ProtoWriter m;
  m.Int(model::kIrVersion, info.irVersion);
  m.Bytes(model::kProducerName, info.producerName);
  m.Bytes(model::kProducerVersion, info.producerVersion);
  if (!info.docString.empty()) m.Bytes(model::kDocString, info.docString);
  m.Message(model::kGraph, g);
  m.Message(model::kOpsetImport, opsetId);
  return m.Bytes();
}

}  // namespace mirk::onnx

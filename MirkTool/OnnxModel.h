// A Mirk network as an ONNX model, so that ONNX Runtime, or any engine that
// reads ONNX, recalls the network wherever it runs. Part of the mirk_onnx
// library, which the mirk command links; the network library itself knows
// nothing of ONNX.
#pragma once

#include <cstdint>
#include <string>

namespace mirk {

class TMirk;

inline constexpr std::int64_t kOnnxIrVersion = 8;
inline constexpr std::int64_t kOnnxOpset = 13;

// The bytes of an ONNX model file (IR version kOnnxIrVersion, opset
// kOnnxOpset of the default domain) whose graph recalls network: input "X",
// float64 [N, inputs], one row per recall; output "Y", float64 [N,
// outputs]. Row by row, Y is what the network's recall gives for X:
//   - the memberships exactly, by the condition layer's own rules;
//   - rule and action weights as dense matrices, pruned arcs as zeros;
//   - the sigmoid of the rule and action layers, 1e-300 below -500;
//   - each output the centre of gravity of its actions, 0 when the
//     numerator or the denominator is 0, never clamped to [0, 1];
//   - NaN in every output of a row that has a NaN input.
// The network computes its sigmoid in extended precision and an engine in
// double, and an engine adds in an order of its own, so other outputs may
// differ by rounding (1e-11 of max(1, |y|) bounds what our checks allow).
//
// The network must follow the Mirk plan: an input layer, the condition layer
// with the function "Mirk-condition", rule and action layers whose neurons
// all have "sigmoid", the output layer with its action centres, rule
// weights in pruneable or fully connected sets, and no other set feeding
// the rule or action layer. Otherwise TException (category "Bad Parameter",
// where "ExportOnnx"): "Incomplete Mirk network" for missing or foreign
// layers and sets, or a message that names the layer or set at fault. The
// network is not changed.
std::string ExportOnnx(const TMirk& network);

}  // namespace mirk

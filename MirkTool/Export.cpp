// mirk export NET -o FILE.onnx: a Mirk network as an ONNX model that
// ONNX Runtime, or any engine that reads ONNX, recalls as the network does.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "Mirk/TMirk.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/OnnxModel.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"

namespace mirk::tool {

namespace {

struct ExportOptions {
  std::string network;
  std::string output;
};

}  // namespace

Action SetupExport(CLI::App& command) {
  auto o = std::make_shared<ExportOptions>();
  command.add_option("NET", o->network, "Mirk network file")->required()->type_name("");
  command.add_option("-o,--output", o->output, "ONNX model file to write ('-': standard output)")
      ->required()
      ->type_name("FILE.onnx");
  command.footer(
      "The model has one input X, float64 [N, inputs], and one output Y, float64 [N, outputs]:\n"
      "row by row what 'mirk recall' gives, to rounding, and NaN in every output of a row with\n"
      "a NaN input. ONNX IR version 8, opset 13.");
  return [o] {
    const std::unique_ptr<TMirk> network = LoadMirkNetwork(o->network);
    const std::string model = AboutFile(o->network, nullptr, [&] { return ExportOnnx(*network); });
    WriteOutput(o->output, model);
    return 0;
  };
}

}  // namespace mirk::tool

// mirk mf NET [-o FILE]: the membership functions of a Mirk network as an
// MF list file; mirk mf NET --set FILE -o NEWNET: the centres of such a
// file written into a copy of the network.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "Common/Exceptions.h"
#include "FileHandler/TFuzzyMFFiler.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "Mirk/RuleExtraction/TMirkRule.h"
#include "MirkTool/CommandError.h"
#include "MirkTool/InputFile.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/NetworkOutput.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"

namespace mirk::tool {

namespace {

struct MfOptions {
  std::string network;
  std::string output = "-";
  std::string set;
  std::string labels;
};

void WriteLists(const MfOptions& o) {
  const std::unique_ptr<TMirk> network = LoadMirkNetwork(o.network);
  // An MF list file holds tokens, as the label file does.
  const std::unique_ptr<TMirkLabel> labels = FindLabels(o.labels, o.network, *network).labels;
  std::unique_ptr<TMFSetList> inputs, outputs;
  AboutFile(o.network, nullptr, [&] { TMirkRule::GetMirkMF(*network, *labels, inputs, outputs); });
  OutputFile out(o.output);
  const TFuzzyMFFiler filer;
  try {
    filer.SaveMFList(out.Stream(), *inputs);
    filer.SaveMFList(out.Stream(), *outputs);
  } catch (const FileTools::Error&) {
    // Only a failed stream throws this; Commit reports it with its reason.
  }
  out.Commit();
}

void SetLists(const MfOptions& o) {
  const std::unique_ptr<TMirk> network = LoadMirkNetwork(o.network);
  const StoredLabels names = FindLabels(o.labels, o.network, *network);
  InputFile in(o.set);
  std::unique_ptr<TMFSetList> inputs, outputs;
  const TFuzzyMFFiler filer;
  AboutFile(in.Name(), &in.Stream(), [&] {
    filer.LoadMFList(in.Stream(), inputs);
    filer.LoadMFList(in.Stream(), outputs);
  });
  AboutFile(in.Name(), nullptr, [&] { TMirkRule::SetMirkMF(*network, *inputs, *outputs); });
  // Names given by sorted centre follow the centres just set.
  WriteNetworkWithLabels(o.output, *network, *ReadableLabels(*network, names.labels.get()));
}

}  // namespace

Action SetupMf(CLI::App& command) {
  auto o = std::make_shared<MfOptions>();
  command.add_option("NET", o->network, "Mirk network file")->required()->type_name("");
  auto* output = command.add_option("-o,--output", o->output,
                                    "MF list file to write, or with --set the network file ('-': standard "
                                    "output, the default without --set)")
                     ->type_name("FILE");
  command.add_option("--set", o->set, "Write the centres of this MF list file into the network ('-': standard input)")
      ->type_name("FILE")
      ->needs(output);
  command.add_option("--labels", o->labels, "Label file naming the sets and membership functions")
      ->type_name("FILE");
  command.footer(
      "The file holds two MF lists: \"Inputs\", one set per input, then \"Outputs\", one set per\n"
      "output. A variable with n membership functions has a left-shouldered triangle on its\n"
      "first centre, triangles on the inner centres reaching to their neighbours' centres,\n"
      "and a right-shouldered triangle on its last centre. With --set only the centres are\n"
      "read back; each set must have the shapes and counts of the network's variable,\n"
      "and its centres in order.");
  return [o] {
    if (o->set.empty()) {
      WriteLists(*o);
    } else {
      SetLists(*o);
    }
    return 0;
  };
}

}  // namespace mirk::tool

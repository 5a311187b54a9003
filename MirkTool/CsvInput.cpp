/*
 * Opens a CSV file for recall. The plan comes from the network's names, the reader takes the
 * header, only the plan's inputs are bound to it, and the row source reads through that binding,
 * so the members are built in this order.
 */
#include "MirkTool/CsvInput.h"

#include "Common/Exceptions.h"
#include "FileHandler/CsvNames.h"

namespace mirk::tool {

CsvInput::CsvInput(InputFile& file, const std::string& path, const DataFileOptions& options, const TMirk& network,
                   const std::string& networkPath, const StoredLabels& names) {
  plan_ = AboutFile(names.path.empty() ? networkPath : names.path, nullptr,
                    [&] { return PlanFromLabels(*names.labels, network); });
  // Targets are dropped so that a file without target columns still binds.
  inputs_ = TCsvPlan(plan_.Inputs(), {});
  reader_ = AboutFile(file.Name(), &file.Stream(), [&] {
    return std::make_unique<TCsvReader>(file.Stream(), CsvOptionsFor(file, path, options));
  });
  try {
    inputs_.Bind(reader_->Header(), false);
  } catch (const FileTools::Error& e) {
    // Names read from a label file keep the error as thrown.
    if (!names.path.empty()) throw;
    const std::string beside = LabelPathFor(networkPath);
    throw FileTools::Error(e.GetMessage() + " (the network has default names: no label file" +
                               (beside.empty() ? std::string() : " " + beside) + ")",
                           nullptr, e.GetFileName(), e.GetLine());
  }
  source_ = std::make_unique<TCsvRowSource>(*reader_, inputs_, MissingOf(options));
}

}  // namespace mirk::tool

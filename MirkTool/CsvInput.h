// A CSV file read through the columns a Mirk network's label file names:
// the inputs by name in any order (or, without a header, the first
// columns in order), a stretch of rows at a time.
#pragma once

#include <memory>
#include <string>

#include "FileHandler/CsvFile.h"
#include "FileHandler/CsvPlan.h"
#include "FileHandler/RowSource.h"
#include "Mirk/TMirk.h"
#include "MirkTool/DataFiles.h"
#include "MirkTool/InputFile.h"
#include "MirkTool/Inputs.h"

namespace mirk::tool {

class CsvInput {
 public:
  // Reads the header of `file` (nothing read yet) and finds the inputs of
  // the plan that the network's names stand for. The file, the network and
  // the names must outlive the object. Failures are CommandErrors or
  // FileTools::Errors naming the file and line; a missing column of a
  // network with default names says that it has no label file.
  CsvInput(InputFile& file, const std::string& path, const DataFileOptions& options, const TMirk& network,
           const std::string& networkPath, const StoredLabels& names);
  CsvInput(const CsvInput&) = delete;
  CsvInput& operator=(const CsvInput&) = delete;

  // Every input and target the network's names stand for; not bound.
  const TCsvPlan& Plan() const noexcept { return plan_; }
  const CsvHeader& Header() const noexcept { return reader_->Header(); }
  // The rows' inputs; targets are left to the caller, so that a row is
  // read whatever they hold.
  TCsvRowSource& Source() noexcept { return *source_; }

 private:
  TCsvPlan plan_;
  TCsvPlan inputs_;
  std::unique_ptr<TCsvReader> reader_;
  std::unique_ptr<TCsvRowSource> source_;
};

}  // namespace mirk::tool

// The data files the subcommands read: data set files and CSV files (a
// header of names, then rows), told apart by the name (.csv and .tsv are
// CSV) or --format, and on standard input by their first byte: a data set
// file opens with "[" or a comment. Also the options that say how a CSV
// file reads.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "FileHandler/CsvFile.h"
#include "FileHandler/CsvPlan.h"
#include "MirkTool/InputFile.h"

namespace mirk::tool {

struct DataFileOptions {
  std::string format;     // "csv", "data", or empty: by the file
  std::string delimiter;  // one byte, or "tab"; empty: detected (a tab for .tsv)
  bool noHeader = false;
  std::string missing = "refuse";  // or "drop"
};

// Declares --format, --delimiter, --missing and, when noHeader, --no-header.
void AddDataFileOptions(CLI::App& command, DataFileOptions& options, bool noHeader);

// Whether the file at path, open as `in` with nothing read yet, is CSV.
bool IsCsvInput(InputFile& in, const std::string& path, const DataFileOptions& options);

// How the CSV reader takes the file: errors name it as `in` does.
CsvOptions CsvOptionsFor(const InputFile& in, const std::string& path, const DataFileOptions& options);

CsvMissing MissingOf(const DataFileOptions& options);

}  // namespace mirk::tool

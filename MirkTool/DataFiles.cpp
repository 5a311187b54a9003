/*
 * Declares the options that say how a data file reads and turns them into decisions: whether an
 * input is CSV, the CSV reader's options and the missing-value policy. Unless --format is given, a
 * named file's extension decides, compared lowercased. Standard input is told by peeking at its
 * first non-blank byte.
 */
#include "MirkTool/DataFiles.h"

#include <cctype>
#include <filesystem>

namespace mirk::tool {

namespace {

std::string Extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // Lowercased so that "A.CSV" counts as ".csv".
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

void AddDataFileOptions(CLI::App& command, DataFileOptions& options, bool noHeader) {
  command
      .add_option("--format", options.format,
                  "csv or data (a data set file); by default .csv and .tsv files are CSV, other files data set "
                  "files, and standard input is told by its first byte")
      ->check(CLI::IsMember({"csv", "data"}))
      ->type_name("KIND");
  command
      .add_option("--delimiter", options.delimiter,
                  "The byte between CSV fields, or 'tab' (default: detected from the header; a tab for .tsv)")
      ->transform(CLI::Validator(
          [](std::string& text) -> std::string {
            // The word is turned into the tab byte before the length check, so a delimiter that
            // passes is one byte.
            if (text == "tab") text = "\t";
            if (text.size() != 1) return "a delimiter is one byte, or 'tab'";
            return {};
          },
          ""))
      ->type_name("C");
  command
      .add_option("--missing", options.missing,
                  "refuse (default) or drop: rows with a missing value (empty, NA, nan, ...) in a column read "
                  "are refused, naming line and column, or dropped and counted")
      ->check(CLI::IsMember({"refuse", "drop"}))
      ->type_name("WHAT");
  if (noHeader) {
    command.add_flag("--no-header", options.noHeader,
                     "The CSV input has no header row: its first columns are the network's inputs, in order, "
                     "and no header is written");
  }
}

bool IsCsvInput(InputFile& in, const std::string& path, const DataFileOptions& options) {
  if (!options.format.empty()) return options.format == "csv";
  if (path != "-") {
    const std::string extension = Extension(path);
    return extension == ".csv" || extension == ".tsv";
  }
  // Blank lines may stand before either kind; a pipe is read only as far
  // as the first byte that tells.
  std::size_t n = 1;
  // Peeks a growing prefix: input "\n1" takes a peek of 1 byte, then one of 2, and the '1' makes
  // it CSV. Input that stays blank to its end, or through 16384 bytes, counts as a data set file.
  for (;;) {
    const std::string bytes = in.Peek(n);
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first != std::string::npos) return bytes[first] != '[' && bytes[first] != '/';
    if (bytes.size() < n || n >= 16384) return false;
    n = bytes.size() + 1;
  }
}

CsvOptions CsvOptionsFor(const InputFile& in, const std::string& path, const DataFileOptions& options) {
  CsvOptions csv;
  csv.fileName = in.Name();
  csv.header = !options.noHeader;
  if (!options.delimiter.empty()) {
    csv.delimiter = options.delimiter[0];
  } else if (Extension(path) == ".tsv") {
    csv.delimiter = '\t';
  }
  return csv;
}

CsvMissing MissingOf(const DataFileOptions& options) {
  // Any value other than "drop" refuses.
  return options.missing == "drop" ? CsvMissing::Drop : CsvMissing::Refuse;
}

}  // namespace mirk::tool

// Reading the files a subcommand is given. Every failure becomes a
// CommandError naming the file and, for a format error, the line the reader
// had reached.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "DataObject/Data.h"
#include "FileHandler/Filer.h"
#include "FileHandler/ParseTools.h"
#include "Mirk/RuleExtraction/TMirkLabel.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/TBasicNetwork.h"

namespace mirk::tool {

class InputFile;

// Any network the network file reader knows.
std::unique_ptr<TBasicNetwork> LoadAnyNetwork(const std::string& path);

// A Mirk network; any other type is refused with "not a Mirk network".
std::unique_ptr<TMirk> LoadMirkNetwork(const std::string& path);

// The label file beside a network: the network file's name with its
// extension replaced by ".labels" (iris.mirk: iris.labels), or appended
// when it has none. Empty for standard output ("-") and for a network
// file that is itself named so.
std::string LabelPathFor(const std::string& networkPath);

// A network's names as stored: tokens (FileHandler/NameCodec.h), and the
// label file they came from (empty for the default labels).
struct StoredLabels {
  std::unique_ptr<TMirkLabel> labels;
  std::string path;
};

// The names of the network at networkPath: the label file labelsOption
// when it is not empty, which must name exactly the network's inputs,
// outputs and membership functions; else the file beside the network
// when there is one that fits (one that cannot be read or does not fit is
// passed over with a warning on standard error); else the default labels.
StoredLabels FindLabels(const std::string& labelsOption, const std::string& networkPath, const TMirk& network);

// The same names decoded, as a user reads them.
std::unique_ptr<TMirkLabel> LabelsFor(const std::string& labelsOption, const std::string& networkPath,
                                      const TMirk& network);

// A data set file read a stretch of rows at a time, from its path or, for
// "-", from standard input; memory holds one stretch.
class DataSetInput {
 public:
  // Opens the file and reads its header.
  explicit DataSetInput(const std::string& path);
  // Reads the header of a file already open, nothing read yet.
  explicit DataSetInput(std::unique_ptr<InputFile> file);
  DataSetInput(const DataSetInput&) = delete;
  DataSetInput& operator=(const DataSetInput&) = delete;
  ~DataSetInput();

  const DataSetHeader& Header() const;
  std::int64_t RowsLeft() const;
  // The path, or "standard input".
  const std::string& Name() const;

  // A NaN among a row's first `columns` inputs fails the read of its
  // stretch, naming the file and the line.
  void RefuseNaNInputs(int columns);

  // The first object of the next stretch of at most `rows` rows (null when
  // the file has no first object); a second object is read and dropped.
  // Returns the rows read, 0 once the file is done.
  int Read(int rows, std::unique_ptr<Data>& first);

 private:
  struct Open;
  std::unique_ptr<Open> open_;
};

// Refuses the data set file `name` when its rows, of `inputs` input
// columns and `expected` expected outputs, cannot go through a network of
// networkInputs and networkOutputs: fewer input columns, or expected
// outputs other than the network's (none at all when they are needed).
void CheckDataFits(const std::string& name, long inputs, long expected, int networkInputs, int networkOutputs,
                   bool needExpected);

// The first object of a whole data set file ("-": standard input); null
// when the file has none.
std::unique_ptr<Data> ReadWholeDataSet(const std::string& path);

// Opens path for reading, refusing a directory.
void OpenForReading(std::ifstream& in, const std::string& path);

// Called in a catch block: rethrows the exception in flight as a
// CommandError about path. A format error gets the line that `in` (the
// stream being read, or null) had reached.
[[noreturn]] void RethrowAbout(const std::string& path, std::istream* in);

// Runs step, reporting the library's failures as RethrowAbout does.
template <class Step>
auto AboutFile(const std::string& path, std::istream* in, Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (...) {
    RethrowAbout(path, in);
  }
}

}  // namespace mirk::tool

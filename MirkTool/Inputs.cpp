/*
 * Every failure while reading a subcommand's input files becomes a CommandError naming the file
 * and, where it can, the line. Each library read runs inside AboutFile, which passes along the
 * stream being read so that RethrowAbout can count the line a format error stopped on. Networks
 * come from LoadAnyNetwork, and LoadMirkNetwork narrows them to Mirk networks. Data sets go
 * through DataSetInput, whose Open record keeps the file, scratch buffer and reader alive
 * together. FindLabels picks labels from the option, else from a file beside the network, else the
 * defaults.
 */
#include "MirkTool/Inputs.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <vector>

#include "Common/Exceptions.h"
#include "FileHandler/LabelFile.h"
#include "FileHandler/NetworkFile.h"
#include "FileHandler/ParseTools.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "MirkTool/CommandError.h"
#include "MirkTool/InputFile.h"

namespace mirk::tool {

namespace {

// Standard input cannot seek, so its reader counts the lines it passes.
long LineReached(std::istream& in) {
  // Only a stream whose buffer is an FdInStreamBuf takes that count; others, such as files opened
  // by OpenForReading, go to FileTools::LineReached.
  if (const auto* counted = dynamic_cast<const FdInStreamBuf*>(in.rdbuf())) return counted->Line();
  return FileTools::LineReached(in);
}

bool SameCounts(std::span<const int> a, std::span<const int> b) {
  // The four-iterator std::equal also compares lengths, so {2, 3} and {2, 3, 3} differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

void OpenForReading(std::ifstream& in, const std::string& path) {
  in.open(path, std::ios::binary);
  if (!in) throw CommandError("cannot open " + path + ": " + std::strerror(errno));
  // The directory test runs only after a successful open. An error from is_directory stays in ec
  // and counts as not a directory.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw CommandError("cannot open " + path + ": " + std::strerror(EISDIR));
}

void RethrowAbout(const std::string& path, std::istream* in) {
  try {
    // The bare throw needs an exception in flight; any type other than the two caught here, a
    // CommandError included, leaves unchanged.
    throw;
  } catch (const FileTools::Error& e) {
    // The library's readers give the line; a stream read otherwise is counted.
    const long line = e.GetLine() > 0 || in == nullptr ? e.GetLine() : LineReached(*in);
    throw CommandError(path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                       e.GetMessage());
  } catch (const TException& e) {
    throw CommandError(path + ": " + (e.GetMessage() != nullptr ? e.GetMessage() : "rejected"));
  }
}

std::unique_ptr<TBasicNetwork> LoadAnyNetwork(const std::string& path) {
  std::ifstream in;
  std::vector<char> streamBuffer(1 << 16);
  // The buffer is installed before OpenForReading opens the file.
  in.rdbuf()->pubsetbuf(streamBuffer.data(), static_cast<std::streamsize>(streamBuffer.size()));
  OpenForReading(in, path);
  ScratchBuffer scratch;
  return AboutFile(path, &in, [&] { return ReadNetwork(scratch, in); });
}

std::unique_ptr<TMirk> LoadMirkNetwork(const std::string& path) {
  std::unique_ptr<TBasicNetwork> network = LoadAnyNetwork(path);
  auto* mirk = dynamic_cast<TMirk*>(network.get());
  if (mirk == nullptr) {
    throw CommandError(path + ": not a Mirk network: the file holds a network of type " +
                       network->GetNetworkNType());
  }
  // Ownership passes from network to result with nothing in between that can throw, so the object
  // is never lost or owned twice.
  network.release();
  std::unique_ptr<TMirk> result(mirk);
  // A file may leave parts of the plan out; find that here, once.
  AboutFile(path, nullptr, [&] {
    int inputs, conditions, rules, actions, outputs;
    std::vector<int> inputMF, outputMF;
    // The counts are discarded; only a failure matters, reported about path with no line since no
    // stream is given.
    result->GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
  });
  return result;
}

struct DataSetInput::Open {
  // owned is declared before file, so the reference binds to an InputFile that already exists;
  // reader, declared last, is destroyed before the scratch buffer and file it was built on.
  explicit Open(std::unique_ptr<InputFile> f) : owned(std::move(f)), file(*owned) {}
  std::unique_ptr<InputFile> owned;
  InputFile& file;
  ScratchBuffer scratch;
  std::unique_ptr<TDataSetReader> reader;
};

DataSetInput::DataSetInput(const std::string& path) : DataSetInput(std::make_unique<InputFile>(path)) {}

DataSetInput::DataSetInput(std::unique_ptr<InputFile> file) : open_(std::make_unique<Open>(std::move(file))) {
  Open& o = *open_;
  // Building the reader reads the header, so a header error names file and line; AboutFile returns
  // or throws, so the accessors below always find a reader.
  AboutFile(o.file.Name(), &o.file.Stream(),
            [&] { o.reader = std::make_unique<TDataSetReader>(o.scratch, o.file.Stream()); });
}

DataSetInput::~DataSetInput() = default;

const DataSetHeader& DataSetInput::Header() const { return open_->reader->Header(); }

std::int64_t DataSetInput::RowsLeft() const { return open_->reader->RowsLeft(); }

const std::string& DataSetInput::Name() const { return open_->file.Name(); }

void DataSetInput::RefuseNaNInputs(int columns) { open_->reader->RefuseNaNInputs(columns); }

int DataSetInput::Read(int rows, std::unique_ptr<Data>& first) {
  Open& o = *open_;
  std::unique_ptr<Data> second;
  return AboutFile(o.file.Name(), &o.file.Stream(), [&] { return o.reader->ReadRows(rows, first, second); });
}

void CheckDataFits(const std::string& name, long inputs, long expected, int networkInputs, int networkOutputs,
                   bool needExpected) {
  // Extra input columns pass (5 for a network of 4 inputs), but expected outputs must match
  // exactly, so 2 against 3 is refused.
  if (inputs < networkInputs) {
    throw CommandError(name + ": the data set has " + std::to_string(inputs) +
                       " input columns where the network reads " + std::to_string(networkInputs));
  }
  if (needExpected && expected == 0) throw CommandError(name + ": the data set has no expected outputs");
  if (expected > 0 && expected != networkOutputs) {
    throw CommandError(name + ": the data set has " + std::to_string(expected) +
                       " expected outputs where the network has " + std::to_string(networkOutputs));
  }
}

std::unique_ptr<Data> ReadWholeDataSet(const std::string& path) {
  DataSetInput input(path);
  std::unique_ptr<Data> first;
  // All remaining rows are read as one stretch, so the whole set is held in memory.
  input.Read(static_cast<int>(input.RowsLeft()), first);
  return first;
}

std::string LabelPathFor(const std::string& networkPath) {
  if (networkPath == "-") return {};
  std::filesystem::path path(networkPath);
  if (path.extension() == ".labels") return {};
  // Only the last extension is replaced: nets/a.b.mirk becomes nets/a.b.labels.
  return path.replace_extension(".labels").string();
}

namespace {

// The labels of a label file, which must fit the network.
std::unique_ptr<TMirkLabel> ReadFittingLabels(const std::string& path, const TMirk& network) {
  std::ifstream in;
  OpenForReading(in, path);
  std::unique_ptr<TMirkLabel> labels;
  AboutFile(path, &in, [&] { ReadLabels(in, labels); });
  int inputs, conditions, rules, actions, outputs;
  std::vector<int> inputMF, outputMF;
  network.GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
  // A label file that reads but has other counts, or other membership counts per variable, is
  // refused.
  if (labels->GetNumInputs() != inputs || labels->GetNumOutputs() != outputs ||
      !SameCounts(labels->GetInputMF(), inputMF) || !SameCounts(labels->GetOutputMF(), outputMF)) {
    throw CommandError(path +
                       ": the labels do not fit the network (other inputs, outputs or membership counts)");
  }
  return labels;
}

}  // namespace

StoredLabels FindLabels(const std::string& labelsOption, const std::string& networkPath, const TMirk& network) {
  if (!labelsOption.empty()) return {ReadFittingLabels(labelsOption, network), labelsOption};
  const std::string beside = LabelPathFor(networkPath);
  std::error_code ec;
  // An error from exists stays in ec and counts as no file, falling through to the defaults.
  if (!beside.empty() && std::filesystem::exists(beside, ec)) {
    try {
      return {ReadFittingLabels(beside, network), beside};
    } catch (const CommandError& e) {
      std::cerr << "mirk: warning: " << e.what() << "; default names used instead" << std::endl;
    }
  }
  return {GenerateLabels(network), {}};
}

std::unique_ptr<TMirkLabel> LabelsFor(const std::string& labelsOption, const std::string& networkPath,
                                      const TMirk& network) {
  // The StoredLabels temporary lives to the end of this full expression, so its labels are still
  // owned while DecodedLabels reads them.
  return DecodedLabels(*FindLabels(labelsOption, networkPath, network).labels);
}

}  // namespace mirk::tool

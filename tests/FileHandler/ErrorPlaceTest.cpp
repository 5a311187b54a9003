// Where a file error happened: the file an operation opened, and the line
// the reader had reached. The message stays the fixed text alone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "Common/Exceptions.h"
#include "FileHandler/Filer.h"
#include "FileHandler/LabelFile.h"
#include "FileHandler/NetworkFile.h"
#include "FileHandler/NetworkWriter.h"
#include "FileHandler/TFuzzyMFFiler.h"
#include "Mirk/TMirk.h"
#include "NeuralNets/TBasicNetwork.h"
#include "support/FileText.h"

namespace mirk {
namespace {

using test::ScratchPath;
using test::WriteFile;

// Runs `read` and returns the FileTools::Error it must throw.
FileTools::Error Caught(const std::function<void()>& read) {
  // Returns the error so the caller can inspect its message, line, stream and file name.
  try {
    read();
  } catch (const FileTools::Error& e) {
    return e;
  }
  ADD_FAILURE() << "no FileTools::Error";
  // After the failure is recorded, an empty error is returned so the caller's checks still have an
  // object to compare.
  return FileTools::Error("", nullptr);
}

using StreamReader = std::function<void(std::istream&)>;

void ReadNetworkFrom(std::istream& in) {
  ScratchBuffer buffer;
  ReadNetwork(buffer, in);
}
void ReadLabelsFrom(std::istream& in) {
  std::unique_ptr<TMirkLabel> labels;
  ReadLabels(in, labels);
}
void ReadMFListFrom(std::istream& in) {
  std::unique_ptr<TMFSetList> list;
  TFuzzyMFFiler().LoadMFList(in, list);
}
void ReadDataSetsFrom(std::istream& in) {
  ScratchBuffer buffer;
  std::unique_ptr<Data> first, second;
  ReadDataSets(buffer, in, first, second);
}

// One reader fed one text, with the message and the line the error must report.
struct LineCase {
  const char* reader;
  StreamReader read;
  std::string text;
  std::string message;
  long line;
};

// Faults on the first line, in the middle, at the end of a line and at the
// end of the text, for each file reader.
const LineCase kLineCases[] = {
    {"network", ReadNetworkFrom, "[Bogus]\n", "[NEURALNETWORK] expected", 1},
    {"network", ReadNetworkFrom, "/* a\n comment\n */ [NeuralNetwork]\n[NetworkType = MIRK]\n\n[Frobnicate = 3]\n",
     "[NETWORKINFORMATION] expected", 6},
    {"network", ReadNetworkFrom, "[NeuralNetwork]\n[NetworkType = MIRK]\n", "Unexpected end of file", 2},
    {"labels", ReadLabelsFrom, "[MirkLabels]\n[StructureInfo]\n[Inputs = many]\n", "integer-expected", 3},
    {"MF list", ReadMFListFrom, "[MFList]\n\n[MFListInfo]\n[VariablesRepresented = x]\n",
     "integer-expected", 4},
    {"data set", ReadDataSetsFrom,
     "[DataSet]\n[Inputs = 2]\n[Rows = 2]\n[Data]\n1 2\n3 three\n[~Data]\n[~DataSet]\n",
     "number-expected", 6},
};

TEST(FileErrorPlace, StreamReadersGiveTheLineTheyReached) {
  for (const LineCase& c : kLineCases) {
    std::istringstream in(c.text);
    const FileTools::Error e = Caught([&] { c.read(in); });
    EXPECT_EQ(e.GetMessage(), c.message) << c.reader << ": " << c.text;
    EXPECT_EQ(e.GetLine(), c.line) << c.reader << ": " << c.text;
    // A stream reader opened no file, so the error holds the stream it was given and an empty file
    // name.
    EXPECT_EQ(e.GetStream(), &in) << c.reader;
    EXPECT_EQ(e.GetFileName(), "") << c.reader;
  }
}

// A pipe cannot seek back to count: the line is unknown rather than wrong.
TEST(FileErrorPlace, StreamThatCannotSeekHasNoLine) {
  // Both seek functions report failure with -1, which is how a pipe behaves.
  struct Pipe : std::stringbuf {
    explicit Pipe(const std::string& text) : std::stringbuf(text) {}
    pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return pos_type(-1); }
    pos_type seekpos(pos_type, std::ios::openmode) override { return pos_type(-1); }
  } pipe("[NeuralNetwork]\n[NetworkType = MIRK]\n[Frobnicate = 3]\n");
  std::istream in(&pipe);
  const FileTools::Error e = Caught([&] { ReadNetworkFrom(in); });
  EXPECT_EQ(e.GetMessage(), "[NETWORKINFORMATION] expected");
  EXPECT_EQ(e.GetLine(), 0);
}

// The count leaves the reader where it stood, so a caller can go on.
TEST(FileErrorPlace, LineReachedKeepsThePosition) {
  std::istringstream in("a\nb\nc\n");
  in.seekg(4);  // just after the second line break: still on line 2
  EXPECT_EQ(FileTools::LineReached(in), 2);
  // Counting must restore the read position afterwards, or a caller going on would read from the
  // wrong place.
  EXPECT_EQ(in.tellg(), 4);
  in.seekg(0);
  EXPECT_EQ(FileTools::LineReached(in), 1);
}

TEST(FileErrorPlace, OperationsThatOpenTheFileNameIt) {
  // A path inside a folder that does not exist, so opening it fails for reading and for writing
  // alike.
  const std::string missing = ScratchPath("error-place", "no-such-folder").string() + "/x.mirk";
  const std::string broken = ScratchPath("error-place", "broken.mirk").string();
  WriteFile(broken, "[NeuralNetwork]\n[NetworkType = MIRK]\n\n[Frobnicate = 3]\n");
  const std::string brokenData = ScratchPath("error-place", "broken.data").string();
  WriteFile(brokenData, "[DataSet]\n[Inputs = 1]\n[Rows = 1]\n[Data]\nx\n[~Data]\n[~DataSet]\n");
  const std::string word = ScratchPath("error-place", "word.data").string();
  WriteFile(word, "\n\nword\n");

  struct Case {
    const char* what;
    std::function<void()> run;
    std::string file;
    std::string message;
    long line;
  };
  const int inputMF[] = {3, 2};
  const int outputMF[] = {3};
  // A small network so that SaveNetwork has something to write.
  TMirk net(2, inputMF, 4, outputMF, 1);
  const Case cases[] = {
      {"load missing", [&] { ScratchBuffer b; LoadNetwork(b, missing); }, missing, "Error on File Open", 0},
      {"load broken", [&] { ScratchBuffer b; LoadNetwork(b, broken); }, broken, "[NETWORKINFORMATION] expected", 4},
      {"save into missing folder", [&] { ScratchBuffer b; SaveNetwork(b, missing, net); }, missing,
       "Error on File Open", 0},
      {"save onto a full disk", [&] { ScratchBuffer b; SaveNetwork(b, "/dev/full", net); }, "/dev/full",
       "Error on File Write", 0},
      {"load data set", [&] {
         ScratchBuffer b;
         std::unique_ptr<Data> first, second;
         LoadDataSets(b, brokenData, first, second);
       }, brokenData, "number-expected", 5},
      {"load data set rows", [&] {
         ScratchBuffer b;
         std::unique_ptr<Data> first, second;
         std::int64_t offset = 0;
         LoadDataSetsRows(b, brokenData, offset, 1, first, second);
       }, brokenData, "number-expected", 5},
      {"identify", [&] { ScratchBuffer b; IdentifyFile(b, word); }, word, "start of block expected", 3},
  };
  // Open and write failures have no line (0). Read faults give the line of the named file.
  for (const Case& c : cases) {
    const FileTools::Error e = Caught(c.run);
    EXPECT_EQ(e.GetMessage(), c.message) << c.what;
    EXPECT_EQ(e.GetFileName(), c.file) << c.what;
    EXPECT_EQ(e.GetLine(), c.line) << c.what;
    // Operations that open a path close their stream before the error reaches the caller, so it
    // keeps the path and no stream.
    EXPECT_EQ(e.GetStream(), nullptr) << c.what;  // the file's stream is gone
  }
}

}  // namespace
}  // namespace mirk

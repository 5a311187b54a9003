// The data set file: the rows of up to two data objects side by side (input
// values with expected outputs or a label list; generated outputs or a label
// list with their errors), read whole or a stretch at a time, and written.
// The grammar is in doc/DataSetFile.md.
//
// A malformed file never ends the process: the header's faults are status
// codes, every other fault a FileTools::Error. Declared sizes are checked
// against the file's remaining bytes and DataSetLimits before anything is
// allocated; where the stream cannot tell its remaining bytes, memory
// follows the rows as they are read.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "Common/Export.h"
#include "DataObject/Data.h"
#include "FileHandler/ParseTools.h"
#include "KQmessage/KQML.h"

namespace mirk {

// Status codes of the data set file operations.
inline constexpr int SUCCESS = 0;
inline constexpr int ERR_FILE_OPEN = -81;   // cannot be opened (or created)
inline constexpr int ERR_FORMAT = -82;      // header not as required, or an unwanted second object
inline constexpr int ERR_SIZE = -83;        // negative row count, objects of different row counts
inline constexpr int ERR_FILE_WRITE = -84;  // writing failed (disk full, file gone)

// A "Labels" column in the header.
inline constexpr long kLabelColumns = -1;

// The header's five values. rows is -1 when the file gives none; an output
// count of kLabelColumns means a label list per row in place of numbers.
struct MIRK_API DataSetHeader {
  long rows = -1;
  long inputs = 0;
  long expectedOutputs = 0;
  long generatedOutputs = 0;
  long errors = 0;
};

// Bounds on what a file may ask the reader to allocate, besides the file's
// own size (every number takes at least two bytes of it, every label list
// two): the rows of a stretch and the reader's buffers for one row. A file
// over the limit is a format error naming it.
struct MIRK_API DataSetLimits {
  std::uint64_t maxBytes = std::uint64_t{1} << 33;
  // From a stream that cannot tell its length, where the file's size cannot
  // vouch for the rows: what a stretch may allocate before the rows that
  // fill it are read (or one row, once it has been).
  std::uint64_t aheadBytes = std::uint64_t{1} << 20;
};

// ---- Reading --------------------------------------------------------------

// Reads the whole file into new objects; both are reset first. The first
// object holds the inputs and the expected outputs (or their label lists),
// the second the generated outputs (or their label lists) as inputs and the
// errors as outputs; an object without columns or labels is not created.
// Each cursor stands at its newest row. The parameter structure is released
// at once. ERR_FILE_OPEN when the file cannot be opened; format errors throw
// FileTools::Error with the file name and the line, and no stream (it is
// closed once the error leaves). The stream readers below give their
// errors the line the reader had reached.
MIRK_API int LoadDataSets(ScratchBuffer& buffer, const std::string& fileName, std::unique_ptr<Data>& first,
                          std::unique_ptr<Data>& second, std::unique_ptr<TKQstructure> params = nullptr,
                          const DataSetLimits& limits = {});
// The same from the stream's position; the file must end after the block.
MIRK_API int ReadDataSets(ScratchBuffer& buffer, std::istream& in, std::unique_ptr<Data>& first,
                          std::unique_ptr<Data>& second, const DataSetLimits& limits = {});
// LoadDataSets for a file with a first object only: ERR_FORMAT (and no
// object) when the file also holds a second.
MIRK_API int LoadDataSet(ScratchBuffer& buffer, const std::string& fileName, std::unique_ptr<Data>& data,
                         const DataSetLimits& limits = {});

// Reads at most rowCount rows starting `offset` bytes after the data block's
// start tag; on return offset is that of the first row not read, so that
// repeated calls walk the file. The stretch ends early, without error, at
// the data block's end tag: a call past the last row reads none. Objects
// have room for the rows requested that the rest of the file can hold; an
// object is created only when it has columns, and label lists of objects
// not created are read and dropped. A negative offset or rowCount, or an
// offset past the file's end, is ERR_SIZE.
MIRK_API int LoadDataSetsRows(ScratchBuffer& buffer, const std::string& fileName, std::int64_t& offset,
                              int rowCount, std::unique_ptr<Data>& first, std::unique_ptr<Data>& second,
                              const DataSetLimits& limits = {});
// The first object only; the second is read and dropped.
MIRK_API int LoadDataSetRows(ScratchBuffer& buffer, const std::string& fileName, std::int64_t& offset,
                             int rowCount, std::unique_ptr<Data>& data, const DataSetLimits& limits = {});

// Reads a data set file front to back from a stream, a stretch of rows at
// a time, without seeking, so that standard input or a pipe serves as well
// as a file and memory holds one stretch whatever the file's size. The
// stream must be able to put back the one character just read (a
// std::filebuf on a file and a std::stringbuf can; a buffer over a pipe
// must keep it). The stretches together are the rows ReadDataSets reads,
// and malformed input throws the FileTools::Error that ReadDataSets would,
// in the stretch where it is found.
class MIRK_API TDataSetReader {
 public:
  // Reads the file's start through the data block's start tag (the stream
  // stays the caller's and must outlive the reader).
  TDataSetReader(ScratchBuffer& buffer, std::istream& in, const DataSetLimits& limits = {});
  TDataSetReader(const TDataSetReader&) = delete;
  TDataSetReader& operator=(const TDataSetReader&) = delete;
  ~TDataSetReader();

  // rows is the count the file declares.
  const DataSetHeader& Header() const noexcept;
  std::int64_t RowsLeft() const noexcept;

  // From the next row on, a NaN among a row's first `columns` inputs is a
  // format error where it stands: "Input 2 of row 7 is NaN" (both counted
  // from 1 in the file). For callers that cannot give such a row a
  // meaning, such as recall; 0 (the default) accepts every value.
  void RefuseNaNInputs(int columns) noexcept;

  // Reads the next min(rowCount, RowsLeft()) rows into new objects with
  // room for exactly as many, made as ReadDataSets makes them (created when
  // they have columns or labels, cursor at the newest row). The call that
  // reads the last row also reads the end tags and the end of input, so a
  // malformed end fails there. Returns the rows read: 0, with empty
  // objects, once the file is done. A negative rowCount is ERR_SIZE. From
  // a stream that cannot tell its length, the objects are made as the rows
  // come, piece by piece, and joined; so a file declaring more rows or
  // columns than it holds claims memory only for what it has.
  int ReadRows(int rowCount, std::unique_ptr<Data>& first, std::unique_ptr<Data>& second);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// What the file is, as a new structure: "data" with the integer fields
// "rows", "inputs", "actual-outputs", "calc-outputs", "errors" (-1 for a
// "Labels" column); "network" for a "Network" or "NeuralNetwork" block;
// otherwise "error" with "type" "file-read-error", "bad-header", or
// "unknown-header" and "header" (the block name as written). A file that
// does not start with a block throws FileTools::Error.
MIRK_API std::unique_ptr<TKQstructure> IdentifyFile(ScratchBuffer& buffer, const std::string& fileName);

// Reads the header's entries from the stream (inside the "DataSet" block
// `block`): "Inputs", "ExpectedOutputs", "GeneratedOutputs", "Error" in this
// order, each at most once, "Rows" anywhere. Any other key, a key out of
// order or repeated, or an entry with further parts is ERR_FORMAT, with that
// entry in `next`. A negative or "Labels" value for "Inputs", "Error" or
// "Rows" throws "No labels in inputs". On SUCCESS `next` is the statement
// that ended the entries.
MIRK_API int ReadDataSetHeader(ScratchBuffer& buffer, std::istream& in, std::string_view block,
                               DataSetHeader& header, Statement& next);

// A label list "[", then per label its name and a blank (value exactly 1.0)
// or name=value with 9 decimals and a blank, then "]" and a blank. Names
// must be single tokens of the structured text: otherwise TException
// ("Label name is not a single token", "Bad Parameter", "WriteLabelList")
// before anything is written; the writers below check the same way. A
// first name that begins with "~" gets a blank after the "[", which would
// otherwise read as an end tag.
MIRK_API void WriteLabelList(std::ostream& out, const TLabelList& labels);
// Reads one list from the stream's position (separators and comments
// first): bare names count 1.0, name=value parts their value, a repeated
// name accumulates. "Label list expected" when no "[" comes.
MIRK_API TLabelList ReadLabelList(ScratchBuffer& buffer, std::istream& in);

// ---- Writing ----------------------------------------------------------------
// The writers return ERR_FILE_OPEN when the file cannot be created or opened
// for appending and ERR_FILE_WRITE when writing fails.

// A whole file: header, one line per allocated row (index order, occupied or
// not), trailer. ERR_SIZE, before the file is touched, when both objects
// are given with different row counts or neither is given. An object that
// keeps labels must have no columns where its list stands: otherwise
// TException ("First object keeps labels and has output columns" or
// "Second object keeps labels and has input columns", "Bad Parameter",
// "SaveDataSets"; the writers below likewise with their own names), before
// the file is touched.
MIRK_API int SaveDataSets(const std::string& fileName, const Data* first, const Data* second,
                          std::unique_ptr<TKQstructure> params = nullptr);
// SaveDataSets to a stream; ERR_FILE_WRITE when the stream fails.
MIRK_API int WriteDataSets(std::ostream& out, const Data* first, const Data* second);
// Creates or empties the file and writes the header through the data
// block's start tag. A negative row count is ERR_SIZE, nothing written.
MIRK_API int WriteDataSetHeader(const std::string& fileName, int inputs, int expectedOutputs,
                                int generatedOutputs, int errors, int rows);
// Appends one line per row: inputs, then the expected outputs or the first
// object's list; the generated outputs or the second object's list, then
// the errors. Numbers in the general format with 15 significant digits,
// each followed by a blank; groups parted by two more blanks.
MIRK_API int AppendDataRows(const std::string& fileName, const Data* first, const Data* second,
                            std::unique_ptr<TKQstructure> params = nullptr);
// Appends the end tags of the data block and the data set block.
MIRK_API int WriteDataSetTrailer(const std::string& fileName);

// The same three steps on a stream, for a file written a stretch at a time
// (to standard output, say): the header, AppendDataRows for each stretch,
// the trailer give the bytes SaveDataSets gives for all the rows at once.
// ERR_FILE_WRITE once the stream has failed.
MIRK_API int WriteDataSetHeader(std::ostream& out, int inputs, int expectedOutputs, int generatedOutputs,
                                int errors, int rows);
MIRK_API int AppendDataRows(std::ostream& out, const Data* first, const Data* second);
MIRK_API int WriteDataSetTrailer(std::ostream& out);

}  // namespace mirk

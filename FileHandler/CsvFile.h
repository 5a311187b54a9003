// CSV files as spreadsheets and pandas write them: a header row of names,
// then rows of fields, read a stretch at a time and written back. The
// grammar the reader accepts is in doc/CsvFile.md.
//
// The reader only splits fields; what a field means (a number, a category,
// a missing value) is decided by the column plan (FileHandler/CsvPlan.h).
// Every fault of a file is a FileTools::Error that carries the file's name
// as the caller gave it, the line where the fault was found and a message
// naming the column, e.g. `Row has 3 fields where the header has 4: column
// "age" is missing`.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Export.h"

namespace mirk {

struct MIRK_API CsvOptions {
  // The byte between fields. 0 detects it from the first line: of comma,
  // semicolon and tab, the one that stands most often outside quotes (a
  // tie goes to the comma, then the semicolon); a line with none of them
  // is a single column. A delimiter given must not be a quote or a line
  // break.
  char delimiter = 0;
  // false: the file starts with its first row and the columns have no
  // names; the first row gives the column count.
  bool header = true;
  // Named by every error, e.g. the path or "standard input".
  std::string fileName;
  // Bytes one stretch of rows may hold in memory (field texts and their
  // bookkeeping), and the header with them. A longer stretch fails with
  // "CSV rows exceed the reader's limit of N bytes"; ask for fewer rows.
  std::uint64_t maxBytes = std::uint64_t{1} << 30;
};

// A stretch of rows, every row with the same number of fields. A field is
// its text as read: quotes taken off, doubled quotes made single, line
// breaks inside quotes kept.
class MIRK_API CsvRows {
 public:
  int Size() const noexcept { return static_cast<int>(lines_.size()); }
  int Columns() const noexcept { return columns_; }
  // row and column must lie within Size() and Columns() (checked). The
  // view lives until the rows change.
  std::string_view Field(int row, int column) const;
  // The row's fields in column order.
  std::vector<std::string_view> Fields(int row) const;
  // The line (from 1) on which the row starts.
  long Line(int row) const;
  // Bytes held: the field texts and their bookkeeping.
  std::uint64_t Bytes() const noexcept;

  // Removes every row; the column count stays, the storage is kept.
  void Clear() noexcept;
  // Appends a row of exactly Columns() fields (checked); the first row of
  // an empty object sets Columns().
  void AppendRow(std::span<const std::string_view> fields, long line);

 private:
  friend class TCsvReader;
  int columns_ = 0;
  std::string text_;                // every field's text, one after another
  std::vector<std::size_t> ends_;   // end of field i of the stretch in text_
  std::vector<long> lines_;         // the line each row starts on
};

// What a file's first line says about it: the column names, how the
// fields are delimited, and where errors point.
struct MIRK_API CsvHeader {
  // The names as written (an empty name is a column without one, such as
  // the row index pandas writes first); without a header row, as many
  // empty names as the first row has fields.
  std::vector<std::string> names;
  bool hasHeader = true;
  long line = 0;  // the header's line, or without one the first row's
  std::string fileName;
  char delimiter = ',';
  // "\r\n" when the first line ended so, else "\n": for writing a file
  // like the one read.
  std::string lineEnd = "\n";

  int Columns() const noexcept { return static_cast<int>(names.size()); }
  // The column of that name (exact bytes), or -1. A column without a name
  // cannot be found.
  int FindColumn(std::string_view name) const noexcept;
  // The same, but a name not in the header fails: `Column "price" is not
  // in the header`, at the header's line.
  int RequireColumn(std::string_view name) const;
  // How errors name a column: `column "price"`, or `column 3` (from 1)
  // for one without a name.
  std::string ColumnLabel(int column) const;
  // Throws FileTools::Error with the file's name, `line` and the message.
  [[noreturn]] void Fail(long line, std::string message) const;
};

// Reads a CSV file front to back from a stream, without seeking, so that
// standard input or a pipe serves as well as a file. The stream stays the
// caller's and must outlive the reader; the reader reads ahead of the rows
// it has handed out, so nothing else should read the stream meanwhile.
//
// Accepted: a UTF-8 byte order mark first; lines ended by LF, CRLF or CR;
// empty lines anywhere (skipped); RFC 4180 quotes. Refused, each with the
// line and the column: a row with more or fewer fields than the header, a
// quote that is never closed, a quote inside an unquoted field, text after
// a closing quote, a header that names a column twice, a file with no
// header ("The file is empty") or with no rows after it ("The file has a
// header but no rows").
class MIRK_API TCsvReader {
 public:
  // Reads the header (or, without one, the first row, which the first
  // stretch then returns). A delimiter that cannot be one is a TException
  // ("Delimiter must not be a quote, a line break or NUL", "Bad
  // Parameter", "TCsvReader").
  TCsvReader(std::istream& in, const CsvOptions& options = {});
  TCsvReader(const TCsvReader&) = delete;
  TCsvReader& operator=(const TCsvReader&) = delete;
  ~TCsvReader();

  const CsvHeader& Header() const noexcept;

  // Replaces `rows` with the next at most rowCount rows (storage is
  // reused). Returns the rows read: fewer than asked only at the end of
  // the file, 0 once it is done. A row is handed out as soon as its line
  // ends, without waiting for the next, so a pipe's rows come through as
  // they arrive. rowCount <= 0 reads none.
  int ReadRows(int rowCount, CsvRows& rows);
  // The end of the file was reached: ReadRows returned fewer rows than
  // asked.
  bool Done() const noexcept;
  // Rows handed out so far.
  std::int64_t RowsRead() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether a field stands for a missing value as pandas reads one by
// default: empty, "NA", "nan", "NaN", "NULL", "null", "None", "N/A",
// "n/a", "#N/A", "#N/A N/A", "#NA", "<NA>", "-NaN", "-nan", "1.#IND",
// "-1.#IND", "1.#QNAN", "-1.#QNAN" (case as listed), or any number text
// that reads as a NaN.
MIRK_API bool IsCsvMissing(std::string_view field) noexcept;

// A field as a number in the C locale: blanks and tabs around it are
// allowed, then an optional sign and a decimal number with an optional
// exponent, or "inf"/"infinity" (any case). False for anything else,
// a missing value included.
MIRK_API bool ParseCsvNumber(std::string_view field, double& value) noexcept;

// A text in double quotes for an error message: control bytes shown as
// \xHH, and more than 60 bytes cut with "..." so a message stays a line.
MIRK_API std::string CsvQuoted(std::string_view text);

// Writes CSV a row at a time: fields quoted where RFC 4180 needs it (a
// delimiter, a quote, CR or LF inside; quotes doubled), and where a reader
// would otherwise take them apart differently: in the first row and in a
// row of one field, a comma, semicolon or tab too (the delimiter is
// detected there); a row of one empty field as "" (an empty line is
// skipped); a first field that begins with a byte order mark. What a
// TCsvReader reads back is the same fields. Rows collect in a
// buffer that goes to the stream in large pieces; Flush() writes the rest
// and tells whether the stream took everything. The destructor flushes
// too, but a caller that wants to know about a failed write calls Flush.
class MIRK_API TCsvWriter {
 public:
  // delimiter as TCsvReader's (no quote or line break: TException
  // "Delimiter must not be a quote, a line break or NUL", "Bad Parameter",
  // "TCsvWriter"); lineEnd "\n" or "\r\n".
  explicit TCsvWriter(std::ostream& out, char delimiter = ',', std::string_view lineEnd = "\n");
  TCsvWriter(const TCsvWriter&) = delete;
  TCsvWriter& operator=(const TCsvWriter&) = delete;
  ~TCsvWriter();

  // A header row: a row of the names.
  void WriteHeader(std::span<const std::string> names);

  // A row built field by field, ended by EndRow.
  void Field(std::string_view text);
  // Every field of a row as read.
  void Fields(const CsvRows& rows, int row);
  // Shortest text that reads back as the same double; "nan" for a NaN
  // (read back as missing), "inf" and "-inf".
  void Number(double value);
  // precision significant digits, as "%.*g" (1 to 17, checked).
  void Number(double value, int precision);
  void EndRow();

  // Writes what is buffered; false once the stream has failed.
  bool Flush();

 private:
  void AppendField(std::string_view text, bool alone);

  std::ostream& out_;
  char delimiter_;
  std::string lineEnd_;
  std::string special_;   // bytes that make a field quoted
  std::string buffer_;
  std::string first_;     // the row's first field, until it is known whether it stands alone
  int rowFields_ = 0;
  bool firstRow_ = true;  // nothing written yet
  std::string number_;
};

}  // namespace mirk

// The failure records of the library and its case-insensitive comparison.
// TException and FileTools::Error are std::exceptions whose what() is their
// message (after the file's place, for a file error that knows it); the
// command catches them separately and prints each its own way.
#pragma once

#include <exception>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Common/Export.h"

namespace mirk {

class TKQstructure;

// An operation rejected an argument. Any text may be null (a default-built
// exception has none); accessors return nullptr for a null text, what() an
// empty text. Copies share nothing with their source.
class MIRK_API TException : public std::exception {
 public:
  TException();
  TException(const char* message, const char* category);
  // Every throw of the library uses this form, without detail.
  TException(const char* message, const char* category, const char* where);
  TException(const char* message, const char* category, const char* where,
             std::unique_ptr<TKQstructure> detail);
  TException(const TException& other);
  TException& operator=(const TException& other);
  TException(TException&& other) noexcept;
  TException& operator=(TException&& other) noexcept;
  ~TException() override;

  const char* what() const noexcept override;
  const char* GetMessage() const noexcept;
  const char* GetCategory() const noexcept;
  const char* GetWhere() const noexcept;
  const TKQstructure* GetDetail() const noexcept { return detail_.get(); }

 private:
  std::optional<std::string> message_;
  std::optional<std::string> category_;
  std::unique_ptr<TKQstructure> detail_;
  std::optional<std::string> where_;
};

namespace FileTools {

// A text file does not follow its format, or cannot be opened or written.
// The message is the fixed text of the fault alone; where it happened comes
// apart from it:
// - the stream being read (not owned; null once the stream is gone, as
//   for every error leaving an operation that opened the file itself);
// - the file name, when the failing operation opened the file by name;
// - the line (from 1) of the statement where a reader found the fault:
//   the line the reader had reached, which for a fault found at the end of
//   a statement is that statement's line. 0 when unknown: an error not
//   about a place in a text (the file cannot be opened), or a stream that
//   cannot seek back to count its lines.
class MIRK_API Error : public std::exception {
 public:
  Error(std::string message, std::istream* stream) : message_(std::move(message)), stream_(stream) {}
  Error(std::string message, std::istream* stream, std::string fileName, long line)
      : message_(std::move(message)), stream_(stream), fileName_(std::move(fileName)), line_(line) {
    // A handler that knows only std::exception still learns which file.
    // (Appended piece by piece: g++ 12 -O3 warns falsely of prepending.)
    if (!fileName_.empty()) {
      place_ = fileName_;
      if (line_ > 0) place_.append(":").append(std::to_string(line_));
      place_.append(": ").append(message_);
    }
  }

  // The message, after the file name and the line when they are known:
  // "examples/missing.mirk: Error on File Open", "fan.mirk:12: End Tag
  // expected".
  const char* what() const noexcept override { return place_.empty() ? message_.c_str() : place_.c_str(); }
  // The fault's own text alone, as Tagwright prints it.
  const std::string& GetMessage() const noexcept { return message_; }
  std::istream* GetStream() const noexcept { return stream_; }
  const std::string& GetFileName() const noexcept { return fileName_; }
  long GetLine() const noexcept { return line_; }

 private:
  std::string message_;
  std::istream* stream_;
  std::string fileName_;
  long line_ = 0;
  std::string place_;  // what(), when the file is known
};

// Where a reader stands in `in` as a line number from 1: the newlines before
// the last character it consumed, plus one, so that a reader that stopped
// just after a line break is still on the line it was reading. 0 when the
// stream cannot seek back to its start. The position is kept. The readers
// give their errors this line.
MIRK_API long LineReached(std::istream& in);

}  // namespace FileTools

// Compares after ASCII upper-casing, byte by byte as unsigned values; a text
// that is a prefix of the other sorts first. Returns -1, 0 or 1.
MIRK_API int strcasecmp(std::string_view a, std::string_view b) noexcept;

}  // namespace mirk

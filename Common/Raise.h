// Internal to the library, not installed.
// The one place the library raises its failures: an argument an operation
// refuses (TException) and a text that breaks its file format
// (FileTools::Error). Every throw of the library goes through these.
#pragma once

#include <iosfwd>
#include <string>

namespace mirk {

// The categories of TException in use.
inline constexpr char kBadParameter[] = "Bad Parameter";
inline constexpr char kNullPointerParameter[] = "Null Pointer Parameter";
inline constexpr char kInvalidParameter[] = "Invalid Parameter";
inline constexpr char kBadFormat[] = "Bad Format";
inline constexpr char kBadFileData[] = "Bad File Data";

// Throws TException(message, category, where), without detail. where is the
// qualified name of the refusing operation, e.g. "TMirk::GetWeightValue".
[[noreturn]] void Refuse(const char* message, const char* category, const char* where);
// The usual case: a number or index out of range (kBadParameter).
[[noreturn]] void Refuse(const char* message, const char* where);

namespace FileTools {

// Throws Error(message, stream): stream is the one whose text broke the
// format, or null where no stream is left to point at.
[[noreturn]] void Fail(std::istream* stream, std::string message);
[[noreturn]] void Fail(std::istream& in, std::string message);
// The same with the place already known: the file's name and the line.
[[noreturn]] void Fail(std::istream* stream, std::string message, std::string fileName, long line);

// Called in a catch block of a reader of `in`, once the scanner has handed
// back what it consumed: rethrows the exception in flight, a FileTools::Error
// about `in` that has no line yet with LineReached(in) (Common/Exceptions.h)
// added.
[[noreturn]] void RethrowWithLine(std::istream& in);

// Called in a catch block of an operation that opened fileName itself and
// whose stream ends with it: rethrows the exception in flight, a
// FileTools::Error with the file name and no stream. An error about `in`
// (the file's stream, while it is still open) that has no line yet gets
// LineReached(in).
[[noreturn]] void RethrowAboutFile(const std::string& fileName, std::istream* in = nullptr);

}  // namespace FileTools

}  // namespace mirk

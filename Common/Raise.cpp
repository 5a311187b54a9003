/*
 * Throws the library's two failure types and rethrows a FileTools::Error in flight with its place
 * filled in. The Rethrow functions must run inside a catch block: their bare throw raises the
 * current exception again, so any exception that is not an Error passes through them unchanged.
 */
#include "Common/Raise.h"

#include <utility>

#include "Common/Exceptions.h"

namespace mirk {

void Refuse(const char* message, const char* category, const char* where) {
  throw TException(message, category, where);
}

void Refuse(const char* message, const char* where) { Refuse(message, kBadParameter, where); }

void FileTools::Fail(std::istream* stream, std::string message) { throw Error(std::move(message), stream); }

void FileTools::Fail(std::istream& in, std::string message) { Fail(&in, std::move(message)); }

void FileTools::Fail(std::istream* stream, std::string message, std::string fileName, long line) {
  throw Error(std::move(message), stream, std::move(fileName), line);
}

void FileTools::RethrowWithLine(std::istream& in) {
  try {
    throw;
  } catch (const Error& e) {
    // An error about another stream, or one that already has its line, goes on as it is.
    if (e.GetStream() != &in || e.GetLine() != 0) throw;
    throw Error(e.GetMessage(), e.GetStream(), e.GetFileName(), LineReached(in));
  }
}

void FileTools::RethrowAboutFile(const std::string& fileName, std::istream* in) {
  try {
    throw;
  } catch (const Error& e) {
    const bool count = in != nullptr && e.GetStream() == in && e.GetLine() == 0;
    // The stream pointer is dropped because the stream ends with the operation; an error that
    // already had a line keeps it.
    throw Error(e.GetMessage(), nullptr, fileName, count ? LineReached(*in) : e.GetLine());
  }
}

}  // namespace mirk

#include "Common/Raise.h"

#include <algorithm>
#include <istream>
#include <streambuf>
#include <utility>
#include <vector>

#include "Common/Exceptions.h"

namespace mirk {

void Refuse(const char* message, const char* category, const char* where) {
  throw TException(message, category, where);
}

void Refuse(const char* message, const char* where) { Refuse(message, kBadParameter, where); }

void FileTools::Fail(std::istream* stream, std::string message) { throw Error(std::move(message), stream); }

void FileTools::Fail(std::istream& in, std::string message) { Fail(&in, std::move(message)); }

long FileTools::LineReached(std::istream& in) {
  std::streambuf* buf = in.rdbuf();
  if (buf == nullptr) return 0;
  const std::streamoff end = buf->pubseekoff(0, std::ios::cur, std::ios::in);
  if (end < 0 || buf->pubseekpos(0, std::ios::in) != 0) return 0;
  long line = 1;
  std::vector<char> chunk(std::size_t{1} << 16);
  for (std::streamoff left = end > 0 ? end - 1 : 0; left > 0;) {
    const std::streamsize n = buf->sgetn(
        chunk.data(), std::min<std::streamoff>(left, static_cast<std::streamoff>(chunk.size())));
    if (n <= 0) break;
    line += static_cast<long>(std::count(chunk.data(), chunk.data() + n, '\n'));
    left -= n;
  }
  buf->pubseekpos(end, std::ios::in);
  return line;
}

void FileTools::RethrowWithLine(std::istream& in) {
  try {
    throw;
  } catch (const Error& e) {
    if (e.GetStream() != &in || e.GetLine() != 0) throw;
    throw Error(e.GetMessage(), e.GetStream(), e.GetFileName(), LineReached(in));
  }
}

void FileTools::RethrowAboutFile(const std::string& fileName, std::istream* in) {
  try {
    throw;
  } catch (const Error& e) {
    const bool count = in != nullptr && e.GetStream() == in && e.GetLine() == 0;
    throw Error(e.GetMessage(), nullptr, fileName, count ? LineReached(*in) : e.GetLine());
  }
}

}  // namespace mirk

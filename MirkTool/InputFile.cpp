#include "MirkTool/InputFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "MirkTool/Inputs.h"

namespace mirk::tool {

FdInStreamBuf::FdInStreamBuf(int fd) : fd_(fd), buffer_(std::size_t{1} << 16) {
  setg(buffer_.data(), buffer_.data(), buffer_.data());
}

FdInStreamBuf::int_type FdInStreamBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  char* start = buffer_.data();
  // The last character stays in front of the new ones, for putting back.
  if (egptr() > eback()) {
    linesBefore_ += std::count(eback(), egptr() - 1, '\n');
    start[0] = egptr()[-1];
    setg(start, start + 1, start + 1);
  }
  char* fill = gptr();
  ssize_t n;
  do {
    n = ::read(fd_, fill, static_cast<size_t>(buffer_.data() + buffer_.size() - fill));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return traits_type::eof();
  setg(eback(), fill, fill + n);
  return traits_type::to_int_type(*gptr());
}

long FdInStreamBuf::Line() const {
  // As for a seekable file: a reader that failed just after a line break
  // still stands on the line before it.
  const char* begin = eback();
  const char* end = gptr() > begin ? gptr() - 1 : begin;
  return linesBefore_ + std::count(begin, end, '\n') + 1;
}

std::string_view FdInStreamBuf::Peek(std::size_t n) {
  n = std::min(n, buffer_.size() / 2);
  if (gptr() == egptr() && underflow() == traits_type::eof()) return {};
  // More bytes go after the ones held, as long as the buffer has room.
  while (static_cast<std::size_t>(egptr() - gptr()) < n) {
    char* end = egptr();
    const std::size_t room = static_cast<std::size_t>(buffer_.data() + buffer_.size() - end);
    if (room == 0) break;
    ssize_t got;
    do {
      got = ::read(fd_, end, room);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) break;
    setg(eback(), gptr(), end + got);
  }
  return {gptr(), static_cast<std::size_t>(egptr() - gptr())};
}

std::string InputFile::Peek(std::size_t n) {
  if (stdinBuffer_ != nullptr) return std::string(stdinBuffer_->Peek(n));
  std::string bytes(n, '\0');
  file_.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<std::size_t>(file_.gcount()));
  file_.clear();
  file_.seekg(0);
  return bytes;
}

InputFile::InputFile(const std::string& path) {
  if (path == "-") {
    name_ = "standard input";
    stdinBuffer_ = std::make_unique<FdInStreamBuf>(STDIN_FILENO);
    stdin_ = std::make_unique<std::istream>(stdinBuffer_.get());
    stream_ = stdin_.get();
    return;
  }
  name_ = path;
  // Data sets run to hundreds of megabytes: read in large pieces.
  fileBuffer_.resize(std::size_t{1} << 16);
  file_.rdbuf()->pubsetbuf(fileBuffer_.data(), static_cast<std::streamsize>(fileBuffer_.size()));
  OpenForReading(file_, path);
  stream_ = &file_;
}

}  // namespace mirk::tool

/*
 * Writes output through a 64 KiB buffer over a file descriptor. Open picks one of three routes:
 * standard output, an existing non-regular file written in place, or a hidden temporary file
 * beside the target. FdStreamBuf keeps the first errno a write returns. Finish flushes, checks for
 * errors, syncs to disk and closes; Commit renames the temporary file over the target. The
 * destructor closes any descriptor it still owns and removes an uncommitted temporary file.
 */
#include "MirkTool/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "MirkTool/CommandError.h"

namespace mirk::tool {

namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::strerror(error); }

// umask can only be read by setting it, so it is set to 0 and then restored; a mask of 022 gives
// 0644.
mode_t DefaultMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

FdStreamBuf::FdStreamBuf(int fd) : fd_(fd), buffer_(1 << 16) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool FdStreamBuf::Drain() {
  const char* p = pbase();
  const char* end = pptr();
  // Retries partial writes and EINTR, stops at the first other error and drops the rest; the
  // buffer is reset either way.
  while (p < end && error_ == 0) {
    const ssize_t n = ::write(fd_, p, static_cast<size_t>(end - p));
    if (n < 0) {
      if (errno != EINTR) error_ = errno;
    } else {
      p += n;
    }
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type ch) {
  if (!Drain()) return traits_type::eof();
  // After draining, the buffer is empty, so there is room for ch.
  if (!traits_type::eq_int_type(ch, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
  }
  return traits_type::not_eof(ch);
}

int FdStreamBuf::sync() { return Drain() ? 0 : -1; }

OutputFile::Opened OutputFile::Open(const std::string& path) {
  Opened file;
  if (path == "-") {
    file.name = "standard output";
    file.fd = STDOUT_FILENO;
    return file;
  }
  file.name = path;
  std::string target = path;
  struct stat st {};
  // stat follows symbolic links, so a link to a directory is refused too.
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw CommandError("cannot write " + path + ": " + Reason(EISDIR));
  if (exists && !S_ISREG(st.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) throw CommandError("cannot write " + path + ": " + Reason(errno));
    file.fd = fd;
    file.ownsFd = true;
    return file;
  }
  std::error_code ec;
  // Resolving the link makes the rename replace the file it names, not the link itself.
  if (exists && fs::is_symlink(path, ec)) target = fs::canonical(path).string();

  const fs::path targetPath(target);
  const fs::path dir = targetPath.has_parent_path() ? targetPath.parent_path() : fs::path(".");
  // Appended, not "." + name: g++ 12 at -O3 warns falsely (-Wrestrict) on
  // prepending to a string.
  std::string hidden = ".";
  hidden += targetPath.filename().string();
  hidden += ".XXXXXX";
  std::string temp = (dir / hidden).string();
  // mkstemp rewrites the XXXXXX in temp in place; the file sits in the target's directory so that
  // the later rename stays on one filesystem.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw CommandError("cannot create " + path + ": " + Reason(errno));
  // The finished file gets the mode the replaced one had, or that of a new file.
  ::fchmod(fd, exists ? (st.st_mode & 07777) : DefaultMode());
  file.target = target;
  file.temp = temp;
  file.fd = fd;
  file.ownsFd = true;
  return file;
}

// The members are initialised in declaration order, so file_ holds the descriptor before buffer_
// and stream_ are built over it.
OutputFile::OutputFile(const std::string& path) : file_(Open(path)), buffer_(file_.fd), stream_(&buffer_) {}

OutputFile::~OutputFile() {
  if (file_.ownsFd) ::close(file_.fd);
  if (!committed_ && !file_.temp.empty()) ::unlink(file_.temp.c_str());
}

void OutputFile::Fail(int error) {
  if (!file_.temp.empty()) {
    ::unlink(file_.temp.c_str());
    file_.temp.clear();
  }
  throw CommandError("cannot write " + file_.name + ": " + Reason(error));
}

void OutputFile::Finish() {
  if (finished_) return;
  stream_.flush();
  if (buffer_.Error() != 0) Fail(buffer_.Error());
  // A stream failure with no recorded errno is reported as EIO.
  if (!stream_) Fail(EIO);
  // For in-place output, standard output's descriptor is not owned and stays open.
  if (file_.temp.empty()) {
    if (file_.ownsFd) {
      file_.ownsFd = false;
      if (::close(file_.fd) != 0) Fail(errno);
    }
    finished_ = true;
    return;
  }
  // On disk before it replaces the old file, so a crash leaves one or the other.
  if (::fsync(file_.fd) != 0 && errno != EINVAL) Fail(errno);
  // Cleared before close so the destructor never closes the descriptor a second time, even when
  // close fails.
  file_.ownsFd = false;
  if (::close(file_.fd) != 0) Fail(errno);
  finished_ = true;
}

void OutputFile::Commit() {
  Finish();
  // Finish returns at once if it already ran; in-place output has no temporary file to rename.
  if (!file_.temp.empty() && ::rename(file_.temp.c_str(), file_.target.c_str()) != 0) Fail(errno);
  committed_ = true;
}

void WriteOutput(const std::string& path, std::string_view text) {
  OutputFile out(path);
  out.Stream().write(text.data(), static_cast<std::streamsize>(text.size()));
  out.Commit();
}

}  // namespace mirk::tool

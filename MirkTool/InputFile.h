// Where a subcommand reads a file it streams: a file by its path, or
// standard input for "-". Standard input is read through a buffer of our
// own, which keeps the character just read so the readers can put it back
// (a pipe cannot seek back) and counts the lines it has passed, so that a
// format error can still name its line.
#pragma once

#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace mirk::tool {

class FdInStreamBuf : public std::streambuf {
 public:
  explicit FdInStreamBuf(int fd);
  FdInStreamBuf(const FdInStreamBuf&) = delete;
  FdInStreamBuf& operator=(const FdInStreamBuf&) = delete;
  ~FdInStreamBuf() override = default;

  // The line of the character read last (1 for the first line).
  long Line() const;
  // The bytes held from the read position on, at least n of them unless
  // the input ends first (n is held to half the buffer), without taking
  // them. Waits only until it has n.
  std::string_view Peek(std::size_t n);

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::vector<char> buffer_;
  long linesBefore_ = 0;  // line breaks before eback()
};

class InputFile {
 public:
  // Throws CommandError ("cannot open NAME: reason") for a file that cannot
  // be opened or is a directory.
  explicit InputFile(const std::string& path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::istream& Stream() noexcept { return *stream_; }
  // The path, or "standard input".
  const std::string& Name() const noexcept { return name_; }
  // The first bytes of the input, at least n of them unless it is
  // shorter, before anything is read; waits only until it has n.
  std::string Peek(std::size_t n);

 private:
  std::string name_;
  std::vector<char> fileBuffer_;
  std::ifstream file_;
  std::unique_ptr<FdInStreamBuf> stdinBuffer_;
  std::unique_ptr<std::istream> stdin_;
  std::istream* stream_ = nullptr;
};

}  // namespace mirk::tool

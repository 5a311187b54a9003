/*
 * Copies, moves and reads back the failure records declared in Common/Exceptions.h, counts the
 * lines a reader has passed in a stream, and compares texts without regard to ASCII letter case. A
 * TException keeps its texts in optional strings, so a null argument stays apart from an empty
 * text, and it copies its detail structure deeply, so a copy shares nothing with its source.
 * LineReached rewinds the stream buffer, counts newlines up to the reader's position, then seeks
 * back there.
 */
#include "Common/Exceptions.h"

#include <algorithm>
#include <istream>
#include <streambuf>
#include <vector>

#include "KQmessage/KQML.h"

namespace mirk {

namespace {

// A null text becomes an absent one, which the accessors turn back into nullptr.
std::optional<std::string> CopyText(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

const char* TextOf(const std::optional<std::string>& text) noexcept {
  return text ? text->c_str() : nullptr;
}

std::unique_ptr<TKQstructure> CopyDetail(const std::unique_ptr<TKQstructure>& detail) {
  return detail ? std::make_unique<TKQstructure>(*detail) : nullptr;
}

}  // namespace

TException::TException() = default;

TException::TException(const char* message, const char* category)
    : message_(CopyText(message)), category_(CopyText(category)) {}

TException::TException(const char* message, const char* category, const char* where)
    : message_(CopyText(message)), category_(CopyText(category)), where_(CopyText(where)) {}

TException::TException(const char* message, const char* category, const char* where,
                       std::unique_ptr<TKQstructure> detail)
    : message_(CopyText(message)),
      category_(CopyText(category)),
      detail_(std::move(detail)),
      where_(CopyText(where)) {}

TException::TException(const TException& other)
    : message_(other.message_),
      category_(other.category_),
      detail_(CopyDetail(other.detail_)),
      where_(other.where_) {}

// The detail is copied before any member is assigned, so a copy that throws leaves this exception
// as it was.
TException& TException::operator=(const TException& other) {
  if (this != &other) {
    auto detail = CopyDetail(other.detail_);
    message_ = other.message_;
    category_ = other.category_;
    detail_ = std::move(detail);
    where_ = other.where_;
  }
  return *this;
}

TException::TException(TException&& other) noexcept = default;
TException& TException::operator=(TException&& other) noexcept = default;
TException::~TException() = default;

const char* TException::what() const noexcept { return message_ ? message_->c_str() : ""; }
const char* TException::GetMessage() const noexcept { return TextOf(message_); }
const char* TException::GetCategory() const noexcept { return TextOf(category_); }
const char* TException::GetWhere() const noexcept { return TextOf(where_); }

long FileTools::LineReached(std::istream& in) {
  std::streambuf* buf = in.rdbuf();
  if (buf == nullptr) return 0;
  // The reader's current position. A negative result, or a buffer that cannot return to the start,
  // gives 0.
  const std::streamoff end = buf->pubseekoff(0, std::ios::cur, std::ios::in);
  if (end < 0 || buf->pubseekpos(0, std::ios::in) != 0) return 0;
  long line = 1;
  std::vector<char> chunk(std::size_t{1} << 16);
  // Only the first end-1 characters are scanned, so the last consumed character never opens a new
  // line. For "a\nb\n" read to its end, end is 4, three characters are scanned, one newline is
  // found and the line is 2.
  for (std::streamoff left = end > 0 ? end - 1 : 0; left > 0;) {
    const std::streamsize n = buf->sgetn(
        chunk.data(), std::min<std::streamoff>(left, static_cast<std::streamoff>(chunk.size())));
    if (n <= 0) break;
    line += static_cast<long>(std::count(chunk.data(), chunk.data() + n, '\n'));
    left -= n;
  }
  // Restores the reader's position, wherever the scan stopped.
  buf->pubseekpos(end, std::ios::in);
  return line;
}

int strcasecmp(std::string_view a, std::string_view b) noexcept {
  auto upper = [](char c) {
    auto u = static_cast<unsigned char>(c);
    // Only 'a' to 'z' change; bytes above 127 keep their unsigned value.
    return static_cast<unsigned char>(u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u);
  };
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = upper(a[i]);
    const unsigned char cb = upper(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace mirk

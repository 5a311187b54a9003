/*
 * Converts between numbers and their texts with the C formats' rules. The parsers skip C white
 * space and take the sign themselves, then read longs digit by digit, decimal reals with
 * from_chars and hexadecimal reals with strtod. The Append functions reserve room at the end of
 * the caller's string, write into it with to_chars, and cut it back to what was written. A failed
 * conversion stops the process through MIRK_CHECK. The Format functions are Append into a fresh
 * string.
 */
#include "Common/NumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Common/Check.h"

namespace mirk {

namespace {

bool IsCSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view SkipSpace(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  return text.substr(i);
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) noexcept {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsHexPrefix(std::string_view t) noexcept {
  return t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
}

// "0x" followed by a hexadecimal digit, or by a point and one: "%lf" reads
// "0x" alone, or "0x." alone, as no number at all.
bool IsHexNumber(std::string_view t) noexcept {
  if (t.size() > 2 && IsHexDigit(t[2])) return true;
  return t.size() > 3 && t[2] == '.' && IsHexDigit(t[3]);
}

// Takes one leading sign off body. False for a second sign, which
// from_chars would otherwise take as the number's own.
bool TakeSign(std::string_view& body, bool& negative) noexcept {
  if (body.empty() || (body[0] != '+' && body[0] != '-')) return true;
  negative = body[0] == '-';
  body.remove_prefix(1);
  // "+-5" fails here. A lone "-" passes and fails later, when no digit follows.
  return body.empty() || (body[0] != '+' && body[0] != '-');
}

// The longest number at the start of body, as from_chars reads it in the
// general format; where it ends, or null when nothing converts.
const char* FromChars(std::string_view body, double& value) noexcept {
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return nullptr;
  // On a range error from_chars leaves value as it was but reports where the number ends, so
  // strtod converts exactly that prefix again.
  if (result.ec == std::errc::result_out_of_range) {
    // Same rounding as strtod: overflow to infinity, underflow to zero.
    std::string copy(body.substr(0, static_cast<std::size_t>(result.ptr - body.data())));
    value = std::strtod(copy.c_str(), nullptr);
  }
  return result.ptr;
}

}  // namespace

bool ParseLongPrefix(std::string_view text, long& out) noexcept {
  std::string_view t = SkipSpace(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // A sign with no digit after it, or no digit at all, converts nothing.
  if (t.empty() || !IsDigit(t[0])) return false;
  // Accumulate as a negative number so that LONG_MIN is reachable.
  long value = 0;
  bool overflow = false;
  constexpr long kMin = std::numeric_limits<long>::min();
  for (char c : t) {
    if (!IsDigit(c)) break;
    const long digit = c - '0';
    if (!overflow) {
      // value is at most 0, and value*10 - digit stays at or above kMin exactly when value >=
      // (kMin+digit)/10, with division truncating toward zero. With a 64-bit long,
      // "9223372036854775808" has value -922337203685477580 before its last digit 8; that equals
      // (kMin+8)/10, so the step yields kMin, which a positive text then clamps to the maximum.
      if (value < (kMin + digit) / 10) {
        overflow = true;
      } else {
        value = value * 10 - digit;
      }
    }
  }
  if (overflow) {
    out = negative ? kMin : std::numeric_limits<long>::max();
  } else if (negative) {
    out = value;
  } else {
    out = value == kMin ? std::numeric_limits<long>::max() : -value;
  }
  return true;
}

bool ParseDoublePrefix(std::string_view text, double& out) noexcept {
  std::string_view t = SkipSpace(text);
  bool negative = false;
  std::string_view body = t;
  if (!TakeSign(body, negative)) return false;
  // The test comes after the sign, so "-0x1p3" also takes this path.
  if (IsHexPrefix(body)) {
    if (!IsHexNumber(body)) return false;
    // Rare in files; strtod knows the hexadecimal form.
    std::string copy(t);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str()) return false;
    out = v;
    return true;
  }
  double value = 0.0;
  if (FromChars(body, value) == nullptr) return false;
  // from_chars saw the text without its sign, so the sign is applied here; "-inf" thus gives
  // negative infinity.
  out = negative ? -value : value;
  return true;
}

bool ParseDoubleWhole(std::string_view text, double& out) noexcept {
  bool negative = false;
  std::string_view body = text;
  if (!TakeSign(body, negative)) return false;
  double value = 0.0;
  const char* end = FromChars(body, value);
  // Anything after the number, even one blank, refuses the whole text.
  if (end == nullptr || end != body.data() + body.size()) return false;
  out = negative ? -value : value;
  return true;
}

void AppendLong(std::string& out, long value) {
  // Enough for the 19 digits and sign of a 64-bit long.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  MIRK_CHECK(result.ec == std::errc());
  out.append(buffer, result.ptr);
}

namespace {

template <typename Format>
void AppendWith(std::string& out, std::size_t room, Format format) {
  const std::size_t old = out.size();
  out.resize(old + room);
  char* first = out.data() + old;
  const auto result = format(first, first + room);
  MIRK_CHECK(result.ec == std::errc());
  // Drops the unused room after the written end.
  out.resize(static_cast<std::size_t>(result.ptr - out.data()));
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals) {
  MIRK_CHECK(decimals >= 0);
  // Sign, up to 309 integer digits, point, decimals.
  const std::size_t room = 312 + static_cast<std::size_t>(decimals);
  AppendWith(out, room, [&](char* first, char* last) {
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
  });
}

void AppendGeneral(std::string& out, double value, int significant) {
  MIRK_CHECK(significant >= 0);
  const std::size_t room = 32 + static_cast<std::size_t>(significant);
  AppendWith(out, room, [&](char* first, char* last) {
    return std::to_chars(first, last, value, std::chars_format::general, significant);
  });
}

void AppendShortest(std::string& out, double value) {
  AppendWith(out, 32, [&](char* first, char* last) { return std::to_chars(first, last, value); });
}

void AppendGeneralFinite(std::string& out, double value, int significant) {
  const std::size_t start = out.size();
  AppendGeneral(out, value, significant);
  // Only a finite value beyond 1e308 written with fewer than 17 digits can round past the largest
  // double. That value with 6 digits is "1.79769e+308", which reads back finite; with 2 digits it
  // is "1.8e+308", which would read back as infinity.
  if (significant >= 17 || !(std::fabs(value) > 1e308) || std::isinf(value)) return;
  double back = 0.0;
  // A finite read-back keeps the text; otherwise it is rewritten with 17 digits.
  if (ParseDoublePrefix(std::string_view(out).substr(start), back) && !std::isinf(back)) return;
  out.resize(start);
  AppendGeneral(out, value, 17);
}

std::string FormatLong(long value) {
  std::string s;
  AppendLong(s, value);
  return s;
}

std::string FormatFixed(double value, int decimals) {
  std::string s;
  AppendFixed(s, value, decimals);
  return s;
}

std::string FormatGeneral(double value, int significant) {
  std::string s;
  AppendGeneral(s, value, significant);
  return s;
}

}  // namespace mirk

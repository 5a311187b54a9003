/*
 * Turns names into single tokens by percent-encoding the bytes that the structured text would
 * split or misread, and turns tokens back into names. A class output joins two encoded names with
 * a lower-case "%3d" mark. Because encoding writes upper-case hex only and turns every % into %25,
 * the first lower-case mark in such a token is the join, and SplitClassOutputName relies on that.
 */
#include "FileHandler/NameCodec.h"

#include "Common/Raise.h"
#include "FileHandler/CsvFile.h"

namespace mirk {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool Encoded(unsigned char c) noexcept {
  // Control bytes, the blank, DEL and every byte above 0x7E are encoded, along with the listed
  // punctuation.
  if (c < 0x21 || c > 0x7E) return true;
  switch (c) {
    case ',': case '%': case '[': case ']': case '/': case '*': case '=': case '<': case '>':
      return true;
    default:
      return false;
  }
}

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr std::string_view kClassMark = "%3d";

}  // namespace

std::string EncodeName(std::string_view name) {
  if (name.empty()) Refuse("Empty name: a column, class or category needs one", "EncodeName");
  std::string token;
  token.reserve(name.size());
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (!Encoded(c)) {
      token += ch;
      continue;
    }
    token += '%';
    // High nibble, then low: a blank (0x20) becomes %20, and = (0x3D) becomes %3D.
    token += kHex[c >> 4];
    token += kHex[c & 0xF];
  }
  // Checked after encoding, since an encoded byte takes three characters: 400 blanks make 1200
  // characters, over 1023.
  if (token.size() > kMaxNameToken) {
    const std::string message = "Name " + CsvQuoted(name) + " is too long for a label file: " +
                                std::to_string(token.size()) + " bytes encoded, at most " +
                                std::to_string(kMaxNameToken);
    Refuse(message.c_str(), "EncodeName");
  }
  return token;
}

std::string ClassOutputName(std::string_view column, std::string_view className) {
  std::string token = EncodeName(column);
  token += kClassMark;
  token += EncodeName(className);
  // Each half passed its own limit, but two tokens of up to 1023 characters plus the mark can
  // exceed it together.
  if (token.size() > kMaxNameToken) {
    const std::string message = "Class " + CsvQuoted(className) + " of column " + CsvQuoted(column) +
                                " is too long for a label file: " + std::to_string(token.size()) +
                                " bytes encoded, at most " + std::to_string(kMaxNameToken);
    Refuse(message.c_str(), "ClassOutputName");
  }
  return token;
}

bool SplitClassOutputName(std::string_view token, std::string& column, std::string& className) {
  const std::size_t mark = token.find(kClassMark);
  if (mark == std::string_view::npos) return false;
  column = DecodeName(token.substr(0, mark));
  className = DecodeName(token.substr(mark + kClassMark.size()));
  return true;
}

std::string DecodeName(std::string_view token) {
  std::string name;
  name.reserve(token.size());
  for (std::size_t i = 0; i < token.size(); ++i) {
    // The check i + 2 < size keeps both digits inside the token, so a trailing "%4" is copied as
    // it stands.
    if (token[i] == '%' && i + 2 < token.size() && HexValue(token[i + 1]) >= 0 &&
        HexValue(token[i + 2]) >= 0) {
      name += static_cast<char>(HexValue(token[i + 1]) * 16 + HexValue(token[i + 2]));
      i += 2;
    } else {
      name += token[i];
    }
  }
  return name;
}

}  // namespace mirk

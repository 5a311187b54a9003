// The protobuf wire format of the ONNX writer, pinned to the encodings of
// Protocol Buffers' own documentation and to the edges of its varints.
#include "MirkTool/ProtoWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace mirk::onnx {
namespace {

// Casts each char to unsigned char so bytes above 0x7f index kDigits by their two nibbles, e.g.
// 0x96 gives "96", with one space between bytes.
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!hex.empty()) hex += ' ';
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// Each tag is field number shifted left three bits, or'd with the wire type: field 1 as varint
// gives 08, field 16 gives 128, written 80 01.
TEST(ProtoWriter, WritesTheWireFormat) {
  const struct {
    const char* what;
    std::function<void(ProtoWriter&)> write;
    std::string hex;
  } cases[] = {
      {"documented varint", [](ProtoWriter& w) { w.Int(1, 150); }, "08 96 01"},
      {"zero", [](ProtoWriter& w) { w.Int(2, 0); }, "10 00"},
      {"largest one-byte varint", [](ProtoWriter& w) { w.Int(1, 127); }, "08 7f"},
      {"negative: ten bytes", [](ProtoWriter& w) { w.Int(1, -1); }, "08 ff ff ff ff ff ff ff ff ff 01"},
      {"largest int64", [](ProtoWriter& w) { w.Int(1, INT64_MAX); }, "08 ff ff ff ff ff ff ff ff 7f"},
      {"field 16: two-byte tag", [](ProtoWriter& w) { w.Int(16, 1); }, "80 01 01"},
      {"documented string", [](ProtoWriter& w) { w.Bytes(2, "testing"); }, "12 07 74 65 73 74 69 6e 67"},
      {"empty bytes", [](ProtoWriter& w) { w.Bytes(9, ""); }, "4a 00"},
      {"documented embedded message",
       [](ProtoWriter& w) {
         // The inner writer's bytes go out as length-delimited field 3: tag 1a, length 03, then 08
         // 96 01.
         ProtoWriter inner;
         inner.Int(1, 150);
         w.Message(3, inner);
       },
       "1a 03 08 96 01"},
      {"fields in call order, repeated ones once each",
       [](ProtoWriter& w) {
         w.Int(1, 2);
         w.Int(1, 3);
         w.Bytes(8, "X");
       },
       "08 02 08 03 42 01 58"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh writer per case keeps one case's bytes out of the next.
    ProtoWriter w;
    c.write(w);
    EXPECT_EQ(Hex(w.Bytes()), c.hex);
  }
}

// 300 takes two varint bytes: 300 & 127 = 44, with the continuation bit gives ac, then 300 >> 7 =
// 02; so 1 + 2 + 300 = 303 bytes.
TEST(ProtoWriter, LengthOfALongFieldTakesTwoBytes) {
  ProtoWriter w;
  w.Bytes(1, std::string(300, 'a'));
  EXPECT_EQ(Hex(w.Bytes().substr(0, 4)), "0a ac 02 61");
  EXPECT_EQ(w.Bytes().size(), 303u);
}

}  // namespace
}  // namespace mirk::onnx

#include "MirkTool/ProtoWriter.h"

#include "Common/Check.h"

namespace mirk::onnx {

void ProtoWriter::Int(int field, std::int64_t value) {
  Tag(field, 0);
  Varint(static_cast<std::uint64_t>(value));
}

void ProtoWriter::Bytes(int field, std::string_view bytes) {
  Tag(field, 2);
  Varint(bytes.size());
  bytes_.append(bytes);
}

void ProtoWriter::Tag(int field, int wireType) {
  MIRK_CHECK(field >= 1);
  Varint(static_cast<std::uint64_t>(field) << 3 | static_cast<std::uint64_t>(wireType));
}

// Seven bits a byte, lowest first; the top bit says another byte follows.
void ProtoWriter::Varint(std::uint64_t value) {
  while (value >= 0x80) {
    bytes_.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  bytes_.push_back(static_cast<char>(value));
}

}  // namespace mirk::onnx

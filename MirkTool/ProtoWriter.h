// Protocol Buffers' wire format, as much of it as an ONNX model needs:
// varint and length-delimited fields, written into a byte string in the
// order the calls come.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirk::onnx {

class ProtoWriter {
 public:
  // Field numbers are at least 1 (checked). A repeated field is written by
  // calling once per element (not packed, as proto2 writes them).
  // Wire type 0. Negative values take ten bytes, as int64 and int32 do.
  void Int(int field, std::int64_t value);
  // Wire type 2: strings, bytes and the raw data of tensors.
  void Bytes(int field, std::string_view bytes);
  // Wire type 2: an embedded message.
  void Message(int field, const ProtoWriter& message) { Bytes(field, message.bytes_); }

  const std::string& Bytes() const noexcept { return bytes_; }

 private:
  void Tag(int field, int wireType);
  void Varint(std::uint64_t value);

  std::string bytes_;
};

}  // namespace mirk::onnx

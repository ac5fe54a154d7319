// Little-endian field writing for the view's own records (layer snapshots and layer files): values
// are appended to a byte block field by field, then the block goes to the stream.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace calmora {

class TLEBytes {
 public:
  template <class T>
  void Put(T value) {
    using Bits = std::conditional_t<
        sizeof(T) == 1, uint8_t,
        std::conditional_t<sizeof(T) == 2, uint16_t,
                           std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    Bits bits;
    std::memcpy(&bits, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) Bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void PutBool(bool value) { Bytes.push_back(value ? 1 : 0); }
  void PutZeros(size_t count) { Bytes.insert(Bytes.end(), count, 0); }
  void PutRaw(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    Bytes.insert(Bytes.end(), p, p + count);
  }
  // An int32 length and the characters.
  void PutString(const std::string& text) {
    Put(static_cast<int32_t>(text.size()));
    PutRaw(text.data(), text.size());
  }
  // Overwrites 4 bytes at offset with an int32.
  void PatchInt32(size_t offset, int32_t value) {
    for (size_t i = 0; i < 4; ++i)
      Bytes[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  }

  std::vector<uint8_t> Bytes;
};

}  // namespace calmora

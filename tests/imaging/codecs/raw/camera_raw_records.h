// Camera raw test data made byte by byte: CIFF heaps and files in either byte order, and the
// records a decoding child sends. Shared by the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/codecs/raw/raw_decode.h"
#include "tests/imaging/support/byte_strings.h"

namespace calmora::test {

struct Entry {
  uint16_t Type;
  std::string Data;
  // Raw: the entry gives Offset and Length as they stand instead of pointing at Data.
  bool Raw = false;
  uint32_t Offset = 0, Length = 0;
};

inline void Append(std::string& bytes, uint64_t value, int width, bool big) {
  if (big) {
    AppendBE(bytes, value, width);
  } else {
    AppendLE(bytes, value, width);
  }
}

// Data blobs, the directory, and the directory's offset last.
inline std::string Heap(const std::vector<Entry>& entries, bool big) {
  std::string data;
  std::vector<uint32_t> offsets;
  for (const Entry& e : entries) {
    offsets.push_back(static_cast<uint32_t>(data.size()));
    if (!e.Raw) data += e.Data;
  }
  std::string heap = data;
  Append(heap, entries.size(), 2, big);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    Append(heap, e.Type, 2, big);
    Append(heap, e.Raw ? e.Length : e.Data.size(), 4, big);
    Append(heap, e.Raw ? e.Offset : offsets[i], 4, big);
  }
  Append(heap, data.size(), 4, big);
  return heap;
}

inline std::string CIFFFile(const std::string& heap, bool big, const std::string& order) {
  std::string file = order;
  Append(file, 26, 4, big);
  file += "HEAPCCDR";
  Append(file, 0x00010002, 4, big);
  file += std::string(8, '\0');
  return file + heap;
}

inline std::string Sizes(uint32_t width, uint32_t height, bool big) {
  std::string s;
  Append(s, width, 4, big);
  Append(s, height, 4, big);
  Append(s, 0, 4, big);
  return s;
}

struct Records {
  std::string Bytes;
  void Header(int32_t width, int32_t height, int32_t across, int32_t down, int32_t bits,
              int32_t result = 0, int32_t sensor = 64) {
    Bytes.push_back(static_cast<char>(raw_wire::kHeader));
    AppendLE(Bytes, static_cast<uint32_t>(result), 4);
    Bytes +=
        std::string("Maker") + std::string(59, '\0') + std::string(64, 'M') + std::string(64, '\0');
    AppendLE(Bytes, static_cast<uint32_t>(sensor), 4);
    AppendLE(Bytes, static_cast<uint32_t>(sensor), 4);
    Bytes += std::string("\1\0\0", 3);
    for (const int32_t v : {across, down, width, height, bits})
      AppendLE(Bytes, static_cast<uint32_t>(v), 4);
  }
  void Row(const std::string& samples) {
    Bytes.push_back(static_cast<char>(raw_wire::kRow));
    Bytes += samples;
  }
  void Progress(int32_t percent) {
    Bytes.push_back(static_cast<char>(raw_wire::kProgress));
    AppendLE(Bytes, static_cast<uint32_t>(percent), 4);
  }
  void End() { Bytes.push_back(static_cast<char>(raw_wire::kEnd)); }
};

}  // namespace calmora::test

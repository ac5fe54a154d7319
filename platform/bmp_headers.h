// The two headers of a BMP file of bottom-up rows (a 14-byte file header and a 40-byte info
// header), written field by field in little-endian order, and the little-endian integers they
// are made of.
#pragma once

#include <cstdint>

namespace calmora::platform {

inline constexpr int32_t kBmpHeadersSize = 54;

inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t GetLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// "BM", the file size, the pixel offset after tableEntries colour-table entries; the info
// header of width x height (positive: bottom-up) at bits per pixel, uncompressed.
inline void FillBmpHeaders(uint8_t header[kBmpHeadersSize], int32_t width, int32_t height,
                           int32_t bits, int32_t tableEntries, int64_t imageSize,
                           uint32_t colorsUsed) {
  const int64_t offset = kBmpHeadersSize + 4 * int64_t{tableEntries};
  for (int i = 0; i < kBmpHeadersSize; ++i) header[i] = 0;
  header[0] = 'B';
  header[1] = 'M';
  PutLe32(header + 2, static_cast<uint32_t>(offset + imageSize));
  PutLe32(header + 10, static_cast<uint32_t>(offset));
  PutLe32(header + 14, 40);
  PutLe32(header + 18, static_cast<uint32_t>(width));
  PutLe32(header + 22, static_cast<uint32_t>(height));
  PutLe16(header + 26, 1);
  PutLe16(header + 28, static_cast<uint16_t>(bits));
  PutLe32(header + 34, static_cast<uint32_t>(imageSize));
  PutLe32(header + 46, colorsUsed);
}

}  // namespace calmora::platform

// The pictures the codec benchmarks time their readers and writers on, held in memory whatever
// the machine's free memory says (the codec is timed, not the disk), and a memory stream's bytes.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"

namespace calmora::bench {

// Every byte different from its neighbours: what defeats run-length coding.
inline TPVBitmap* NewGradientPicture(int32_t width, int32_t height) {
  BitmapFileThreshold = std::numeric_limits<int64_t>::max();
  auto* bitmap = new TPVBitmap(width, height, pv24RGB);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetScanline(y);
    for (int32_t i = 0; i < width * 3; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 13);
  }
  return bitmap;
}

// Flat bands (long runs) beside textured stretches (literals), as a scan or drawing has.
inline TPVBitmap* NewBandedPicture(int32_t width, int32_t height) {
  BitmapFileThreshold = std::numeric_limits<int64_t>::max();
  auto* bitmap = new TPVBitmap(width, height, pv24RGB);
  uint32_t noise = 1;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetScanline(y);
    for (int32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const bool flat = (x / 500 + y / 400) % 2 == 0;
      row[x * 3] = static_cast<uint8_t>(flat ? y / 40 : x / 8 + ((noise >> 16) & 15));
      row[x * 3 + 1] = static_cast<uint8_t>(flat ? 90 : (x + y) / 16);
      row[x * 3 + 2] = static_cast<uint8_t>(flat ? 200 : y / 12);
    }
  }
  return bitmap;
}

inline std::string StreamBytes(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

}  // namespace calmora::bench

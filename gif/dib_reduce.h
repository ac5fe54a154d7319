// Colour reduction of a bitmap to a BMP file in memory: true colour to an 8-bit palette by
// popular colours, median cut, two fixed palettes, a channel-alternating palette or grey; 1-
// and 4-bit targets by the platform's nearest-colour conversion.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/device_bitmap.h"
#include "platform/streams.h"

namespace calmora::gif {

enum : uint8_t {
  kReducePopular = 0,
  kReduceMedianCut = 1,
  kReduceFixed784 = 2,
  kReduceFixed666 = 3,
  kReduceChannels = 4,
  kReduceGrey = 5,
};

// A new stream, positioned at 0, holding a BMP file in the target format. An empty bitmap
// fails with EInvalidGraphic "Bitmap image is not valid"; a target other than 1, 4, 8 or 24
// bits ends in ShowNotImplemented. A 24-bit target is the bitmap as 24 bits.
// With a key colour (a toolkit colour, clNone for none) that pixels of a true-colour picture
// hold, an 8-bit reduction by popular colours or median cut gives that colour an entry of its
// own, which exactly those pixels take; keyIndex (when given) receives that entry, or -1.
std::unique_ptr<TMemoryStream> ReduceBitmap(platform::TBitmap& bitmap,
                                            platform::TPixelFormat target, uint8_t method,
                                            uint32_t keyColor = platform::clNone,
                                            int32_t* keyIndex = nullptr);

// 2, 16, 256, or 0 for other formats.
int32_t ColorsForFormat(platform::TPixelFormat format);
// Bytes of a row of width pixels at bits per pixel, whole 32-bit words.
int64_t ScanLineBytes(int64_t width, int32_t bits);
// The index of the nearest of count levels (ties to the lower).
int32_t NearestLevel(const uint8_t* levels, int32_t count, uint8_t value);
// The per-byte lookup tables of the 4, 6, 7 and 8 levels (built once, also on first use).
void BuildLevelTables();

// The reductions on bottom-up 24-bit rows (blue, green, red) into bottom-up 8-bit rows and a
// 256-entry palette of (red, green, blue); each gives the number of palette entries used.
// Pixels of the key colour, when there is one, count for nothing in the reduction and take
// the index KeyIndex, the entry the method keeps for them.
struct DibRows {
  const uint8_t* Source;  // 24-bit rows
  uint8_t* Target;        // 8-bit rows
  int32_t Width;
  int32_t Height;
  bool HasKey = false;
  uint8_t Key[3] = {};  // red, green, blue
  uint8_t KeyIndex = 0;
  bool IsKey(uint8_t r, uint8_t g, uint8_t b) const {
    return HasKey && r == Key[0] && g == Key[1] && b == Key[2];
  }
};
// The key colour's entry comes after the colours chosen, out of the wanted ones.
int32_t PopularReduce(const DibRows& rows, int32_t wanted, uint8_t palette[256][3]);
// A picture of no more than the wanted colours keeps them exactly (in the order they are met
// from the top row); otherwise each box's entry is the mean colour of its pixels.
int32_t MedianCutReduce(const DibRows& rows, int32_t wanted, uint8_t palette[256][3]);
void Palette784(uint8_t palette[256][3]);
void Palette666(uint8_t palette[256][3]);
// Runs map(red, green, blue, x, y) for every pixel, writing its result as the index.
template <typename Map>
void MapRowsThrough(const DibRows& rows, Map map) {
  const int64_t sourceStride = ScanLineBytes(rows.Width, 24);
  const int64_t targetStride = ScanLineBytes(rows.Width, 8);
  for (int32_t y = 0; y < rows.Height; ++y) {
    const uint8_t* from = rows.Source + y * sourceStride;
    uint8_t* to = rows.Target + y * targetStride;
    for (int32_t x = 0; x < rows.Width; ++x) {
      const uint8_t r = from[3 * x + 2], g = from[3 * x + 1], b = from[3 * x];
      to[x] = rows.IsKey(r, g, b) ? rows.KeyIndex : map(r, g, b, x, y);
    }
  }
}

}  // namespace calmora::gif

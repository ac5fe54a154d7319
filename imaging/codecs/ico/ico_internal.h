// What the icon and cursor readers share inside the family: the decoding of one image's colour
// rows and AND mask once its size, depth and colour table are settled.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/base/pixel_types.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"

namespace calmora {

class TPVByteReader;

// Bytes of one row of colour (XOR) data at a depth, and of one AND-mask row.
inline int64_t IconColorRowBytes(int64_t width, int32_t bitCount) {
  return (width * bitCount + 31) / 32 * 4;
}
inline int64_t IconMaskRowBytes(int64_t width) { return (width + 31) / 32 * 4; }

// One image ready to decode: Bitmap allocated at Width x Height (pv1g or pv24RGB),
// Mask (null when alpha is ignored) allocated at the same size and filled with 255.
struct TIconImage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 0;
  // The whole colour table of a depth up to 8 bits: every index a pixel can hold has an entry.
  std::array<TPVRGB, 256> Table{};
  TPVRGB Background{255, 255, 255};
};

// Whether a 1-bit image's table is black then white, the one pair a pv1g bitmap shows as it is;
// other pairs are decoded through the table into pv24RGB like deeper indexes.
inline bool IsBlackAndWhiteTable(const TIconImage& image) {
  return image.Table[0] == TPVRGB{0, 0, 0} && image.Table[1] == TPVRGB{255, 255, 255};
}

// Reads the colour rows and, where the depth uses it, the AND mask from the reader's position
// (both stored bottom-up). Transparent pixels of indexed images take the background, except
// in a pv1g bitmap, where they are inverted over a white background; true-colour pixels keep
// their colour. The caller has checked that the rows are there (for true colour the colour
// rows only: a mask the stream does not hold whole is not applied); a read that fails all the
// same leaves zeros.
void DecodeIconPixels(TPVByteReader& Reader, const TIconImage& Image, TPVBitmap& Bitmap,
                      TPVMask* Mask);

}  // namespace calmora

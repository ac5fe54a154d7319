// DecodeIconPixels: the colour rows of an icon or cursor image by depth, and its AND mask as
// transparency. File row k is bitmap row Height - 1 - k.
#include <cstring>
#include <vector>

#include "imaging/base/bit_helpers.h"
#include "imaging/base/streams/byte_reader.h"
#include "imaging/codecs/ico/ico_internal.h"
#include "imaging/core/bitmap/bitmap_internal.h"

namespace calmora {

namespace {

std::vector<uint8_t> ReadBlock(TPVByteReader& reader, int64_t rowBytes, int32_t rows) {
  std::vector<uint8_t> block(static_cast<size_t>(rowBytes * rows));
  reader.Read(block.data(), static_cast<int64_t>(block.size()));
  return block;
}

void DecodeOneBit(TPVByteReader& reader, const TIconImage& image, TPVBitmap& bitmap,
                  TPVMask* mask) {
  const int64_t colorRow = IconColorRowBytes(image.Width, 1);
  const int64_t maskRow = IconMaskRowBytes(image.Width);
  const std::vector<uint8_t> colors = ReadBlock(reader, colorRow, image.Height);
  const std::vector<uint8_t> andBits = ReadBlock(reader, maskRow, image.Height);
  const TPVRGB white{255, 255, 255};
  // Over a white screen a transparent pixel shows the screen inverted where its colour bit is
  // set; over any other background the colour bit stands.
  const int32_t invert = image.Background == white ? 1 : 0;
  const size_t used = static_cast<size_t>((image.Width + 7) / 8);
  for (int32_t k = 0; k < image.Height; ++k) {
    const int32_t y = image.Height - 1 - k;
    uint8_t* out = bitmap.GetScanline(y);
    std::memcpy(out, colors.data() + k * colorRow, used);
    const uint8_t* andRow = andBits.data() + k * maskRow;
    for (int32_t x = 0; x < image.Width; ++x) {
      if (GetBit(andRow, x) == 0) continue;
      if (mask) mask->SetPixel(x, y, 0);
      SetBit(out, x, (GetBit(out, x) != 0 ? 1 : 0) ^ invert);
    }
  }
}

void DecodeIndexed(TPVByteReader& reader, const TIconImage& image, TPVBitmap& bitmap,
                   TPVMask* mask) {
  const int64_t colorRow = IconColorRowBytes(image.Width, image.BitCount);
  const int64_t maskRow = IconMaskRowBytes(image.Width);
  const std::vector<uint8_t> indexes = ReadBlock(reader, colorRow, image.Height);
  const std::vector<uint8_t> andBits = ReadBlock(reader, maskRow, image.Height);
  for (int32_t k = 0; k < image.Height; ++k) {
    const int32_t y = image.Height - 1 - k;
    uint8_t* out = bitmap.GetScanline(y);
    const uint8_t* row = indexes.data() + k * colorRow;
    const uint8_t* andRow = andBits.data() + k * maskRow;
    for (int32_t x = 0; x < image.Width; ++x) {
      TPVRGB color = image.Background;
      if (GetBit(andRow, x) != 0) {
        if (mask) mask->SetPixel(x, y, 0);
      } else if (image.BitCount == 1) {
        color = image.Table[GetBit(row, x) != 0 ? 1 : 0];
      } else if (image.BitCount == 4) {
        color = image.Table[(x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4];
      } else {
        color = image.Table[row[x]];
      }
      out[3 * x] = color.b;
      out[3 * x + 1] = color.g;
      out[3 * x + 2] = color.r;
    }
  }
}

// Clears the mask where the AND bits that follow the colour rows are set, when the stream
// holds them all: a file cut inside its mask keeps every pixel opaque rather than a part.
void ApplyAndMask(TPVByteReader& reader, const TIconImage& image, TPVMask& mask) {
  const int64_t maskRow = IconMaskRowBytes(image.Width);
  if (reader.Left() < maskRow * image.Height) return;
  const std::vector<uint8_t> andBits = ReadBlock(reader, maskRow, image.Height);
  for (int32_t k = 0; k < image.Height; ++k) {
    uint8_t* alpha = mask.GetRow(image.Height - 1 - k);
    const uint8_t* andRow = andBits.data() + k * maskRow;
    for (int32_t x = 0; x < image.Width; ++x) alpha[x] = GetBit(andRow, x) != 0 ? 0 : 255;
  }
}

// True colour has no background painted under hidden pixels: they keep their stored colour,
// as a caller that drops the mask would show them.
void DecodeTrueColor(TPVByteReader& reader, const TIconImage& image, TPVBitmap& bitmap,
                     TPVMask* mask) {
  const int64_t colorRow = IconColorRowBytes(image.Width, 24);
  std::vector<uint8_t> row(static_cast<size_t>(colorRow));
  for (int32_t k = 0; k < image.Height; ++k) {
    reader.Read(row.data(), colorRow);
    std::memcpy(bitmap.GetScanline(image.Height - 1 - k), row.data(),
                static_cast<size_t>(image.Width) * 3);
  }
  if (mask) ApplyAndMask(reader, image, *mask);
}

void DecodeWithAlpha(TPVByteReader& reader, const TIconImage& image, TPVBitmap& bitmap,
                     TPVMask* mask) {
  const int64_t colorRow = IconColorRowBytes(image.Width, 32);
  std::vector<uint8_t> row(static_cast<size_t>(colorRow));
  bool everyAlphaZero = true;
  for (int32_t k = 0; k < image.Height; ++k) {
    const int32_t y = image.Height - 1 - k;
    reader.Read(row.data(), colorRow);
    uint8_t* out = bitmap.GetScanline(y);
    uint8_t* alpha = mask ? mask->GetRow(y) : nullptr;
    for (int32_t x = 0; x < image.Width; ++x) {
      std::memcpy(out + 3 * x, row.data() + 4 * x, 3);
      if (alpha) alpha[x] = row[4 * x + 3];
      everyAlphaZero = everyAlphaZero && row[4 * x + 3] == 0;
    }
  }
  // Alpha bytes all 0 are an image made before alpha existed: its AND mask says what shows.
  if (mask && everyAlphaZero) ApplyAndMask(reader, image, *mask);
}

}  // namespace

void DecodeIconPixels(TPVByteReader& Reader, const TIconImage& Image, TPVBitmap& Bitmap,
                      TPVMask* Mask) {
  TPVDataAccessScope access(Bitmap, pvdWrite);
  switch (Image.BitCount) {
    case 1:
      if (Bitmap.GetPixelFormat() == pv1g)
        DecodeOneBit(Reader, Image, Bitmap, Mask);
      else
        DecodeIndexed(Reader, Image, Bitmap, Mask);
      break;
    case 4:
    case 8: DecodeIndexed(Reader, Image, Bitmap, Mask); break;
    case 24: DecodeTrueColor(Reader, Image, Bitmap, Mask); break;
    case 32: DecodeWithAlpha(Reader, Image, Bitmap, Mask); break;
    default: break;
  }
}

}  // namespace calmora

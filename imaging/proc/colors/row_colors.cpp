// Rows of any pixel format as 24-bit colours (see row_colors.h).
#include "imaging/proc/colors/row_colors.h"

#include "imaging/base/color_formulas.h"
#include "imaging/core/bitmap/pixel_rules.h"
#include "imaging/core/color/cmyk_profile.h"
#include "imaging/base/bit_helpers.h"
#include "imaging/base/numeric_helpers.h"

namespace calmora {

namespace {

TPVRGB Grey(uint8_t value) { return TPVRGB{value, value, value}; }

// HighByte truncates and Scaled rescales. For example, 0xFF00 gives 255 by HighByte but
// 65280*255/65535 = 254 by Scaled, while 65535 gives 255 either way.
uint8_t WordToByte(uint16_t word, TWordToByte words) {
  return words == TWordToByte::HighByte ? static_cast<uint8_t>(word >> 8)
                                        : static_cast<uint8_t>(word * 255 / 65535);
}

}  // namespace

TRowColorReader::TRowColorReader(const TPVBitmap& bitmap, TWordToByte words)
    : bitmap_(bitmap), words_(words) {
  const TPVPixelFormat format = bitmap.GetPixelFormat();
  width_ = bitmap.GetWidth();
  // Formats outside the table's ordinal range are refused here, so Convert never meets one.
  canRead_ = !bitmap.IsEmpty() && format > pvNoFormat && format < PixelFormatCount;
  if (!canRead_) return;
  // pv24RGB rows are handed out in place and need no buffer.
  if (format != pv24RGB) converted_.resize(static_cast<size_t>(width_));
  // The palette is copied once so each pixel's byte indexes the local table without a call to the
  // bitmap.
  if (format == pv8p)
    for (int32_t i = 0; i < 256; ++i) palette_[i] = bitmap.GetPaletteColor(i);
}

const TPVRGB* TRowColorReader::Row(int32_t y) {
  if (!canRead_) return nullptr;
  // The same y asked again returns the kept conversion without reading the scanline. convertedRow_
  // starts at -1, so the first call always converts.
  if (bitmap_.Format != pv24RGB && y == convertedRow_) return converted_.data();
  const uint8_t* row = bitmap_.GetScanline(y);
  if (!row) return nullptr;
  if (bitmap_.Format == pv24RGB) return reinterpret_cast<const TPVRGB*>(row);
  Convert(row);
  // The row number is recorded only after a successful read, so a failed read never marks a row as
  // cached.
  convertedRow_ = y;
  return converted_.data();
}

void TRowColorReader::Convert(const uint8_t* row) {
  TPVRGB* out = converted_.data();
  const int32_t width = width_;
  switch (bitmap_.Format) {
    case pv1g:
      for (int32_t x = 0; x < width; ++x) out[x] = Grey(GetBit(row, x) ? 255 : 0);
      break;
    case pv8p:
      for (int32_t x = 0; x < width; ++x) out[x] = palette_[row[x]];
      break;
    case pv8g:
      for (int32_t x = 0; x < width; ++x) out[x] = Grey(row[x]);
      break;
    case pv16g:
      // Only the high byte of each 16-bit grey sample is kept: 0x12AB becomes 0x12.
      for (int32_t x = 0; x < width; ++x) out[x] = Grey(ReadRowSample<uint16_t>(row, x) >> 8);
      break;
    case pv32f:
      for (int32_t x = 0; x < width; ++x)
        out[x] = Grey(pixel_rules::FloatToByte(ReadRowSample<float>(row, x)));
      break;
    case pvCMYK: CMYKRowToRGB(reinterpret_cast<const TPVCMYK*>(row), out, width); break;
    case pvRGB48:
      for (int32_t x = 0; x < width; ++x) {
        const TPVRGB48 pixel = ReadRowSample<TPVRGB48>(row, x);
        out[x] = TPVRGB{WordToByte(pixel.b, words_), WordToByte(pixel.g, words_),
                        WordToByte(pixel.r, words_)};
      }
      break;
    case pvCIELab:
      for (int32_t x = 0; x < width; ++x)
        ConvertCIELabToRGB(out[x], ReadRowSample<TPVCIELab>(row, x));
      break;
    case pv32RGB:
      for (int32_t x = 0; x < width; ++x)
        out[x] = TPVRGB{row[4 * x], row[4 * x + 1], row[4 * x + 2]};
      break;
    // pv24RGB never reaches here, because Row returns its scanline directly.
    default: break;
  }
}

}  // namespace calmora

// TPVIndexedRows: the choice, its palette and the entries of a picture's rows.
#include "imaging/proc/colors/indexed_rows.h"

#include "imaging/proc/colors/color_reduction.h"

namespace calmora {

TPVIndexedRows::TPVIndexedRows(const TPVBitmap& Picture, int32_t Levels)
    : picture_(Picture),
      output_(ChooseIndexedOutput(Picture, Levels)),
      quantizer_(Picture, palette_.data(), output_),
      colors_(Picture) {
  // Rows of bytes (and bits), and grey rows of any format, have at most 256 values: each is
  // looked up once, and a row costs a table lookup a pixel.
  const TPVPixelFormat format = Picture.GetPixelFormat();
  if (format == pv8p || format == pv8g || format == pv1g)
    byteKey_ = TByteKey::OwnBytes;
  else if (output_.GreyRamp)
    byteKey_ = TByteKey::GreyLevel;
  if (byteKey_ == TByteKey::None || output_.Levels < 1) return;
  for (int32_t value = 0; value < 256; ++value) {
    const auto v = static_cast<uint8_t>(value);
    if (format == pv8p && output_.OwnIndexes && value < output_.Levels)
      entryOfByte_[value] = v;
    else if (format == pv8p)
      entryOfByte_[value] = IndexOf(Picture.GetPaletteColor(value));
    else if (format == pv1g)
      entryOfByte_[value] = IndexOf(value & 1 ? TPVRGB{255, 255, 255} : TPVRGB{0, 0, 0});
    else
      entryOfByte_[value] = IndexOf(TPVRGB{v, v, v});
  }
}

uint8_t TPVIndexedRows::Nearest(TPVRGB Color) const {
  if (output_.Levels < 1) return 0;
  return static_cast<uint8_t>(NearestPaletteIndex(palette_.data(), output_.Levels, Color));
}

bool TPVIndexedRows::Row(int32_t Y, uint8_t* Indexes) {
  const int32_t width = picture_.GetWidth();
  if (byteKey_ == TByteKey::OwnBytes) {
    const uint8_t* line = picture_.GetScanline(Y);
    if (line == nullptr) return false;
    if (picture_.GetPixelFormat() == pv1g)
      for (int32_t x = 0; x < width; ++x)
        Indexes[x] = entryOfByte_[(line[x >> 3] >> (7 - (x & 7))) & 1];
    else
      for (int32_t x = 0; x < width; ++x) Indexes[x] = entryOfByte_[line[x]];
    return true;
  }
  const TPVRGB* row = colors_.Row(Y);
  if (row == nullptr) return false;
  if (byteKey_ == TByteKey::GreyLevel)
    for (int32_t x = 0; x < width; ++x) Indexes[x] = entryOfByte_[row[x].r];
  else
    for (int32_t x = 0; x < width; ++x) Indexes[x] = IndexOf(row[x]);
  return true;
}

}  // namespace calmora

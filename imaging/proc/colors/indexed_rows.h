// The palette or grey ramp a file of one sample per pixel holds for a picture, and the entry of
// each of its pixels, by the output choice: what every writer of palette and grey files stores.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/proc/colors/indexed_output.h"
#include "imaging/proc/colors/quantizer.h"
#include "imaging/proc/colors/row_colors.h"

namespace calmora {

class TPVIndexedRows {
 public:
  // For a file of Levels entries (1 to 256). The picture must not change while rows are taken.
  TPVIndexedRows(const TPVBitmap& Picture, int32_t Levels);
  TPVIndexedRows(const TPVIndexedRows&) = delete;
  TPVIndexedRows& operator=(const TPVIndexedRows&) = delete;

  const TPVIndexedOutput& Output() const { return output_; }
  // The entries are the grey ramp: a file that can say grey writes no palette.
  bool Grey() const { return output_.GreyRamp; }
  int32_t Levels() const { return output_.Levels; }
  // The Levels entries (as TPVQuantizer fills them); the rest of the 256 are black.
  const std::array<TPVRGB, 256>& Palette() const { return palette_; }
  const TPVQuantizer& Quantizer() const { return quantizer_; }

  // The entry of a colour: the quantiser's index, or the nearest entry for a colour it has none
  // for (one the picture does not hold, a pv8p index past the entries).
  uint8_t IndexOf(TPVRGB Color) const {
    const int32_t index = quantizer_.RGBIndex(Color);
    return index >= 0 && index < output_.Levels ? static_cast<uint8_t>(index) : Nearest(Color);
  }
  // Row Y's entries, one byte per pixel; false when the row cannot be had.
  bool Row(int32_t Y, uint8_t* Indexes);

 private:
  uint8_t Nearest(TPVRGB Color) const;

  const TPVBitmap& picture_;
  TPVIndexedOutput output_;
  std::array<TPVRGB, 256> palette_{};
  TPVQuantizer quantizer_;

  // Where a row's entries are looked up by one byte a pixel: the byte of a pv8p (index), pv8g
  // (level) or pv1g (bit) picture, or the level of a grey one of any other format.
  enum class TByteKey : uint8_t { None, OwnBytes, GreyLevel };
  TByteKey byteKey_ = TByteKey::None;
  std::array<uint8_t, 256> entryOfByte_{};
  TRowColorReader colors_;
};

}  // namespace calmora

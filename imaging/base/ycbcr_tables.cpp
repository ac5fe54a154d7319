// YCbCrTables: Kr 0.299, Kg 0.587 and Kb 0.114 as single-precision constants, the rounding of
// the decoders' colour conversion.
#include "imaging/base/ycbcr_tables.h"

#include <algorithm>
#include <cmath>

namespace calmora {

namespace {

TYCbCrTables MakeTables() {
  constexpr float kRed = 0.299f;
  constexpr float kGreen = 0.587f;
  constexpr float kBlue = 0.114f;
  // std::nearbyint rounds halves to even under the default rounding mode.
  const auto nearest = [](float value) { return static_cast<int32_t>(std::nearbyint(value)); };
  TYCbCrTables tables;
  for (int i = 0; i < 256; ++i) {
    const auto r = static_cast<float>(i - 128);
    tables.CrToRed[i] = nearest(r * (2 - 2 * kRed));
    tables.CbToBlue[i] = nearest(r * (2 - 2 * kBlue));
    tables.CrToGreen[i] = -nearest(r * kRed * (2 - 2 * kRed) / kGreen);
    tables.CbToGreen[i] = -nearest(r * kBlue * (2 - 2 * kBlue) / kGreen);
  }
  return tables;
}

uint8_t ClampToByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

const TYCbCrTables& YCbCrTables() {
  static const TYCbCrTables tables = MakeTables();
  return tables;
}

TPVRGB YCbCrToRGB(const TYCbCrTables& Tables, int32_t Y, uint8_t Cb, uint8_t Cr) {
  TPVRGB rgb;
  rgb.r = ClampToByte(Y + Tables.CrToRed[Cr]);
  rgb.g = ClampToByte(Y + Tables.CbToGreen[Cb] + Tables.CrToGreen[Cr]);
  rgb.b = ClampToByte(Y + Tables.CbToBlue[Cb]);
  return rgb;
}

}  // namespace calmora

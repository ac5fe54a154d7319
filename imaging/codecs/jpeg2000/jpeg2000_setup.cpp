// Set-up and clean-up of the JPEG 2000 glue: the YCbCr colour tables, computed once in single
// precision with halves rounded to even, as the decoder's colour conversion expects them.
#include <cmath>

#include "imaging/codecs/jpeg2000/jpeg2000_codec.h"

namespace calmora {

TJPEG2000YCbCrTables JPEG2000YCbCrTables;

void InitJPEG2000Codec() {
  constexpr float kRed = 0.299f;
  constexpr float kGreen = 0.587f;
  constexpr float kBlue = 0.114f;
  // std::nearbyint rounds halves to even under the default rounding mode.
  const auto nearest = [](float value) { return static_cast<int32_t>(std::nearbyint(value)); };
  for (int i = 0; i < 256; ++i) {
    const auto r = static_cast<float>(i - 128);
    JPEG2000YCbCrTables.CrToRed[i] = nearest(r * (2 - 2 * kRed));
    JPEG2000YCbCrTables.CbToBlue[i] = nearest(r * (2 - 2 * kBlue));
    JPEG2000YCbCrTables.CrToGreen[i] = -nearest(r * kRed * (2 - 2 * kRed) / kGreen);
    JPEG2000YCbCrTables.CbToGreen[i] = -nearest(r * kBlue * (2 - 2 * kBlue) / kGreen);
  }
}

void CleanupJPEG2000Codec() {}

}  // namespace calmora

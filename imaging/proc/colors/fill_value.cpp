// FillValueOf: the component's colour turned into a sample of the picture's own format.
#include "imaging/proc/colors/fill_value.h"

#include <vector>

#include "imaging/base/color_helpers.h"
#include "imaging/core/bitmap/pixel_rules.h"
#include "imaging/proc/colors/color_reduction.h"

namespace calmora {

double FillValueOf(const TPVBitmap& Bitmap, TColor Color) {
  const TPVRGB rgb = ColorToRGBRecord(Color);
  switch (Bitmap.GetPixelFormat()) {
    // The 8-bit grey level uses default-constructed weights.
    case pv8g: return pixel_rules::GreyWeights{}.Grey8(rgb);
    case pv16g: return pixel_rules::Grey16OfBytes(rgb);
    case pv32f: return pixel_rules::FloatGreyOfBytes(rgb);
    case pv8p: {
      // The palette is copied into a contiguous array because NearestPaletteIndex searches a
      // pointer and a count; its length follows GetPaletteLen, not a fixed 256.
      std::vector<TPVRGB> palette(static_cast<size_t>(Bitmap.GetPaletteLen()));
      for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = Bitmap.GetPaletteColor(static_cast<int32_t>(i));
      // The index is returned as a double, like the grey samples.
      return NearestPaletteIndex(palette.data(), static_cast<int32_t>(palette.size()), rgb);
    }
    // Any format not listed gets the TColor value itself, widened to double.
    default: return Color;
  }
}

}  // namespace calmora

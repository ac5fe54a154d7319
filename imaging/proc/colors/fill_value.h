// FillValueOf: the value with which TPVBitmap::Fill, FillRect and ResizeCanvas paint a colour
// into a bitmap of any format.
#pragma once

#include "imaging/base/defs.h"
#include "imaging/core/bitmap/bitmap.h"

namespace calmora {

// The fill reads its value by the bitmap's format: a colour for the colour formats but a raw
// sample for the others. So the colour is turned into that sample here: its grey level on the
// format's scale for pv8g and pv16g, 0.0 .. 1.0 for pv32f, the index of the nearest palette
// entry for pv8p. Colour formats and pv1g take the colour as it is.
double FillValueOf(const TPVBitmap& Bitmap, TColor Color);

}  // namespace calmora

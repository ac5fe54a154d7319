// ResampleByChannels: resampling of the pixel formats no engine reads as a whole, one channel
// at a time through the one-channel engines.
#pragma once

#include "imaging/base/defs.h"
#include "imaging/core/bitmap/bitmap.h"

namespace calmora {

// pvCMYK, pv32RGB, pvCIELab, pvRGB48 and pv32f: each channel is taken out into a plane the
// one-channel engines serve (pv8g for byte channels, pv16g for word channels and for the
// floats of pv32f, read as 0.0 .. 1.0), resampled with Filter, and put back into Destination,
// which has Source's format. The signed a and b of pvCIELab are resampled around 0. Progress
// after each channel. False for any other format, and for a failure (which may leave
// Destination partly written).
bool ResampleByChannels(const TPVBitmap& Source, TPVBitmap& Destination, TResampleFilter Filter,
                        TObject* Sender, const TPVProgressEvent& OnProgress);

// Whether ResampleByChannels serves the format.
bool ResampledByChannels(TPVPixelFormat Format);

}  // namespace calmora

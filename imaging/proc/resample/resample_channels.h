// ResampleByChannels: resampling of the pixel formats no engine reads as a whole, one channel
// at a time through the one-channel engines.
#pragma once

#include "imaging/base/defs.h"
#include "imaging/core/bitmap/bitmap.h"

namespace calmora {

// Each channel of Source is taken out into a plane the one-channel engines serve, resampled
// with Filter, and put back into Destination, which has Source's format: byte channels through
// pv8g planes, word channels and the floats of pv32f (read as 0.0 .. 1.0) through pv16g planes,
// the signed a and b of pvCIELab around 0. With Weights (an alpha plane of Source's size) every
// channel is weighted by alpha while it is resampled, as 16-bit levels, so transparent pixels
// give visible ones none of their colour; a pixel left with no weight is black. The resampled
// weights, the destination's alpha, go to ResampledWeights when it is given. Serves pv8g,
// pv16g, pv24RGB, pvCMYK, pv32RGB, pvCIELab, pvRGB48 and pv32f. Progress after each channel.
// False for any other format, and for a failure (which may leave Destination partly written).
bool ResampleByChannels(const TPVBitmap& Source, TPVBitmap& Destination, TResampleFilter Filter,
                        const TPVBitmap* Weights, TPVBitmap* ResampledWeights, TObject* Sender,
                        const TPVProgressEvent& OnProgress);

// Whether ResampleByChannels serves the format.
bool ResampledByChannels(TPVPixelFormat Format);

}  // namespace calmora

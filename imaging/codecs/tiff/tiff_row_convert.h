// The TIFF reader's row conversion table: which decoded rows it stores, and how, for each
// combination of photometric interpretation, samples per pixel and bits per sample.
#pragma once

#include <cstdint>

#include "imaging/base/pixel_types.h"
#include "imaging/codecs/tiff/tiff_reader.h"

namespace calmora {

// Where a converted row goes: the target's pixel format, and the image position of its first
// pixel (for the alpha mask).
struct TTIFFRowPlace {
  TPVPixelFormat Format = pvNoFormat;
  int32_t X0 = 0;
  int32_t Y = 0;
};

// Writes Width pixels of the decoded row Source (a byte per sample below 8 bits, the file's
// byte order for 16 bits) into Dest in the target format; alpha goes to Vars.AlphaMask.
using TTIFFRowConverter = void (*)(const TTIFFVars& Vars, const uint8_t* Source, uint8_t* Dest,
                                   int32_t Width, const TTIFFRowPlace& Place);

// A colour sample stored multiplied by its alpha (associated alpha), divided back: Colour x
// Maximum / Alpha rounded to the nearest (halves to even) and clamped to 0..Maximum. Alpha 0
// counts as 1, so black stays black and any other colour becomes Maximum.
uint32_t UnpremultiplyTIFFSample(uint32_t Colour, uint32_t Alpha, uint32_t Maximum);

// The converter of the image's combination into Format, or null when the table holds none.
TTIFFRowConverter FindTIFFRowConverter(const TTIFFVars& Vars, TPVPixelFormat Format);

}  // namespace calmora

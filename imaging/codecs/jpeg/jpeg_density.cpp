// JPEGStatedDensity: the one resolution a JPEG of ours states, in dots per inch, given by the
// JFIF header and repeated by the first directory of the EXIF block.
#include <algorithm>

#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/core/dpi_globals.h"

namespace calmora {

namespace {

// A resolution of 0 or below is none at all, and the library's default one stands in, as it
// does for a file that states none. The JFIF header's 16 bits hold 1 to 65535 (0 is no
// density): a larger resolution is stated as the largest, never wrapped to a small one.
uint16_t StatedDensity(int32_t dpi, int32_t fallback) {
  const int32_t value = dpi > 0 ? dpi : fallback;
  return static_cast<uint16_t>(std::clamp(value, 1, 65535));
}

}  // namespace

TJPEGDensity JPEGStatedDensity(const TIOParamsVals& Params) {
  return {StatedDensity(Params.DpiX, DefaultDpiX), StatedDensity(Params.DpiY, DefaultDpiY)};
}

}  // namespace calmora

// libFuzzer target of the DICOM reader's lossless JPEG decoder: the first five bytes choose the
// image (width and height up to 255, one to four components), the rest is the datastream. Any
// input decodes or is refused without writing outside the block; a decode fills exactly the
// block of its precision.
// Fuzz budget in CI: 15 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/codecs/dicom/dicom_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > (1u << 20)) return 0;
  const int32_t width = data[0];
  const int32_t height = data[2];
  const int32_t components = 1 + data[4] % 4;
  calmora::TDICOMPixels pixels;
  if (calmora::DecodeLosslessJPEG(data + 5, static_cast<int64_t>(size - 5), width, height,
                                  components, pixels)) {
    const size_t samples = static_cast<size_t>(width) * height * components;
    if (pixels.Bytes.size() + pixels.Words.size() != samples) std::abort();
  }
  return 0;
}

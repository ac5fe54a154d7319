// libFuzzer target of the TIFF reader's thumbnail mode (EXIF directory 1, camera-raw previews):
// any input is read without a sanitizer report, and a thumbnail that loads is at most
// 400 x 400. The last byte picks the directory.
// Fuzz budget in CI: 15 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_tiff_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calmora;
  if (size < 1) return 0;
  TIOParamsVals params(nullptr);
  params.SetImageIndex(data[size - 1] & 3);
  TPVBitmap bitmap;
  const fuzz::TIFFRead read = fuzz::ReadTIFF(data, size, bitmap, params, false, true, true);
  if (read.Mask) std::abort();  // thumbnails ignore alpha
  if (!read.Aborting && (bitmap.GetWidth() > 400 || bitmap.GetHeight() > 400)) std::abort();
  return 0;
}

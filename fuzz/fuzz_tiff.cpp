// libFuzzer target of the TIFF reader's load: any input is read without a sanitizer report; a
// page that loads has the size its parameters report, and its mask (when any) the same size.
// The last byte picks the page and whether native pixel formats are kept.
// Fuzz budget in CI: 20 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_tiff_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calmora;
  if (size < 1) return 0;
  const uint8_t choice = data[size - 1];
  TIOParamsVals header(nullptr);
  header.TIFF_ImageIndex = choice >> 6;
  TPVBitmap none;
  if (fuzz::ReadTIFF(data, size, none, header, true, true, false).Aborting) return 0;
  if (int64_t{header.Width} * header.Height > fuzz::kMaxPixels) return 0;

  TIOParamsVals params(nullptr);
  params.TIFF_ImageIndex = choice >> 6;
  params.NativePixelFormat = (choice & 1) != 0;
  params.TIFF_SubIndex = (choice & 2) != 0 ? 0 : -1;
  TPVBitmap bitmap;
  const fuzz::TIFFRead read = fuzz::ReadTIFF(data, size, bitmap, params, false, false, false);
  if (read.Aborting || bitmap.IsEmpty()) return 0;
  if (params.TIFF_SubIndex < 0 && params.TIFF_TileIndex < 0 &&
      (bitmap.GetWidth() != params.Width || bitmap.GetHeight() != params.Height))
    std::abort();
  if (read.Mask && !read.Mask->IsEmpty() &&
      (read.Mask->Width != bitmap.GetWidth() || read.Mask->Height != bitmap.GetHeight()))
    std::abort();
  return 0;
}

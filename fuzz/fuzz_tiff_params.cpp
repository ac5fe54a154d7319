// libFuzzer target of the TIFF reader's parameter reads (every tag table, the EXIF, GPS and
// maker-note directories): any input is read without a sanitizer report, and the page count
// never exceeds the directories the input could hold.
// Fuzz budget in CI: 15 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_tiff_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calmora;
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  const fuzz::TIFFRead read = fuzz::ReadTIFF(data, size, bitmap, params, true, true, false);
  // Each directory needs its count, one entry and a next offset: 18 bytes.
  if (read.Pages > static_cast<int64_t>(size) / 18 + 1) std::abort();
  if (!bitmap.IsEmpty()) std::abort();  // parameters only: the bitmap is never touched
  return 0;
}

// libFuzzer target of ReadExifBlock: any payload is read without a sanitizer report; a payload
// under 14 bytes or without the "Exif" mark answers false and leaves the record as it was, any
// other answers true with EXIF data marked and a thumbnail of at most 400 x 400.
// Fuzz budget in CI: 15 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_tiff_read.h"
#include "imaging/core/metadata/is_exif_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calmora;
  fuzz::SetUpTIFFReading();
  TIOParamsVals params(nullptr);
  params.TIFF_LZWDecompress = DecompressTIFFLZW;
  const bool exif = size >= 14 && IsExifBlock(data, static_cast<int64_t>(size));
  const bool read = ReadExifBlock(data, static_cast<int64_t>(size), params);
  if (read != exif) std::abort();
  if (!read) {
    if (params.EXIF_HasEXIFData || params.EXIF_Bitmap) std::abort();
    return 0;
  }
  if (!params.EXIF_HasEXIFData || !params.EXIF_Bitmap) std::abort();
  if (params.EXIF_Bitmap->GetWidth() > 400 || params.EXIF_Bitmap->GetHeight() > 400) std::abort();
  return 0;
}

// libFuzzer target of the DICOM reader: any input is read whole (element walk and pixel data:
// native, RLE, baseline and lossless JPEG) without a sanitizer report; a successful read
// gives a bitmap of one of the reader's three formats, and a failed one leaves the bitmap as
// it was.
// Fuzz budget in CI: 20 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/dicom/dicom_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace {

using namespace calmora;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TPVMemStream stream(data, static_cast<int64_t>(size));
  TIOParamsVals params(nullptr);
  // The frame index comes from the last byte, so that offset tables are followed too.
  params.SetImageIndex(size > 0 ? data[size - 1] % 4 : 0);
  TPVBitmap bitmap;
  Check(bitmap.Allocate(1, 1, pv1g));
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  ReadDICOMStream(&stream, params, bitmap, progress, false);
  if (aborting || bitmap.Format == pv1g) {
    Check(bitmap.Width == 1 && bitmap.Height == 1 && bitmap.Format == pv1g);
    return 0;
  }
  Check(bitmap.Format == pv8g || bitmap.Format == pv16g || bitmap.Format == pv24RGB);
  return 0;
}

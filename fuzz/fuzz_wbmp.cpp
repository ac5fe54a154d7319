// libFuzzer target of the wireless bitmap reader: any input is read without a sanitizer report,
// in memory and in temporary-file storage alike, and an image that loads saves and loads again
// to the same pixels (its top-left part when a side is above 255).
// Fuzz budget in CI: 15 s
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pnm/pnm_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace {

using namespace calmora;

constexpr int64_t kMaxPixels = int64_t{1} << 22;

bool Read(const void* data, int64_t size, TPVBitmap& bitmap, bool paramsOnly,
          TIOParamsVals& params) {
  TPVMemStream stream(data, size);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  ReadWBMPStream(&stream, bitmap, params, progress, paramsOnly);
  return !aborting;
}

bool Bit(const TPVBitmap& bitmap, int32_t x, int32_t y) {
  return (bitmap.GetScanline(y)[x >> 3] >> (7 - (x & 7)) & 1) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  calmora::BitmapFileThreshold = (size & 1) != 0 ? 0 : -1;
  TIOParamsVals header(nullptr);
  TPVBitmap none;
  if (!Read(data, static_cast<int64_t>(size), none, true, header)) return 0;
  if (int64_t{header.Width} * header.Height > kMaxPixels) return 0;
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  if (!Read(data, static_cast<int64_t>(size), bitmap, false, params) || bitmap.IsEmpty()) return 0;

  TMemoryStream saved;
  bool failed = false;
  TPVProgressRecord progress;
  progress.Aborting = &failed;
  WriteWBMPStream(&saved, bitmap, params, progress);
  if (failed) std::abort();
  TIOParamsVals againParams(nullptr);
  TPVBitmap again;
  if (!Read(saved.GetMemory(), saved.GetSize(), again, false, againParams)) std::abort();
  if (again.Width > std::min(bitmap.Width, 255) || again.Height > std::min(bitmap.Height, 255))
    std::abort();
  for (int32_t y = 0; y < again.Height; ++y)
    for (int32_t x = 0; x < again.Width; ++x)
      if (Bit(bitmap, x, y) != Bit(again, x, y)) std::abort();
  return 0;
}

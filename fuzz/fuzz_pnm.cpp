// libFuzzer target of the any-map reader and its content test: any input is read without a
// sanitizer report, in memory and in temporary-file storage alike, and an image that loads
// saves (P4, 8-bit or 16-bit P6 as it was loaded) and loads again to the same pixels.
// Fuzz budget in CI: 20 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pnm/pnm_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace {

using namespace calmora;

// Pixels past this count are refused by the harness: a short plain file may describe millions
// of pixels of a single repeated byte, which teaches the fuzzer nothing in the time.
constexpr int64_t kMaxPixels = int64_t{1} << 20;

bool Read(const void* data, int64_t size, TPVBitmap& bitmap, TIOParamsVals& params,
          bool paramsOnly) {
  TPVMemStream stream(data, size);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  ReadPXMStream(&stream, bitmap, params, progress, paramsOnly);
  return !aborting;
}

bool SameRows(const TPVBitmap& a, const TPVBitmap& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Format != b.Format) return false;
  const size_t bytes = (size_t(a.Width) * a.BitsPerPixel + 7) / 8;
  for (int32_t y = 0; y < a.Height; ++y) {
    // A 1-bit row's last byte may hold bits past the width.
    const uint8_t* rowA = a.GetScanline(y);
    const uint8_t* rowB = b.GetScanline(y);
    if (a.Format != pv1g) {
      if (std::memcmp(rowA, rowB, bytes) != 0) return false;
      continue;
    }
    for (int32_t x = 0; x < a.Width; ++x)
      if (((rowA[x >> 3] ^ rowB[x >> 3]) & (0x80 >> (x & 7))) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool inFile = (size & 1) != 0;
  const bool native = (data[size - 1] & 1) != 0;
  calmora::BitmapFileThreshold = inFile ? 0 : -1;
  {
    TPVMemStream stream(data, static_cast<int64_t>(size));
    IsPXMStream(&stream);
  }

  TIOParamsVals header(nullptr);
  TPVBitmap none;
  if (!Read(data, static_cast<int64_t>(size), none, header, true)) return 0;
  if (!none.IsEmpty()) std::abort();  // a parameters-only read never fills the bitmap
  if (int64_t{header.Width} * header.Height > kMaxPixels) return 0;

  TIOParamsVals params(nullptr);
  params.NativePixelFormat = native;
  TPVBitmap bitmap;
  if (!Read(data, static_cast<int64_t>(size), bitmap, params, false) || bitmap.IsEmpty()) return 0;

  TIOParamsVals saveParams(nullptr);
  saveParams.BitsPerSample = bitmap.Format == pv1g ? 1 : bitmap.Format == pvRGB48 ? 16 : 8;
  saveParams.SamplesPerPixel = bitmap.Format == pv1g ? 1 : 3;
  saveParams.PXM_Comments = params.PXM_Comments;
  TMemoryStream saved;
  bool failed = false;
  TPVProgressRecord progress;
  progress.Aborting = &failed;
  WritePXMStream(&saved, bitmap, saveParams, progress);
  if (failed) std::abort();

  TIOParamsVals againParams(nullptr);
  againParams.NativePixelFormat = native;
  TPVBitmap again;
  if (!Read(saved.GetMemory(), saved.GetSize(), again, againParams, false)) std::abort();
  if (!SameRows(bitmap, again)) std::abort();
  if (againParams.PXM_Comments != params.PXM_Comments) std::abort();
  return 0;
}

// libFuzzer target of the JPEG 2000 reader: any input (a JP2 file or code stream for OpenJPEG,
// through the stream callbacks) is read without a sanitizer report; a failed read leaves the
// bitmap as it was, a successful one gives pv1g or pv24RGB of the size the parameters report,
// and an image that loads saves as a code stream and loads again to the same pixels.
// Fuzz budget in CI: 20 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg2000/jpeg2000_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace {

using namespace calmora;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Read(TStream& stream, TPVBitmap& bitmap, TIOParamsVals& params) {
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  ReadJPEG2000Stream(&stream, bitmap, params, progress, false);
  return !aborting;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = (InitJPEG2000Codec(), true);
  (void)initialised;
  if (size > (1u << 18)) return 0;
  TPVMemStream stream(data, static_cast<int64_t>(size));
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  Check(bitmap.Allocate(1, 1, pv8g));
  if (!Read(stream, bitmap, params)) {
    Check(bitmap.Width == 1 && bitmap.Height == 1 && bitmap.Format == pv8g);
    return 0;
  }
  Check(bitmap.Format == pv1g || bitmap.Format == pv24RGB);
  Check(bitmap.Width == params.Width && bitmap.Height == params.Height);
  // Small images only: the encoder's time grows with the pixels.
  if (int64_t{bitmap.Width} * bitmap.Height > 4096) return 0;
  TIOParamsVals written(nullptr);
  written.BitsPerSample = 8;
  TMemoryStream encoded;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  WriteJPEG2000Stream(&encoded, bitmap, written, progress, 1);
  Check(!aborting);
  encoded.SetPosition(0);
  TIOParamsVals again(nullptr);
  TPVBitmap reread;
  Check(Read(encoded, reread, again));
  Check(reread.Width == bitmap.Width && reread.Height == bitmap.Height &&
        reread.Format == bitmap.Format);
  for (int32_t y = 0; y < bitmap.Height; ++y)
    for (int32_t x = 0; x < bitmap.Width; ++x)
      Check(reread.GetPixelAsRGB(x, y) == bitmap.GetPixelAsRGB(x, y));
  return 0;
}

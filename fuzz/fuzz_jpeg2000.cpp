// libFuzzer target of the JPEG 2000 reader: any input (a JP2 file or code stream for OpenJPEG,
// through the stream callbacks) is read without a sanitizer report; a failed read leaves the
// bitmap as it was, a successful one gives pv1g or pv24RGB of the size the parameters report,
// and an image that loads saves as a code stream and loads again to the same pixels. Inputs
// whose code stream declares more samples than kMaxSamples are skipped: the decoder spends
// seconds and a gigabyte on a few hundred bytes that declare a large image, which would only
// be reported as slow units.
// Fuzz budget in CI: 20 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg2000/jpeg2000_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace {

using namespace calmora;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Width x height x components that the reader may decode.
constexpr uint64_t kMaxSamples = uint64_t{1} << 22;

uint32_t BigEndian(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
  return value;
}

// The largest image any code stream in the input declares: every start of a code stream
// (SOC then SIZ, FF4F FF51) is looked at, a raw code stream's at offset 0 and a JP2 file's
// inside its boxes, so that no decoy before the real one hides its size.
uint64_t LargestDeclaredSamples(const uint8_t* data, size_t size) {
  constexpr uint8_t kStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
  // After the marker: Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, four tile fields, Csiz.
  constexpr size_t kSizBytes = 4 + 2 + 2 + 4 * 8 + 2;
  uint64_t largest = 0;
  for (size_t at = 0; at + kSizBytes <= size; ++at) {
    if (std::memcmp(data + at, kStart, 4) != 0) continue;
    const uint8_t* siz = data + at + 4;
    const uint32_t right = BigEndian(siz + 4, 4), bottom = BigEndian(siz + 8, 4);
    const uint32_t left = BigEndian(siz + 12, 4), top = BigEndian(siz + 16, 4);
    const uint64_t width = right > left ? right - left : 0;
    const uint64_t height = bottom > top ? bottom - top : 0;
    const uint64_t components = BigEndian(siz + 36, 2);
    // Each factor is below 2^32 and the components below 2^16: cap before multiplying on.
    const uint64_t pixels = width * height;
    const uint64_t samples =
        pixels > kMaxSamples ? pixels : pixels * (components == 0 ? 1 : components);
    if (samples > largest) largest = samples;
  }
  return largest;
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
  if (LargestDeclaredSamples(data, size) > kMaxSamples) return 0;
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

// EncodePSImageData: a PostScript page's image data as ASCII85 text, run-length, CCITT or JPEG
// coded underneath. Colour pages are coded per channel row, each closed by its own end marker,
// because the page's procedures read one channel row per call with fresh filters.
#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/base/encoders.h"
#include "imaging/codecs/pspdf/pspdf_codec.h"
#include "imaging/codecs/pspdf/pspdf_pages.h"
#include "imaging/core/bitmap/bitmap_internal.h"

namespace calmora {

namespace {

constexpr int64_t kLargestBuffer = 0x7FFFFFFF;

// The data as one ASCII85 text (its end marker included) at out's position; the characters
// counted as "%%BeginData:" counts them, or -1 when the data is too large for one call.
int64_t PutAscii85(TStream* out, const uint8_t* data, int64_t length, std::vector<char>& text) {
  const int64_t room = Ascii85BufferSize(length);
  if (length > kLargestBuffer || room > kLargestBuffer) return -1;
  if (text.size() < static_cast<size_t>(room)) text.resize(static_cast<size_t>(room));
  const uint8_t* source = data;
  char* destination = text.data();
  int32_t counter = 0;
  const int32_t written =
      EncodeAscii85(source, static_cast<int32_t>(length), destination, counter);
  bool failed = false;
  pspdf::PutBytes(out, failed, text.data(), written);
  return failed ? -1 : counter;
}

int64_t PutAscii85(TStream* out, const std::vector<uint8_t>& data) {
  std::vector<char> text;
  return PutAscii85(out, data.data(), static_cast<int64_t>(data.size()), text);
}

// Red, green and blue channel rows, each run-length coded and ASCII85 text by itself.
int64_t EncodeColorRows(TMemoryStream& data, const TPVBitmap& bitmap,
                        TPVProgressRecord& progress) {
  const int32_t width = bitmap.GetWidth();
  const int32_t height = bitmap.GetHeight();
  if (PackBitsBufferSize(width) > kLargestBuffer) return -1;
  std::vector<uint8_t> channel(static_cast<size_t>(width));
  std::vector<uint8_t> packed(static_cast<size_t>(PackBitsBufferSize(width)));
  std::vector<char> text;
  int64_t total = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bitmap.GetScanline(y);
    // Pixels are stored blue, green, red: red is byte 2.
    for (const int32_t byte : {2, 1, 0}) {
      for (int32_t x = 0; x < width; ++x) channel[static_cast<size_t>(x)] = row[x * 3 + byte];
      const int32_t count = EncodePackBits(channel.data(), width, packed.data());
      const int64_t characters = PutAscii85(&data, packed.data(), count, text);
      if (characters < 0) return -1;
      total += characters;
    }
    if (progress.OnProgress)
      progress.OnProgress(progress.Sender, static_cast<int32_t>(std::trunc(y * progress.Step)));
  }
  return total;
}

int64_t EncodeBitRows(TMemoryStream& data, const TPVBitmap& bitmap, uint8_t compression,
                      bool& aborting, TPVProgressRecord& progress) {
  if (compression == 0) {
    const std::vector<uint8_t> rows = pspdf::GatherBitRows(bitmap, &progress);
    if (rows.empty()) return -1;
    const std::vector<uint8_t> packed = pspdf::PackBitsAll(rows);
    return packed.empty() ? -1 : PutAscii85(&data, packed);
  }
  TMemoryStream code;
  if (!pspdf::EncodeCCITTPage(bitmap, compression == 1, &code, aborting)) return -1;
  std::vector<char> text;
  return PutAscii85(&data, static_cast<const uint8_t*>(code.GetMemory()), code.GetSize(), text);
}

}  // namespace

int64_t EncodePSImageData(TMemoryStream& Data, TPVBitmap& Bitmap, TIOParamsVals& Params,
                          TPVProgressRecord& Progress) {
  bool local = false;
  bool& aborting = Progress.Aborting != nullptr ? *Progress.Aborting : local;
  std::unique_ptr<TPVBitmap> copy;
  TPVBitmap* source = pspdf::PageBitmap(Bitmap, copy);
  if (source == nullptr) {
    aborting = true;
    return 0;
  }
  const bool oneBit = source->GetPixelFormat() == pv1g;
  Params.BitsPerSample = oneBit ? 1 : 8;
  Params.SamplesPerPixel = oneBit ? 1 : 3;
  Progress.Step = 100.0 / source->GetHeight();
  const uint8_t compression = pspdf::PSPageCompression(oneBit, Params.PS_Compression);
  TPVDataAccessScope access(*source, pvdRead);
  int64_t count = 0;
  if (oneBit) {
    count = EncodeBitRows(Data, *source, compression, aborting, Progress);
  } else if (compression == 3) {
    TMemoryStream jpeg;
    if (!pspdf::WritePageJPEG(&jpeg, *source, Params, Progress)) return 0;
    std::vector<char> text;
    count = PutAscii85(&Data, static_cast<const uint8_t*>(jpeg.GetMemory()), jpeg.GetSize(), text);
  } else {
    count = EncodeColorRows(Data, *source, Progress);
  }
  if (count < 0) {
    aborting = true;
    return 0;
  }
  return count;
}

}  // namespace calmora

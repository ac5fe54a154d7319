// WriteWBMPStream: a type-0 wireless bitmap of the image (its black and white rows of the
// output choice), cut to its top-left part when a side is above 255 pixels.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pnm/pnm_codec.h"
#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/proc/colors/one_bit_rows.h"

namespace calmora {

namespace {

constexpr int32_t kMostSide = 255;

void PutInteger(std::vector<uint8_t>& out, int32_t value) {
  // Groups of 7 bits, most significant first; all but the last byte carry the top bit.
  uint8_t groups[5];
  int32_t count = 0;
  do {
    groups[count++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

bool WriteWBMP(TStream* stream, TPVBitmap& bitmap, TPVProgressRecord& progress) {
  if (stream == nullptr || bitmap.IsEmpty()) return false;
  int32_t width = bitmap.Width;
  int32_t height = bitmap.Height;
  const bool cut = width > kMostSide || height > kMostSide;
  if (cut) {
    // The longer side becomes 255, the other in proportion; a sliver keeps one pixel rather
    // than a side of 0 that no reader would take.
    if (width > height) {
      height = static_cast<int32_t>(std::max<int64_t>(int64_t{height} * kMostSide / width, 1));
      width = kMostSide;
    } else {
      width = static_cast<int32_t>(std::max<int64_t>(int64_t{width} * kMostSide / height, 1));
      height = kMostSide;
    }
  }

  TPVDataAccessScope readOnly(bitmap, pvdRead);
  // Black and white by the output choice: a picture of black alone stays black.
  TPVOneBitRows rows = OneBitRows(bitmap, TPVOneBitColors::BlackAndWhite);
  if (rows.Bits == nullptr) return false;
  const TPVBitmap* source = rows.Bits;
  std::unique_ptr<TPVBitmap> copy;
  if (cut) {
    copy = std::make_unique<TPVBitmap>();
    if (!copy->AssignImage(rows.Bits) || !copy->ResizeCanvas(width, height, 0, 255, 0, 0))
      return false;
    source = copy.get();
  }

  bool& aborting = *progress.Aborting;
  std::vector<uint8_t> header;
  PutInteger(header, 0);  // type
  PutInteger(header, 0);  // fixed header
  PutInteger(header, width);
  PutInteger(header, height);
  SafeStreamWrite(stream, aborting, header.data(), static_cast<int32_t>(header.size()));
  const auto rowBytes = static_cast<int32_t>((int64_t{width} + 7) / 8);
  progress.Step = 100.0 / height;
  for (int32_t y = 0; y < height && !aborting; ++y) {
    SafeStreamWrite(stream, aborting, source->GetScanline(y), rowBytes);
    if (progress.OnProgress)
      progress.OnProgress(progress.Sender, static_cast<int>(y * progress.Step));
  }
  return !aborting;
}

}  // namespace

void WriteWBMPStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& /*Params*/,
                     TPVProgressRecord& Progress) {
  RunInReaderBoundary(Progress, [&] { return WriteWBMP(Stream, Bitmap, Progress); });
}

}  // namespace calmora

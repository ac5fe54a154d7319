// ReadWBMPStream and its multi-byte integers: a type-0 wireless bitmap's four header integers,
// then rows of bits that pv1g takes as they are (both keep white as 1).
#include <cstdint>

#include "imaging/base/row_bits.h"
#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pnm/pnm_codec.h"
#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/core/dpi_globals.h"

namespace calmora {

namespace {

// Four groups of 7 bits: the largest value fits in 28 bits.
constexpr int32_t kMostIntegerBytes = 4;

bool ReadWBMP(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
              TPVProgressRecord& progress, bool paramsOnly) {
  if (stream == nullptr) return false;
  TPVByteReader in(stream);
  const int32_t type = ReadWBMPInteger(in);
  const int32_t fixedHeader = ReadWBMPInteger(in);
  const int32_t width = ReadWBMPInteger(in);
  const int32_t height = ReadWBMPInteger(in);
  if (in.Failed() || type != 0 || fixedHeader != 0 || width == 0 || height == 0) return false;

  params.BitsPerSample = 1;
  params.SamplesPerPixel = 1;
  params.Width = params.OriginalWidth = width;
  params.Height = params.OriginalHeight = height;
  params.SetDpiX(DefaultDpiX);
  params.SetDpiY(DefaultDpiY);
  params.ColorMap.reset();
  params.ColorMapCount = 0;
  if (paramsOnly) return true;

  const int64_t rowBytes = (int64_t{width} + 7) / 8;
  // Refused before any storage is asked for: the rows the size promises are not there.
  if (CalcImageByteSize(rowBytes, height) > in.Left()) return false;
  if (!bitmap.Allocate(width, height, pv1g) || bitmap.Width != width) return false;
  TPVDataAccessScope access(bitmap, pvdWrite);
  progress.Step = 100.0 / height;
  for (int32_t y = 0; y < height && !*progress.Aborting; ++y) {
    if (!in.Read(bitmap.GetScanline(y), rowBytes)) return false;
    if (progress.OnProgress)
      progress.OnProgress(progress.Sender, static_cast<int>(y * progress.Step));
  }
  return true;
}

}  // namespace

int32_t ReadWBMPInteger(TPVByteReader& Stream) {
  int32_t value = 0;
  for (int32_t i = 0; i < kMostIntegerBytes; ++i) {
    const uint8_t byte = Stream.ReadByte();
    value = value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

void ReadWBMPStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, bool ParamsOnly) {
  RunInReaderBoundary(Progress,
                      [&] { return ReadWBMP(Stream, Bitmap, Params, Progress, ParamsOnly); });
}

}  // namespace calmora

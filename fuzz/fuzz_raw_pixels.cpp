// libFuzzer target of the headerless pixel reader: the input's first seven bytes choose the
// bitmap (format, width, height) and the record's settings (row alignment, planes, channel
// order, data start); the rest is the data. Nothing is read out of bounds, whatever the
// settings.
// Fuzz budget in CI: 10 s
#include <cstddef>
#include <cstdint>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pnm/pnm_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calmora;
  if (size < 8) return 0;  // the eighth byte is spare, so the data starts aligned
  calmora::BitmapFileThreshold = (data[0] & 0x80) != 0 ? 0 : -1;
  const auto format = static_cast<TPVPixelFormat>(data[0] % PixelFormatCount);
  const int32_t width = 1 + data[1] % 64;
  const int32_t height = 1 + data[2] % 32;
  TIOParamsVals params(nullptr);
  params.RAWPIXELS_RowAlign = static_cast<int8_t>(data[3]) * 4;  // negatives and odd sizes too
  params.RAWPIXELS_Planar = data[4] % 4;
  params.RAWPIXELS_ChannelOrder = data[5] % 2;
  params.RAWPIXELS_DataStart = static_cast<int8_t>(data[6]);
  TPVBitmap bitmap;
  if (format != pvNoFormat && !bitmap.Allocate(width, height, format)) return 0;
  TPVMemStream stream(data + 8, static_cast<int64_t>(size - 8));
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  ReadRawPixelStream(&stream, bitmap, params, progress);
  return 0;
}

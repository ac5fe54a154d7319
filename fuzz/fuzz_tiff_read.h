// What the TIFF reader's fuzz targets share: the library's LZW decoder and fax decode trees in
// place, and one read of the input through ReadTIFFStream.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/lzw/lzw_codec.h"
#include "imaging/codecs/tiff/ccitt_codec.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/params/io_params.h"

namespace calmora::fuzz {

// Images past this many pixels are left out: a few bytes of fax or JPEG data may describe a
// gigapixel page, which is legal but teaches the fuzzer nothing in the time.
inline constexpr int64_t kMaxPixels = int64_t{1} << 22;

inline void SetUpTIFFReading() {
  static const bool done = (BuildCCITTDecodeTrees(), true);
  (void)done;
}

struct TIFFRead {
  bool Aborting = false;
  int32_t Pages = 0;
  std::unique_ptr<TPVMask> Mask;
};

inline TIFFRead ReadTIFF(const uint8_t* data, size_t size, TPVBitmap& bitmap,
                         TIOParamsVals& params, bool paramsOnly, bool ignoreAlpha,
                         bool isThumbnail) {
  SetUpTIFFReading();
  params.TIFF_LZWDecompress = DecompressTIFFLZW;
  TPVMemStream stream(data, static_cast<int64_t>(size));
  TIFFRead read;
  TPVProgressRecord progress;
  progress.Aborting = &read.Aborting;
  ReadTIFFStream(bitmap, &stream, read.Pages, params, progress, paramsOnly, read.Mask, true,
                 ignoreAlpha, isThumbnail);
  return read;
}

}  // namespace calmora::fuzz

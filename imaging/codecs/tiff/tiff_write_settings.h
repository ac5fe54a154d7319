// The TIFF writer's choice of photometric interpretation, samples, depth and compression from
// the parameter record, and the work bitmap (the caller's, or a converted copy) it writes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "imaging/base/pixel_types.h"
#include "imaging/codecs/tiff/tiff_writer.h"
#include "imaging/core/bitmap/bitmap.h"

namespace calmora {

class TPVIndexedRows;

struct TTIFFWorkBitmap {
  TTIFFWorkBitmap();
  ~TTIFFWorkBitmap();
  TTIFFWorkBitmap(const TTIFFWorkBitmap&) = delete;
  TTIFFWorkBitmap& operator=(const TTIFFWorkBitmap&) = delete;

  TPVBitmap* Bitmap = nullptr;      // Copy, or the caller's bitmap when it is written as it is
  std::unique_ptr<TPVBitmap> Copy;  // the caller's bitmap is never changed
  std::unique_ptr<TPVIndexedRows> Indexes;  // palette and grey output
  std::array<TPVRGB, 256> Palette{};  // the palette written (its two colours at one bit)
};

// Decides what is written and stores it back into Params (TIFF_Compression as the code
// actually used, TIFF_Photometric as the tag value, BitsPerSample and SamplesPerPixel as
// written), fills Context and Work. False when the bitmap cannot be written (empty, a copy
// that cannot be made); nothing is written then.
bool PrepareTIFFWrite(TPVBitmap& Bitmap, TIOParamsVals& Params, TTIFFWriteContext& Context,
                      TTIFFWorkBitmap& Work);

}  // namespace calmora

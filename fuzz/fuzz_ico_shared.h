// What the icon and cursor fuzz targets share: one input read for its parameters, decoded with
// alpha and decoded ignoring it, at the image index its length picks; a small decode is written
// as an icon and read back. Nothing may crash, leak or read out of bounds; a decoded image has
// the size its parameters announce and a mask the image's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "imaging/base/defs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/ico/ico_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace calmora::fuzz {

using TIconStreamReader = void (*)(TStream*, TPVBitmap&, TIOParamsVals&, bool,
                                   TPVProgressRecord&, std::unique_ptr<TPVMask>&, bool);

inline void WriteAndReadBack(TPVBitmap& bitmap) {
  TMemoryStream out;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  TIOParamsVals params(nullptr);
  const TICOSize sizes[] = {{bitmap.GetWidth(), bitmap.GetHeight()}, {5, 3}};
  const int32_t bitCounts[] = {4, 32};
  WriteICOStream(&out, bitmap, params, progress, sizes, bitCounts);
  if (aborting) std::abort();  // a decoded image must always be writable
  out.SetPosition(0);
  TPVBitmap back;
  std::unique_ptr<TPVMask> mask;
  ReadICOStream(&out, back, params, false, progress, mask, false);
  if (aborting || back.GetWidth() != bitmap.GetWidth()) std::abort();
}

inline void FuzzIconReader(TIconStreamReader read, bool cursor, const uint8_t* data,
                           size_t size) {
  // Images above 4 KiB go to temporary files, so the file rows are fuzzed too.
  BitmapFileThreshold = 4096;
  const auto length = static_cast<int64_t>(size);
  for (const int pass : {0, 1, 2}) {
    TPVMemStream stream(data, length);
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    TIOParamsVals params(nullptr);
    params.ICO_ImageIndex = static_cast<int32_t>(size % 3);
    params.CUR_ImageIndex = params.ICO_ImageIndex;
    TPVBitmap bitmap;
    std::unique_ptr<TPVMask> mask;
    read(&stream, bitmap, params, pass == 0, progress, mask, pass == 2);
    if (pass == 0 || bitmap.IsEmpty()) continue;
    if (bitmap.GetWidth() != params.Width || bitmap.GetHeight() != params.Height) std::abort();
    if (mask && (mask->Width != params.Width || mask->Height != params.Height)) std::abort();
    if (pass == 2 && mask) std::abort();
    if (cursor && pass == 1 && !aborting && !mask) std::abort();
    // Sides of 256 have no size byte of their own; the read back would take another image.
    if (pass == 1 && !aborting && bitmap.GetWidth() < 256 && bitmap.GetHeight() < 256 &&
        int64_t{bitmap.GetWidth()} * bitmap.GetHeight() <= 4096)
      WriteAndReadBack(bitmap);
  }
}

}  // namespace calmora::fuzz

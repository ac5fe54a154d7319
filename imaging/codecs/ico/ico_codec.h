// What the rest of the library calls of the icon and cursor codec family: the two content tests
// that detection runs, the icon and cursor readers, the icon writer and the adapters the I/O
// component names. Image offsets count from where the icon data start, in all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "imaging/base/defs.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/params/io_params.h"

namespace calmora {

class TStream;

// An icon (type 1) or cursor (type 2) directory whose entries are all plausible; the
// position is left where it was.
bool IsICOStream(TStream* Stream);
bool IsCURStream(TStream* Stream);

// Reads image ICO_ImageIndex of an icon (a plain "BM" bitmap goes to the BMP reader) into a
// pv1g (black-and-white 1-bit images) or pv24RGB bitmap. Unless IgnoreAlpha, the transparency
// comes back in AlphaMask (made when null; 0 transparent, 255 opaque), or null when every
// pixel is opaque.
// An index outside the directory changes nothing; bad data sets *Progress.Aborting.
void ReadICOStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                   TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& AlphaMask,
                   bool IgnoreAlpha);
// The same for image CUR_ImageIndex of a cursor, with its hot spot; the mask is returned even
// when every pixel is opaque.
void ReadCURStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                   TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& AlphaMask,
                   bool IgnoreAlpha);

// Writes one icon image per element of Sizes, resampled from Bitmap (left unchanged), at the
// depth of the parallel element of BitCounts (1, 4, 8, 32; 0 takes the parameter record's;
// anything else, or a missing element, 24). The bitmap's alpha channel gives the AND masks
// and the 32-bit alpha. A short write or a bitmap without pixels sets *Progress.Aborting.
void WriteICOStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, std::span<const TICOSize> Sizes,
                    std::span<const int32_t> BitCounts);

// The I/O component's entries. A read answers the directory's image count (1 for a "BM"
// bitmap), 0 when it failed; a parameters-only read ignores alpha.
int32_t ReadICOForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask);
int32_t ReadCURForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask);
// Writes the leading ICO_Sizes entries whose width is above 0 with their ICO_BitCounts.
void WriteICOForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* Mask);

}  // namespace calmora

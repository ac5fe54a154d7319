// What the rest of the library calls of the TIFF codec family (CCITT fax, LZW, PackBits,
// Deflate and JPEG strips): the static set-up's build and release of the CCITT fax decoder's
// two run-length decode trees, the content tests that detection runs, the reader, the EXIF
// and camera-raw metadata readers built on it, and the I/O component's adapter.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/base/defs.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/params/io_params.h"

namespace calmora {

class TStream;
class TPVBufferedReadStream;

void BuildCCITTDecodeTrees();
void FreeCCITTDecodeTrees();

// An "II" or "MM" header whose first directory lies inside the stream and holds the image
// width and length tags. The position is left where it was.
bool IsTIFFStream(TStream* Stream);
// A TIFF whose first directory marks camera raw data: a DNG version, a colour-filter-array or
// linear-raw photometric interpretation, or TIFF/EP sub-directories with a main image under
// 200 x 200 (a thumbnail in front of the raw data). The position is left where it was.
bool IsCameraRawTIFFStream(TStream* Stream);

// Reads page Params.TIFF_ImageIndex (or its SubIFD Params.TIFF_SubIndex, or the single tile
// Params.TIFF_TileIndex) from the TIFF at the stream's position. PageCount: the directories of
// the main chain. ParamsOnly reads the tags alone. AlphaMask receives the alpha of images that
// have it (made when null) unless IgnoreAlpha. RelativeOffsets: offsets count from the
// position at entry, else from 0. IsThumbnail: zero sizes are no error, images above 400 x 400
// are refused and the bitmap starts black. Every failure, bad data or a combination of samples
// not decoded, sets *Progress.Aborting; the tags read so far stay in Params.
void ReadTIFFStream(TPVBitmap& Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, bool ParamsOnly,
                    std::unique_ptr<TPVMask>& AlphaMask, bool RelativeOffsets, bool IgnoreAlpha,
                    bool IsThumbnail);

// An EXIF APP1 payload ("Exif", two zero bytes, a TIFF) into the record's EXIF fields, and the
// thumbnail of its directory 1 into Params.EXIF_Bitmap turned by the orientation. False, the
// record untouched, for a payload that is not EXIF or too short to hold a TIFF header; bad
// TIFF data inside still answers true with what could be read.
bool ReadExifBlock(const void* Payload, int64_t Length, TIOParamsVals& Params);
// The EXIF fields of the TIFF structure at the stream's position (a camera raw file), and as
// preview in Params.EXIF_Bitmap the narrower of its first two images (neither when equally
// wide or black). Always true; the position is restored on every path.
bool ReadEmbeddedTIFFMetadata(TPVBufferedReadStream* Stream, TIOParamsVals& Params);

// The I/O component's reader: a load with the mask and offsets from the stream's position, or
// a parameters-only read ignoring alpha. Answers the page count.
int32_t ReadTIFFForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                      TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask);

}  // namespace calmora

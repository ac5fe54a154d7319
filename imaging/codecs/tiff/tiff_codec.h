// What the rest of the library calls of the TIFF codec family (CCITT fax, LZW, PackBits,
// Deflate and JPEG strips): the content tests that detection runs, the reader, the EXIF and
// camera-raw metadata readers built on it, the writer, and the I/O component's adapters. The
// fax decoder's trees, which the static set-up builds, are declared in ccitt_codec.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/base/defs.h"
#include "imaging/base/malloc_block.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/params/io_params.h"

namespace calmora {

class TStream;
class TPVBufferedReadStream;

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

// ---- Writing TIFF ----
// Writes Bitmap as one little-endian TIFF at the stream's position, or (InsertMode) links one
// more image into the little-endian TIFF that starts at position 0 of the stream, before page
// Params.TIFF_ImageIndex (appended when the index is past the last page or negative). A null
// Bitmap writes only the metadata tags (EXIF blocks). Params receive the compression,
// photometric, depth and samples used. Answers the pages in the file afterwards (0 when insert
// mode refuses the stream). Every failure ends in *Progress.Aborting; nothing is thrown.
int32_t WriteTIFFStream(TStream* Stream, bool InsertMode, TPVBitmap* Bitmap,
                        TIOParamsVals& Params, TPVProgressRecord& Progress);
// PackBits of one row: runs of 4 or more equal bytes, literal runs of at most 128, no end byte.
void PackBitsEncodeRow(const uint8_t* Data, int32_t Length, TStream* Stream, bool& Failed);
// A real number as a rational: Denominator 1,000,000, divided by 10 while |X| x Denominator
// passes 2,147,483,640 (never below 1); the numerator Round(X x Denominator) within int32.
// NaN gives 0.
int32_t RationalScale(int32_t& Denominator, double X);
// "2.2.0.0" gives the bytes 2, 2, 0, 0: one byte per "."-separated number (0 when not one).
std::string ParseVersionText(const std::string& Text);
// The I/O component's writer: a new file (no insert mode) with the bitmap's own alpha.
void WriteTIFFForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, const TPVMask* Mask);

// ---- EXIF blocks ----
// The EXIF APP1 payload of the record: "Exif", 0, 0 and a tags-only TIFF with the EXIF and GPS
// directories, the thumbnail (Params.EXIF_Bitmap) as directory 1 in old-style JPEG when there
// is one and WithThumbnail. False (Buffer null, Length 0) when the TIFF could not be written.
bool BuildExifBlock(TIOParamsVals& Params, UniqueMallocBlock<uint8_t>& Buffer, int64_t& Length,
                    bool WithThumbnail = true);

}  // namespace calmora

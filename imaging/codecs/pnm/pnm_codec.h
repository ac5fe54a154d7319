// What the rest of the library calls of the family of portable any-maps (PBM, PGM, PPM),
// wireless bitmaps, the metafile content tests and headerless pixels: signature tests, readers,
// writers, their helpers, and the adapter pairs the I/O component's codec table names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/base/defs.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/params/io_params.h"

namespace calmora {

class TStream;
class TPVByteReader;

// ---- Content tests (each leaves the stream where it was) ----
// A first token "P1" to "P6", then a positive width and height.
bool IsPXMStream(TStream* Stream);
// A Windows metafile header, with or without the placeable header ahead of it.
bool IsWMFStream(TStream* Stream);
// An enhanced metafile header: record type 1 and " EMF" at offset 40.
bool IsEMFStream(TStream* Stream);

// ---- Portable any-maps ----
// The next header token: bytes other than letters, digits and "#" are passed over; a "#"
// gives "#" and the rest of its line with outer blanks removed (the line end is consumed);
// otherwise a letter or digit and the letters and digits after it (one ending byte is
// consumed, unless it is a "#", which starts the next token). False and an empty token at the
// end of the data.
bool ReadPXMToken(TPVByteReader& Stream, std::string& Token);
// A token of digits as a number (saturated at kPXMNumberLimit); anything else reads as -1.
inline constexpr int64_t kPXMNumberLimit = int64_t{1} << 40;
int64_t PXMTokenNumber(const std::string& Token);

// Reads P1 to P6 from the stream's position: P1 and P4 into pv1g, the others into pv24RGB
// (16-bit P6 into pvRGB48 with Params.NativePixelFormat). Header comments go to
// Params.PXM_Comments. ParamsOnly stops after the header. A bad header, a size the remaining
// bytes cannot hold (checked before any storage is asked for) or data that ends early sets
// *Progress.Aborting. The stream is left after the bytes read.
void ReadPXMStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, bool ParamsOnly);
// Writes P4 (1 bit per sample and 1 sample, or a pv1g bitmap; other formats through a pv1g
// copy), P5 (8 bits, 1 sample), 16-bit P6 (16 bits, 3 samples of pv24RGB; any pvRGB48) or
// 8-bit P6 (8 bits and 3 samples, or pv24RGB), the comments of Params.PXM_Comments between
// the magic and the width. Another request, or a short write, sets *Progress.Aborting.
void WritePXMStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress);

// ---- Wireless bitmaps ----
// A multi-byte integer: 7 bits a byte, most significant group first, a set top bit announcing
// another byte; at most 4 bytes are taken. 0 when the data ends.
int32_t ReadWBMPInteger(TPVByteReader& Stream);
// Reads a type-0 wireless bitmap into pv1g. A type or fixed header other than 0, a zero side
// or a size the remaining bytes cannot hold sets *Progress.Aborting.
void ReadWBMPStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, bool ParamsOnly);
// Writes the bitmap (through a pv1g copy unless it is pv1g) as a type-0 wireless bitmap; an
// image with a side above 255 is cut to its top-left part of 255 pixels on the longer side,
// the other side in proportion. Params is not used. A short write sets *Progress.Aborting.
void WriteWBMPStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                     TPVProgressRecord& Progress);

// ---- Headerless pixels ----
// Fills the bitmap, allocated by the caller with the wanted size and format, from the
// stream's position as Params.RAWPIXELS_* describe the data; what the stream lacks stays as
// the bitmap held it. A bitmap without pixels, a format it does not fill (pvCIELab,
// pv32RGB), a Planar value other than 0 and 1 or a negative data start sets
// *Progress.Aborting and reads nothing.
void ReadRawPixelStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                        TPVProgressRecord& Progress);
// Interleaved rows of RowLength bytes: each bitmap row takes as much as both hold, the rest of
// a longer row is skipped.
void ReadRawPixelRows(TPVByteReader& Stream, TPVBitmap& Bitmap, int64_t RowLength,
                      TPVProgressRecord& Progress);
// One plane of 8- or 16-bit samples (rows aligned to RowAlign bits) into sample Plane of every
// pixel of Channels samples.
void ReadRawPixelPlane8(TPVByteReader& Stream, TPVBitmap& Bitmap, int32_t Plane,
                        int32_t Channels, int32_t RowAlign);
void ReadRawPixelPlane16(TPVByteReader& Stream, TPVBitmap& Bitmap, int32_t Plane,
                         int32_t Channels, int32_t RowAlign);

// ---- The I/O component's entries (answer 1, or 0 when the read failed) ----
int32_t ReadPXMForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask);
void WritePXMForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* Mask);
int32_t ReadWBMPForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                      TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask);
void WriteWBMPForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, const TPVMask* Mask);
// Parameters alone are not a thing headerless data has: a parameters-only read does nothing.
int32_t ReadRawPixelsForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                           bool ParamsOnly, TPVProgressRecord& Progress,
                           std::unique_ptr<TPVMask>& Mask);

}  // namespace calmora

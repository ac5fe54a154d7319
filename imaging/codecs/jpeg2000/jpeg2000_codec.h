// What the rest of the library calls of the JPEG 2000 codec family (glue over OpenJPEG): set-up
// and clean-up, which only the static set-up calls, the two content tests, the reader and
// writer with their adapters for the I/O component, the colour tables and the temporary-file
// stream.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "imaging/base/defs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/base/ycbcr_tables.h"
#include "imaging/params/io_params.h"

namespace calmora {

// Fills JPEG2000YCbCrTables. The codec needs no format table of ours: OpenJPEG picks its
// decoder by the content tests below.
void InitJPEG2000Codec();
void CleanupJPEG2000Codec();

// The JP2 signature box (the file format) or SOC followed by SIZ (a bare code stream) at the
// position; the position is left where it was.
bool IsJP2Stream(TStream* Stream);
bool IsJ2KStream(TStream* Stream);

// YCbCr to RGB contributions by 8-bit chroma value: the library's shared tables.
using TJPEG2000YCbCrTables = TYCbCrTables;
extern TJPEG2000YCbCrTables JPEG2000YCbCrTables;

// Reads a JP2 file or code stream at the stream's position into Bitmap (pv1g for one 1-bit
// component, else pv24RGB) and Params. ParamsOnly decodes the code stream all the same but
// leaves the bitmap alone. Anything undecodable sets *Progress.Aborting, bitmap untouched.
void ReadJPEG2000Stream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                        TPVProgressRecord& Progress, bool ParamsOnly);

// Writes a pv24RGB or pv1g bitmap as a JP2 file (Format 0) or code stream (Format 1) at the
// stream's position: reversible wavelet, J2000_Rate in (0, 1) as one layer at ratio 1 / rate,
// J2000_ProgressionOrder 0 LRCP and 1 RLCP, precision BitsPerSample, J2000_ColorSpace 0 grey
// and 1 or 2 RGB, either with the alpha plane when it is not opaque (at 8 bits or more). A pv1g
// bitmap sets Params.J2000_ColorSpace 0 and BitsPerSample 1, or 8 with such an alpha plane.
// A failed encode sets *Progress.Aborting.
void WriteJPEG2000Stream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                         TPVProgressRecord& Progress, int32_t Format);

// ---- The I/O component's entries ----
// Reads answer 1, or 0 when the read failed; the writers give format 0 (JP2) and 1 (code stream).
int32_t ReadJPEG2000ForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                          bool ParamsOnly, TPVProgressRecord& Progress,
                          std::unique_ptr<TPVMask>& Mask);
void WriteJP2ForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* Mask);
void WriteJ2KForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* Mask);

// A new file of its own in TempFolder (or the system temporary folder when that is empty),
// named "pictavo-XXXXXXXX.tmp", open for reading and writing; the file is deleted when the
// stream is freed. Raises EFCreateError when no file can be made.
class TPVTmpStream : public TFileStream {
 public:
  TPVTmpStream();
  ~TPVTmpStream() override;
  TPVTmpStream(const TPVTmpStream&) = delete;
  TPVTmpStream& operator=(const TPVTmpStream&) = delete;
};

}  // namespace calmora

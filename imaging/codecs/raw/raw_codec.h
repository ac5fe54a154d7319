// What the rest of the library calls of the camera raw codec family (LibRaw): the content test
// that detection runs last, the reader with its adapter for the I/O component, and the pieces
// the reader is built from (the CIFF metadata parser, the output stage, the Super CCD rotation,
// the parent's side of the decoding child's records), which tests and fuzz targets call alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/params/io_params.h"

namespace calmora {

class TStream;

// The raw decoder's identification succeeds on the stream (run by the helper program
// calmora_raw_identify, which reads the stream piece by piece as it needs it, never whole).
// The slowest content test. The position is left where it was. A helper that crashes, hangs or
// is missing answers false.
bool IsCameraRawStream(TStream* Stream);

// A Fujifilm RAF's first bytes. They make a file camera raw whatever follows: the RAF keeps its
// preview JPEG right after its 148-byte header, where a test for a JPEG start finds it.
inline constexpr std::string_view kFujifilmRawSignature = "FUJIFILMCCD-RAW";

// Reads the camera raw file at the stream's position (its offsets count from there): the
// metadata (an embedded TIFF structure's EXIF fields and preview, or a CIFF heap's), then,
// in a child process, LibRaw's identification and (unless ParamsOnly) its decoding and our
// output stage, into a pv24RGB or (Params.NativePixelFormat) pvRGB48 bitmap. A file LibRaw
// does not identify, pixel data LibRaw reports corrupt or looks for at or past the end of the
// file, a child that crashes, hangs or sends short or lying data, and an abort from the
// progress event set *Progress.Aborting with the bitmap untouched and no child left
// (only running out of memory while turning a Super CCD image upright, after every row has
// arrived, leaves the image unturned). The position is restored on every path.
void ReadCameraRawStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                         TPVProgressRecord& Progress, bool ParamsOnly);

// ---- The I/O component's entry ----
// Answers 1, or 0 when the read failed. Camera raw has no writer.
int32_t ReadCameraRawForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                           bool ParamsOnly, TPVProgressRecord& Progress,
                           std::unique_ptr<TPVMask>& Mask);

// ---- CIFF (Canon raw) metadata ----
// Sub-heaps nest at most this deep; deeper ones are skipped.
inline constexpr int32_t kCIFFMostDepth = 8;
// Entries read per directory at most.
inline constexpr int32_t kCIFFMostEntries = 256;

// The description, make, model, software and image size of a CIFF file at the stream's
// position into Params, the smallest embedded JPEG into Params.EXIF_Bitmap (made when missing,
// emptied first) and the records kept for the maker note into Params.EXIF_MakerNote. False,
// Params untouched, when the header is neither "II", "MM" nor marked "HEAPCCDR". Every heap
// and record is read only inside its parent; the position is restored.
bool ReadCIFFMetadata(TStream* Stream, TIOParamsVals& Params);

// ---- The output stage ----
// The decoder's result: Width x Height pixels of red, green, blue and the brightness value
// that indexes the output curve.
struct TRawDecodedImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint16_t> Pixels;  // 4 per pixel
};
inline constexpr int32_t kRawHistogramBins = 8192;

// The brightness value of a pixel: half its length as an RGB vector, so that neutral white at
// the white point comes out 255 (the curve's 442 is 255 x sqrt(3), against a white point of
// twice the binned value). Always below 65,536.
uint16_t RawBrightness(uint16_t Red, uint16_t Green, uint16_t Blue);
// RawBrightness of Count pixels of four samples each (red, green, blue first) into Out, and
// each counted in Histogram (kRawHistogramBins bins, brightness >> 3).
void RawBrightnessRun(const uint16_t (*Pixels)[4], int64_t Count, uint16_t* Out,
                      uint32_t* Histogram);
// The white point over a histogram of kRawHistogramBins bins (brightness >> 3): the bin where
// the counts summed from the top first exceed Pixels x Percentile, times 16; 1.0 when that is 0.
double RawWhitePoint(const std::vector<uint32_t>& Histogram, int64_t Pixels, double Percentile);
// The 65,536-entry output curve: entry 0 is 0, entry i is (2 i / White)^(Gamma - 1) x
// (Bright x 442 / White), times 65,535 / 255 when Sixteen.
std::vector<double> RawOutputCurve(double White, double Gamma, double Bright, bool Sixteen);

// ---- Super CCD ----
// Turns a decoded Super CCD image upright (about twice as wide); an all-black first row gives
// no extent and leaves the bitmap as it is. False when the result cannot be allocated.
bool RotateSuperCCD24(TPVBitmap& Bitmap);
bool RotateSuperCCD48(TPVBitmap& Bitmap);

// ---- The decoding child's records, as the parent reads them ----
// Reads exactly Size bytes into Buffer, false at the end or on a failure (or a time-out).
using TRawRecordSource = std::function<bool(void* Buffer, size_t Size)>;

// What the child reports after LibRaw's identification.
struct TRawDecodeHeader {
  int32_t Result = 0;  // LibRaw's result code; 0 is success
  std::string Make, Model, Model2;
  int32_t SensorWidth = 0, SensorHeight = 0;
  bool ColorFilter = false;
  bool Foveon = false;
  bool SuperCCD = false;
  int32_t RepeatAcross = 1, RepeatDown = 1;
  int32_t OutputWidth = 0, OutputHeight = 0;  // the rows sent, before the repeats
  int32_t Bits = 8;                           // 8 or 16
};

// The parent's limits on what a child may announce.
inline constexpr int32_t kRawMostSide = 65535;
inline constexpr int64_t kRawMostPixels = int64_t{1} << 28;
inline constexpr int32_t kRawMostRepeat = 8;

// Reads the child's records: progress (relayed to Progress; an abort there ends the read
// with false), the header (checked against the limits), and unless ParamsOnly the rows, held
// as they arrive. Bitmap is allocated and filled, repeats applied, only once every announced
// row is there; anything short, out of order or beyond the limits answers false with Bitmap
// untouched. True with Header (and Bitmap) filled.
bool ReceiveRawDecode(const TRawRecordSource& Source, bool ParamsOnly, TPVProgressRecord& Progress,
                      TRawDecodeHeader& Header, TPVBitmap& Bitmap);

}  // namespace calmora

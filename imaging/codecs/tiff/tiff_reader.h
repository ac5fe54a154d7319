// The TIFF reader's working record for one call and the pixel decoders that read through it:
// strips, tiles, one row at a time, the predictor, the row conversion table and old-style JPEG.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/base/pixel_types.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/core/metadata/tiff_read_context.h"
#include "imaging/params/io_params.h"

namespace calmora {

// What one call of the reader knows of the image, in the order the directory's tags fill it.
struct TTIFFVars {
  int32_t Width = 0, Height = 0, SamplesPerPixel = 0, BitsPerSample = 0, RowsPerStrip = 0,
          TileWidth = 0, TileLength = 0;
  uint16_t Photometric = 0, PlanarConfig = 0, Orientation = 0, Compression = 0;
  std::vector<uint32_t> StripOffsets, StripByteCounts, TileOffsets, TileByteCounts;
  std::vector<TPVRGB> ColorMap;
  std::vector<std::array<uint16_t, 3>> TransferFunction;
  int32_t ResolutionUnit = 0;
  double XResolution = 0, YResolution = 0;
  int32_t Predictor = 0;
  std::vector<uint8_t> JPEGTables;
  int32_t T4Options = 0, T6Options = 0, FillOrder = 0;
  double XPosition = 0, YPosition = 0;
  std::string DocumentName, ImageDescription, PageName;
  int32_t PageNumber = 0, PageCount = 0;
  std::string Software;
  int32_t InkSet = 0, NumberOfInks = 0;
  std::array<int32_t, 8> DotRange{};
  std::string Artist;
  int32_t YCbCrSubsamplingH = 0, YCbCrSubsamplingV = 0;
  int32_t JPEGProc = 0, JPEGInterchangeFormat = 0, JPEGInterchangeFormatLength = 0,
          JPEGRestartInterval = 0;
  std::array<int32_t, 7> JPEGLosslessPredictors{}, JPEGPointTransforms{}, JPEGQTables{},
      JPEGDCTables{}, JPEGACTables{};
  TTIFFLZWDecompressFunc LZWDecompress = nullptr;
  bool LittleEndian = true;
  TIOParamsVals* Params = nullptr;
  TPVMask* AlphaMask = nullptr;
  bool IgnoreAlpha = false;
  int32_t ExtraSample = 0;
  int32_t ExtraSamplesCount = 0;
  std::array<int32_t, 10> ExtraSamples{};
  // SampleFormat marks some sample as an IEEE float: none of the decoders takes those, and
  // reading their bits as integers would give a wrong picture.
  bool FloatSamples = false;
  bool IsThumbnail = false;  // thumbnails larger than 400 x 400 are refused
};

// The largest side of a thumbnail.
inline constexpr int32_t kTIFFLargestThumbnailSide = 400;

// The most sample planes a planar image may have.
inline constexpr int32_t kTIFFMaxPlanes = 10;

// Where one strip's or tile's rows come from while they are decompressed: the data, how far it
// has been used and each decompressor's state. One per strip, or per plane of a planar strip.
struct TTIFFRowSource {
  // The strip's bytes, followed by zeroed spare bytes (uncompressed strips need none, and may
  // be the stream's own memory).
  const uint8_t* Data = nullptr;
  int64_t Size = 0;         // bytes of the strip (the spare bytes not counted)
  uint8_t* RowBuffer = nullptr;  // room for a row unpacked to a byte per sample, and one more
  int32_t SamplesPerRow = 0;     // samples one row unpacks to
  int64_t ExpectedBytes = 0;     // rows x row length: what inflating may make at most
  int64_t Position = 0;           // bytes used (uncompressed, PackBits, compression 2)
  int64_t BitPos = 0;             // bits used (CCITT 3 and 4)
  void* LZWState = nullptr;
  std::vector<uint8_t> RefRow;    // the previous row of two-dimensional CCITT data
  // Where a Deflate strip is inflated on its first row: the caller's storage, kept from strip
  // to strip so that each does not allocate and clear its own.
  std::vector<uint8_t>* Inflated = nullptr;
  int64_t InflatedSize = 0;  // the bytes of Inflated this strip made
  bool InflateDone = false;
  bool Exhausted = false;  // the strip's data gave out: its later rows are not decoded
};

// Bytes of one stored row of Width pixels (chunky: every sample; planar: one plane).
int32_t TIFFRowByteLength(const TTIFFVars& Vars, int32_t Width, bool OnePlane);

// Decodes every strip, or every tile (or the single tile Params->TIFF_TileIndex).
void ReadTIFFStrips(const TIFFReadContext& Dir, TTIFFVars& Vars, TPVBitmap& Bitmap,
                    TPVProgressRecord& Progress);
void ReadTIFFTiles(const TIFFReadContext& Dir, TTIFFVars& Vars, TPVBitmap& Bitmap,
                   TPVProgressRecord& Progress);
// Decodes RowCount rows of Width pixels from one strip or tile of DataSize bytes at Data (which
// carries zeroed spare bytes after them) into the bitmap from FirstRow on, its pixels starting
// at column FirstColumn. Sets *Progress.Aborting on bad data or a combination of samples the
// table does not hold. InflateBuffer is storage the chunks of one image share for Deflate data.
void ConvertTIFFRows(TTIFFVars& Vars, TPVBitmap& Bitmap, int32_t FirstRow,
                     TPVProgressRecord& Progress, int32_t RowCount, int32_t Width, int64_t DataSize,
                     const uint8_t* Data, int32_t FirstColumn,
                     std::vector<uint8_t>& InflateBuffer);
// The same for one strip of each plane of a planar image.
void ConvertTIFFPlanarRows(TTIFFVars& Vars, TPVBitmap& Bitmap, int32_t FirstRow,
                           TPVProgressRecord& Progress, int32_t RowCount, int32_t Width,
                           const std::vector<int64_t>& PlaneSizes,
                           std::vector<std::vector<uint8_t>>& Planes);
// Decompresses row RowIndex of the strip, unpacks samples below 8 bits to a byte each and
// undoes the predictor (Samples apart: the samples per pixel, or 1 for a plane). False when the
// data gave out or was bad; *Fatal then tells whether the whole read must stop (LZW's bad data)
// or only the strip. Row points at the decoded row: Source.RowBuffer, the inflated strip, or
// the strip's own bytes, which are only read.
bool DecodeTIFFRow(int32_t RowIndex, const uint8_t*& Row, TTIFFRowSource& Source,
                   const TTIFFVars& Vars, int32_t Width, int32_t RowByteLength, int32_t Samples,
                   bool& Fatal);
// Adds each sample's left neighbour of the same channel (Samples apart), for horizontal
// differencing, over the RowByteLength bytes of the decoded row and never past them; only for
// LZW and Deflate data with Predictor 2.
void UndoTIFFPredictor(const TTIFFVars& Vars, uint8_t* Row, int32_t RowByteLength,
                       int32_t Samples);
// Frees the decompressors' state of one source.
void ReleaseTIFFRowSource(const TTIFFVars& Vars, TTIFFRowSource& Source);
// Old-style JPEG (compression 6): allocates the bitmap itself.
void ReadTIFFOldJPEG(const TIFFReadContext& Dir, TTIFFVars& Vars, TPVBitmap& Bitmap,
                     TPVProgressRecord& Progress);
// Pixels of the page that the frames of its JPEG strips or tiles (Compression 7), or of its
// old-style strips (Compression 6), can fill: each frame counts as far as it covers the place
// its strip or tile takes. Chunks without a frame before their scan count for nothing.
int64_t TIFFJPEGCoveredPixels(const TIFFReadContext& Dir, const TTIFFVars& Vars,
                              uint16_t Compression);
// One JPEG-compressed (compression 7) strip or tile into the bitmap at (FirstColumn, FirstRow).
void ConvertTIFFJPEGRows(TTIFFVars& Vars, TPVBitmap& Bitmap, int32_t FirstRow,
                         TPVProgressRecord& Progress, int32_t RowCount, int32_t Width,
                         int64_t DataSize, const uint8_t* Data, int32_t FirstColumn,
                         bool SingleChunk);

}  // namespace calmora

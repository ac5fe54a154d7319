// What the rest of the library calls of the Photoshop document codec family: the content
// test, the layered reader and writer with their steps, and the adapters the I/O component
// names. The codec reaches layers only through TPVLayerServices; new ones come from
// CreateLayerHook.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/core/view/view_services.h"
#include "imaging/params/io_params.h"

namespace calmora {

class TStream;
class TPVByteReader;

using TPVLayerList = std::vector<std::unique_ptr<TPVLayerServices>>;

// An "8BPS" version 1 header with plausible channels, depth and colour mode; the position is
// left where it was.
bool IsPSDStream(TStream* Stream);

// ---- Format constants ----
inline constexpr int32_t kPSDHeaderBytes = 26;
// Larger sides are refused before anything is allocated.
inline constexpr int32_t kPSDMaxSide = 30000;
inline constexpr int32_t kPSDPaletteBytes = 768;

enum TPSDColorMode : int32_t {
  psdBitmap = 0,
  psdGrayscale = 1,
  psdIndexed = 2,
  psdRGB = 3,
  psdCMYK = 4,
  psdDuotone = 8,
  psdLab = 9
};

// ---- Reader ----

// One read's state.
struct TPSDReadContext {
  TStream* Stream = nullptr;
  TPVByteReader* Reader = nullptr;
  TIOParamsVals* Params = nullptr;
  TPVLayerList* Layers = nullptr;
  bool LoadLayers = false;
  TPVProgressRecord Progress;
  TPVBitmap* Bitmap = nullptr;  // being filled; null for a parameters query
  int32_t Channels = 0;
  int32_t Height = 0;
  int32_t Width = 0;
  int32_t Depth = 0;
  int32_t Mode = 0;
  std::vector<uint8_t> Palette;  // 768 bytes, or empty when there is none
  int32_t TransparentIndex = -1;
  bool ThumbnailLoaded = false;
  bool ICCProfileRead = false;
};

// The bytes of one channel's rows: one count per row, and where the next row is.
struct TPSDRows {
  std::vector<int32_t> Counts;
  int32_t Index = 0;
};

void ReadPSDColorModeData(TPSDReadContext& Context);
void ReadPSDImageResources(TPSDReadContext& Context);
void HandlePSDImageResource(TPSDReadContext& Context, int32_t Id, const uint8_t* Data,
                            int32_t Size);
void ReadPSDLayers(TPSDReadContext& Context);
// One row of Counts[Rows.Index] bytes into Row (RowLength bytes): raw, or PackBits unpacked
// and cut at the row's end; other compressions read nothing. Rows.Index advances.
void DecodePSDRow(TPVByteReader& Reader, int32_t Compression, uint8_t* Row, int32_t RowLength,
                  TPSDRows& Rows);
// Channel Channel (-1: transparency) of an image of the mode and depth into Bitmap, allocated
// as the mode needs. Combinations it does not decode read nothing. False when the rows
// cannot be what the bitmap would need (nothing allocated then).
bool DecodePSDChannel(TPVByteReader& Reader, TPVBitmap& Bitmap, int32_t Width, int32_t Height,
                      int32_t Depth, int32_t Mode, const std::vector<uint8_t>& Palette,
                      int32_t TransparentIndex, int32_t Compression, TPSDRows& Rows,
                      int32_t Channel);
// The pixel format channels of the mode and depth decode into; pvNoFormat for none.
TPVPixelFormat PSDPixelFormat(int32_t Mode, int32_t Depth);

// Reads the document at the stream's position: the composite into Bitmap (null: header and
// resources only) and, with a list, the layers appended to it (see the load-layers rules in
// the source). Bad headers set *Progress.Aborting.
void ReadPSDStream(TStream* Stream, TPVBitmap* Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, bool LoadLayers, TPVLayerList* Layers);

// ---- Writer ----

// Appends the PackBits form of Length bytes at Data to Output.
void EncodePSDPackBits(const uint8_t* Data, int32_t Length, std::vector<uint8_t>& Output);
// Mode, depth and header channel count of a pixel format; false for pvNoFormat and pv32f.
bool PSDModeOf(TPVPixelFormat Format, int32_t& Mode, int32_t& Depth);

// The pixel format of a document that holds Reference (the composite, or the bottom layer it
// is made from) and every layer (masks aside) in their own colours: Reference's own, except
// that a palette needs every layer in that very palette, and grey needs every layer grey (the
// deepest of them is taken). Layers that do not fit make an RGB document, 16 bits deep when a
// 16-bit picture is among them.
TPVPixelFormat PSDDocumentFormat(const TPVBitmap& Reference,
                                 const std::vector<TPVLayerServices*>& Layers);
// All 256 palette entries equal.
bool SamePSDPalette(const TPVBitmap& A, const TPVBitmap& B);

// Writes the composite Bitmap and the layers (not changed: conversions work on copies) as a
// document at the stream's end, in the format PSDDocumentFormat chooses; a pv1g composite
// whose alpha plane holds see-through pixels makes an 8-bit grey document, so that its layer
// keeps them. An unwritable composite or a short write sets *Progress.Aborting.
void WritePSDStream(TStream* Stream, TIOParamsVals& Params, TPVProgressRecord& Progress,
                    const std::vector<TPVLayerServices*>& Layers, TPVBitmap& Bitmap);

// ---- I/O adapters ----
// Without layers: a load reads the composite (answers 1, 0 when aborted); a save writes the
// bitmap as the one layer.
int32_t ReadPSDForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask);
void WritePSDForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* Mask);

}  // namespace calmora

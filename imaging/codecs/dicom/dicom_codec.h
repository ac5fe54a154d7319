// What the rest of the library calls of the DICOM codec family: the content test, the reader
// with its adapter for the I/O component, and the pieces the reader is built from (data
// dictionary, decimal texts, pixel decoders, windowing), which the tests call one by one.
#pragma once

#include <cstdint>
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

// "DICM" after the 128-byte preamble; the position is left where it was.
bool IsDICOMStream(TStream* Stream);

// Reads the data set at the stream's position (a file with preamble and "DICM", or a bare data
// set): every element before the pixel data into Params.DICOM_Tags, the image description into
// Params, and (unless ParamsOnly) frame Params.ImageIndex of the pixel data into Bitmap. Bad
// data sets *Progress.Aborting; the bitmap is then left as it was.
void ReadDICOMStream(TStream* Stream, TIOParamsVals& Params, TPVBitmap& Bitmap,
                     TPVProgressRecord& Progress, bool ParamsOnly);

// ---- The I/O component's entry ----
// Answers 1, or 0 when the read failed. DICOM has no writer.
int32_t ReadDICOMForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                       TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask);

// ---- The data dictionary ----
struct TDICOMDictionaryEntry {
  uint16_t Group;
  uint16_t Element;
  char VR[3];  // two letters; "xs": taken from the file; "!!": items and delimiters (no VR)
};
// The public tags of the standard's data dictionary, sorted by group and element.
const std::vector<TDICOMDictionaryEntry>& DICOMDictionary();
// The VR of a tag: the dictionary's, or "xs" for a tag it does not hold.
std::string_view DICOMDictionaryVR(uint16_t Group, uint16_t Element);

// The first value of a decimal string ("DS": values split by backslashes, spaces around) read
// with "." as the separator whatever the locale; false (and Value untouched) when it is not a
// number.
bool ParseDICOMDecimal(std::string_view Text, double& Value);

// ---- Pixel decoding ----
// A palette colour lookup table as the file states it: the descriptor's three numbers (entry
// count, 0 meaning 65536; the first pixel value mapped; bits per entry) and the data's bytes.
struct TDICOMLookupTable {
  bool HasDescriptor = false;
  uint16_t Descriptor[3] = {};
  std::vector<uint8_t> Data;
};

// The reader's working record.
struct TDICOMContext {
  TIOParamsVals* Params = nullptr;
  TPVBitmap* Bitmap = nullptr;
  bool* Aborting = nullptr;
  TStream* Stream = nullptr;
  bool LittleEndian = true;
  std::string TransferSyntax;
  int32_t SamplesPerPixel = 1;
  std::string PhotometricInterpretation;
  int32_t PlanarConfiguration = 0;
  int32_t NumberOfFrames = 1;
  int32_t PixelRepresentation = 0;  // 1: signed samples
  int32_t Columns = 0;
  int32_t Rows = 0;
  int32_t BitsAllocated = 0;
  int32_t BitsStored = 0;
  int32_t BytesPerSample = 0;
  double WindowCenter = -1.0;  // -1: none
  double WindowWidth = -1.0;   // -1: none
  double RescaleIntercept = 0.0;
  double RescaleSlope = 1.0;
  TDICOMLookupTable Palette[3];  // red, green, blue, for PALETTE COLOR
};

// Decoded pixels before they reach a bitmap: rows packed back to back, one byte per sample for
// pv8g and pv24RGB (blue, green, red), one word for pv16g.
struct TDICOMPixels {
  TPVPixelFormat Format = pvNoFormat;
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Bytes;
  std::vector<uint16_t> Words;
};

// Decodes the pixel data whose value starts at the reader's position: frame
// Params.ImageIndex (clamped to the frames there are, and stored back) of native samples or
// of encapsulated data (baseline JPEG, lossless JPEG, RLE). Grey is windowed and inverted as
// the context says, palette colour looked up, YBR_FULL turned into RGB. False for bad data, a
// frame that cannot be found and layouts the reader does not decode.
class TPVByteReader;
bool DecodeDICOMPixelData(TDICOMContext& Context, TPVByteReader& In, TDICOMPixels& Pixels);

// The bytes of frame Index of encapsulated pixel data whose value starts at the reader's
// position (the offset table's item first), its fragments joined. False when the frame cannot
// be located.
bool ReadDICOMFrame(const TDICOMContext& Context, TPVByteReader& In, int32_t Index,
                    std::vector<uint8_t>& Frame);

// Keeps a palette lookup table's descriptor (0028,1101-1103) or data (0028,1201-1203) element
// of Length bytes at Value in the context; other elements are passed over.
void KeepDICOMLookupTable(TDICOMContext& Context, uint16_t Element, const uint8_t* Value,
                          int64_t Length);
// Replaces palette indexes (Pixels.Bytes or Pixels.Words) by their colours: a pv24RGB result.
// False when a table is missing or shorter than its descriptor says.
bool ApplyDICOMPalette(const TDICOMContext& Context, TDICOMPixels& Pixels);

// One RLE segment of Size bytes into Count bytes of Output; answers the bytes produced (the
// data may end first). Never writes past Output + Count.
int64_t DecodeDICOMRLESegment(const uint8_t* Data, int64_t Size, uint8_t* Output, int64_t Count);

// A lossless (process 14) JPEG datastream of Size bytes into Width x Height samples of
// Components components: precision up to 8 into Pixels.Bytes (components interleaved in the
// stream's order), above 8 into Pixels.Words. False when the data are not such a stream of that
// size or are damaged.
bool DecodeLosslessJPEG(const uint8_t* Data, int64_t Size, int32_t Width, int32_t Height,
                        int32_t Components, TDICOMPixels& Pixels);

// Rescale, window (when centre and width are set) and stretch to the full range, in place.
void WindowDICOMPixels8(const TDICOMContext& Context, uint8_t* Samples, int64_t Count);
void WindowDICOMPixels16(const TDICOMContext& Context, uint16_t* Samples, int64_t Count);
// Complements every sample when the photometric interpretation is MONOCHROME1.
void InvertMonochrome1(const TDICOMContext& Context, TDICOMPixels& Pixels);

}  // namespace calmora

// Inside the TIFF writer: the write context, the directory entry list and the routines that
// add entries to it (writing long values to the stream first), shared by the image writer,
// its strip coders and the EXIF and GPS directories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/codecs/tiff/tiff_tags.h"
#include "imaging/core/metadata/tiff_read_context.h"
#include "imaging/params/io_params.h"
#include "imaging/params/lzw_defaults.h"

namespace calmora {

class TStream;
class TPVBitmap;
class TPVIndexedRows;

// The directory being built; sorted by tag just before it is written.
using TTIFFEntryList = std::vector<TTIFFEntry>;

// One directory's entry list with the stream its long values go to, and the flag every short
// write sets (the caller's Aborting).
struct TTIFFDirectoryBuilder {
  TTIFFEntryList Entries;
  TStream* Stream = nullptr;
  bool* Failed = nullptr;
};

// What the pixel writer was asked for and chose, one per WriteTIFFStream call.
struct TTIFFWriteContext {
  TTIFFLZWCompressProc LZWCompress = nullptr;
  uint16_t Compression = 1;  // the tag value
  bool TwoDimensional = false;
  int32_t FillOrder = 1;
  uint8_t PhotometricKind = 2;  // 0 WhiteIsZero, 1 grey, 2 RGB, 3 palette, 5 CMYK, 6 YCbCr, 7 Lab
  int32_t Predictor = 1;
  TPVIndexedRows* Indexes = nullptr;  // the entries of palette and grey rows
  int32_t BitsPerSample = 8;
  int32_t JPEGQuality = 80;
  uint8_t JPEGColorSpace = 2;
  TIOParamsVals* Params = nullptr;
  bool WriteAlpha = false;
};

// ---- Entries ----
void AddTIFFLong(TTIFFDirectoryBuilder& Directory, uint16_t Tag, uint32_t Value);
void AddTIFFShort(TTIFFDirectoryBuilder& Directory, uint16_t Tag, uint16_t Value);
void AddTIFFByte(TTIFFDirectoryBuilder& Directory, uint16_t Tag, uint8_t Value);
// ASCII (or BYTE) entries of count = length without a terminating zero. Up to 4 bytes sit in
// the entry; longer ones go to an aligned offset, so readers that follow the count find them.
void AddTIFFInlineText(TTIFFDirectoryBuilder& Directory, uint16_t Tag, const std::string& Text);
void AddTIFFInlineBytes(TTIFFDirectoryBuilder& Directory, uint16_t Tag, const std::string& Text);
// Numerator, then denominator, at an aligned offset. RATIONAL (Type) cannot hold a negative
// numerator: it is stored as 0 rather than as a huge unsigned value.
void WriteTIFFRational(TTIFFDirectoryBuilder& Directory, uint16_t Tag, int32_t Denominator,
                       int32_t Numerator, uint16_t Type = tiff::kTypeRational);
// Each real number through RationalScale.
void WriteTIFFRationals(TTIFFDirectoryBuilder& Directory, uint16_t Tag,
                        const std::vector<double>& Values);
void WriteTIFFLongs(TTIFFDirectoryBuilder& Directory, uint16_t Tag,
                    const std::vector<uint32_t>& Values);
void WriteTIFFShorts(TTIFFDirectoryBuilder& Directory, uint16_t Tag,
                     const std::vector<uint16_t>& Values);
// Empty: nothing; else the text and its zero byte, counted (inline when they fit 4 bytes).
void WriteTIFFText(TTIFFDirectoryBuilder& Directory, uint16_t Tag, const std::string& Text);
// UTF-16LE with a zero character, as BYTE (inline when 4 bytes or fewer); empty: nothing.
void WriteTIFFWideText(TTIFFDirectoryBuilder& Directory, uint16_t Tag, const std::u16string& Text);
// Count bytes of Data as one entry of Type at an aligned offset (inline when 4 or fewer).
void WriteTIFFBlock(TTIFFDirectoryBuilder& Directory, uint16_t Tag, uint16_t Type, uint32_t Count,
                    const void* Data, int64_t Size);
void WriteTIFFIPTC(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params);
void WriteTIFFXMP(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params);
void WriteTIFFAnnotations(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params);
// The input profile, when it describes pixels of the photometric kind written and has not been
// applied to them.
void WriteTIFFICCProfile(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params,
                         uint8_t PhotometricKind);

// Tag order, for std::sort.
bool CompareTIFFTags(const TTIFFEntry& A, const TTIFFEntry& B);
void SortTIFFTags(TTIFFEntryList& Entries);
// One zero byte when the position is odd; the (even) position.
int64_t AlignTIFFStream(TStream* Stream, bool& Failed);
// Writes the directory at an even position: the count, the entries sorted by tag and the
// link. Returns that position (-1 when it does not fit a 32-bit offset).
int64_t WriteTIFFDirectory(TTIFFDirectoryBuilder& Directory, uint32_t NextLink);
// A stream position as a 32-bit offset; a larger one fails the write.
uint32_t TIFFOffset(int64_t Position, bool& Failed);

// ---- Pixels ----
void WriteTIFFImageData(TStream* Stream, TPVBitmap& Bitmap, TTIFFDirectoryBuilder& Directory,
                        TPVProgressRecord& Progress, TTIFFWriteContext& Context);
void WriteTIFFOldJPEG(TStream* Stream, TPVBitmap& Bitmap, TTIFFDirectoryBuilder& Directory,
                      TPVProgressRecord& Progress, TTIFFWriteContext& Context);
void WriteTIFFJPEGStrip(TStream* Stream, TPVBitmap& Bitmap, TTIFFWriteContext& Context,
                        TPVProgressRecord& Progress);

// ---- EXIF and GPS directories ----
// Where the EXIF data goes: a TIFF image's own directory, or the APP1 block of a JPEG, whose
// EXIF directory also describes the compressed picture (its components and size) and whose
// first directory states the JFIF header's resolution and the coder's centred chroma.
enum class TExifHost : uint8_t { kTIFFImage, kJPEGBlock };
void WriteTIFFExifTags(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params, TExifHost Host);
void WriteTIFFGPSDirectory(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params);
// The handler's little-endian directory as one UNDEFINED block of tag Tag, its long values
// after the entries. Entries of unknown types or SizeLimit bytes or more are dropped; a note
// with an entry whose values lie outside the handler is left out whole.
void WriteTIFFMakerNote(TTIFFDirectoryBuilder& Directory, uint16_t Tag, int64_t SizeLimit,
                        TPVTagsHandler& Handler);

}  // namespace calmora

// EXIF blocks and camera-raw metadata through the TIFF reader: the tags of directory 0 (and its
// EXIF and GPS directories) into the record, then a thumbnail or preview decoded aside.
#include <algorithm>

#include "imaging/base/streams/stream_peek.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/metadata/is_exif_block.h"
#include "imaging/params/exif_blocks.h"

namespace calmora {

namespace {

// "Exif", two zero bytes, then at least a TIFF header.
constexpr int64_t kSmallestExifBlock = 14;

// The thumbnail bitmap of the record, made when missing and emptied.
TPVBitmap& EmptyThumbnail(TIOParamsVals& params) {
  if (!params.EXIF_Bitmap) params.EXIF_Bitmap = std::make_unique<TPVBitmap>();
  params.EXIF_Bitmap->FreeImage(true);
  return *params.EXIF_Bitmap;
}

// The tags of directory 0 into Temporary, then copied into Params as EXIF data.
void ReadExifTags(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& temporary,
                  TIOParamsVals& params, TPVProgressRecord& progress) {
  int32_t pages = 0;
  std::unique_ptr<TPVMask> noMask;
  ReadTIFFStream(bitmap, stream, pages, temporary, progress, true, noMask, true, true, false);
  CopyMetadataParams(temporary, params);
  params.EXIF_HasEXIFData = true;
}

// Directory Index decoded as a thumbnail into Bitmap from the stream's Start.
void ReadThumbnail(TStream* stream, int64_t start, int32_t index, TPVBitmap& bitmap,
                   TIOParamsVals& temporary, TPVProgressRecord& progress) {
  *progress.Aborting = false;
  temporary.SetImageIndex(index);
  stream->Seek(start, soBeginning);
  int32_t pages = 0;
  std::unique_ptr<TPVMask> noMask;
  ReadTIFFStream(bitmap, stream, pages, temporary, progress, false, noMask, true, true, true);
}

}  // namespace

bool ReadExifBlock(const void* Payload, int64_t Length, TIOParamsVals& Params) {
  if (Payload == nullptr || Length < kSmallestExifBlock || !IsExifBlock(Payload, Length))
    return false;
  TIOParamsVals temporary(Params.OwnerIO);
  TPVMemStream stream(static_cast<const uint8_t*>(Payload) + 6, Length - 6);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  TPVBitmap& thumbnail = EmptyThumbnail(Params);
  ReadExifTags(&stream, thumbnail, temporary, Params, progress);
  ReadThumbnail(&stream, 0, 1, thumbnail, temporary, progress);
  ApplyExifOrientation(thumbnail, Params.TIFF_Orientation);
  return true;
}

bool ReadEmbeddedTIFFMetadata(TPVBufferedReadStream* Stream, TIOParamsVals& Params) {
  TStreamPositionKeeper keeper(Stream);
  const int64_t start = keeper.Start();
  TIOParamsVals temporary(Params.OwnerIO);
  TPVBitmap first, second;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  TPVBitmap& preview = EmptyThumbnail(Params);
  ReadExifTags(Stream, first, temporary, Params, progress);
  ReadThumbnail(Stream, start, 0, first, temporary, progress);
  ReadThumbnail(Stream, start, 1, second, temporary, progress);
  const bool hasFirst = !first.IsEmpty(), hasSecond = !second.IsEmpty();
  // The narrower of the two images is the preview; equal widths keep neither.
  if (hasFirst && (!hasSecond || first.GetWidth() < second.GetWidth()) && !first.IsAllZero())
    preview.Assign(&first);
  else if (hasSecond && (!hasFirst || second.GetWidth() < first.GetWidth()) && !second.IsAllZero())
    preview.Assign(&second);
  return true;
}

int32_t ReadTIFFForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                      TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask) {
  int32_t pages = 0;
  if (ParamsOnly) {
    std::unique_ptr<TPVMask> noMask;
    ReadTIFFStream(Bitmap, &Stream, pages, Params, Progress, true, noMask, true, true, false);
  } else {
    ReadTIFFStream(Bitmap, &Stream, pages, Params, Progress, false, Mask, true, false, false);
  }
  return pages;
}

}  // namespace calmora

// WriteTIFFStream: the file frame (a new file's header, or the link into an existing chain of
// directories), the metadata and image tags, and the directory itself; and the I/O
// component's TIFF writer.
#include "imaging/codecs/tiff/tiff_writer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_set>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/codecs/tiff/tiff_write_settings.h"
#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/params/exif_blocks.h"

namespace calmora {

namespace {

constexpr int32_t kNoIndex = std::numeric_limits<int32_t>::max();
// Fax pages whose lines were all received intact.
constexpr uint16_t kTagCleanFaxData = 327;

// Where an inserted directory is linked in: the link field that will point at it, and the
// value that field held, which the new directory's own link takes over.
struct TTIFFInsertPoint {
  int64_t LinkField = 4;
  uint32_t OldLink = 0;
  int32_t Pages = 0;  // the page count after the insertion; 0: the stream is refused
};

// Walks the chain of a little-endian TIFF that starts at position 0 of the stream. A stream
// that is not such a TIFF, a directory outside the stream or a chain that comes back to a
// directory it passed is refused, so nothing is written into it.
TTIFFInsertPoint FindTIFFInsertPoint(TStream* Stream, int32_t ImageIndex) {
  TTIFFInsertPoint point;
  if (Stream->GetPosition() != 0) return point;
  TPVByteReader reader(Stream);
  uint8_t order[2] = {0, 0};
  reader.Read(order, 2);
  const uint16_t magic = reader.ReadLE<uint16_t>();
  if (reader.Failed() || order[0] != 'I' || order[1] != 'I' || magic != 42) return point;
  const int32_t index = ImageIndex < 0 ? kNoIndex : ImageIndex;
  std::unordered_set<uint32_t> visited;
  int64_t linkField = 4;
  bool found = false;
  for (int32_t i = 0;; ++i) {
    if (!reader.SeekTo(linkField)) return point;
    const uint32_t link = reader.ReadLE<uint32_t>();
    if (reader.Failed()) return point;
    if (!found && (i == index || (link == 0 && i < index))) {
      found = true;
      point.LinkField = linkField;
      point.OldLink = link;
    }
    if (link == 0) {
      point.Pages = i + 1;
      return point;
    }
    if (!visited.insert(link).second || i == kNoIndex - 1) return point;
    if (!reader.SeekTo(link)) return point;
    const uint16_t count = reader.ReadLE<uint16_t>();
    if (!reader.CheckCount(count, 12)) return point;
    linkField = int64_t(link) + 2 + int64_t(count) * 12;
  }
}

void PutLE(TStream* Stream, bool& Failed, uint32_t Value, int Bytes) {
  uint8_t bytes[4];
  for (int i = 0; i < Bytes; ++i) bytes[i] = static_cast<uint8_t>(Value >> (8 * i));
  SafeStreamWrite(Stream, Failed, bytes, Bytes);
}

// Tags of the first directory when the record holds no metadata to write.
void WriteTIFFPlainMetadata(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params) {
  WriteTIFFText(Directory, tiff::kTagImageDescription, Params.TIFF_ImageDescription);
  // A record that knows no resolution (the thumbnail of an EXIF block) writes none rather
  // than a resolution of 0.
  if (Params.DpiX <= 0 || Params.DpiY <= 0) return;
  WriteTIFFRational(Directory, tiff::kTagXResolution, 1, Params.DpiX);
  WriteTIFFRational(Directory, tiff::kTagYResolution, 1, Params.DpiY);
  AddTIFFShort(Directory, tiff::kTagResolutionUnit, 2);
}

// A position in whole inches as a RATIONAL: ten-thousandths of an inch while the numerator
// holds them (below about 214,748 inches), whole inches beyond. An unsigned rational has no
// negative value: those are written as 0.
void WriteTIFFPosition(TTIFFDirectoryBuilder& Directory, uint16_t Tag, int32_t Inches) {
  const int64_t tenThousandths = std::max<int64_t>(int64_t{Inches} * 10000, 0);
  if (tenThousandths <= std::numeric_limits<int32_t>::max())
    WriteTIFFRational(Directory, Tag, 10000, static_cast<int32_t>(tenThousandths));
  else
    WriteTIFFRational(Directory, Tag, 1, Inches);
}

// The image's own tags and pixels; false when writing stopped.
bool WriteTIFFImage(TStream* Stream, TTIFFWorkBitmap& Work, TTIFFDirectoryBuilder& Directory,
                    TIOParamsVals& Params, TPVProgressRecord& Progress,
                    TTIFFWriteContext& Context) {
  TPVBitmap& bitmap = *Work.Bitmap;
  AddTIFFLong(Directory, tiff::kTagImageWidth, static_cast<uint32_t>(bitmap.GetWidth()));
  AddTIFFLong(Directory, tiff::kTagImageLength, static_cast<uint32_t>(bitmap.GetHeight()));
  const int32_t samples = Params.SamplesPerPixel;
  WriteTIFFShorts(Directory, tiff::kTagBitsPerSample,
                  std::vector<uint16_t>(static_cast<size_t>(samples),
                                        static_cast<uint16_t>(Context.BitsPerSample)));
  AddTIFFShort(Directory, tiff::kTagCompression, Context.Compression);
  AddTIFFShort(Directory, tiff::kTagPhotometric, Params.TIFF_Photometric);
  WriteTIFFText(Directory, tiff::kTagDocumentName, Params.TIFF_DocumentName);
  const bool ccitt = Context.Compression >= 2 && Context.Compression <= 4;
  if (ccitt) {
    AddTIFFShort(Directory, tiff::kTagFillOrder, static_cast<uint16_t>(Context.FillOrder));
    AddTIFFShort(Directory, tiff::kTagPlanarConfig, 1);
    AddTIFFShort(Directory, kTagCleanFaxData, 0);
  }
  {
    // Rows of a file-backed bitmap are only read, never written back.
    TPVDataAccessScope access(bitmap, pvdRead);
    if (Context.Compression == tiff::kCompressionOldJPEG)
      WriteTIFFOldJPEG(Stream, bitmap, Directory, Progress, Context);
    else
      WriteTIFFImageData(Stream, bitmap, Directory, Progress, Context);
  }
  if (*Progress.Aborting) return false;

  AddTIFFShort(Directory, tiff::kTagSamplesPerPixel, static_cast<uint16_t>(samples));
  if (Context.WriteAlpha) AddTIFFShort(Directory, tiff::kTagExtraSamples, 2);  // unassociated alpha
  if (Context.Predictor == 2) AddTIFFShort(Directory, tiff::kTagPredictor, 2);
  WriteTIFFText(Directory, tiff::kTagPageName, Params.TIFF_PageName);
  if (Params.TIFF_XPos != 0) WriteTIFFPosition(Directory, tiff::kTagXPosition, Params.TIFF_XPos);
  if (Params.TIFF_YPos != 0) WriteTIFFPosition(Directory, tiff::kTagYPosition, Params.TIFF_YPos);
  // Each fax scheme gets only its own options tag: libtiff warns about the other one.
  if (Context.Compression == tiff::kCompressionCCITTFax3)
    AddTIFFLong(Directory, tiff::kTagT4Options, Context.TwoDimensional ? 1 : 0);
  if (Context.Compression == tiff::kCompressionCCITTFax4)
    AddTIFFLong(Directory, tiff::kTagT6Options, 0);
  AddTIFFLong(Directory, tiff::kTagNewSubfileType, 0);
  if (Params.TIFF_PageNumber >= 0 || Params.TIFF_PageCount >= 0)
    WriteTIFFShorts(Directory, tiff::kTagPageNumber,
                    {static_cast<uint16_t>(std::max(Params.TIFF_PageNumber, 0)),
                     static_cast<uint16_t>(std::max(Params.TIFF_PageCount, 0))});
  WriteTIFFIPTC(Directory, Params);
  WriteTIFFXMP(Directory, Params);
  WriteTIFFAnnotations(Directory, Params);
  WriteTIFFICCProfile(Directory, Params, Context.PhotometricKind);
  if (Context.PhotometricKind == 3) {
    const size_t length = size_t(1) << Context.BitsPerSample;
    std::vector<uint16_t> map(3 * length, 0);
    for (size_t i = 0; i < length && i < Work.Palette.size(); ++i) {
      map[i] = static_cast<uint16_t>(Work.Palette[i].r * 257);
      map[length + i] = static_cast<uint16_t>(Work.Palette[i].g * 257);
      map[2 * length + i] = static_cast<uint16_t>(Work.Palette[i].b * 257);
    }
    WriteTIFFShorts(Directory, tiff::kTagColorMap, map);
  }
  return !*Progress.Aborting;
}

int32_t WriteTIFFFrame(TStream* Stream, bool InsertMode, TPVBitmap* Bitmap, TIOParamsVals& Params,
                       TPVProgressRecord& Progress, int32_t& Pages) {
  bool& failed = *Progress.Aborting;
  TTIFFWriteContext context;
  context.Params = &Params;
  TTIFFWorkBitmap work;
  // Everything that can refuse the bitmap is decided before the first byte is written.
  if (Bitmap != nullptr && !PrepareTIFFWrite(*Bitmap, Params, context, work)) {
    failed = true;
    return 0;
  }

  TTIFFInsertPoint insert;
  int64_t start = Stream->GetPosition();
  if (InsertMode) {
    insert = FindTIFFInsertPoint(Stream, Params.TIFF_ImageIndex);
    if (insert.Pages == 0) {
      failed = true;
      return 0;
    }
    Pages = insert.Pages;
    Stream->Seek(0, soEnd);
  } else {
    const uint8_t placeholder[8] = {};
    SafeStreamWrite(Stream, failed, placeholder, sizeof placeholder);
    Pages = 1;
  }

  TTIFFDirectoryBuilder directory;
  directory.Stream = Stream;
  directory.Failed = &failed;
  // Without a bitmap the directory is the EXIF block of a JPEG.
  if (HoldsMetadataToWrite(Params))
    WriteTIFFExifTags(directory, Params,
                      Bitmap == nullptr ? TExifHost::kJPEGBlock : TExifHost::kTIFFImage);
  else
    WriteTIFFPlainMetadata(directory, Params);
  if (work.Bitmap != nullptr && !WriteTIFFImage(Stream, work, directory, Params, Progress, context))
    return Pages;
  if (failed) return Pages;

  const int64_t position = WriteTIFFDirectory(directory, InsertMode ? insert.OldLink : 0);
  const uint32_t offset = TIFFOffset(position, failed);
  if (failed) return Pages;
  const int64_t end = Stream->GetPosition();
  if (InsertMode) {
    Stream->SetPosition(insert.LinkField);
    PutLE(Stream, failed, offset, 4);
  } else {
    Stream->SetPosition(start);
    SafeStreamWrite(Stream, failed, "II", 2);
    PutLE(Stream, failed, 42, 2);
    PutLE(Stream, failed, offset, 4);
  }
  Stream->SetPosition(end);
  return Pages;
}

}  // namespace

int32_t WriteTIFFStream(TStream* Stream, bool InsertMode, TPVBitmap* Bitmap, TIOParamsVals& Params,
                        TPVProgressRecord& Progress) {
  int32_t pages = 0;
  if (Stream == nullptr) {
    if (Progress.Aborting != nullptr) *Progress.Aborting = true;
    return 0;
  }
  RunInReaderBoundary(Progress,
                      [&] { WriteTIFFFrame(Stream, InsertMode, Bitmap, Params, Progress, pages); });
  return pages;
}

void WriteTIFFForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, const TPVMask* /*Mask*/) {
  WriteTIFFStream(&Stream, false, &Bitmap, Params, Progress);
}

}  // namespace calmora

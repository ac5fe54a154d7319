// JPEG inside TIFF: strips and tiles of compression 7 (each a JPEG datastream, with the tables
// of tag 347 read first), and the old scheme of compression 6 (one interchange-format stream,
// or strips that share the first strip's opening segments).
#include <algorithm>
#include <vector>

#include "imaging/base/bit_helpers.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/codecs/tiff/tiff_directory.h"
#include "imaging/codecs/tiff/tiff_reader.h"

namespace calmora {

namespace {

// Copies Count bytes at Offset (from the TIFF header) to the end of Target; false, copying
// nothing, when they do not all lie inside the stream. Lengths come from the file: they are
// checked against the bytes there before anything is allocated for them.
bool CopyTIFFBytes(const TIFFReadContext& dir, int64_t offset, int64_t count, TMemoryStream& target) {
  if (count <= 0) return true;
  if (offset < 0 || TIFFBytesFrom(dir, offset) < count) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  if (!ReadTIFFBytesAt(dir, offset, bytes.data(), count)) return false;
  target.Write(bytes.data(), static_cast<int32_t>(count));
  return true;
}

// The record a JPEG read of one of many chunks gets: the caller's abort flag, no event (the
// strip loop reports by chunks).
TPVProgressRecord QuietProgress(const TPVProgressRecord& progress) {
  TPVProgressRecord quiet;
  quiet.Aborting = progress.Aborting;
  return quiet;
}

// The sizes and resolution a JPEG read writes into the record, put back afterwards.
struct TSavedImageParams {
  explicit TSavedImageParams(TIOParamsVals& params)
      : Params(params), DpiX(params.DpiX), DpiY(params.DpiY), Width(params.Width),
        Height(params.Height), OriginalWidth(params.OriginalWidth),
        OriginalHeight(params.OriginalHeight) {}
  ~TSavedImageParams() {
    Params.SetDpiX(DpiX);
    Params.SetDpiY(DpiY);
    Params.Width = Width;
    Params.Height = Height;
    Params.OriginalWidth = OriginalWidth;
    Params.OriginalHeight = OriginalHeight;
  }
  TIOParamsVals& Params;
  int32_t DpiX, DpiY, Width, Height, OriginalWidth, OriginalHeight;
};

}  // namespace

void ConvertTIFFJPEGRows(TTIFFVars& Vars, TPVBitmap& Bitmap, int32_t FirstRow,
                         TPVProgressRecord& Progress, int32_t RowCount, int32_t Width,
                         int64_t DataSize, const uint8_t* Data, int32_t FirstColumn,
                         bool SingleChunk) {
  TTIFFVars& v = Vars;
  TPVMemStream data(Data, DataSize);
  std::unique_ptr<TPVMemStream> tables;
  if (!v.JPEGTables.empty())
    tables = std::make_unique<TPVMemStream>(v.JPEGTables.data(),
                                            static_cast<int64_t>(v.JPEGTables.size()));
  TPVBitmap decoded;
  decoded.Allocate(Width, RowCount, pv24RGB);
  // RGB strips that the JPEG data does not mark as RGB are taken without colour conversion
  // (and red and blue swapped after); data marked RGB is converted as it says, as libjpeg
  // cannot give such data as raw YCbCr.
  bool rawYCbCr = tables != nullptr && v.Photometric == 2;
  if (rawYCbCr) {
    TSavedImageParams saved(*v.Params);
    const int32_t colorSpace = v.Params->JPEG_ColorSpace;
    TPVBitmap none;
    bool headerFailed = false;
    TPVProgressRecord header;
    header.Aborting = &headerFailed;
    ReadJPEGStream(&data, tables.get(), none, *v.Params, header, true, false, false, true, false,
                   false, -1, false);
    rawYCbCr = v.Params->JPEG_ColorSpace != 0;
    v.Params->JPEG_ColorSpace = colorSpace;
    data.Seek(0, soBeginning);
    tables->Seek(0, soBeginning);
  }
  TPVProgressRecord quiet = QuietProgress(Progress);
  if (!SingleChunk) {
    const auto before = static_cast<int32_t>(Progress.Value * Progress.Step2);
    const auto percent = static_cast<int32_t>(++Progress.Value * Progress.Step2);
    if (Progress.OnProgress && percent != before) Progress.OnProgress(Progress.Sender, percent);
  }
  {
    TSavedImageParams saved(*v.Params);
    ReadJPEGStream(&data, tables.get(), decoded, *v.Params, SingleChunk ? Progress : quiet,
                   false, rawYCbCr, false, true, false, true, -1, v.Params->NativePixelFormat);
  }
  if (*Progress.Aborting) return;
  if (rawYCbCr && decoded.GetPixelFormat() == pv24RGB)
    for (int32_t y = 0; y < decoded.GetHeight(); ++y)
      SwapRBInPlace(decoded.GetScanline(y), decoded.GetWidth());
  // The bitmap's CMYK holds 255 minus the ink, as uncompressed CMYK strips give it.
  if (decoded.GetPixelFormat() == pvCMYK)
    for (int32_t y = 0; y < decoded.GetHeight(); ++y) {
      uint8_t* row = decoded.GetScanline(y);
      for (int32_t i = 0; i < 4 * decoded.GetWidth(); ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
    }
  decoded.CopyRectTo(Bitmap, 0, 0, FirstColumn, FirstRow, Width, RowCount);
}

void ReadTIFFOldJPEG(const TIFFReadContext& Dir, TTIFFVars& Vars, TPVBitmap& Bitmap,
                     TPVProgressRecord& Progress) {
  TTIFFVars& v = Vars;
  bool& aborting = *Progress.Aborting;
  TIOParamsVals params(nullptr);
  TMemoryStream stream;
  if (!v.StripByteCounts.empty()) {
    if (v.Width <= 0 || v.Height <= 0 || v.StripOffsets.empty() ||
        !Bitmap.Allocate(v.Width, v.Height, pv24RGB)) {
      aborting = true;
      return;
    }
    // The segment after strip 0's start of image (its tables) opens every later strip too.
    uint8_t head[4] = {};
    const int64_t segmentAt = int64_t{v.StripOffsets[0]} + 2;
    const bool haveHead = ReadTIFFBytesAt(Dir, segmentAt, head, 4);
    const int64_t segmentLength = haveHead ? (head[2] << 8 | head[3]) + 2 : 0;
    TPVBitmap strip;
    // Strips past the image's last row hold nothing shown: they are not decoded. (RowsPerStrip
    // is at least 1 and at most the height.)
    const auto inImage = static_cast<size_t>((v.Height - 1) / v.RowsPerStrip + 1);
    const size_t strips = std::min({v.StripByteCounts.size(), v.StripOffsets.size(), inImage});
    for (size_t r = 0; r < strips && !aborting; ++r) {
      stream.Clear();
      if (v.JPEGInterchangeFormatLength > 0)
        CopyTIFFBytes(Dir, v.JPEGInterchangeFormat, v.JPEGInterchangeFormatLength, stream);
      if (r > 0) CopyTIFFBytes(Dir, segmentAt, segmentLength, stream);
      const int64_t count = std::min<int64_t>(v.StripByteCounts[r], TIFFBytesFrom(Dir, v.StripOffsets[r]));
      CopyTIFFBytes(Dir, v.StripOffsets[r], count, stream);
      stream.Seek(0, soBeginning);
      TPVProgressRecord quiet = QuietProgress(Progress);
      const int32_t rows = ReadJPEGStream(&stream, nullptr, strip, params, strips < 2 ? Progress : quiet,
                                          false, false, false, false, true, false, v.RowsPerStrip,
                                          params.NativePixelFormat);
      // A strip that decoded more than half of its rows counts as read.
      if (rows > v.RowsPerStrip / 2 && aborting) aborting = false;
      const auto firstRow = static_cast<int32_t>(r) * v.RowsPerStrip;  // below the height
      strip.CopyRectTo(Bitmap, 0, 0, 0, firstRow, strip.GetWidth(),
                       std::min(v.RowsPerStrip, v.Height - firstRow));
      if (Progress.OnProgress)
        Progress.OnProgress(Progress.Sender, static_cast<int32_t>(100.0 * r / strips));
    }
    return;
  }
  const int64_t start =
      v.JPEGInterchangeFormat != 0 || v.StripOffsets.empty() ? v.JPEGInterchangeFormat : v.StripOffsets[0];
  const int64_t there = TIFFBytesFrom(Dir, start);
  if (there <= 0) {
    aborting = true;
    return;
  }
  Dir.Stream->Seek(Dir.StreamBase + start, soBeginning);
  const int64_t length = GetJPEGStreamLength(Dir.Stream);
  if (length < 0 || length > there || !CopyTIFFBytes(Dir, start, length, stream)) {
    aborting = true;
    return;
  }
  stream.Seek(0, soBeginning);
  // A thumbnail's size is the JPEG stream's, whatever the tags said: it is checked first.
  if (v.IsThumbnail) {
    TPVBitmap none;
    ReadJPEGStream(&stream, nullptr, none, params, Progress, true, false, false, false, true, false,
                   -1, false);
    if (aborting || params.Width > kTIFFLargestThumbnailSide ||
        params.Height > kTIFFLargestThumbnailSide) {
      aborting = true;
      return;
    }
    stream.Seek(0, soBeginning);
  }
  ReadJPEGStream(&stream, nullptr, Bitmap, params, Progress, false, false, false, false, true, true,
                 -1, false);
}

}  // namespace calmora

// WriteBMPStream: picks the bit count, prepares the rows (a private copy when the bitmap's
// format is not written as it is, a quantiser's palette for 4 and 8 bits), writes headers,
// colour table and rows bottom-up, then completes the headers with the sizes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "imaging/base/row_bits.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/bmp/bmp_codec.h"
#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/proc/colors/indexed_rows.h"
#include "imaging/proc/colors/one_bit_rows.h"

namespace calmora {

namespace {

// The file header is 14 bytes: the two letters, the file size, four reserved zero bytes and the
// pixel offset. With the 40-byte information header, the colour table starts at byte 54.
constexpr int64_t kFileHeaderSize = 14;
// The OS/2 core header keeps width and height in 16 bits.
constexpr int32_t kCoreMaxSide = 65535;

// Little-endian fields gathered before they are written.
class FieldBytes {
 public:
  void U8(uint8_t value) { bytes_.push_back(value); }
  // Only the low 16 bits are kept, low byte first. For example, 0x1234 becomes the bytes 34 12.
  void U16(uint32_t value) {
    U8(static_cast<uint8_t>(value));
    U8(static_cast<uint8_t>(value >> 8));
  }
  // The low half goes first, so 0x12345678 is stored as 78 56 34 12.
  void U32(uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

struct BMPLayout {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 24;
  bool Core = false;           // the 12-byte header
  uint32_t HeaderSize = 40;    // 12, 40 or 64
  uint32_t Compression = 0;    // 0, 1 (RLE8) or 2 (RLE4)
  int32_t PixelsPerMetreX = 0;
  int32_t PixelsPerMetreY = 0;
};

// Dots per inch to pixels per metre, halves to even.
int32_t PixelsPerMetre(int32_t dpi) {
  // For example, 72 dpi gives 72 / 2.54 * 100 = 2834.6, which is stored as 2835.
  return static_cast<int32_t>(std::nearbyint(dpi / 2.54 * 100.0));
}

// File and information headers; the sizes are 0 until the rows are written.
std::vector<uint8_t> HeaderBytes(const BMPLayout& layout, uint32_t fileSize, uint32_t pixelOffset,
                                 uint32_t imageSize) {
  // The same layout always gives the same byte count. That is what lets WriteBMP overwrite the
  // blank headers in place once the sizes are known.
  FieldBytes out;
  out.U8('B');
  out.U8('M');
  out.U32(fileSize);
  out.U32(0);
  out.U32(pixelOffset);
  out.U32(layout.HeaderSize);
  // The core header carries only 16-bit width, height, planes and bit count. It has no
  // compression, sizes, resolution or colour counts.
  if (layout.Core) {
    out.U16(static_cast<uint32_t>(layout.Width));
    out.U16(static_cast<uint32_t>(layout.Height));
    out.U16(1);
    out.U16(static_cast<uint32_t>(layout.BitCount));
    return out.Bytes();
  }
  out.U32(static_cast<uint32_t>(layout.Width));
  out.U32(static_cast<uint32_t>(layout.Height));  // positive: rows bottom-up
  out.U16(1);
  out.U16(static_cast<uint32_t>(layout.BitCount));
  out.U32(layout.Compression);
  out.U32(imageSize);
  out.U32(static_cast<uint32_t>(layout.PixelsPerMetreX));
  out.U32(static_cast<uint32_t>(layout.PixelsPerMetreY));
  // Colours used: 2, 16 or 256 for indexed bit counts, and 0 (no table) for 24 and 32 bits.
  out.U32(layout.BitCount <= 8 ? uint32_t{1} << layout.BitCount : 0);
  out.U32(uint32_t{1} << (layout.BitCount % 32));  // important colours
  // A header size of 64 pads the 40 bytes written so far with 24 zero bytes. A header size of 40
  // adds nothing.
  out.Zeros(layout.HeaderSize - 40);
  return out.Bytes();
}

// Empty writes are skipped, so a row with no padding or an empty colour table costs no call. The
// progress record's abort flag is passed on to every write.
void WriteBytes(TStream* stream, TPVProgressRecord& progress, const void* data, int64_t count) {
  if (count > 0)
    SafeStreamWrite(stream, *progress.Aborting, data, static_cast<int32_t>(count));
}

// A private pv24RGB (or other) copy of the pixels, without the alpha plane.
std::unique_ptr<TPVBitmap> CopyAs(const TPVBitmap& bitmap, TPVPixelFormat format) {
  // It answers null when either the copy or the format change fails. Callers treat null as a
  // failed preparation.
  auto copy = std::make_unique<TPVBitmap>();
  if (!copy->AssignImage(const_cast<TPVBitmap*>(&bitmap)) || !copy->SetPixelFormat(format))
    return nullptr;
  return copy;
}

// The rows' pixels as the chosen bit count needs them, and the colour table to write.
struct RowSource {
  // This points either at the caller's bitmap or at Own. Own must therefore live as long as any
  // RowWriter reading through this pointer.
  const TPVBitmap* Pixels = nullptr;
  std::unique_ptr<TPVBitmap> Own;
  std::vector<TPVRGB> Table;
  std::optional<TPVIndexedRows> Entries;  // 4 and 8 bits
};

// The one-bit rows and their two colours (black and white, or the picture's own) by the output
// choice: a table of any two colours is read so by every reader.
bool PrepareOneBit(TPVBitmap& bitmap, RowSource& source) {
  // Own takes whatever bitmap OneBitRows made, which keeps Bits valid for as long as the RowSource
  // lives.
  TPVOneBitRows rows = OneBitRows(bitmap);
  if (rows.Bits == nullptr) return false;
  source.Table = {rows.Colors[0], rows.Colors[1]};
  source.Own = std::move(rows.Made);
  source.Pixels = rows.Bits;
  return true;
}

bool PrepareIndexed(const TPVBitmap& bitmap, int32_t colorCount, RowSource& source) {
  source.Pixels = &bitmap;
  // Bitmaps that are already pv8p or pv24RGB are indexed as they are. Any other format is indexed
  // from a private pv24RGB copy.
  if (bitmap.Format != pv8p && bitmap.Format != pv24RGB) {
    source.Own = CopyAs(bitmap, pv24RGB);
    if (source.Own == nullptr) return false;
    source.Pixels = source.Own.get();
  }
  // Entries the choice does not fill are written black.
  source.Entries.emplace(*source.Pixels, colorCount);
  const auto& palette = source.Entries->Palette();
  // Exactly colorCount entries are taken: 16 for 4 bits and 256 for 8 bits. The quantiser's
  // palette must therefore hold at least that many.
  source.Table.assign(palette.begin(), palette.begin() + colorCount);
  return true;
}

bool PrepareColor(const TPVBitmap& bitmap, RowSource& source) {
  source.Pixels = &bitmap;
  if (bitmap.Format == pv24RGB) return true;
  source.Own = CopyAs(bitmap, pv24RGB);
  source.Pixels = source.Own.get();
  // If CopyAs failed, Pixels is null too, and WriteBMP stops before any row is read.
  return source.Own != nullptr;
}

class RowWriter {
 public:
  RowWriter(TStream* stream, TPVProgressRecord& progress, const BMPLayout& layout,
            RowSource& source, const TPVBitmap& bitmap, bool writeAlpha)
      : stream_(stream),
        progress_(progress),
        layout_(layout),
        source_(source),
        alpha_(writeAlpha ? bitmap.AlphaBitmap.get() : nullptr),
        rowLength_(CalcRowLength(layout.Width, layout.BitCount, 32)) {
    // row_ is zero-filled once and never receives bytes past the pixels. Its padding bytes
    // therefore stay zero for every row.
    row_.assign(static_cast<size_t>(rowLength_), 0);
    if (layout.BitCount <= 8) indices_.assign(static_cast<size_t>(layout.Width) + 1, 0);
    // encoded_ is sized once for the worst-case encoding of one row, so every row's encoding fits
    // into it.
    if (layout.Compression != 0) encoded_.assign(MaxEncodedRLERowBytes(layout.Width), 0);
  }

  void Write(int32_t y) {
    switch (layout_.BitCount) {
      case 1: WriteOneBit(y); break;
      case 4:
      case 8: WriteIndexed(y); break;
      case 24: WriteColor(y); break;
      // Only 32 bits reaches this default branch.
      default: WriteColorAlpha(y); break;
    }
  }

 private:
  void Put(const void* data, int64_t count) { WriteBytes(stream_, progress_, data, count); }

  void WriteOneBit(int32_t y) {
    const uint8_t* line = source_.Pixels->GetScanline(y);
    const int64_t used = (layout_.Width + 7) / 8;
    std::memcpy(row_.data(), line, static_cast<size_t>(used));
    // Bits past the last pixel are written clear.
    if (const int32_t spare = static_cast<int32_t>(used * 8 - layout_.Width); spare > 0)
      row_[used - 1] &= static_cast<uint8_t>(0xFF << spare);
    Put(row_.data(), rowLength_);
  }

  void WriteIndexed(int32_t y) {
    source_.Entries->Row(y, indices_.data());
    const int32_t width = layout_.Width;
    if (layout_.Compression != 0) {
      // The encoder answers the byte count it produced. Encoded rows are written as they are, with
      // no padding to rowLength_.
      const int32_t bytes = layout_.BitCount == 4
                                ? EncodeRLE4Row(indices_.data(), width, encoded_.data())
                                : EncodeRLE8Row(indices_.data(), width, encoded_.data());
      Put(encoded_.data(), bytes);
      return;
    }
    if (layout_.BitCount == 8) {
      std::memcpy(row_.data(), indices_.data(), static_cast<size_t>(width));
    } else {
      // Two indices share a byte, the first in the high nibble. For width 3 and indices 1, 2, 3,
      // the row bytes are 0x12 then 0x30; an odd width leaves the last low nibble clear.
      for (int32_t x = 0; x < width; x += 2) {
        const uint8_t low = x + 1 < width ? indices_[x + 1] & 15 : 0;
        row_[x / 2] = static_cast<uint8_t>((indices_[x] & 15) << 4 | low);
      }
    }
    Put(row_.data(), rowLength_);
  }

  // Straight from the bitmap's row; the padding is written as zeros.
  void WriteColor(int32_t y) {
    const int64_t used = int64_t{3} * layout_.Width;
    Put(source_.Pixels->GetScanline(y), used);
    // row_ is never written in the 24-bit path, so it serves as a zero buffer here. For width 5,
    // 15 pixel bytes are followed by rowLength_ - 15 zeros.
    Put(row_.data(), rowLength_ - used);
  }

  void WriteColorAlpha(int32_t y) {
    const auto* colors = reinterpret_cast<const TPVRGB*>(source_.Pixels->GetScanline(y));
    const uint8_t* alpha = alpha_ != nullptr ? alpha_->GetScanline(y) : nullptr;
    for (int32_t x = 0; x < layout_.Width; ++x) {
      row_[4 * x] = colors[x].b;
      row_[4 * x + 1] = colors[x].g;
      row_[4 * x + 2] = colors[x].r;
      // Bytes go out in blue, green, red, alpha order. Alpha is 255 when no alpha plane is
      // written, which includes a bitmap that has an alpha channel when writeAlpha is false.
      row_[4 * x + 3] = alpha != nullptr ? alpha[x] : 255;
    }
    Put(row_.data(), rowLength_);
  }

  TStream* stream_;
  TPVProgressRecord& progress_;
  const BMPLayout& layout_;
  RowSource& source_;
  const TPVBitmap* alpha_;
  int64_t rowLength_;
  std::vector<uint8_t> row_;
  std::vector<uint8_t> indices_;
  std::vector<uint8_t> encoded_;
};

bool WriteBMP(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
              TPVProgressRecord& progress, bool writeAlpha) {
  if (stream == nullptr) return false;
  BMPLayout layout;
  layout.Width = bitmap.GetWidth();
  layout.Height = bitmap.GetHeight();
  if (layout.Width < 1 || layout.Height < 1 || bitmap.Format == pvNoFormat) return false;
  // An explicit 1 or 4 bits per sample wins. Otherwise one sample per pixel gives 8 bits, and
  // colour gives 32 bits only when the bitmap has an alpha channel.
  if (params.BitsPerSample == 1 || params.BitsPerSample == 4)
    layout.BitCount = params.BitsPerSample;
  else if (params.SamplesPerPixel == 1)
    layout.BitCount = 8;
  else
    layout.BitCount = bitmap.HasAlphaChannel() ? 32 : 24;
  layout.Core = params.BMP_Version == 2;
  if (layout.Core && (layout.Width > kCoreMaxSide || layout.Height > kCoreMaxSide)) return false;
  // BMP_Version 2 selects the 12-byte core header, 3 selects 64 bytes, and any other value selects
  // 40.
  layout.HeaderSize = layout.Core ? 12 : params.BMP_Version == 3 ? 64 : 40;
  // RLE applies only to the 40- and 64-byte headers: RLE4 (2) at 4 bits and RLE8 (1) at 8 bits.
  // Every other case stays uncompressed.
  if (params.BMP_Compression == 1 && !layout.Core && layout.BitCount == 4) layout.Compression = 2;
  if (params.BMP_Compression == 1 && !layout.Core && layout.BitCount == 8) layout.Compression = 1;
  layout.PixelsPerMetreX = PixelsPerMetre(params.DpiX);
  layout.PixelsPerMetreY = PixelsPerMetre(params.DpiY);

  // The file's sizes are 32-bit fields: a file that could outgrow them is not begun.
  const int64_t rowLength = CalcRowLength(layout.Width, layout.BitCount, 32);
  const int64_t rowBound = layout.Compression != 0 ? MaxEncodedRLERowBytes(layout.Width) : rowLength;
  // The bound adds the largest colour table (256 four-byte entries) and the two-byte end-of-bitmap
  // marker to the largest row data.
  const int64_t sizeBound = kFileHeaderSize + layout.HeaderSize + 4 * 256 + 2 +
                            CalcImageByteSize(rowBound, layout.Height);
  // A negative image size is refused along with a bound above 4294967295, since the size fields
  // written later are unsigned 32-bit values.
  if (CalcImageByteSize(rowBound, layout.Height) < 0 ||
      sizeBound > std::numeric_limits<uint32_t>::max())
    return false;

  TPVDataAccessScope readOnly(bitmap, pvdRead);
  RowSource source;
  const bool prepared = layout.BitCount == 1   ? PrepareOneBit(bitmap, source)
                        : layout.BitCount <= 8 ? PrepareIndexed(bitmap, 1 << layout.BitCount, source)
                                               : PrepareColor(bitmap, source);
  if (!prepared) return false;
  // The colour table that will be written is also handed back to the caller through
  // Params.ColorMap and Params.ColorMapCount.
  if (!source.Table.empty()) {
    params.ColorMap = std::make_unique<TPVRGB[]>(source.Table.size());
    std::copy(source.Table.begin(), source.Table.end(), params.ColorMap.get());
    params.ColorMapCount = static_cast<int32_t>(source.Table.size());
  }

  // Offsets and sizes are measured from this position, so a file can begin in the middle of a
  // stream.
  const int64_t start = stream->GetPosition();
  // Blank headers reserve the space; the real sizes are written over them after the rows.
  const std::vector<uint8_t> blank = HeaderBytes(layout, 0, 0, 0);
  WriteBytes(stream, progress, blank.data(), static_cast<int64_t>(blank.size()));
  FieldBytes table;
  for (const TPVRGB& color : source.Table) {
    table.U8(color.b);
    table.U8(color.g);
    table.U8(color.r);
    // Core files use three-byte entries. The other headers add a zero fourth byte.
    if (!layout.Core) table.U8(0);
  }
  WriteBytes(stream, progress, table.Bytes().data(), static_cast<int64_t>(table.Bytes().size()));

  bool& aborting = *progress.Aborting;
  const int64_t pixelStart = stream->GetPosition();
  // For example, Height 200 gives a Step of 0.5, so row 100 is reported as 50 percent.
  progress.Step = 100.0 / layout.Height;
  RowWriter rows(stream, progress, layout, source, bitmap, writeAlpha);
  for (int32_t written = 0; written < layout.Height; ++written) {
    if (progress.OnProgress)
      progress.OnProgress(progress.Sender, static_cast<int>(written * progress.Step));
    if (aborting) break;
    // The abort flag is checked before each row. Rows go out bottom-up: pass 0 writes row Height -
    // 1.
    rows.Write(layout.Height - 1 - written);
  }
  if (layout.Compression != 0) {
    const uint8_t endOfBitmap[2] = {0, 1};
    WriteBytes(stream, progress, endOfBitmap, 2);
  }
  if (aborting) return false;

  const int64_t end = stream->GetPosition();
  // imageSize covers everything from the first row to the end, which includes the RLE end marker.
  const std::vector<uint8_t> complete =
      HeaderBytes(layout, static_cast<uint32_t>(end - start), static_cast<uint32_t>(pixelStart - start),
                  static_cast<uint32_t>(end - pixelStart));
  stream->SetPosition(start);
  WriteBytes(stream, progress, complete.data(), static_cast<int64_t>(complete.size()));
  // The stream is left after the file rather than after the rewritten headers.
  stream->SetPosition(end);
  return !aborting;
}

}  // namespace

void WriteBMPStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, bool WriteAlpha) {
  // WriteBMP runs inside RunInReaderBoundary with the same progress record, and its boolean result
  // is passed to that call.
  RunInReaderBoundary(Progress,
                      [&] { return WriteBMP(Stream, Bitmap, Params, Progress, WriteAlpha); });
}

void WriteBMPForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* /*Mask*/) {
  // The mask argument is not used. Whether alpha is written depends only on
  // Params.BMP_AlphaChannel.
  WriteBMPStream(&Stream, Bitmap, Params, Progress, Params.BMP_AlphaChannel);
}

}  // namespace calmora

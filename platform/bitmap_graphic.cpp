// The device bitmap as a picture: BMP files in and out, copying, drawing (keyed when
// transparent) and the clipboard's bitmap format.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bmp_headers.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/streams.h"

namespace calmora::platform {

namespace {

constexpr char kNotValid[] = "Bitmap image is not valid";


// Bit depths 15 and 16 fall to pfCustom, so LoadFromStream rejects them.
TPixelFormat FormatOfBits(int bits) {
  switch (bits) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 24:
      return pf24bit;
    case 32:
      return pf32bit;
    default:
      return pfCustom;
  }
}

// Copies everything a bitmap is made of; false when memory cannot be had.
bool CopyBitmap(TBitmap& dest, TBitmap& source) {
  // The destination is emptied, given the source's format and then sized, so its buffer is made in
  // that format. A failure at any step returns false.
  if (!dest.SetSize(0, 0) || !dest.SetPixelFormat(source.GetPixelFormat()) ||
      !dest.SetSize(source.GetWidth(), source.GetHeight())) {
    return false;
  }
  int32_t tableLength = source.GetColorTableLength();
  std::vector<TRGBQuad> table(static_cast<size_t>(tableLength));
  // Non-indexed formats have a table length of 0, so nothing is copied here.
  for (int32_t i = 0; i < tableLength; ++i) table[static_cast<size_t>(i)] = source.GetColorTableEntry(i);
  dest.SetColorTable(0, tableLength, table.data());
  dest.SetMonochrome(source.GetMonochrome());
  for (int32_t y = 0; y < source.GetHeight(); ++y) {
    // The destination now has the source's format and size, so each row copies the source's row
    // length.
    std::memcpy(dest.GetScanLine(y), source.GetScanLine(y),
                static_cast<size_t>(source.GetRowLength()));
  }
  return true;
}

}  // namespace

void TBitmap::Assign(TPersistent* source) {
  // A null source empties the bitmap, and assigning a bitmap to itself does nothing. A failed copy
  // throws before the transparency fields change, and other graphic types go to the base class.
  if (source == nullptr) {
    SetSize(0, 0);
    Changed(this);
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    if (bitmap == this) return;
    if (!CopyBitmap(*this, *bitmap)) throw EOutOfResources("Out of system resources");
    Transparent_ = bitmap->Transparent_;
    TransparentColor_ = bitmap->TransparentColor_;
    Changed(this);
    return;
  }
  TGraphic::Assign(source);
}

uint32_t TBitmap::GetTransparentColor() {
  // An explicit colour wins. An empty bitmap answers clNone; otherwise the answer is the
  // bottom-left pixel, (0, Height_ - 1).
  if (TransparentColor_ != clDefault) return TransparentColor_;
  if (GetEmpty()) return clNone;
  return GetCanvas()->GetPixel(0, Height_ - 1);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
  if (GetEmpty()) return;
  TRect whole{0, 0, Width_, Height_};
  // A transparent bitmap is drawn keyed on its transparent colour; otherwise CopyRect stretches
  // the whole bitmap onto rect.
  if (Transparent_) {
    StretchDrawKeyed(canvas, rect, *this, whole, GetTransparentColor());
  } else {
    canvas.CopyRect(rect.Left, rect.Top, rect.Right, rect.Bottom, *GetCanvas(), 0, 0, Width_,
                    Height_);
  }
}

void TBitmap::LoadFromStream(TStream& stream) {
  uint8_t header[54];
  // The first 18 bytes hold the signature and, at offset 14, the info header's size. The next 36
  // bytes complete the 54-byte headers.
  if (stream.Read(header, 18) != 18 || header[0] != 'B' || header[1] != 'M') {
    throw EInvalidGraphic(kNotValid);
  }
  uint32_t infoSize = GetLe32(header + 14);
  if (infoSize < 40 || infoSize > 1024 || stream.Read(header + 18, 36) != 36) {
    throw EInvalidGraphic(kNotValid);
  }
  int64_t pixelOffset = GetLe32(header + 10);
  auto width = static_cast<int32_t>(GetLe32(header + 18));
  auto height = static_cast<int32_t>(GetLe32(header + 22));
  int bits = GetLe16(header + 28);
  uint32_t compression = GetLe32(header + 30);
  uint32_t colorsUsed = GetLe32(header + 46);
  TPixelFormat format = FormatOfBits(bits);
  bool topDown = height < 0;
  // A negative height marks top-down rows. The 64-bit negation keeps INT32_MIN from overflowing,
  // and the test against INT32_MAX rejects that one case.
  int64_t rows = topDown ? -int64_t{height} : height;
  if (format == pfCustom || compression != 0 || width <= 0 || rows <= 0 || rows > INT32_MAX) {
    throw EInvalidGraphic(kNotValid);
  }
  // Rows are padded to 4 bytes. Example: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32.
  int64_t stride = ((int64_t{width} * bits + 31) / 32) * 4;
  // The file must hold every row before any pixel memory is asked for.
  int64_t skipInfo = int64_t{infoSize} - 40;
  // Skips the part of a longer info header beyond its first 40 bytes.
  stream.Seek(skipInfo, soCurrent);
  int32_t tableLength = bits <= 8 ? 1 << bits : 0;
  int32_t tableEntries = tableLength;
  // A smaller colorsUsed shortens the table that is read; the remaining entries keep quads'
  // value-initialised contents.
  if (colorsUsed != 0 && colorsUsed < static_cast<uint32_t>(tableLength)) {
    tableEntries = static_cast<int32_t>(colorsUsed);
  }
  std::vector<uint8_t> table(static_cast<size_t>(tableEntries) * 4);
  if (tableEntries > 0 &&
      stream.Read(table.data(), static_cast<int32_t>(table.size())) !=
          static_cast<int32_t>(table.size())) {
    throw EInvalidGraphic(kNotValid);
  }
  // Subtracts every byte read so far, to find where the file began in the stream. This lets a file
  // that starts partway into a stream load.
  int64_t start = stream.GetPosition() - (54 + skipInfo + static_cast<int64_t>(table.size()));
  int64_t pixelsAt = start + pixelOffset;
  const int64_t available = stream.GetSize() - pixelsAt;
  // Dividing the available bytes by the stride avoids multiplying rows by stride. Example: stride
  // 32 and 300 bytes available allow 9 rows.
  if (pixelOffset < 54 || available < 0 || rows > available / stride) {
    throw EInvalidGraphic(kNotValid);
  }
  stream.Seek(pixelsAt, soBeginning);
  if (!SetSize(0, 0) || !SetPixelFormat(format) ||
      !SetSize(width, static_cast<int32_t>(rows))) {
    throw EInvalidGraphic(kNotValid);
  }
  std::vector<TRGBQuad> quads(static_cast<size_t>(tableLength));
  for (int32_t i = 0; i < tableEntries; ++i) {
    const uint8_t* q = table.data() + 4 * i;
    // File entries are ordered blue, green, red, reserved, and the reserved byte is stored as 0.
    quads[static_cast<size_t>(i)] = TRGBQuad{q[0], q[1], q[2], 0};
  }
  if (tableLength > 0) SetColorTable(0, tableLength, quads.data());
  if (format == pf1bit) {
    // Monochrome only when entry 0 is black and entry 1 is white; a table shortened to one entry
    // leaves entry 1 zero, so it is not monochrome.
    SetMonochrome(quads[0] == TRGBQuad{0, 0, 0, 0} && quads[1] == TRGBQuad{255, 255, 255, 0});
  }
  // The bitmap's own row length may differ from the file's stride, so only the shorter of the two
  // is copied.
  int32_t copy = std::min<int32_t>(RowLength_, static_cast<int32_t>(stride));
  std::vector<uint8_t> row(static_cast<size_t>(stride));
  for (int64_t r = 0; r < rows; ++r) {
    stream.ReadBuffer(row.data(), static_cast<int32_t>(stride));
    // Bottom-up files store their last row first: file row 0 lands at y = rows - 1.
    auto y = static_cast<int32_t>(topDown ? r : rows - 1 - r);
    std::memcpy(GetScanLine(y), row.data(), static_cast<size_t>(copy));
  }
  Changed(this);
}

void TBitmap::SaveToStream(TStream& stream) {
  TBitmap converted;
  TBitmap* source = this;
  int bits = StorageBitCount(Format_);
  // 15- and 16-bit bitmaps are written from a 24-bit copy. Any other format with a storage bit
  // count of 0 throws.
  if (Format_ == pf15bit || Format_ == pf16bit) {
    if (!CopyBitmap(converted, *this) || !converted.SetPixelFormat(pf24bit)) {
      throw EInvalidGraphic(kNotValid);
    }
    source = &converted;
    bits = 24;
  }
  if (bits == 0) throw EInvalidGraphic(kNotValid);
  int32_t tableLength = source->GetColorTableLength();
  int64_t stride = ((int64_t{Width_} * bits + 31) / 32) * 4;
  int64_t imageSize = stride * Height_;
  uint8_t header[kBmpHeadersSize];
  // The positive Height_ declares bottom-up rows, and colorsUsed equals the table length.
  FillBmpHeaders(header, Width_, Height_, bits, tableLength, imageSize,
                 static_cast<uint32_t>(tableLength));
  stream.WriteBuffer(header, 54);
  for (int32_t i = 0; i < tableLength; ++i) {
    TRGBQuad q = source->GetColorTableEntry(i);
    // Entries are written blue, green, red, 0, the order LoadFromStream reads back.
    uint8_t entry[4] = {q.rgbBlue, q.rgbGreen, q.rgbRed, 0};
    stream.WriteBuffer(entry, 4);
  }
  // Rows are written from the last up, matching the bottom-up header.
  for (int32_t y = Height_ - 1; y >= 0; --y) {
    stream.WriteBuffer(source->GetScanLine(y), static_cast<int32_t>(stride));
  }
}

// The data must be a whole BMP file, headers included, as SaveToClipboardFormat writes it; the
// last argument is ignored.
void TBitmap::LoadFromClipboardFormat(uint32_t format, const std::string& data, uint32_t) {
  if (format != CF_BITMAP) throw EInvalidGraphic("Unsupported clipboard format");
  TMemoryStream stream;
  stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  stream.SetPosition(0);
  LoadFromStream(stream);
}

void TBitmap::SaveToClipboardFormat(uint32_t& format, std::string& data, uint32_t& palette) {
  TMemoryStream stream;
  SaveToStream(stream);
  data.assign(static_cast<const char*>(stream.GetMemory()),
              static_cast<size_t>(stream.GetSize()));
  format = CF_BITMAP;
  palette = 0;
}

void StretchDrawKeyed(TCanvas& dest, const TRect& destRect, TBitmap& source,
                      const TRect& sourceRect, uint32_t keyColor, const uint8_t* leaveOut) {
  if (destRect.Width() < 1 || destRect.Height() < 1 || sourceRect.Width() < 1 ||
      sourceRect.Height() < 1 || source.GetEmpty()) {
    return;
  }
  QImage keyed(sourceRect.Width(), sourceRect.Height(), QImage::Format_ARGB32);
  if (keyed.isNull()) return;
  TCanvas* from = source.GetCanvas();
  for (int32_t y = 0; y < sourceRect.Height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int32_t x = 0; x < sourceRect.Width(); ++x) {
      int32_t sx = sourceRect.Left + x;
      int32_t sy = sourceRect.Top + y;
      uint32_t color = from->GetPixel(sx, sy);
      bool inside = color != CLR_INVALID;
      if (!inside) color = 0;
      bool out = leaveOut != nullptr
                     ? inside && leaveOut[int64_t{sy} * source.GetWidth() + sx] != 0
                     : color == keyColor;
      // Colours are 0x00BBGGRR, so red sits in the low byte. Example: 0x0000FF becomes opaque red.
      line[x] = out ? qRgba(0, 0, 0, 0)
                                  : qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    }
  }
  dest.Paint([&](QPainter& painter) {
    // Nearest-pixel scaling keeps transparent pixels from blending into their neighbours at the
    // edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(destRect.Left, destRect.Top, destRect.Width(), destRect.Height()),
                      keyed);
  });
}

}  // namespace calmora::platform

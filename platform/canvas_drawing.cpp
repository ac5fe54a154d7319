// The toolkit's drawing operations on our canvas: one-pixel lines walked pixel by pixel with
// the pen's raster mode (QPainter has no NOT or XOR pens), fills, pixels and rectangle copies
// on the bitmap's rows in any format. Text is in canvas_text.cpp.
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/canvas.h"
#include "platform/canvas_blit.h"
#include "platform/device_bitmap.h"
#include "platform/device_pixels.h"
#include "platform/line_dda.h"
#include "platform/toolkit_styles.h"

namespace calmora::platform {

namespace {

bool IsIndexed(TPixelFormat format) {
  return format == pf1bit || format == pf4bit || format == pf8bit;
}

TRGBQuad QuadOf(uint32_t color) {
  return TRGBQuad{static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                  static_cast<uint8_t>(color), 0};
}

uint32_t ColorOf(const TRGBQuad& quad) {
  return static_cast<uint32_t>(quad.rgbRed) | (static_cast<uint32_t>(quad.rgbGreen) << 8) |
         (static_cast<uint32_t>(quad.rgbBlue) << 16);
}

// The binary raster operation of a pen mode on the bits of pen value p and pixel value d.
uint32_t ApplyPenMode(TPenMode mode, uint32_t p, uint32_t d) {
  switch (mode) {
    case pmBlack: return 0;
    case pmWhite: return ~0u;
    case pmNop: return d;
    case pmNot: return ~d;
    case pmCopy: return p;
    case pmNotCopy: return ~p;
    case pmMergePenNot: return p | ~d;
    case pmMaskPenNot: return p & ~d;
    case pmMergeNotPen: return ~p | d;
    case pmMaskNotPen: return ~p & d;
    case pmMerge: return p | d;
    case pmNotMerge: return ~(p | d);
    case pmMask: return p & d;
    case pmNotMask: return ~(p & d);
    case pmXor: return p ^ d;
    case pmNotXor: return ~(p ^ d);
  }
  return d;
}

// Reads pixels of one bitmap of any format as colours.
class TPixelReader {
 public:
  explicit TPixelReader(TBitmap& bitmap) : Bitmap_(bitmap), Format_(bitmap.GetPixelFormat()) {
    const int32_t length = bitmap.GetColorTableLength();
    Table_.resize(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) Table_[i] = bitmap.GetColorTableEntry(i);
  }

  bool Inside(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < Bitmap_.GetWidth() && y < Bitmap_.GetHeight();
  }
  // CLR_INVALID outside the bitmap.
  uint32_t Get(int32_t x, int32_t y) const {
    if (!Inside(x, y)) return CLR_INVALID;
    return ColorOf(ReadColor(Bitmap_.GetScanLine(y), x, Format_, Table_.data()));
  }

 protected:
  TBitmap& Bitmap_;
  TPixelFormat Format_;
  std::vector<TRGBQuad> Table_;
};

// Writes pixels of one bitmap with one pen mode: indexed bitmaps combine table indices (the
// colour as its nearest entry), the others combine RGB values.
class TPixelWriter : public TPixelReader {
 public:
  // Pixels outside a canvas's clip region, when one is given, are left alone.
  TPixelWriter(TBitmap& bitmap, TPenMode mode, const TCanvas* clipOf = nullptr)
      : TPixelReader(bitmap), Mode_(mode), ClipOf_(clipOf) {
    IndexMask_ = Table_.empty() ? 0u : static_cast<uint32_t>(Table_.size() - 1);
  }

  void SetColor(uint32_t color) {
    Color_ = color & 0xFFFFFF;
    if (!Table_.empty())
      ColorIndex_ = static_cast<uint32_t>(
          NearestEntry(Table_.data(), static_cast<int32_t>(Table_.size()), QuadOf(Color_)));
  }

  void Put(int32_t x, int32_t y) {
    if (!Inside(x, y)) return;
    if (ClipOf_ != nullptr && !ClipOf_->CanDraw(x, y)) return;
    uint8_t* row = Bitmap_.GetScanLine(y);
    if (IsIndexed(Format_)) {
      const uint32_t index = ApplyPenMode(Mode_, ColorIndex_, ReadIndex(row, x, Format_));
      WriteIndex(row, x, Format_, static_cast<int32_t>(index & IndexMask_));
      return;
    }
    const TRGBQuad old = ReadColor(row, x, Format_, Table_.data());
    TRGBQuad next = QuadOf(ApplyPenMode(Mode_, Color_, ColorOf(old)) & 0xFFFFFF);
    next.rgbReserved = old.rgbReserved;
    WriteColor(row, x, Format_, Table_.data(), next);
  }

 private:
  TPenMode Mode_;
  const TCanvas* ClipOf_;
  uint32_t Color_ = 0;
  uint32_t ColorIndex_ = 0;
  uint32_t IndexMask_ = 0;
};

// Fills [l, r) x [t, b), inside the bitmap, with one colour in a format of whole-byte pixels:
// one pixel's bytes made once and repeated, as a copy-mode writer would write each of them. The
// fourth byte of a 32-bit pixel is not colour and keeps its value. False for other formats.
bool FillWholeBytePixels(TBitmap& bitmap, int32_t l, int32_t t, int32_t r, int32_t b,
                         uint32_t color) {
  const TPixelFormat format = bitmap.GetPixelFormat();
  if (format != pf15bit && format != pf16bit && format != pf24bit && format != pf32bit &&
      format != pfDevice)
    return false;
  uint8_t pixel[4] = {};
  WriteColor(pixel, 0, format, nullptr, QuadOf(color & 0xFFFFFF));
  // The sizes are constants in each loop, so that the copies become plain stores.
  const auto fill = [&]<size_t size, size_t copied>() {
    for (int32_t y = t; y < b; ++y) {
      uint8_t* at = bitmap.GetScanLine(y) + size * static_cast<size_t>(l);
      for (int32_t x = l; x < r; ++x, at += size) std::memcpy(at, pixel, copied);
    }
  };
  switch (StorageBitCount(format)) {
    case 16: fill.operator()<2, 2>(); break;
    case 24: fill.operator()<3, 3>(); break;
    default: fill.operator()<4, 3>(); break;
  }
  return true;
}

Qt::PenStyle ToolkitPenStyle(TPenStyle style) {
  switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

}  // namespace

void TCanvas::LineTo(int32_t x, int32_t y) {
  const TCanvasPoint from = PenPos_;
  PenPos_ = TCanvasPoint{x, y};
  if (Pen.Style == psClear || Bitmap_.GetWidth() < 1 || Bitmap_.GetHeight() < 1) return;
  if (Pen.Width > 1 || (Pen.Style != psSolid && Pen.Style != psInsideFrame)) {
    Paint([&](QPainter& painter) {
      QPen pen(ToolkitColor(Pen.Color), Pen.Width, ToolkitPenStyle(Pen.Style), Qt::RoundCap);
      painter.setPen(pen);
      painter.drawLine(from.X, from.Y, x, y);
    });
    return;
  }
  // The walk from the start up to, not including, the end point, over the bitmap only: a line
  // billions of pixels long off the bitmap costs no more than one across it.
  TPixelWriter writer(Bitmap_, Pen.Mode, this);
  writer.SetColor(Pen.Color);
  const TRegionRect bitmap{0, 0, Bitmap_.GetWidth(), Bitmap_.GetHeight()};
  LineDDAInside(from.X, from.Y, x, y, bitmap,
                [&](int32_t atX, int32_t atY, int64_t) { writer.Put(atX, atY); });
  Changed();
}

void TCanvas::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (Brush.Style == bsClear) return;
  const int32_t l = std::max(left, 0);
  const int32_t t = std::max(top, 0);
  const int32_t r = std::min(right, Bitmap_.GetWidth());
  const int32_t b = std::min(bottom, Bitmap_.GetHeight());
  if (l >= r || t >= b) return;
  if (Brush.Style == bsSolid) {
    const TCanvasClipGuard clip(*this, l, t, r, b);
    if (!FillWholeBytePixels(Bitmap_, l, t, r, b, Brush.Color)) {
      TPixelWriter writer(Bitmap_, pmCopy);
      writer.SetColor(Brush.Color);
      for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x) writer.Put(x, y);
    }
    Changed();
    return;
  }
  // Hatches draw their lines only; the pixels between them stay.
  Paint([&](QPainter& painter) {
    painter.fillRect(l, t, r - l, b - t,
                     QBrush(ToolkitColor(Brush.Color), ToolkitBrushStyle(Brush.Style)));
  });
}

uint32_t TCanvas::GetPixel(int32_t x, int32_t y) const { return TPixelReader(Bitmap_).Get(x, y); }

void TCanvas::SetPixel(int32_t x, int32_t y, uint32_t color) {
  TPixelWriter writer(Bitmap_, pmCopy);
  if (!CanDraw(x, y)) return;
  writer.SetColor(color);
  writer.Put(x, y);
  Changed();
}

void TCanvas::SetPixels(const TCanvasPoint* points, size_t count, uint32_t color) {
  if (count == 0) return;
  TPixelWriter writer(Bitmap_, pmCopy);
  writer.SetColor(color);
  for (size_t i = 0; i < count; ++i)
    if (CanDraw(points[i].X, points[i].Y)) writer.Put(points[i].X, points[i].Y);
  Changed();
}

void TCanvas::CopyRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                       const TCanvas& source, int32_t sourceLeft, int32_t sourceTop,
                       int32_t sourceRight, int32_t sourceBottom) {
  if (StretchMode == HALFTONE &&
      SmoothStretchRect(*this, left, top, right, bottom, source, sourceLeft, sourceTop,
                        sourceRight, sourceBottom))
    return;
  const int64_t width = int64_t{right} - left;
  const int64_t height = int64_t{bottom} - top;
  const int64_t sourceWidth = int64_t{sourceRight} - sourceLeft;
  const int64_t sourceHeight = int64_t{sourceBottom} - sourceTop;
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  const int32_t l = std::max(left, 0);
  const int32_t t = std::max(top, 0);
  const int32_t r = std::min(right, Bitmap_.GetWidth());
  const int32_t b = std::min(bottom, Bitmap_.GetHeight());
  if (l >= r || t >= b) return;
  // Everything is read first, so that a copy within one canvas reads the pixels as they were.
  const TPixelReader reader(source.Bitmap_);
  std::vector<uint32_t> colors;
  colors.reserve(static_cast<size_t>(r - l) * static_cast<size_t>(b - t));
  // Between rectangles at the int32 limits each offset nears 2^32 and its product with the
  // source's size 2^64; the quotient lies within the source rectangle.
  const auto mapped = [](int32_t at, int32_t from, int64_t sourceSize, int64_t size) {
    return static_cast<int64_t>(__int128{int64_t{at} - from} * sourceSize / size);
  };
  for (int32_t y = t; y < b; ++y) {
    const int64_t sy = sourceTop + mapped(y, top, sourceHeight, height);
    for (int32_t x = l; x < r; ++x) {
      const int64_t sx = sourceLeft + mapped(x, left, sourceWidth, width);
      const uint32_t color = reader.Get(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
      colors.push_back(color == CLR_INVALID ? 0 : color);
    }
  }
  const TCanvasClipGuard clip(*this, l, t, r, b);
  TPixelWriter writer(Bitmap_, pmCopy);
  size_t next = 0;
  for (int32_t y = t; y < b; ++y)
    for (int32_t x = l; x < r; ++x) {
      writer.SetColor(colors[next++]);
      writer.Put(x, y);
    }
  Changed();
}

}  // namespace calmora::platform

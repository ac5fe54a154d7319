// Painting on a device bitmap: in place through a QImage over its buffer, or for the indexed
// formats through a 32-bit scratch image mapped back to the colour table.
#include "platform/canvas.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/canvas_text_font.h"
#include "platform/device_bitmap.h"
#include "platform/device_pixels.h"
#include "platform/toolkit_styles.h"

namespace calmora::platform {

namespace {

bool IsIndexed(TPixelFormat format) {
  return format == pf1bit || format == pf4bit || format == pf8bit;
}

// The painter's clip for a canvas clip region.
QRegion PainterClip(const TRegion& clip) {
  QRegion region;
  for (const TRegionRect& rect : clip.Rects())
    region += QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
  return region;
}

}  // namespace

// A painter over an image that works on the bitmap's buffer.
struct TCanvasOpenPainter {
  TCanvasOpenPainter(QImage image, TPixelFormat format)
      : Image(std::move(image)), Format(format), Painter(&Image) {}
  // The image still lies on the bitmap's pixels as they are laid out now. A bitmap resized or
  // reformatted during the session has moved them, and the painter would write elsewhere.
  bool Covers(TBitmap& bitmap) const {
    return Image.constBits() == bitmap.GetScanLine(0) && Image.width() == bitmap.GetWidth() &&
           Image.height() == bitmap.GetHeight() && Image.bytesPerLine() == bitmap.GetRowLength() &&
           Format == bitmap.GetPixelFormat();
  }
  QImage Image;
  TPixelFormat Format;
  QPainter Painter;
  // The colour the glyph drawing left as the pen, which a fresh painter does not have; none
  // while the pen is the fresh one.
  std::optional<QRgb> GlyphPen;
};

TCanvas::TCanvas(TBitmap& bitmap) : Bitmap_(bitmap) {}

TCanvas::~TCanvas() = default;

QPainter* TCanvas::SessionPainter() {
  if (SessionPainter_ && SessionPainter_->Covers(Bitmap_)) return &SessionPainter_->Painter;
  SessionPainter_.reset();
  QImage image = Bitmap_.GetImage();
  if (image.isNull()) return nullptr;
  SessionPainter_ =
      std::make_unique<TCanvasOpenPainter>(std::move(image), Bitmap_.GetPixelFormat());
  // The painter must work on the bitmap's buffer, not on a copy the image made of it.
  if (!SessionPainter_->Painter.isActive() || !SessionPainter_->Covers(Bitmap_)) {
    SessionPainter_.reset();
    return nullptr;
  }
  return &SessionPainter_->Painter;
}

void TCanvas::EndPaintSession() {
  if (PaintSessions_ > 0 && --PaintSessions_ == 0) SessionPainter_.reset();
}

bool TCanvas::Paint(const std::function<void(QPainter&)>& paint) {
  if (Bitmap_.GetWidth() < 1 || Bitmap_.GetHeight() < 1) return false;
  if (IsIndexed(Bitmap_.GetPixelFormat())) {
    const bool painted = PaintIndexed(paint);
    Changed();
    return painted;
  }
  if (PaintSessions_ > 0) {
    if (QPainter* painter = SessionPainter()) {
      // Each paint starts from the fresh painter's state and leaves nothing behind.
      if (SessionPainter_->GlyphPen) {
        painter->setPen(QPen());
        SessionPainter_->GlyphPen.reset();
      }
      painter->save();
      if (Clip_) painter->setClipRegion(PainterClip(*Clip_));
      paint(*painter);
      painter->restore();
      Changed();
      return true;
    }
  }
  QImage image = Bitmap_.GetImage();
  if (image.isNull()) return false;
  {
    QPainter painter(&image);
    if (Clip_) painter.setClipRegion(PainterClip(*Clip_));
    paint(painter);
  }
  Changed();
  // The image works on the bitmap's buffer; a painter that made it copy itself would have
  // painted somewhere else.
  return image.constBits() == Bitmap_.GetScanLine(0);
}

void TCanvas::PaintGlyphs(double x, double y, const QGlyphRun& glyphs, uint32_t color) {
  const QRgb rgb = ToolkitColor(color).rgb();
  QPainter* painter = PaintSessions_ > 0 && !Clip_ && !IsIndexed(Bitmap_.GetPixelFormat()) &&
                              Bitmap_.GetWidth() > 0 && Bitmap_.GetHeight() > 0
                          ? SessionPainter()
                          : nullptr;
  if (painter == nullptr) {
    Paint([&](QPainter& fresh) {
      fresh.setPen(QColor(rgb));
      fresh.drawGlyphRun(QPointF(x, y), glyphs);
    });
    return;
  }
  // Consecutive characters mostly share their colour: the pen changes only when it differs.
  if (SessionPainter_->GlyphPen != rgb) {
    painter->setPen(QColor(rgb));
    SessionPainter_->GlyphPen = rgb;
  }
  painter->drawGlyphRun(QPointF(x, y), glyphs);
  Changed();
}

void TCanvas::Changed() const {
  if (OnChange) OnChange();
}

bool TCanvas::PaintIndexed(const std::function<void(QPainter&)>& paint) {
  const int32_t width = Bitmap_.GetWidth();
  const int32_t height = Bitmap_.GetHeight();
  const TPixelFormat format = Bitmap_.GetPixelFormat();
  const int32_t tableLength = Bitmap_.GetColorTableLength();
  std::vector<TRGBQuad> table(static_cast<size_t>(tableLength));
  for (int32_t i = 0; i < tableLength; ++i) table[i] = Bitmap_.GetColorTableEntry(i);

  QImage scratch(width, height, QImage::Format_RGB32);
  if (scratch.isNull()) return false;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = Bitmap_.GetScanLine(y);
    auto* target = reinterpret_cast<QRgb*>(scratch.scanLine(y));
    for (int32_t x = 0; x < width; ++x) {
      const TRGBQuad& entry = table[ReadIndex(row, x, format)];
      target[x] = qRgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    }
  }
  const QImage before = scratch.copy();
  if (before.isNull()) return false;
  {
    QPainter painter(&scratch);
    if (Clip_) painter.setClipRegion(PainterClip(*Clip_));
    paint(painter);
  }

  // Painted areas hold few colours: each is matched against the table once.
  std::unordered_map<QRgb, int32_t> nearest;
  for (int32_t y = 0; y < height; ++y) {
    const auto* painted = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    const auto* original = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    uint8_t* row = Bitmap_.GetScanLine(y);
    for (int32_t x = 0; x < width; ++x) {
      if (painted[x] == original[x]) continue;
      const QRgb color = painted[x] | 0xFF000000u;
      auto found = nearest.find(color);
      if (found == nearest.end()) {
        const TRGBQuad quad{static_cast<uint8_t>(qBlue(color)), static_cast<uint8_t>(qGreen(color)),
                            static_cast<uint8_t>(qRed(color)), 0};
        found = nearest.emplace(color, NearestEntry(table.data(), tableLength, quad)).first;
      }
      WriteIndex(row, x, format, found->second);
    }
  }
  return true;
}

}  // namespace calmora::platform

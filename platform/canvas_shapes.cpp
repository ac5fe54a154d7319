// The canvas's shapes with the platform's rules: outlines of one-pixel solid pens walked as
// lines (so every pen mode works), wider and dashed pens and curved shapes painted aliased by
// QPainter on the same pixels, polygon fills by the alternate rule on whole-number rows.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/canvas.h"
#include "platform/device_bitmap.h"

namespace calmora::platform {

namespace {

QColor PlainColor(uint32_t color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

QPen OutlinePen(const TPen& pen) {
  Qt::PenStyle style = Qt::SolidLine;
  switch (pen.Style) {
    case psDash: style = Qt::DashLine; break;
    case psDot: style = Qt::DotLine; break;
    case psDashDot: style = Qt::DashDotLine; break;
    case psDashDotDot: style = Qt::DashDotDotLine; break;
    case psClear: style = Qt::NoPen; break;
    default: break;
  }
  const int width = std::max(pen.Width, 1);
  if (pen.RoundEnds) return QPen(PlainColor(pen.Color), width, style, Qt::RoundCap, Qt::RoundJoin);
  return QPen(PlainColor(pen.Color), width, style, Qt::SquareCap, Qt::MiterJoin);
}

QBrush FillBrush(const TBrush& brush) {
  switch (brush.Style) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return QBrush(PlainColor(brush.Color), Qt::HorPattern);
    case bsVertical: return QBrush(PlainColor(brush.Color), Qt::VerPattern);
    case bsFDiagonal: return QBrush(PlainColor(brush.Color), Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(PlainColor(brush.Color), Qt::BDiagPattern);
    case bsCross: return QBrush(PlainColor(brush.Color), Qt::CrossPattern);
    case bsDiagCross: return QBrush(PlainColor(brush.Color), Qt::DiagCrossPattern);
    default: return QBrush(PlainColor(brush.Color));
  }
}

// The pen is walked pixel by pixel (every mode), not painted.
bool WalkedPen(const TPen& pen) {
  return pen.Width <= 1 && (pen.Style == psSolid || pen.Style == psInsideFrame);
}

void Order(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

// A box's corners can lie near the int32 limits, where its size no longer fits an int32.
struct TBoxSize {
  int64_t Width;
  int64_t Height;
  bool Empty() const { return Width < 1 || Height < 1; }
  // Whether QRect(left, top, Width - 1, Height - 1) holds the box: every box that does keeps
  // the integer rectangle, and so its pixels.
  bool FitsIntRect() const { return Width - 1 <= INT32_MAX && Height - 1 <= INT32_MAX; }
};

TBoxSize SizeOf(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return TBoxSize{int64_t{right} - left, int64_t{bottom} - top};
}

// The outline's box [left, right - 1] x [top, bottom - 1] in doubles, which hold any box:
// rounded rectangles always take it, the other shapes when it does not fit an integer one.
QRectF OutlineBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const TBoxSize size = SizeOf(left, top, right, bottom);
  return QRectF(left, top, static_cast<double>(size.Width - 1),
                static_cast<double>(size.Height - 1));
}

// Hands Draw the outline's box: the integer rectangle wherever it holds the box, so that such
// boxes keep their pixels, else the box in doubles.
template <class Draw>
void InOutlineBox(int32_t left, int32_t top, int32_t right, int32_t bottom, Draw&& draw) {
  const TBoxSize size = SizeOf(left, top, right, bottom);
  if (size.FitsIntRect())
    draw(QRect(left, top, static_cast<int>(size.Width - 1), static_cast<int>(size.Height - 1)));
  else
    draw(OutlineBox(left, top, right, bottom));
}

// The angle of the ray from the centre toward a point, in degrees counter-clockwise as seen on
// the screen.
double RayAngle(double cx, double cy, int32_t x, int32_t y) {
  return std::atan2(cy - y, x - cx) * 180 / std::numbers::pi;
}

}  // namespace

void TCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Order(left, top, right, bottom);
  const TBoxSize size = SizeOf(left, top, right, bottom);
  if (size.Empty()) return;
  if (Pen.Style == psClear) {
    FillRect(left, top, right - 1, bottom - 1);
    return;
  }
  if (!WalkedPen(Pen)) {
    FillRect(left, top, right, bottom);
    if (!size.FitsIntRect()) {
      // An edge further off the bitmap than half the pen and its corner shows nothing: moved
      // in to just that far, the box fits an integer rectangle and shows the same pixels (a
      // dashed pen's dashes along the edges that stay may shift).
      const int64_t margin = int64_t{std::max(Pen.Width, 1)} / 2 + 3;
      const auto near = [margin](int32_t v, int32_t extent) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, -margin, extent + margin));
      };
      left = near(left, Bitmap_.GetWidth());
      right = near(right, Bitmap_.GetWidth());
      top = near(top, Bitmap_.GetHeight());
      bottom = near(bottom, Bitmap_.GetHeight());
      if (SizeOf(left, top, right, bottom).Empty()) return;  // wholly that far off
    }
    Paint([&](QPainter& painter) {
      painter.setPen(OutlinePen(Pen));
      painter.setBrush(Qt::NoBrush);
      // Only a pen about as wide as the int32 range leaves the box too large still.
      InOutlineBox(left, top, right, bottom, [&](const auto& box) { painter.drawRect(box); });
    });
    return;
  }
  FillRect(left + 1, top + 1, right - 1, bottom - 1);
  const TCanvasPoint saved = PenPos_;
  MoveTo(left, top);
  if (size.Width == 1) {
    LineTo(left, bottom);  // a box one pixel wide is a line: each pixel once, in any mode
  } else if (size.Height == 1) {
    LineTo(right, top);
  } else {
    LineTo(right - 1, top);
    LineTo(right - 1, bottom - 1);
    LineTo(left, bottom - 1);
    LineTo(left, top);
  }
  PenPos_ = saved;
}

void TCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Order(left, top, right, bottom);
  const TBoxSize size = SizeOf(left, top, right, bottom);
  if (size.Empty()) return;
  Paint([&](QPainter& painter) {
    painter.setPen(OutlinePen(Pen));
    painter.setBrush(FillBrush(Brush));
    InOutlineBox(left, top, right, bottom, [&](const auto& box) { painter.drawEllipse(box); });
  });
}

void TCanvas::Polygon(const TCanvasPoint* points, int32_t count) {
  if (points == nullptr || count < 2) return;
  if (Brush.Style != bsClear && count >= 3) {
    int64_t top = points[0].Y;
    int64_t bottom = points[0].Y;
    for (int32_t i = 1; i < count; ++i) {
      top = std::min<int64_t>(top, points[i].Y);
      bottom = std::max<int64_t>(bottom, points[i].Y);
    }
    top = std::max<int64_t>(top, 0);
    bottom = std::min<int64_t>(bottom, int64_t{Bitmap_.GetHeight()});
    std::vector<double> crossings;
    for (int64_t y = top; y < bottom; ++y) {
      crossings.clear();
      for (int32_t i = 0; i < count; ++i) {
        const TCanvasPoint& a = points[i];
        const TCanvasPoint& b = points[(i + 1) % count];
        // Each edge holds its upper end and not its lower one, so vertices count once.
        if ((a.Y <= y && b.Y > y) || (b.Y <= y && a.Y > y))
          crossings.push_back(a.X + static_cast<double>(y - a.Y) *
                                        static_cast<double>(int64_t{b.X} - a.X) /
                                        static_cast<double>(int64_t{b.Y} - a.Y));
      }
      std::sort(crossings.begin(), crossings.end());
      for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        const double from = std::ceil(crossings[i]);
        const double to = std::ceil(crossings[i + 1]);
        const double limit = static_cast<double>(Bitmap_.GetWidth()) + 1;
        FillRect(static_cast<int32_t>(std::clamp(from, -1.0, limit)), static_cast<int32_t>(y),
                 static_cast<int32_t>(std::clamp(to, -1.0, limit)), static_cast<int32_t>(y + 1));
      }
    }
  }
  if (Pen.Style == psClear) return;
  std::vector<TCanvasPoint> closed(points, points + count);
  closed.push_back(points[0]);
  if (WalkedPen(Pen)) {
    Polyline(closed.data(), static_cast<int32_t>(closed.size()));
    return;
  }
  Paint([&](QPainter& painter) {
    painter.setPen(OutlinePen(Pen));
    QPolygon outline;
    for (const TCanvasPoint& p : closed) outline << QPoint(p.X, p.Y);
    painter.drawPolyline(outline);
  });
}

void TCanvas::Polyline(const TCanvasPoint* points, int32_t count) {
  if (points == nullptr || count < 2) return;
  const TCanvasPoint saved = PenPos_;
  MoveTo(points[0].X, points[0].Y);
  for (int32_t i = 1; i < count; ++i) LineTo(points[i].X, points[i].Y);
  PenPos_ = saved;
}

void TCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  int32_t x4, int32_t y4) {
  Order(x1, y1, x2, y2);
  const TBoxSize size = SizeOf(x1, y1, x2, y2);
  if (size.Empty() || Pen.Style == psClear) return;
  const double cx = (static_cast<double>(x1) + x2) / 2.0;
  const double cy = (static_cast<double>(y1) + y2) / 2.0;
  const double start = RayAngle(cx, cy, x3, y3);
  double span = RayAngle(cx, cy, x4, y4) - start;
  while (span <= 0) span += 360;
  Paint([&](QPainter& painter) {
    painter.setPen(OutlinePen(Pen));
    const auto from = static_cast<int>(std::lround(start * 16));
    const auto length = static_cast<int>(std::lround(span * 16));
    InOutlineBox(x1, y1, x2, y2, [&](const auto& box) { painter.drawArc(box, from, length); });
  });
}

void TCanvas::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t cornerWidth, int32_t cornerHeight) {
  Order(left, top, right, bottom);
  const TBoxSize size = SizeOf(left, top, right, bottom);
  if (size.Empty()) return;
  const double rx = static_cast<double>(std::clamp<int64_t>(cornerWidth, 0, size.Width)) / 2.0;
  const double ry = static_cast<double>(std::clamp<int64_t>(cornerHeight, 0, size.Height)) / 2.0;
  Paint([&](QPainter& painter) {
    painter.setPen(OutlinePen(Pen));
    painter.setBrush(FillBrush(Brush));
    painter.drawRoundedRect(OutlineBox(left, top, right, bottom), rx, ry);
  });
}

}  // namespace calmora::platform

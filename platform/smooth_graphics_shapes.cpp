// The antialiased layer's shapes on QPainter: outlines with the pen's width, dashes and joins,
// fills with solid or hatched brushes over their background, all on the layer's pixel grid.
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "platform/canvas.h"
#include "platform/smooth_graphics.h"
#include "platform/toolkit_styles.h"

namespace calmora::platform {

namespace {

// Red from bits 16-23, green 8-15, blue 0-7, alpha from the top byte: 0x80FF0000 is red at alpha
// 128.
QColor ArgbColor(uint32_t argb) {
  return QColor(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24));
}

// Styles other than the four dashes, psClear and psInsideFrame among them, draw solid, and
// LineJoin values other than 0, 1 and 3 join round. Caps are flat in both modes, so open lines end
// exactly at their end points.
QPen ShapePen(const TSmoothPen& pen) {
  Qt::PenStyle dash = Qt::SolidLine;
  switch (pen.Style) {
    case psDash: dash = Qt::DashLine; break;
    case psDot: dash = Qt::DotLine; break;
    case psDashDot: dash = Qt::DashDotLine; break;
    case psDashDotDot: dash = Qt::DashDotDotLine; break;
    default: break;
  }
  Qt::PenJoinStyle join = Qt::RoundJoin;
  if (pen.LineJoin == 0) join = Qt::MiterJoin;
  if (pen.LineJoin == 1) join = Qt::BevelJoin;
  if (pen.LineJoin == 3) join = Qt::SvgMiterJoin;
  return QPen(ArgbColor(pen.Argb), pen.Width, dash, Qt::FlatCap, join);
}

// Fills the path with the brush: a hatch first lays its background.
void FillWith(QPainter& painter, const TSmoothBrush& brush, const QPainterPath& path) {
  // A hatch brush paints only its lines, so its background goes down first; solid and clear
  // brushes skip that step.
  if (brush.Style != bsSolid && brush.Style != bsClear)
    painter.fillPath(path, ArgbColor(brush.HatchBackArgb));
  painter.fillPath(path, QBrush(ArgbColor(brush.Argb), ToolkitHatch(brush.Style)));
}

// Antialiased, half a pixel moves QPainter's areas onto the layer's grid (pixel centres on
// whole numbers).
void Prepare(QPainter& painter, bool antialias) {
  painter.setRenderHint(QPainter::Antialiasing, antialias);
  if (antialias) painter.translate(0.5, 0.5);
}

QPolygonF PolygonOf(const TSmoothPoint* points, int32_t count) {
  QPolygonF polygon;
  polygon.reserve(count);
  // The whole-number points become QPointF, landing on pixel centres once Prepare has shifted an
  // antialiased painter.
  for (int32_t i = 0; i < count; ++i) polygon << QPointF(points[i].X, points[i].Y);
  return polygon;
}

// All parts form one subpath, filled by the odd-even rule: the first part sets the start point (an
// arc's start angle, a line's first point), and closeSubpath joins the last end back to it.
QPainterPath PathOf(const TSmoothPath& figure) {
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  bool first = true;
  for (const TSmoothPath::TPart& part : figure.Parts) {
    if (part.Arc) {
      const QRectF box(part.X, part.Y, part.Width, part.Height);
      // QPainter's angles run counter-clockwise; the layer's run clockwise on the screen.
      if (first) path.arcMoveTo(box, -part.StartAngle);
      path.arcTo(box, -part.StartAngle, -part.SweepAngle);
    } else {
      if (first) path.moveTo(part.X, part.Y);
      // For later parts this bridges any gap from the previous end with a straight edge; arcTo
      // likewise draws a line from the current point to the arc's start.
      path.lineTo(part.X, part.Y);
      path.lineTo(part.X2, part.Y2);
    }
    first = false;
  }
  path.closeSubpath();
  return path;
}

}  // namespace

void TSmoothGraphics::DrawRectangle(const TSmoothPen& pen, float x, float y, float width,
                                    float height) {
  Canvas_.Paint([&](QPainter& painter) {
    Prepare(painter, Antialias_);
    painter.setPen(ShapePen(pen));
    // Without a brush only the outline is drawn, not the inside.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(x, y, width, height));
  });
}

void TSmoothGraphics::FillEllipse(const TSmoothBrush& brush, float x, float y, float width,
                                  float height) {
  Canvas_.Paint([&](QPainter& painter) {
    Prepare(painter, Antialias_);
    QPainterPath path;
    path.addEllipse(QRectF(x, y, width, height));
    FillWith(painter, brush, path);
  });
}

void TSmoothGraphics::DrawEllipse(const TSmoothPen& pen, float x, float y, float width,
                                  float height) {
  Canvas_.Paint([&](QPainter& painter) {
    Prepare(painter, Antialias_);
    painter.setPen(ShapePen(pen));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(x, y, width, height));
  });
}

void TSmoothGraphics::DrawPolygon(const TSmoothPen& pen, const TSmoothPoint* points,
                                  int32_t count) {
  // Fewer than two points draw nothing; drawPolygon closes the last point back to the first.
  if (points == nullptr || count < 2) return;
  Canvas_.Paint([&](QPainter& painter) {
    Prepare(painter, Antialias_);
    painter.setPen(ShapePen(pen));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(PolygonOf(points, count));
  });
}

void TSmoothGraphics::FillPolygon(const TSmoothBrush& brush, const TSmoothPoint* points,
                                  int32_t count) {
  // Fewer than three points enclose no area, so nothing is filled.
  if (points == nullptr || count < 3) return;
  Canvas_.Paint([&](QPainter& painter) {
    Prepare(painter, Antialias_);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(PolygonOf(points, count));
    path.closeSubpath();
    FillWith(painter, brush, path);
  });
}

void TSmoothGraphics::DrawLines(const TSmoothPen& pen, const TSmoothPoint* points,
                                int32_t count) {
  if (points == nullptr || count < 2) return;
  Canvas_.Paint([&](QPainter& painter) {
    Prepare(painter, Antialias_);
    painter.setPen(ShapePen(pen));
    // A polyline is never filled, so no brush is set.
    painter.drawPolyline(PolygonOf(points, count));
  });
}

void TSmoothGraphics::DrawArc(const TSmoothPen& pen, float x, float y, float width, float height,
                              float startAngle, float sweepAngle) {
  Canvas_.Paint([&](QPainter& painter) {
    Prepare(painter, Antialias_);
    painter.setPen(ShapePen(pen));
    QPainterPath path;
    const QRectF box(x, y, width, height);
    // A new path starts at (0, 0); without this move, arcTo would draw a line from there to the
    // arc's start.
    path.arcMoveTo(box, -startAngle);
    path.arcTo(box, -startAngle, -sweepAngle);
    painter.drawPath(path);
  });
}

void TSmoothGraphics::FillPath(const TSmoothBrush& brush, const TSmoothPath& path) {
  // An empty figure returns before any painting.
  if (path.Parts.empty()) return;
  Canvas_.Paint([&](QPainter& painter) {
    Prepare(painter, Antialias_);
    FillWith(painter, brush, PathOf(path));
  });
}

void TSmoothGraphics::DrawPath(const TSmoothPen& pen, const TSmoothPath& path) {
  if (path.Parts.empty()) return;
  Canvas_.Paint([&](QPainter& painter) {
    Prepare(painter, Antialias_);
    painter.setPen(ShapePen(pen));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(PathOf(path));
  });
}

}  // namespace calmora::platform

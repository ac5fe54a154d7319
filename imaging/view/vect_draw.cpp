// Drawing one vector object onto a destination device bitmap: the mapping of its corners, the
// pen it is drawn with, the drawing events and the drawing of each kind.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "imaging/base/color_helpers.h"
#include "imaging/base/geometry/geometry.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"

namespace calmora {

namespace {

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t TruncTo32(double v) {
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// One past a corner, kept within int32 for a corner at its very end.
int32_t NextPixel(int32_t v) { return Clamp32(int64_t{v} + 1); }

// Nothing drawn yet: the first point drawn becomes the whole rectangle.
constexpr TRect EmptyDrawnRect{2000000000, 2000000000, -2000000000, -2000000000};

// The line joins of the antialiased pen.
constexpr uint8_t MiterJoin = 0;
constexpr uint8_t RoundJoin = 2;

void SetObjectBrush(TPVCanvas& Canvas, const TPVVObject& Obj) {
  Canvas.Brush->SetColor(Obj.BrushColor);
  Canvas.Brush->SetStyle(Obj.BrushStyle);
}

// Puts back the canvas's pen that a line's geometric pen replaced, when the drawing ends.
class PenRestorer {
 public:
  explicit PenRestorer(platform::TCanvas& Canvas) : canvas_(Canvas), saved_(Canvas.Pen) {}
  ~PenRestorer() {
    if (replaced_) canvas_.Pen = saved_;
  }
  PenRestorer(const PenRestorer&) = delete;
  PenRestorer& operator=(const PenRestorer&) = delete;
  // The pen as it stands now is the one to put back.
  void Replacing() {
    saved_ = canvas_.Pen;
    replaced_ = true;
  }

 private:
  platform::TCanvas& canvas_;
  platform::TPen saved_;
  bool replaced_ = false;
};

}  // namespace

int32_t TPictavoVect::ObjToScrX(int32_t X, bool UseZoom, int32_t Scale) {
  const int64_t x = UseZoom ? XBmp2Scr(X) : X;
  return Clamp32(x * Scale);
}

int32_t TPictavoVect::ObjToScrY(int32_t Y, bool UseZoom, int32_t Scale) {
  const int64_t y = UseZoom ? YBmp2Scr(Y) : Y;
  return Clamp32(y * Scale);
}

int32_t TPictavoVect::GetZoomedPenWidth(const TPVVObject& Obj, double zx, double zy,
                                        TPVVScreenCorners& C) {
  int32_t w = Obj.PenWidth;
  if (ZoomObjectsWidth)
    w = Clamp32(static_cast<int64_t>(std::ceil(std::max(std::min(zx, zy) * Obj.PenWidth, 1.0))));
  // A zoomed bitmap covers its last pixel completely: its far corner is the pixel before the
  // next one's start, not that last pixel's own start.
  if (Obj.Kind == pvvkBitmap) {
    if (zx != 1.0) C.X2 = Clamp32(int64_t{C.Xe} - 1);
    if (zy != 1.0) C.Y2 = Clamp32(int64_t{C.Ye} - 1);
  }
  return w;
}

bool TPictavoVect::DoBeforeDrawObject(int32_t hobj, platform::TBitmap& Dest,
                                      const TRect& DestRect, bool DrawingAlpha, bool& Handled) {
  if (!OnBeforeDrawObject) return false;
  OnBeforeDrawObject(this, hobj, Dest, DestRect, DrawingAlpha, Handled);
  return true;
}

bool TPictavoVect::DoAfterDrawObject(int32_t hobj, platform::TBitmap& Dest,
                                     const TRect& DestRect, bool DrawingAlpha, bool& Handled) {
  if (!OnAfterDrawObject) return false;
  OnAfterDrawObject(this, hobj, Dest, DestRect, DrawingAlpha, Handled);
  return true;
}

bool TPictavoVect::DrawObjects(TPVVObject& Obj, int32_t hobj, platform::TBitmap& Dest,
                               bool SkipOutside, bool UseZoom, TPVBitmap* Buffer, int32_t Scale,
                               bool DrawingAlpha) {
  // 1. Factors and corners. The corners keep the object's order: a line keeps its direction.
  double zx = UseZoom ? ZoomFactorX : 1.0;
  double zy = UseZoom ? ZoomFactorY : 1.0;
  if (Scale > 1) {
    zx *= Scale;
    zy *= Scale;
  }
  TPVVScreenCorners c;
  c.X1 = ObjToScrX(Obj.X1, UseZoom, Scale);
  c.Y1 = ObjToScrY(Obj.Y1, UseZoom, Scale);
  c.X2 = ObjToScrX(Obj.X2, UseZoom, Scale);
  c.Y2 = ObjToScrY(Obj.Y2, UseZoom, Scale);
  c.Xe = ObjToScrX(NextPixel(Obj.X2), UseZoom, Scale);
  c.Ye = ObjToScrY(NextPixel(Obj.Y2), UseZoom, Scale);

  // 2. The pen width; a highlighter always draws with a one-pixel pen.
  if (Obj.Highlight) Obj.PenWidth = 1;
  const int32_t w = GetZoomedPenWidth(Obj, zx, zy, c);

  // 3. The drawing surface and the pen.
  platform::TCanvas& canvas = *Dest.GetCanvas();
  PenRestorer penRestorer(canvas);
  const bool fast = FastDraw && FastDrawAllowed;
  TPVCanvas pv(canvas, ObjAntialias && !fast, !DrawingAlpha);
  pv.Pen->SetStyle(Obj.PenStyle);
  pv.Pen->SetWidth(static_cast<float>(w));
  pv.Pen->SetMode(platform::pmCopy);
  pv.Pen->SetColor(Obj.PenColor);
  pv.Pen->SetAlpha(Obj.Transparency);
  pv.Brush->SetAlpha(Obj.Transparency);
  Obj.DrawnRect = EmptyDrawnRect;
  Obj.DrawnPenWidth = w;
  TRect& drawn = Obj.DrawnRect;
  auto growByCorners = [&] {
    ExtendRectToPoint(drawn, c.X1, c.Y1);
    ExtendRectToPoint(drawn, c.X2, c.Y2);
  };

  // 4. Hidden, or outside the drawn area.
  if ((Obj.Style & PVV_VISIBLE) == 0) return false;
  if (SkipOutside) {
    const int64_t s = Scale;
    if (!RectsIntersect(c.X1, c.Y1, c.X2, c.Y2, Clamp32(OffsetX * s), Clamp32(OffsetY * s),
                        Clamp32((int64_t{OffsetX} + ExtentWidth) * s),
                        Clamp32((int64_t{OffsetY} + ExtentHeight) * s)))
      return false;
  }

  // 5. The event before.
  const TRect destRect{c.X1, c.Y1, c.X2, c.Y2};
  bool handled = false;
  if (DoBeforeDrawObject(hobj, Dest, destRect, DrawingAlpha, handled)) growByCorners();

  // 6. The kind. Rulers and angles measure their own extent.
  if (!handled) {
    if (Obj.Kind != pvvkRuler && Obj.Kind != pvvkAngle) growByCorners();
    switch (Obj.Kind) {
      case pvvkLine:
      case pvvkLineLabel: {
        if (w > 1) {
          // The canvas's own wide pen has square ends; a line gets round ones (the
          // antialiased layer has its own pen and ignores this one).
          penRestorer.Replacing();
          platform::TPen round;
          round.Color = ColorToRGB(Obj.PenColor);
          round.Style = platform::psSolid;
          round.Mode = platform::pmCopy;
          round.Width = w;
          round.RoundEnds = true;
          pv.Pen->SetHandle(round);
        }
        pv.Line(c.X1, c.Y1, c.X2, c.Y2);
        SetObjectBrush(pv, Obj);
        const int32_t shapeWidth = TruncTo32(Obj.ShapeWidth * zx);
        const int32_t shapeLength = TruncTo32(Obj.ShapeHeight * zy);
        DrawLineEndShape(Obj, pv, c.X1, c.Y1, c.X2, c.Y2, Obj.LineStartShape, shapeWidth,
                         shapeLength, drawn);
        DrawLineEndShape(Obj, pv, c.X2, c.Y2, c.X1, c.Y1, Obj.LineEndShape, shapeWidth,
                         shapeLength, drawn);
        if (Obj.Kind == pvvkLineLabel)
          DrawLineLabel(pv, c.X1, c.Y1, c.X2, c.Y2, Obj, zx, zy, drawn);
        break;
      }
      case pvvkBox:
        SetObjectBrush(pv, Obj);
        pv.Pen->SetLineJoin(MiterJoin);
        if (Obj.Highlight)
          HighlightRect(Dest, c.X1, c.Y1, c.X2, c.Y2, Obj.BrushColor);
        else
          pv.RectangleCoords(c.X1, c.Y1, NextPixel(c.X2), NextPixel(c.Y2));
        break;
      case pvvkEllipse:
        SetObjectBrush(pv, Obj);
        pv.EllipseCoords(c.X1, c.Y1, NextPixel(c.X2), NextPixel(c.Y2));
        break;
      case pvvkArc: {
        SetObjectBrush(pv, Obj);
        const double hw = (static_cast<double>(c.X2) - c.X1) / 2;
        const double hh = (static_cast<double>(c.Y2) - c.Y1) / 2;
        // Angles in radians with the sine growing downwards, as the screen's y does.
        auto at = [&](double angle, int32_t& x, int32_t& y) {
          x = Clamp32(c.X1 + static_cast<int64_t>(std::trunc(std::cos(angle) * hw + hw)));
          y = Clamp32(c.Y1 + static_cast<int64_t>(std::trunc(std::sin(angle) * hh + hh)));
        };
        int32_t sx = 0, sy = 0, ex = 0, ey = 0;
        at(Obj.ArcStart, sx, sy);
        at(Obj.ArcEnd, ex, ey);
        pv.Arc(c.X1, c.Y1, NextPixel(c.X2), NextPixel(c.Y2), sx, sy, ex, ey);
        break;
      }
      case pvvkBitmap:
        SetObjectBrush(pv, Obj);
        DrawBitmapObject(Dest, Obj, w, Buffer, c.X1, c.Y1, c.X2, c.Y2);
        break;
      case pvvkText:
      case pvvkMemo:
        pv.Pen->SetLineJoin(MiterJoin);
        SetObjectBrush(pv, Obj);
        // The text is drawn over the memo's bitmap; a coverage pass takes the text only.
        if (Obj.Kind == pvvkMemo && Obj.MemoBitmap && !DrawingAlpha)
          DrawBitmapObject(Dest, Obj, w, Buffer, c.X1, c.Y1, c.X2, c.Y2);
        DrawTextObject(pv, c.X1, c.Y1, c.X2, c.Y2, Obj, hobj, zx, zy, DrawingAlpha, drawn);
        break;
      case pvvkRuler: {
        pv.Pen->SetLineJoin(MiterJoin);
        SetObjectBrush(pv, Obj);
        double ux = 1.0, uy = 1.0;
        ComputeUnitScale(Obj.RulerUnit, ux, uy);
        // The length in units, from the bitmap coordinates (not the rounded screen ones).
        const double lx = std::abs(static_cast<double>(Obj.X2) - Obj.X1) * ux;
        const double ly = std::abs(static_cast<double>(Obj.Y2) - Obj.Y1) * uy;
        DrawRuler(pv, c.X1, c.Y1, c.X2, c.Y2, Obj.RulerUnit, Obj.PenColor, Obj.PenWidth,
                  Obj.RulerStyle, 1 / zx, 1 / zy, drawn, Obj.Font.get(),
                  std::sqrt(lx * lx + ly * ly));
        break;
      }
      case pvvkPolyline: {
        SetObjectBrush(pv, Obj);
        pv.Pen->SetLineJoin(RoundJoin);
        const TRect& base = Obj.PolyBaseRect;
        if ((base.Left == base.Right && base.Top == base.Bottom) || Obj.PolyPointCount() == 0)
          break;
        double sx = 1.0, sy = 1.0;
        GetPolylineScale(Obj, sx, sy);
        const std::vector<TPoint>& points = *Obj.PolyPoints;
        // The cache is kept while the count stays: point editing holds on to it.
        if (Obj.PolyScreenPointCount() != Obj.PolyPointCount())
          Obj.PolyScreenPoints.emplace(points.size());
        std::vector<TPoint>& screen = *Obj.PolyScreenPoints;
        for (size_t i = 0; i < points.size(); ++i) {
          const int64_t bx = std::llrint((static_cast<double>(points[i].x) - base.Left) * sx);
          const int64_t by = std::llrint((static_cast<double>(points[i].y) - base.Top) * sy);
          screen[i] = TPoint{ObjToScrX(Clamp32(bx + Obj.X1), UseZoom, Scale),
                             ObjToScrY(Clamp32(by + Obj.Y1), UseZoom, Scale)};
          ExtendRectToPoint(drawn, screen[i].x, screen[i].y);
        }
        if (Obj.PolyClosed)
          pv.Polygon(screen);
        else
          pv.Polyline(screen);
        // Point editing reads the cache in client coordinates.
        if (Scale != 1)
          for (TPoint& p : screen) p = TPoint{p.x / Scale, p.y / Scale};
        break;
      }
      case pvvkAngle:
        pv.Pen->SetLineJoin(MiterJoin);
        SetObjectBrush(pv, Obj);
        DrawAngle(pv, Obj.AnglePoints, Obj.Font.get(), 1 / zx, 1 / zy, Scale, UseZoom, drawn,
                  Obj.PenWidth, Obj.PenColor);
        break;
      case pvvkUser:
        SetObjectBrush(pv, Obj);
        if (Obj.UserObject)
          Obj.UserObject->Draw(Dest, c.X1, c.Y1, c.X2, c.Y2, DrawingAlpha, zx, zy);
        break;
      default:  // pvvkNone and kinds outside the table draw nothing
        break;
    }
  }

  // 7. The event after, with the same Handled.
  if (DoAfterDrawObject(hobj, Dest, destRect, DrawingAlpha, handled)) growByCorners();
  return true;
}

}  // namespace calmora

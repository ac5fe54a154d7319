// The grips of the selected vector objects (drawn shapes in the grip pen and brush, half
// transparent, or the grip picture) and the point marks of a polyline being edited.
#include <algorithm>
#include <cstdint>

#include "imaging/base/numeric_helpers.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/canvas.h"
#include "platform/graphic.h"
#include "platform/picture.h"

namespace calmora {

namespace {

// Grips let the picture beneath show through a little.
constexpr int32_t kGripAlpha = 180;

// The half size a grip picture gives: half its larger side, rounded towards zero.
int32_t GripSizeOf(const platform::TPicture& Picture) {
  // Example: a 15x9 picture gives 7.
  return std::max(Picture.GetWidth(), Picture.GetHeight()) / 2;
}

}  // namespace

// A value that leaves no graphic keeps the previous GripSize.
void TPictavoVect::SetObjGripImage(platform::TPersistent* Value) {
  ObjGripImage->Assign(Value);
  if (ObjGripImage->GetGraphic() != nullptr) GripSize = GripSizeOf(*ObjGripImage);
}

// Draws one grip centred on X,Y, with Y as the first coordinate. A grip picture is drawn at its
// own size and resets GripSize. Without one, Kind 1 is the centre move grip, a diamond of half
// size GripSize with a 1-pixel pen. The other kinds are a square or a circle by GripForm, and
// other GripForm values draw nothing.
void TPictavoVect::DrawGrip(platform::TCanvas& Canvas, TPVCanvas& PVCanvas, int32_t Kind,
                            int32_t Y, int32_t X) {
  if (platform::TGraphic* picture = ObjGripImage->GetGraphic()) {
    GripSize = GripSizeOf(*ObjGripImage);
    const int32_t w = picture->GetWidth(), h = picture->GetHeight();
    const int32_t left = X - w / 2, top = Y - h / 2;
    picture->Draw(Canvas, platform::TRect{left, top, left + w, top + h});
    return;
  }
  TPVPen& pen = *PVCanvas.Pen;
  pen.SetWidth(static_cast<float>(GripPen.Width));
  pen.SetColor(GripPen.Color);
  pen.SetStyle(GripPen.Style);
  pen.SetMode(GripPen.Mode);
  pen.SetAlpha(kGripAlpha);
  PVCanvas.Brush->SetColor(GripBrush.Color);
  PVCanvas.Brush->SetStyle(GripBrush.Style);
  PVCanvas.Brush->SetAlpha(kGripAlpha);
  const int32_t s = GripSize;
  if (Kind == 1) {
    pen.SetWidth(1.0f);
    // The fifth point repeats the first to close the diamond.
    PVCanvas.Polygon({{X, Y - s}, {X + s, Y}, {X, Y + s}, {X - s, Y}, {X, Y - s}});
  } else if (GripForm == 0) {
    PVCanvas.RectangleCoords(X - s, Y - s, X + s, Y + s);
  } else if (GripForm == 1) {
    PVCanvas.EllipseCoords(X - s, Y - s, X + s, Y + s);
  }
}

// Draws nothing when the object's screen box misses the shown extent or it is not selectable. An
// angle gets one grip per set point, and a line, ruler or line label its two ends. Other kinds get
// four corners and four side midpoints, and the centre grip is added when CentreMoveGrip is set.
void TPictavoVect::DrawObjectGrips(platform::TCanvas& Canvas, const TPVVObject& Obj) {
  TPVVScreenCorners c;
  c.X1 = ObjToScrX(Obj.X1, true, 1);
  c.Y1 = ObjToScrY(Obj.Y1, true, 1);
  c.X2 = ObjToScrX(Obj.X2, true, 1);
  c.Y2 = ObjToScrY(Obj.Y2, true, 1);
  // Xe/Ye is the screen position one pixel past X2/Y2; the INT32_MAX test keeps the +1 from
  // overflowing.
  c.Xe = ObjToScrX(Obj.X2 == INT32_MAX ? Obj.X2 : Obj.X2 + 1, true, 1);
  c.Ye = ObjToScrY(Obj.Y2 == INT32_MAX ? Obj.Y2 : Obj.Y2 + 1, true, 1);
  // The grips sit where the object is drawn: a zoomed bitmap's far corners cover its last
  // pixel.
  GetZoomedPenWidth(Obj, ZoomFactorX, ZoomFactorY, c);
  if (!RectsIntersect(c.X1, c.Y1, c.X2, c.Y2, OffsetX, OffsetY, OffsetX + ExtentWidth,
                      OffsetY + ExtentHeight))
    return;
  if ((Obj.Style & PVV_SELECTABLE) == 0) return;
  TPVCanvas pv(Canvas, true, true);
  if (Obj.Kind == pvvkAngle) {
    for (const TPoint& p : Obj.AnglePoints)
      if (p.x != UnsetAnglePoint) DrawGrip(Canvas, pv, 0, YBmp2Scr(p.y), XBmp2Scr(p.x));
  } else {
    DrawGrip(Canvas, pv, 0, c.Y1, c.X1);
    DrawGrip(Canvas, pv, 0, c.Y2, c.X2);
    if (Obj.Kind != pvvkLine && Obj.Kind != pvvkRuler && Obj.Kind != pvvkLineLabel) {
      // Summed in 64 bits, so two large coordinates do not overflow.
      const int32_t mx = static_cast<int32_t>((int64_t{c.X1} + c.X2) / 2);
      const int32_t my = static_cast<int32_t>((int64_t{c.Y1} + c.Y2) / 2);
      DrawGrip(Canvas, pv, 0, c.Y1, c.X2);
      DrawGrip(Canvas, pv, 0, c.Y2, c.X1);
      DrawGrip(Canvas, pv, 0, my, c.X1);
      DrawGrip(Canvas, pv, 0, my, c.X2);
      DrawGrip(Canvas, pv, 0, c.Y1, mx);
      DrawGrip(Canvas, pv, 0, c.Y2, mx);
    }
  }
  if (CentreMoveGrip) {
    // Ordered first so the centre is the same whatever the drag direction; the +1 rounds an odd
    // span up, for example 10..15 gives 13, as FindGripAt computes it.
    OrderCorners(c.X1, c.Y1, c.X2, c.Y2);
    const auto x = static_cast<int32_t>(c.X1 + (int64_t{c.X2} - c.X1 + 1) / 2);
    const auto y = static_cast<int32_t>(c.Y1 + (int64_t{c.Y2} - c.Y1 + 1) / 2);
    DrawGrip(Canvas, pv, 1, y, x);
  }
}

void TPictavoVect::DrawSelectionGrips(platform::TCanvas& Canvas) {
  for (int32_t h : Selection())
    if (const TPVVObject* obj = GetObject(h)) DrawObjectGrips(Canvas, *obj);
}

// Marks each screen point of the single selected polyline with a circle 6 pixels across; any other
// selection gets no marks.
void TPictavoVect::DrawPolylinePointMarks(platform::TCanvas& Canvas) {
  if (SelectionCount() != 1) return;
  const TPVVObject* obj = GetObject(Selection()[0]);
  if (obj == nullptr || obj->Kind != pvvkPolyline || !obj->PolyScreenPoints) return;
  Canvas.Brush.Color = 0x0000FF;  // red
  Canvas.Brush.Style = platform::bsSolid;
  Canvas.Pen.Color = 0x000000;
  Canvas.Pen.Style = platform::psSolid;
  Canvas.Pen.Mode = platform::pmCopy;
  Canvas.Pen.Width = 1;
  for (const TPoint& p : *obj->PolyScreenPoints) Canvas.Ellipse(p.x - 3, p.y - 3, p.x + 3, p.y + 3);
}

}  // namespace calmora

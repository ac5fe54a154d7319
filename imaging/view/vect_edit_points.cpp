// Editing the points of the single selected polyline: a press takes a point or the segment
// under the pointer, a drag moves the point, a Ctrl-click removes it and a click on a segment
// inserts one there.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_saturate.h"
#include "imaging/view/view_math.h"

namespace calmora {

using view_math::Round;

namespace {

// The area a drawn polyline may cover beyond its corners (pen, point marks), bitmap pixels.
constexpr int32_t kRepaintMargin = 8;

// A polyline needs two points to remain a line.
constexpr int32_t kFewestPoints = 2;

}  // namespace

void TPictavoVect::EditPolylineMouseDown(int32_t X, int32_t Y) {
  GrabbedPoint = FindPolylinePoint(X, Y);
  InsertAfterPoint = GrabbedPoint < 0 ? FindPolylineSegment(X, Y) : -1;
}

void TPictavoVect::DragPolylinePoint(int32_t X, int32_t Y) {
  AutoScrollAtEdges();
  int32_t dx = 0, dy = 0;
  DragDisplacement(X, Y, dx, dy);
  if (SelectionCount() != 1) return;
  TPVVObject* obj = GetObject(Selection().front());
  if (obj == nullptr || obj->Kind != pvvkPolyline || GrabbedPoint >= obj->PolyPointCount())
    return;
  auto clientBox = [this](const TPVVObject& o) {
    return TRect{XBmp2Scr(std::min(o.X1, o.X2) - kRepaintMargin),
                 YBmp2Scr(std::min(o.Y1, o.Y2) - kRepaintMargin),
                 XBmp2Scr(std::max(o.X1, o.X2) + kRepaintMargin),
                 YBmp2Scr(std::max(o.Y1, o.Y2) + kRepaintMargin)};
  };
  const TRect before = clientBox(*obj);
  TPoint& p = (*obj->PolyPoints)[static_cast<size_t>(GrabbedPoint)];
  p = TPoint{vect_saturate::Add(p.x, dx), vect_saturate::Add(p.y, dy)};
  if (dx != 0 || dy != 0) {
    // Announced once for the whole drag, as a grip drag is; the release announces the end.
    DoVectorialChangedOnce();
    Modified = true;
  }
  NormalizePolyline(*obj);
  const TRect after = clientBox(*obj);
  InvalidateViewRect(TRect{std::min(before.Left, after.Left), std::min(before.Top, after.Top),
                           std::max(before.Right, after.Right),
                           std::max(before.Bottom, after.Bottom)});
}

void TPictavoVect::DeletePolylinePoint(TPVVObject& Obj, int32_t Index) {
  if (Obj.Kind != pvvkPolyline || Obj.PolyPointCount() <= kFewestPoints ||
      Index >= Obj.PolyPointCount())
    return;
  Obj.PolyPoints->erase(Obj.PolyPoints->begin() + Index);
  NormalizePolyline(Obj);
  DoVectorialChanged();
}

void TPictavoVect::InsertPolylinePoint(TPVVObject& Obj, int32_t After, int32_t X, int32_t Y) {
  if (Obj.Kind != pvvkPolyline || !Obj.PolyPoints || After >= Obj.PolyPointCount()) return;
  double sx = 1.0, sy = 1.0;
  GetPolylineScale(Obj, sx, sy);
  // A polyline squeezed to no width or height maps every stored x (or y) to one place: no
  // stored point maps back onto the click.
  if (sx == 0 || sy == 0) return;
  const TRect& base = Obj.PolyBaseRect;
  // The stored point that maps back onto the release point.
  const TPoint p{Round((XScr2Bmp(X) + base.Left * sx - Obj.X1) / sx),
                 Round((YScr2Bmp(Y) + base.Top * sy - Obj.Y1) / sy)};
  Obj.PolyPoints->insert(Obj.PolyPoints->begin() + After + 1, p);
  DoVectorialChanged();
}

}  // namespace calmora

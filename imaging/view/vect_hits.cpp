// Hit testing of the vector objects: the object nearest a point, each kind's distance, the
// grip of a selected object under the pointer and the polyline point or segment under it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "imaging/base/geometry/geometry.h"
#include "imaging/base/numeric_helpers.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_hits_grips.h"
#include "imaging/view/view_math.h"

namespace calmora {

using vect_grips::IsLineKind;
using view_math::Trunc;

namespace {

// The starting best distance: farther than any real distance.
constexpr double kNoDistance = 2147483647.0;
// A polyline's screen point is under the pointer within this many pixels on each axis.
constexpr int32_t kPointCatch = 3;
// A polyline's screen segment is under the pointer nearer than this.
constexpr double kSegmentCatch = 1.5;


double LineDistance(const TPVVObject& Obj, int32_t X, int32_t Y) {
  const double d = CalcDistanceToSegment(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2);
  if (Obj.PenWidth <= 1) return d;
  const double half = Obj.PenWidth / 2.0;
  return d < half ? 0.0 : d - half;
}

double LabelDistance(const TPVVObject& Obj, int32_t X, int32_t Y) {
  const TRect& r = Obj.LabelRect;
  return CalcDistanceToRectangle(X, Y, r.Left, r.Top, r.Right, r.Bottom, true, 1);
}

// A distance no object of the simple kinds can go below: each lies inside its corner box
// grown by half its pen and two pixels for the rounding of sampled outlines. The other kinds
// (points, label boxes) may reach outside their corners: no bound.
double DistanceLowerBound(const TPVVObject& Obj, int32_t X, int32_t Y) {
  switch (Obj.Kind) {
    case pvvkLine:
    case pvvkRuler:
    case pvvkBox:
    case pvvkEllipse:
    case pvvkArc:
    case pvvkBitmap:
    case pvvkText:
    case pvvkMemo:
    case pvvkUser:
      break;
    default:
      return -std::numeric_limits<double>::infinity();
  }
  const double grow = std::max(Obj.PenWidth, 0) / 2.0 + 2;
  const double left = std::min(Obj.X1, Obj.X2) - grow, right = std::max(Obj.X1, Obj.X2) + grow;
  const double top = std::min(Obj.Y1, Obj.Y2) - grow, bottom = std::max(Obj.Y1, Obj.Y2) + grow;
  const double dx = std::max({left - X, 0.0, X - right});
  const double dy = std::max({top - Y, 0.0, Y - bottom});
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

double TPictavoVect::GetObjectDistance(const TPVVObject& Obj, int32_t X, int32_t Y) {
  switch (Obj.Kind) {
    case pvvkLine:
      return LineDistance(Obj, X, Y);
    case pvvkLineLabel:
      return std::min(LineDistance(Obj, X, Y), LabelDistance(Obj, X, Y));
    case pvvkBox: {
      const bool hollow = Obj.BrushStyle == platform::bsClear && !HitClearBoxInside;
      return CalcDistanceToRectangle(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2, !hollow,
                                     Obj.PenWidth);
    }
    case pvvkEllipse:
      return CalcDistanceToEllipse(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2,
                                   Obj.BrushStyle != platform::bsClear, Obj.PenWidth);
    case pvvkArc:
      return CalcDistanceToEllipse(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2, false, Obj.PenWidth);
    case pvvkBitmap:
    case pvvkText:
    case pvvkMemo:
    case pvvkUser:
      return CalcDistanceToRectangle(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2, true, Obj.PenWidth);
    case pvvkRuler:
      return CalcDistanceToSegment(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2);
    case pvvkPolyline: {
      double sx = 1.0, sy = 1.0;
      GetPolylineScale(Obj, sx, sy);
      const TPoint* points = Obj.PolyPoints ? Obj.PolyPoints->data() : nullptr;
      const int32_t count = Obj.PolyPointCount();
      const TRect& base = Obj.PolyBaseRect;
      if (Obj.PolyClosed && Obj.BrushStyle != platform::bsClear && count > 0 &&
          IsPointInScaledPolygon(X, Y, points, count, base.Left, base.Top, Obj.X1, Obj.Y1, sx,
                                 sy))
        return 0.0;
      return CalcDistanceToPolyline(X, Y, points, count, base.Left, base.Top, Obj.X1, Obj.Y1,
                                    sx, sy, Obj.PenWidth, Obj.PolyClosed);
    }
    case pvvkAngle:
      return CalcDistanceToPolyline(X, Y, Obj.AnglePoints, CountAnglePoints(Obj.AnglePoints, 2),
                                    0, 0, 0, 0, 1.0, 1.0, 1, false);
    default:
      return -1.0;
  }
}

int32_t TPictavoVect::FindObjectAt(int32_t X, int32_t Y, bool OnlySelectable,
                                   double& Distance) {
  // The shown part of the image in bitmap coordinates; a view not laid out yet shows it all.
  const int32_t left = Trunc(ViewX * InvZoomX);
  const int32_t top = Trunc(ViewY * InvZoomY);
  int32_t right = Trunc((static_cast<double>(ViewX) + ExtentWidth) * InvZoomX);
  int32_t bottom = Trunc((static_cast<double>(ViewY) + ExtentHeight) * InvZoomY);
  if (right == 0) right = std::numeric_limits<int32_t>::max();
  if (bottom == 0) bottom = std::numeric_limits<int32_t>::max();

  double best = kNoDistance;
  int32_t found = PVV_NONE;
  const std::vector<int32_t>& order = DrawOrder();
  // Topmost first, and only a strictly nearer object replaces it: ties go to the topmost.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const TPVVObject* obj = GetObject(*it);
    if (obj == nullptr || (obj->Style & PVV_VISIBLE) == 0) continue;
    if (OnlySelectable && (obj->Style & PVV_SELECTABLE) == 0) continue;
    if (!RectsIntersect(obj->X1, obj->Y1, obj->X2, obj->Y2, left, top, right, bottom)) continue;
    // An object that cannot come strictly nearer than the best so far cannot win.
    if (DistanceLowerBound(*obj, X, Y) >= best) continue;
    const double d = GetObjectDistance(*obj, X, Y);
    if (d < best) {
      best = d;
      found = *it;
    }
  }
  Distance = best;
  if (HitTolerance >= 0 && best > HitTolerance * InvZoomX) return PVV_NONE;
  return found;
}

int32_t TPictavoVect::FindObjectAtClient(int32_t X, int32_t Y, double& Distance) {
  return FindObjectAt(XScr2Bmp(X), YScr2Bmp(Y), false, Distance);
}

bool TPictavoVect::IsOnGrip(int32_t GX, int32_t GY, int32_t X, int32_t Y) const {
  const int64_t s = GripSize;
  return X >= GX - s && X < GX + s && Y >= GY - s && Y < GY + s;
}

int32_t TPictavoVect::FindGripAt(int32_t X, int32_t Y, int32_t& Code) {
  Code = 0;
  const std::vector<int32_t>& selection = Selection();
  for (size_t i = 0; i < selection.size(); ++i) {
    TPVVObject* obj = GetObject(selection[i]);
    if (obj == nullptr) continue;
    // The grips sit where the object is drawn, a zoomed bitmap's far corners included.
    TPVVScreenCorners c;
    c.X1 = ObjToScrX(obj->X1, true, 1);
    c.Y1 = ObjToScrY(obj->Y1, true, 1);
    c.X2 = ObjToScrX(obj->X2, true, 1);
    c.Y2 = ObjToScrY(obj->Y2, true, 1);
    c.Xe = ObjToScrX(obj->X2 == INT32_MAX ? obj->X2 : obj->X2 + 1, true, 1);
    c.Ye = ObjToScrY(obj->Y2 == INT32_MAX ? obj->Y2 : obj->Y2 + 1, true, 1);
    GetZoomedPenWidth(*obj, ZoomFactorX, ZoomFactorY, c);
    if (!RectsIntersect(c.X1, c.Y1, c.X2, c.Y2, OffsetX, OffsetY, OffsetX + ExtentWidth,
                        OffsetY + ExtentHeight))
      continue;
    const int32_t bx = XScr2Bmp(X), by = YScr2Bmp(Y);

    int32_t code = 0;
    if (IsOnGrip(c.X1, c.Y1, X, Y)) {
      code = vect_grips::kFirst;
    } else if (IsOnGrip(c.X2, c.Y2, X, Y)) {
      code = vect_grips::kSecond;
    } else if (!CentreMoveGrip) {
      // A kind without a hit test (-1) counts as hit.
      if (GetObjectDistance(*obj, bx, by) < 1) code = vect_grips::kBody;
    } else {
      int32_t x1 = c.X1, y1 = c.Y1, x2 = c.X2, y2 = c.Y2;
      OrderCorners(x1, y1, x2, y2);
      const auto cx = static_cast<int32_t>(x1 + (int64_t{x2} - x1 + 1) / 2);
      const auto cy = static_cast<int32_t>(y1 + (int64_t{y2} - y1 + 1) / 2);
      if (IsOnGrip(cx, cy, X, Y)) code = vect_grips::kBody;
    }
    if (!IsLineKind(obj->Kind)) {
      const auto mx = static_cast<int32_t>((int64_t{c.X1} + c.X2) / 2);
      const auto my = static_cast<int32_t>((int64_t{c.Y1} + c.Y2) / 2);
      const TPoint sideGrips[] = {{c.X2, c.Y1}, {c.X1, c.Y2}, {c.X1, my},
                                  {c.X2, my},   {mx, c.Y1},   {mx, c.Y2}};
      for (int32_t g = 0; g < 6; ++g)
        if (IsOnGrip(sideGrips[g].x, sideGrips[g].y, X, Y)) {
          code = 4 + g;
          break;
        }
    }
    if (obj->Kind == pvvkAngle) {
      // A selected angle is grabbed for moving wherever its point grips are not.
      code = vect_grips::kBody;
      for (int32_t p = 0; p < 3; ++p) {
        const TPoint& ap = obj->AnglePoints[p];
        if (ap.x != UnsetAnglePoint && IsOnGrip(XBmp2Scr(ap.x), YBmp2Scr(ap.y), X, Y)) {
          code = vect_grips::kFirstAnglePoint + p;
          break;
        }
      }
    }
    if (obj->Kind == pvvkLineLabel && LabelDistance(*obj, bx, by) == 0)
      code = vect_grips::kSecond;
    if (code != 0 && (obj->Style & PVV_SIZEABLE) == 0) code = vect_grips::kBody;
    if (code != 0) {
      Code = code;
      return static_cast<int32_t>(i);
    }
  }
  return PVV_ALL;
}

int32_t TPictavoVect::FindPolylinePoint(int32_t X, int32_t Y) {
  if (SelectionCount() != 1) return -1;
  const TPVVObject* obj = GetObject(Selection()[0]);
  if (obj == nullptr || obj->Kind != pvvkPolyline || !obj->PolyScreenPoints) return -1;
  const std::vector<TPoint>& points = *obj->PolyScreenPoints;
  for (size_t i = 0; i < points.size(); ++i)
    if (std::abs(int64_t{points[i].x} - X) <= kPointCatch &&
        std::abs(int64_t{points[i].y} - Y) <= kPointCatch)
      return static_cast<int32_t>(i);
  return -1;
}

int32_t TPictavoVect::FindPolylineSegment(int32_t X, int32_t Y) {
  if (SelectionCount() != 1) return -1;
  const TPVVObject* obj = GetObject(Selection()[0]);
  if (obj == nullptr || obj->Kind != pvvkPolyline || !obj->PolyScreenPoints) return -1;
  const std::vector<TPoint>& points = *obj->PolyScreenPoints;
  const auto count = static_cast<int32_t>(points.size());
  for (int32_t i = 0; i + 1 < count; ++i) {
    const TPoint& a = points[static_cast<size_t>(i)];
    const TPoint& b = points[static_cast<size_t>(i) + 1];
    if (CalcDistanceToSegment(X, Y, a.x, a.y, b.x, b.y) < kSegmentCatch) return i;
  }
  if (obj->PolyClosed && count > 1 &&
      CalcDistanceToSegment(X, Y, points.back().x, points.back().y, points.front().x,
                            points.front().y) < kSegmentCatch)
    return count - 1;
  return -1;
}

}  // namespace calmora

// The geometry of drawn objects: line end shapes, the mapping of a polyline's recorded points
// onto its corners, and the set points of an angle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/base/geometry/geometry.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_vect.h"

namespace calmora {

namespace {

constexpr uint8_t ShapeReversed = 1;  // the triangle's base at the line's end
constexpr uint8_t ShapeArrow = 2;     // the triangle's point at the line's end

int32_t TruncTo32(double v) {
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

}  // namespace

void TPictavoVect::DrawLineEndShape(const TPVVObject& /*Obj*/, TPVCanvas& Canvas, int32_t TipX,
                                    int32_t TipY, int32_t OtherX, int32_t OtherY, uint8_t Shape,
                                    int32_t Width, int32_t Length, TRect& DrawnRect) {
  if (Shape != ShapeReversed && Shape != ShapeArrow) return;
  // u: from the tip towards the other end; a line without length points up.
  double ux = 0.0;
  double uy = -1.0;
  const double dx = static_cast<double>(OtherX) - TipX;
  const double dy = static_cast<double>(OtherY) - TipY;
  const double d = std::hypot(dx, dy);
  if (d > 0) {
    ux = dx / d;
    uy = dy / d;
  }
  // n: u turned a quarter, so that a line running right has its first corner above it.
  const double nx = uy;
  const double ny = -ux;
  const double half = Width / 2.0;
  const int32_t ox = TruncTo32(half * nx);
  const int32_t oy = TruncTo32(half * ny);
  const TPoint tip{TipX, TipY};
  const TPoint base{TruncTo32(TipX + std::trunc(Length * ux)),
                    TruncTo32(TipY + std::trunc(Length * uy))};
  const TPoint wide = Shape == ShapeArrow ? base : tip;
  const TPoint point = Shape == ShapeArrow ? tip : base;
  // Sizes near the int32 limits put corners past them: they are kept at the limits.
  auto offset = [](const TPoint& p, double byX, double byY) {
    return TPoint{TruncTo32(p.x + byX), TruncTo32(p.y + byY)};
  };
  const std::vector<TPoint> triangle{offset(wide, ox, oy), offset(wide, -ox, -oy), point};
  Canvas.Polygon(triangle);
  for (const TPoint& p : triangle) ExtendRectToPoint(DrawnRect, p.x, p.y);
}

void TPictavoVect::GetPolylineScale(const TPVVObject& Obj, double& sx, double& sy) {
  const TRect& base = Obj.PolyBaseRect;
  const double bw = static_cast<double>(base.Right) - base.Left;
  const double bh = static_cast<double>(base.Bottom) - base.Top;
  sx = bw != 0 ? (static_cast<double>(Obj.X2) - Obj.X1) / bw : 1.0;
  sy = bh != 0 ? (static_cast<double>(Obj.Y2) - Obj.Y1) / bh : 1.0;
}

void TPictavoVect::NormalizePolyline(TPVVObject& Obj) {
  // Without points there is no box to take: the object keeps its corners.
  if (Obj.PolyPointCount() == 0) return;
  double sx = 1.0, sy = 1.0;
  GetPolylineScale(Obj, sx, sy);
  const TRect base = Obj.PolyBaseRect;
  auto map = [&](const TPoint& p) {
    return TPoint{TruncTo32(std::nearbyint((static_cast<double>(p.x) - base.Left) * sx) +
                            static_cast<double>(Obj.X1)),
                  TruncTo32(std::nearbyint((static_cast<double>(p.y) - base.Top) * sy) +
                            static_cast<double>(Obj.Y1))};
  };
  // Both boxes start at the first point, so that points of any size count.
  const std::vector<TPoint>& points = *Obj.PolyPoints;
  const TPoint first = map(points[0]);
  TRect mapped{first.x, first.y, first.x, first.y};
  TRect raw{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const TPoint& p : points) {
    ExtendRectToPoint(mapped, map(p).x, map(p).y);
    ExtendRectToPoint(raw, p.x, p.y);
  }
  Obj.X1 = mapped.Left;
  Obj.Y1 = mapped.Top;
  Obj.X2 = mapped.Right;
  Obj.Y2 = mapped.Bottom;
  Obj.PolyBaseRect = raw;
}

int32_t CountAnglePoints(const TPoint* Points, int32_t Highest) {
  int32_t count = 0;
  const int32_t last = std::min(Highest, 2);
  while (count <= last && Points[count].x != UnsetAnglePoint) ++count;
  return count;
}

}  // namespace calmora

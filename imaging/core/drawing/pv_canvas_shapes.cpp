// The drawing surface's shapes on its two paths, and the pen settings that reach only one of
// the two pens.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/base/geometry/geometry.h"
#include "imaging/base/numeric_helpers.h"
#include "imaging/core/drawing/pv_canvas.h"

namespace calmora {

namespace {

// Converts exactly up to 16777216 in magnitude; larger coordinates round to the nearest float.
float F(int32_t v) { return static_cast<float>(v); }

// Copies the points, in order and one for one, into the antialiased layer's point type for the
// draw and fill calls below.
std::vector<platform::TSmoothPoint> SmoothPoints(const std::vector<TPoint>& points) {
  std::vector<platform::TSmoothPoint> result;
  result.reserve(points.size());
  for (const TPoint& p : points) result.push_back(platform::TSmoothPoint{p.x, p.y});
  return result;
}

// The same copy in the canvas's point type, for the plain path.
std::vector<platform::TCanvasPoint> CanvasPoints(const std::vector<TPoint>& points) {
  std::vector<platform::TCanvasPoint> result;
  result.reserve(points.size());
  for (const TPoint& p : points) result.push_back(platform::TCanvasPoint{p.x, p.y});
  return result;
}

}  // namespace

void TPVPen::SetAlpha(int32_t A) { Alpha = A; }

// Example: W = 2.7 keeps 2.7 for the antialiased pen and gives the canvas's pen 2; W = -1.5 gives
// -1; W = 3e9 gives 2147483647.
void TPVPen::SetWidth(float W) {
  Width = W;
  // A width at the int32 limit rounds up past it as a float: the canvas's pen stops there.
  Pen->Width = static_cast<int32_t>(
      std::clamp(std::trunc(static_cast<double>(W)), -2147483648.0, 2147483647.0));
}

void TPVPen::SetLineJoin(uint8_t J) { LineJoin = J; }

void TPVPen::SetHandle(const platform::TPen& H) { *Pen = H; }

// Example: PenWidth 4 gives e = 2. A box from L = 0 to R = 2 meets step 2 (2 >= 1, so R = L + e =
// 2) and step 7 (0 == 2 - 2, so L = -2), leaving a width R - L - 1 of 3 where it was 1. PenWidth 3
// and 5 also give e = 2, since 1.5 and 2.5 round to even under the default rounding mode.
void AdjustEllipseBox(int32_t& L, int32_t& T, int32_t& R, int32_t& B, float PenWidth) {
  // Only a width of exactly 1.0 returns early; any other width runs every step, even when e comes
  // out 0.
  if (PenWidth == 1.0f) return;
  const auto e = static_cast<int32_t>(std::nearbyint(PenWidth / 2));
  if (L > R) L += e;                        // 1
  if (R >= L && e >= R - L - 1) R = L + e;  // 2
  if (L > R && e >= L - R - 1) R = L - e;   // 3
  if (T > B) T += e;                        // 4
  if (B >= T && e >= B - T - 1) B = T + e;  // 5
  if (T > B && e >= T - B - 1) B = T - e;   // 6
  if (L == R - e) L -= e;                   // 7
  if (T == B - e) T -= e;                   // 8
  if (L > R) {                              // 9
    L -= e;
    R -= e - 1;
  }
}

// On the antialiased path only PenPos moves, and LineTo draws from it there; the canvas's own
// position is set only on the canvas path.
void TPVCanvas::SetPenPos(const TPoint& P) {
  PenPos = P;
  if (!UseGdiPlus) Canvas->SetPenPos(platform::TCanvasPoint{P.x, P.y});
}

// The antialiased line takes both end points directly, so PenPos is neither read nor changed.
void TPVCanvas::Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (UseGdiPlus) {
    graphics_.DrawLine(Pen->GetSmoothPen(), F(X1), F(Y1), F(X2), F(Y2));
    return;
  }
  const platform::TCanvasPoint points[] = {{X1, Y1}, {X2, Y2}};
  Canvas->Polygon(points, 2);
}

// Example: R = {10, 10, 0, 0} orders to (0, 0)-(10, 10) and gives a 9 by 9 rectangle at (0, 0);
// the fill goes first so the outline lies over it.
void TPVCanvas::Rectangle(const TRect& R) {
  if (!UseGdiPlus) {
    Canvas->Rectangle(R.Left, R.Top, R.Right, R.Bottom);
    return;
  }
  int32_t left = R.Left;
  int32_t top = R.Top;
  int32_t right = R.Right;
  int32_t bottom = R.Bottom;
  OrderCorners(left, top, right, bottom);
  const float width = F(right - left - 1);
  const float height = F(bottom - top - 1);
  graphics_.FillRectangle(Brush->GetSmoothBrush(), F(left), F(top), width, height);
  graphics_.DrawRectangle(Pen->GetSmoothPen(), F(left), F(top), width, height);
}

void TPVCanvas::RectangleCoords(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  Rectangle(TRect{X1, Y1, X2, Y2});
}

void TPVCanvas::Ellipse(const TRect& R) {
  if (!UseGdiPlus) {
    Canvas->Ellipse(R.Left, R.Top, R.Right, R.Bottom);
    return;
  }
  int32_t left = R.Left;
  int32_t top = R.Top;
  int32_t right = R.Right;
  int32_t bottom = R.Bottom;
  // The box is adjusted with the pen's float width before the size is taken, so the -1 below
  // applies to the adjusted corners.
  AdjustEllipseBox(left, top, right, bottom, Pen->Width);
  const int32_t width = right - left - 1;
  const int32_t height = bottom - top - 1;
  // A box left zero wide or high has no ellipse to show.
  if (width == 0 || height == 0) return;
  graphics_.FillEllipse(Brush->GetSmoothBrush(), F(left), F(top), F(width), F(height));
  graphics_.DrawEllipse(Pen->GetSmoothPen(), F(left), F(top), F(width), F(height));
}

void TPVCanvas::EllipseCoords(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  Ellipse(TRect{X1, Y1, X2, Y2});
}

void TPVCanvas::Polygon(const std::vector<TPoint>& Points) {
  if (!UseGdiPlus) {
    const auto points = CanvasPoints(Points);
    Canvas->Polygon(points.data(), static_cast<int32_t>(points.size()));
    return;
  }
  const auto points = SmoothPoints(Points);
  graphics_.DrawPolygon(Pen->GetSmoothPen(), points.data(), static_cast<int32_t>(points.size()));
  graphics_.FillPolygon(Brush->GetSmoothBrush(), points.data(),
                        static_cast<int32_t>(points.size()));
}

void TPVCanvas::Polyline(const std::vector<TPoint>& Points) {
  if (!UseGdiPlus) {
    const auto points = CanvasPoints(Points);
    Canvas->Polyline(points.data(), static_cast<int32_t>(points.size()));
    return;
  }
  const auto points = SmoothPoints(Points);
  graphics_.DrawLines(Pen->GetSmoothPen(), points.data(), static_cast<int32_t>(points.size()));
}

void TPVCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
                    int32_t X4, int32_t Y4) {
  if (!UseGdiPlus) {
    Canvas->Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    return;
  }
  // The centre truncates toward zero: X1 = 0, X2 = 9 gives cx = 4, while the box passed below is
  // X2 - X1 + 1 = 10 wide, both ends included.
  const int32_t cx = (X1 + X2) / 2;
  const int32_t cy = (Y1 + Y2) / 2;
  constexpr long double kDegrees = 180 / std::numbers::pi_v<long double>;
  // Both angles come from the helpers in radians and become degrees; the start is the negated
  // direction of the ray toward (X4, Y4), the sweep the angle at the centre between the two rays.
  const auto a = static_cast<float>(CalcLineAngle(cx, cy, X4, Y4) * kDegrees);
  const auto s = static_cast<float>(CalcVertexAngle(X3, Y3, cx, cy, X4, Y4) * kDegrees);
  graphics_.DrawArc(Pen->GetSmoothPen(), F(X1), F(Y1), F(X2 - X1 + 1), F(Y2 - Y1 + 1), -a, s);
}

void TPVCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3,
                          int32_t Y3) {
  if (!UseGdiPlus) {
    Canvas->RoundRect(X1, Y1, X2, Y2, X3, Y3);
    return;
  }
  // Example: corners (20, 0)-(0, 10) with X3 = 30, Y3 = 4 order to (0, 0)-(20, 10), so w = 20, h =
  // 10, rx = 20 and ry = 4.
  OrderCorners(X1, Y1, X2, Y2);
  const int32_t w = X2 - X1;
  const int32_t h = Y2 - Y1;
  const float rx = F(std::min(X3, w));
  const float ry = F(std::min(Y3, h));
  platform::TSmoothPath path;
  // Four 90-degree arcs, each in an rx by ry box, go top-left, top-right, bottom-right, then
  // bottom-left; the last line runs up the left edge from the bottom-left arc to ry / 2 below Y1.
  path.AddArc(F(X1), F(Y1), rx, ry, 180, 90);
  path.AddArc(F(X1 + w) - rx, F(Y1), rx, ry, 270, 90);
  path.AddArc(F(X1 + w) - rx, F(Y1 + h) - ry, rx, ry, 0, 90);
  path.AddArc(F(X1), F(Y1 + h) - ry, rx, ry, 90, 90);
  path.AddLine(F(X1), F(Y1 + h) - ry, F(X1), F(Y1) + ry / 2);
  // Filled before it is stroked, as in Rectangle, so the outline lies over the fill.
  graphics_.FillPath(Brush->GetSmoothBrush(), path);
  graphics_.DrawPath(Pen->GetSmoothPen(), path);
}

void TPVCanvas::SetSmoothingMode(bool Antialias) {
  if (UseGdiPlus) graphics_.SetAntialias(Antialias);
}

}  // namespace calmora

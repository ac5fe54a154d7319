// Text laid along a curve: one character per step of equal length along the polyline of the
// object's curve points, each centred on its baseline and turned with the curve (or by a fixed
// angle).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/vect_draw_text_parts.h"
#include "imaging/view/view_math.h"
#include "platform/canvas.h"
#include "platform/log_font.h"

namespace calmora {

namespace {

using view_math::Saturate;
using view_math::Trunc;

// The escapement that asks for the direction of each step.
constexpr int32_t kFollowCurve = -10;

struct TCurvePoint {
  double x = 0.0;
  double y = 0.0;
};

double Distance(const TCurvePoint& A, const TCurvePoint& B) {
  return std::hypot(B.x - A.x, B.y - A.y);
}

// A character is read in the code page of the font it is written in, as the platform's 8-bit
// text output and glyph metrics read it.
platform::TTextCoding CodingOfSelectedFont(const platform::TCanvas& Canvas) {
  return platform::TextCodingOfCharset(Canvas.TextLogFont().lfCharSet);
}

}  // namespace

void GetGlyphBox(TPVCanvas& Canvas, char Character, int32_t& Width, int32_t& Height) {
  Canvas.Canvas->GetGlyphBox(std::string(1, Character), CodingOfSelectedFont(*Canvas.Canvas),
                             Width, Height);
}

void DrawCurveChar(TPVCanvas& Canvas, const TPoint& Origin, char Character, TRect& DrawnRect,
                   int32_t Angle, double FromX, double FromY, double ToX, double ToY) {
  int32_t escapement = Angle;
  if (Angle == kFollowCurve) {
    const double dx = ToX - FromX, dy = ToY - FromY;
    if (std::abs(dx) < 0.01) {
      escapement = dy > 0 ? 2700 : 900;
    } else {
      // Screen y grows downwards: a step up the screen is a positive angle.
      double angle = std::atan(-dy / dx);
      if (FromX > ToX) angle += std::numbers::pi;
      escapement = Trunc(angle * 180 / std::numbers::pi * 10 + 0.5);
    }
  }
  platform::TCanvas& canvas = *Canvas.Canvas;
  LOGFONTA font = canvas.TextLogFont();
  if (font.lfEscapement != escapement) {
    font.lfEscapement = escapement;
    canvas.SelectLogFont(font);
  }
  const int32_t x = Saturate(static_cast<double>(Trunc(FromX)) + Origin.x);
  const int32_t y = Saturate(static_cast<double>(Trunc(FromY)) + Origin.y);
  Canvas.TextOut(x, y, std::string(1, Character), CodingOfSelectedFont(canvas));
  int32_t w = 0, h = 0;
  GetGlyphBox(Canvas, Character, w, h);
  ExtendRectToPoint(DrawnRect, x, y);
  ExtendRectToPoint(DrawnRect, Saturate(static_cast<double>(x) - w),
                    Saturate(static_cast<double>(y) - h));
  ExtendRectToPoint(DrawnRect, Saturate(static_cast<double>(x) + w),
                    Saturate(static_cast<double>(y) + h));
}

void DrawCurvedText(TPVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                    const TPVVObject& Obj, TRect& DrawnRect) {
  const char* text = Obj.Text ? Obj.Text->c_str() : "";
  const size_t n = std::strlen(text);
  if (n == 0 || Obj.CurvePointCount() == 0) return;
  const double w = std::abs(static_cast<double>(X2) - X1);
  const double h = std::abs(static_cast<double>(Y2) - Y1);
  platform::TCanvas& canvas = *Canvas.Canvas;
  const uint32_t savedAlign = canvas.SetTextAlign(platform::TA_BASELINE | platform::TA_CENTER);
  // Every font a character selects is replaced by the text's own when the walk ends.
  const std::optional<LOGFONTA> savedFont = canvas.GetLogFont();

  std::vector<TCurvePoint> points;
  points.reserve(Obj.CurvePoints->size());
  for (const TPVDoublePoint& p : *Obj.CurvePoints) points.push_back({w * p.x, h * p.y});
  double length = 0.0;
  for (size_t i = 1; i < points.size(); ++i) length += Distance(points[i - 1], points[i]);
  const double step = Trunc(length / static_cast<double>(n));

  const TPoint origin{X1, Y1};
  size_t next = 0;
  TCurvePoint p = points.front();
  double acc = 0.0;
  for (size_t i = 1; i < points.size() && next < n; ++i) {
    const TCurvePoint& t = points[i];
    acc += Distance(p, t);
    // Each pass writes one character (or passes it by on a zero step), so the walk ends.
    while (acc >= step && next < n) {
      if (acc != 0) {
        const TCurvePoint q{p.x + (t.x - p.x) * step / acc, p.y + (t.y - p.y) * step / acc};
        DrawCurveChar(Canvas, origin, text[next], DrawnRect, Obj.CurveCharAngle, p.x, p.y, q.x,
                      q.y);
        p = q;
      }
      acc -= step;
      ++next;
    }
    p = t;
  }
  canvas.SelectLogFont(savedFont);
  canvas.SetTextAlign(savedAlign);
}

}  // namespace calmora

// The drawing of the measuring objects: the ruler (graduated, or with its length written along
// it), the angle with its value and arc, and the label box of a labelled line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "imaging/base/color_helpers.h"
#include "imaging/base/geometry/geometry.h"
#include "imaging/base/text_helpers.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_draw_text_font.h"
#include "imaging/view/vect_units.h"
#include "imaging/view/view_math.h"
#include "platform/code_page_1252.h"
#include "platform/system_info.h"

namespace calmora {

namespace {

using view_math::Saturate;
using view_math::Trunc;

constexpr double kPi = std::numbers::pi;
// The x of an angle point not placed yet.
constexpr int32_t kUnsetPoint = -1000000;
// The degree sign, one character in our UTF-8 texts.
constexpr const char* kDegreeSign = "\xC2\xB0";
// A graduation never draws more ticks than ten to a destination pixel: denser ones would only
// paint the same pixels again, and a fine unit at a low resolution would take forever.
constexpr double kNarrowestTickSpacing = 0.1;
// A step past this (a measure scale far out of range) draws no ticks: the tick values would
// pass what a double holds exactly.
constexpr double kLargestTickStep = 1e15;

// A point moved by the truncated offset, kept within int32.
int32_t Moved(int32_t p, double offset) {
  return Saturate(static_cast<double>(p) + std::trunc(offset));
}

void Grow(TRect& R, int32_t x, int32_t y) { ExtendRectToPoint(R, x, y); }

struct TUnitVector {
  double x = 0.0;
  double y = 0.0;
};

// The measuring font of rulers and angles on the canvas: the object's face, its height zoomed
// and taken as the size in points, the colour; a Greek user gets the Greek character set.
void SetMeasureFont(platform::TFont& Font, const LOGFONTA* Record, double zy, TColor Color) {
  if (Record != nullptr) {
    const size_t length = strnlen(Record->lfFaceName, sizeof(Record->lfFaceName));
    Font.Name = platform::Cp1252ToUtf8(std::string_view(Record->lfFaceName, length));
    // A stream may ask for any height: the platform's fonts stop at what a screen shows.
    Font.Size = std::max(3, Trunc(std::fabs(static_cast<double>(Record->lfHeight)) * zy));
  }
  Font.Color = ColorToRGB(Color);
  if (platform::ThreadLocaleIsGreek()) Font.Charset = platform::GREEK_CHARSET;
}

void SetLinePen(TPVCanvas& Canvas, TColor Color, int32_t PenWidth) {
  Canvas.Pen->SetMode(platform::pmCopy);
  Canvas.Pen->SetWidth(static_cast<float>(PenWidth));
  Canvas.Pen->SetStyle(platform::psSolid);
  Canvas.Pen->SetColor(Color);
  Canvas.Brush->SetStyle(platform::bsClear);
}

void DrawSegment(TPVCanvas& Canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 TRect& DrawnRect) {
  Canvas.MoveTo(x1, y1);
  Canvas.LineTo(x2, y2);
  Grow(DrawnRect, x1, y1);
  Grow(DrawnRect, x2, y2);
}

// The normal of a ruler's ticks and end bars: for a slanted line the unit normal that points
// up the screen; a vertical line running down gets (1, 0), running up (-1, 0); a horizontal
// line (0, 1), or (0, -1) for a graduation, whose labels go above it.
TUnitVector RulerNormal(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Graduated) {
  if (Y1 == Y2) return TUnitVector{0.0, Graduated ? -1.0 : 1.0};
  double theta = 0.0;
  if (X1 == X2) {
    theta = Y1 < Y2 ? -kPi / 2 : kPi / 2;
  } else {
    // The angle between the line and the horizontal pointing back from its end.
    theta = static_cast<double>(CalcAngleBetweenSegments(X1, Y1, X2, Y2, X1, Y2));
  }
  const bool downRight = (X1 < X2 && Y1 < Y2) || (X2 < X1 && Y2 < Y1);
  const double q = downRight ? 2 * kPi - theta + kPi / 2 : theta + kPi / 2;
  return TUnitVector{std::cos(q), std::sin(q)};
}

// The label of a graduation tick: the whole units it stands for.
std::string WholeUnitsText(double Value) {
  if (Value < 9.0e18) return IntegerToText(static_cast<int64_t>(Value));
  char text[64];
  std::snprintf(text, sizeof(text), "%.0f", Value);
  return text;
}

// The destination's diagonal and two pixels: what the reaches below are measured in.
double DestinationSpan(TPVCanvas& Canvas) {
  const platform::TBitmap& target = Canvas.Canvas->GetBitmap();
  return std::hypot(static_cast<double>(target.GetWidth()), target.GetHeight()) + 2;
}

// The widest pen the ticks are drawn with: four times the destination's diagonal. Every tick
// within the diagonal's distance of a wider pen still covers all of the destination, and the
// ticks walked (TicksNearTarget) stay within a few diagonals of it.
double WidestTickPen(TPVCanvas& Canvas) { return 4 * DestinationSpan(Canvas); }

// The ticks of a graduation that can touch the destination, drawn with a pen TickPen wide: a
// ruler may run billions of pixels past it, at up to ten ticks a pixel, and only the ticks
// whose stroke or label reaches the destination are drawn.
struct TTickRange {
  int64_t first = 0;
  int64_t last = -1;
};

TTickRange TicksNearTarget(TPVCanvas& Canvas, int32_t X1, int32_t Y1, double DirX, double DirY,
                           double Gap, double LineLength, double LargestLabel,
                           int32_t LongTick, double TickPen) {
  const platform::TBitmap& target = Canvas.Canvas->GetBitmap();
  const double width = target.GetWidth(), height = target.GetHeight();
  // A label lies at most two text heights and one text width past its tick's end, 20 pixels
  // lower, and is a text wide and high; the longest value has the most digits. Doubled for
  // digits of different widths. A text larger than the destination reaches it from ticks far
  // away, one overlapping the next; those beyond two diagonals are left out, so that the walk
  // stays within a few diagonals whatever the font.
  const std::string longest = WholeUnitsText(std::max(LargestLabel, 0.0) + 1);
  const double text = 2.0 * (Canvas.TextWidth(longest) + Canvas.TextHeight(longest));
  const double labelReach = std::min(2 * text, 2 * DestinationSpan(Canvas));
  const double reach =
      std::abs(static_cast<double>(LongTick)) + TickPen / 2 + 2 + labelReach + 21;
  // The stretch of the line, as distances from its start, that lies within reach of the
  // destination.
  double from = 0.0, to = LineLength + Gap;
  const auto keep = [&](double start, double direction, double size) {
    if (direction == 0) {
      if (start < -reach || start > size + reach) to = -1;
      return;
    }
    double a = (-reach - start) / direction, b = (size + reach - start) / direction;
    if (a > b) std::swap(a, b);
    from = std::max(from, a);
    to = std::min(to, b);
  };
  keep(X1, DirX, width);
  keep(Y1, DirY, height);
  if (!(from <= to)) return TTickRange{};
  // Tick j lies j x Gap along the line; a tick's rounding moves it by less than a pixel.
  constexpr double most = 9.0e15;
  return TTickRange{static_cast<int64_t>(std::min(std::floor(from / Gap), most)),
                    static_cast<int64_t>(std::min(std::ceil(to / Gap) + 1, most))};
}

}  // namespace

void TPictavoVect::DrawRuler(TPVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                             TPVUnits Unit, TColor Color, int32_t PenWidth, uint8_t Style,
                             double ix, double iy, TRect& DrawnRect, const LOGFONTA* Font,
                             double Length) {
  if (X1 == X2 && Y1 == Y2) return;
  const double zx = 1.0 / ix;
  const double zy = 1.0 / iy;
  SetLinePen(Canvas, Color, PenWidth);
  SetMeasureFont(Canvas.GetFont(), Font, zy, Color);
  DrawSegment(Canvas, X1, Y1, X2, Y2, DrawnRect);
  const double dx = static_cast<double>(X2) - X1;
  const double dy = static_cast<double>(Y2) - Y1;
  const double L = std::sqrt(dx * dx + dy * dy);
  const TUnitVector n = RulerNormal(X1, Y1, X2, Y2, Style == 0);
  double ux = 0.0, uy = 0.0;
  ComputeUnitScale(Unit, ux, uy);

  if (Style == 0) {
    const int32_t t6 = Trunc(6 * zy), t8 = Trunc(8 * zy), t12 = Trunc(12 * zy);
    // Tenths of a unit per destination pixel.
    const double mx = ix * ux * 10;
    const double my = iy * uy * 10;
    if (mx == 0 || my == 0 || !std::isfinite(mx) || !std::isfinite(my)) return;
    const double ex = dx / L, ey = dy / L;
    // Ticks step by a power of ten of tenths, the smallest that keeps them apart enough; long
    // ticks and labels fall on every tenth tick of that step.
    const double spacing = std::hypot(ex / mx, ey / my);
    double step = 1.0;
    while (spacing * step < kNarrowestTickSpacing && step <= kLargestTickStep) step *= 10;
    if (step > kLargestTickStep) return;
    const bool downRight = (X1 < X2 && Y1 < Y2) || (X2 < X1 && Y2 < Y1);
    const double widestPen = WidestTickPen(Canvas);
    if (PenWidth > widestPen) Canvas.Pen->SetWidth(static_cast<float>(widestPen));
    const TTickRange ticks =
        TicksNearTarget(Canvas, X1, Y1, ex / mx / spacing, ey / my / spacing, spacing * step, L,
                        L / spacing / 10, t12, std::min<double>(std::max(PenWidth, 1), widestPen));
    for (int64_t j = ticks.first; j <= ticks.last; ++j) {
      const double k = static_cast<double>(j) * step;
      const double ax = k / mx * ex;
      const double ay = k / my * ey;
      if (IsPointInCornerRect(Moved(X1, ax), Moved(Y1, ay), X1, Y1, X2, Y2)) {
        const int32_t h = j % 10 == 0 ? t12 : j % 5 == 0 ? t8 : t6;
        const int32_t e1x = Moved(X1, n.x * h + ax), e1y = Moved(Y1, n.y * h + ay);
        DrawSegment(Canvas, e1x, e1y, Moved(X1, -n.x * h + ax), Moved(Y1, -n.y * h + ay),
                    DrawnRect);
        if (j % 10 == 0) {
          const std::string label = WholeUnitsText(k / 10);
          const double o = 2.0 * Canvas.TextHeight(label) + 1;
          const double half = Canvas.TextWidth(label) / 2;  // whole pixels
          int32_t lx = 0, ly = 0;
          if (downRight) {
            lx = Trunc(e1x + o * n.x - 2 * half * n.x + half * n.y);
            ly = Saturate(std::trunc(e1y + o * n.y - half * n.x) + 20);
          } else {
            lx = Trunc(e1x + o * n.x + half * n.y);
            ly = Saturate(std::trunc(e1y + o * n.y + half * n.x) + 20);
          }
          Canvas.TextOut(lx, ly, label);
          Grow(DrawnRect, Saturate(lx - 15.0), Saturate(ly - 15.0));
          Grow(DrawnRect, Saturate(lx + 15.0), Saturate(ly + 15.0));
        }
      }
      if (std::trunc(std::hypot(ax, ay)) >= L) break;
    }
    return;
  }
  if (Style > 3) return;

  // End bars across both ends.
  const double bx = Trunc(9 * zx), by = Trunc(9 * zy);
  for (const auto& [px, py] : {std::pair{X1, Y1}, std::pair{X2, Y2}})
    DrawSegment(Canvas, Moved(px, n.x * bx), Moved(py, n.y * by), Moved(px, -(n.x * bx)),
                Moved(py, -(n.y * by)), DrawnRect);

  // The text runs along the line, turned half round when it would read upside down. It then
  // starts from the line's end, so the anchors below take the other side exactly when it
  // was turned.
  double phi = 2 * kPi - static_cast<double>(CalcLineAngle(X1, Y1, X2, Y2));
  const bool turned = KeepRulerTextUpright && phi > kPi / 2 && phi <= 3 * kPi / 2;
  if (turned) phi -= kPi;
  LOGFONTA rotated = platform::LogFontOf(Canvas.GetFont());
  rotated.lfEscapement = Trunc(-phi * 180 / kPi * 10);
  const platform::TSelectedLogFont selected(*Canvas.Canvas, rotated);

  const double value =
      Length != -1 ? Length
                   : std::hypot(ix * std::fabs(dx) * ux, iy * std::fabs(dy) * uy);
  const std::string text =
      FormatFloatText(value, ffFixed, FloatPrecision, FloatDigits) + " " + UnitName(Unit);
  const double tw = Canvas.TextWidth(text);
  const double th = Canvas.TextHeight(text);
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  const bool startSide = !turned;
  int32_t ax = X1, ay = Y1;
  std::string shown = text;
  switch (Style) {
    case 1:
      if (!startSide) {
        ax = X2;
        ay = Y2;
      }
      shown = " " + text;
      break;
    case 2: {
      const double along = startSide ? (L - tw) / 2 : -(tw + L) / 2;
      ax = Moved(X1, along * cosPhi);
      ay = Moved(Y1, along * sinPhi);
      break;
    }
    default:
      ax = Moved(startSide ? X1 : X2, (L - tw) * cosPhi);
      ay = Moved(startSide ? Y1 : Y2, (L - tw) * sinPhi);
      shown = text + " ";
      break;
  }
  Canvas.TextOut(ax, ay, shown);
  // The far corner of the turned text box.
  const int32_t fx = Moved(ax, cosPhi * tw - sinPhi * th);
  const int32_t fy = Moved(ay, cosPhi * th + sinPhi * tw);
  for (const auto& [px, py] : {std::pair{ax, ay}, std::pair{fx, fy}}) {
    Grow(DrawnRect, px, py);
    Grow(DrawnRect, Saturate(px - 15.0), Saturate(py - 15.0));
    Grow(DrawnRect, Saturate(px + 15.0), Saturate(py + 15.0));
  }
}

void TPictavoVect::DrawAngle(TPVCanvas& Canvas, const TPoint* Points, const LOGFONTA* Font,
                             double /*ix*/, double iy, double Scale, bool UseZoom,
                             TRect& DrawnRect, int32_t PenWidth, TColor Color) {
  if (Points[0].x == kUnsetPoint) return;
  SetLinePen(Canvas, Color, PenWidth);
  SetMeasureFont(Canvas.GetFont(), Font, 1.0 / iy, Color);
  // Bitmap to destination, as the object drawing maps its corners.
  auto toScreen = [&](const TPoint& P) {
    const double x = UseZoom ? static_cast<double>(XBmp2Scr(P.x)) : P.x;
    const double y = UseZoom ? static_cast<double>(YBmp2Scr(P.y)) : P.y;
    return TPoint{Trunc(x * Scale), Trunc(y * Scale)};
  };
  TPoint screen[3];
  for (int i = 0; i < 3; ++i) screen[i] = toScreen(Points[i]);

  Canvas.MoveTo(screen[0].x, screen[0].y);
  Grow(DrawnRect, screen[0].x, screen[0].y);
  bool allSet = true;
  for (int i = 1; i < 3; ++i) {
    if (Points[i].x == kUnsetPoint) {
      allSet = false;
      continue;
    }
    Canvas.LineTo(screen[i].x, screen[i].y);
    Grow(DrawnRect, screen[i].x, screen[i].y);
  }
  if (!allSet) return;

  const double degrees = static_cast<double>(CalcVertexAngle(Points[0].x, Points[0].y,
                                                             Points[1].x, Points[1].y,
                                                             Points[2].x, Points[2].y)) *
                         180 / kPi;
  const bool reflex = ReflexAngleAsComplement && degrees >= 180;
  const std::string text =
      FormatFloatText(reflex ? 360 - degrees : degrees, ffFixed, FloatPrecision, FloatDigits) +
      kDegreeSign;
  const TPoint& vertex = screen[1];
  Canvas.TextOut(vertex.x, vertex.y, text);
  Grow(DrawnRect, vertex.x, vertex.y);
  Grow(DrawnRect, Saturate(static_cast<double>(vertex.x) + Canvas.TextWidth(text)),
       Saturate(static_cast<double>(vertex.y) + Canvas.TextHeight(text)));

  auto armLength = [&](const TPoint& End) {
    return Trunc(CalcDistance(vertex.x, vertex.y, End.x, End.y));
  };
  const int32_t r = std::min(armLength(screen[2]) / 4, armLength(screen[0]) / 4);
  const TPoint& from = reflex ? screen[2] : screen[0];
  const TPoint& to = reflex ? screen[0] : screen[2];
  const int32_t left = Moved(vertex.x, -r), top = Moved(vertex.y, -r);
  const int32_t right = Moved(vertex.x, r), bottom = Moved(vertex.y, r);
  Canvas.Arc(left, top, right, bottom, from.x, from.y, to.x, to.y);
  Grow(DrawnRect, left, top);
  Grow(DrawnRect, right, bottom);
}

void TPictavoVect::DrawLineLabel(TPVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2,
                                 int32_t Y2, TPVVObject& Obj, double /*zx*/, double zy,
                                 TRect& DrawnRect) {
  if (!Obj.Text) return;
  // S, the point the label sits at, comes first.
  if (Obj.LabelPosition == 1) {
    std::swap(X1, X2);
    std::swap(Y1, Y2);
  }
  // The text object's font and code page; a height of 0 stays the font's default (no box
  // height to take).
  const LOGFONTA record = TextObjectLogFont(Obj, platform::LogFontOf(Canvas.GetFont()), zy, 0);
  const platform::TTextCoding coding = TextObjectCoding(Obj);
  const platform::TSelectedLogFont selected(*Canvas.Canvas, record);
  Canvas.GetFont().Color = ColorToRGB(static_cast<TColor>(Obj.PenColor));
  const double a = record.lfEscapement / 10.0 * kPi / 180;

  const std::string& text = *Obj.Text;
  const int32_t tw = Canvas.TextWidth(text, coding);
  const int32_t th = Canvas.TextHeight(text, coding);
  // The box lies on the outer side of S, away from the line.
  const int32_t left = X1 < X2 ? Saturate(static_cast<double>(X1) - tw) : X1;
  const int32_t top = Y1 < Y2 ? Saturate(static_cast<double>(Y1) - th) : Y1;
  const int32_t right = Saturate(static_cast<double>(left) + tw);
  const int32_t bottom = Saturate(static_cast<double>(top) + th);
  const double boxWidth = static_cast<double>(right) - left;
  const double boxHeight = static_cast<double>(bottom) - top;
  const int32_t dy = Trunc(boxHeight - std::cos(a) * th + std::sin(a) * tw) / 2;
  int32_t dx = 0;
  switch (Obj.TextAlign) {
    case 0: dx = std::abs(Trunc(std::sin(a) * th)); break;
    case 1: dx = Trunc(boxWidth - std::cos(a) * tw); break;
    case 2:
    case 3: dx = Trunc(boxWidth - std::cos(a) * tw - std::sin(a) * th) / 2; break;
    default: break;
  }

  Canvas.Brush->SetColor(static_cast<TColor>(Obj.LabelBrushColor));
  Canvas.Brush->SetStyle(Obj.LabelBrushStyle);
  Canvas.Pen->SetStyle(Obj.LabelBorder != 0 ? platform::psSolid : platform::psClear);
  Canvas.Pen->SetColor(static_cast<TColor>(Obj.PenColor));
  const int32_t outerRight = Saturate(right + 1.0);
  const int32_t outerBottom = Saturate(bottom + 1.0);
  switch (Obj.LabelBorder) {
    case 2: Canvas.RoundRect(left, top, outerRight, outerBottom, 10, 10); break;
    case 3: {
      const int32_t ellipseTop = Saturate(static_cast<double>(top) - th);
      const int32_t ellipseBottom = Saturate(static_cast<double>(bottom) + th);
      Canvas.EllipseCoords(left, ellipseTop, outerRight, Saturate(ellipseBottom + 1.0));
      Grow(DrawnRect, left, ellipseTop);
      Grow(DrawnRect, right, ellipseBottom);
      break;
    }
    default: Canvas.RectangleCoords(left, top, outerRight, outerBottom); break;
  }
  Grow(DrawnRect, left, top);
  Grow(DrawnRect, outerRight, outerBottom);

  Canvas.Brush->SetStyle(platform::bsClear);
  Canvas.TextRect(TRect{left, top, right, bottom}, Saturate(static_cast<double>(left) + dx),
                  Saturate(static_cast<double>(top) + dy), text, coding);
  Obj.LabelRect = TRect{XScr2Bmp(left), YScr2Bmp(top), XScr2Bmp(right), YScr2Bmp(bottom)};
}

}  // namespace calmora

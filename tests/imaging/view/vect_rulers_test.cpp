// Rulers, angles and line labels of the vector view on the plain drawing path, against models
// written here from the rules: graduation ticks and labels over units, resolutions, zooms and
// eight directions (pixel for pixel, drawn by the model with the canvas's own lines and text),
// the measured texts with their anchors and escapements, the angle's value and arc, the label
// box's side, offsets and bitmap rectangle, and a fine unit that stays bounded.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "imaging/base/geometry/geometry.h"
#include "imaging/base/text_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scoped_override.h"

namespace calmora {
namespace {

using platform::TCanvasTextOutput;

constexpr double kPi = std::numbers::pi;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kInk = 0x0000C0;  // 0x00BBGGRR
constexpr int kWidth = 400, kHeight = 300;
constexpr int32_t kFontHeight = -10;
const char* const kDegree = "\xC2\xB0";

LOGFONTA ArialRecord(int32_t height = kFontHeight) {
  LOGFONTA record;
  std::strcpy(record.lfFaceName, "Arial");
  record.lfHeight = height;
  return record;
}

int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

platform::TCanvas& WhiteCanvas(platform::TBitmap& bitmap) {
  bitmap.SetPixelFormat(platform::pf24bit);
  bitmap.SetSize(kWidth, kHeight);
  platform::TCanvas& canvas = *bitmap.GetCanvas();
  canvas.Brush.Color = kWhite;
  canvas.Brush.Style = platform::bsSolid;
  canvas.FillRect(0, 0, kWidth, kHeight);
  return canvas;
}

bool SamePixels(platform::TBitmap& a, platform::TBitmap& b) {
  for (int y = 0; y < kHeight; ++y)
    if (std::memcmp(a.GetScanLine(y), b.GetScanLine(y), static_cast<size_t>(a.GetRowLength())))
      return false;
  return true;
}

// A vector view in a shown parent with a 300 x 200 image, laid out.
struct VectView {
  VectView() {
    parent = std::make_unique<QWidget>();
    parent->resize(kWidth + 40, kHeight + 40);
    view = new TPictavoVect(nullptr);
    view->setParent(parent.get());
    view->SetBorderStyle(platform::bsNone);
    view->SetBounds(0, 0, kWidth, kHeight);
    parent->show();
    view->GetPVBitmap()->Allocate(300, 200, pv24RGB);
    view->Update();
  }
  std::unique_ptr<QWidget> parent;
  TPictavoVect* view;
};

// What the view draws on: a white bitmap under the plain drawing surface, its texts recorded.
struct Target {
  Target() : canvas(WhiteCanvas(bitmap)), surface(canvas, false, false) {
    canvas.OnTextOutput = [this](const TCanvasTextOutput& t) { texts.push_back(t); };
  }
  platform::TBitmap bitmap;
  platform::TCanvas& canvas;
  TPVCanvas surface;
  std::vector<TCanvasTextOutput> texts;
};

// The model's drawing: the canvas's own one-pixel lines and text.
struct Model {
  explicit Model(int32_t fontSize) : canvas(WhiteCanvas(bitmap)) {
    canvas.Pen.Color = kInk;
    canvas.Brush.Style = platform::bsClear;
    canvas.Font.Name = "Arial";
    canvas.Font.Size = fontSize;
    canvas.Font.Color = kInk;
  }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
    Grow(x1, y1);
    Grow(x2, y2);
  }
  void Grow(int32_t x, int32_t y) { ExtendRectToPoint(drawn, x, y); }
  platform::TBitmap bitmap;
  platform::TCanvas& canvas;
  TRect drawn;
};

struct Label {
  std::string text;
  int32_t x, y;
};

// ---- The graduated ruler ----

struct Direction {
  int dx, dy;
};
const Direction kDirections[] = {{90, 0},  {70, 70},   {0, 90},  {-70, 70},
                                 {-90, 0}, {-70, -70}, {0, -90}, {70, -70}};

// Size of a pixel in the unit: inches per pixel times the unit's count of an inch.
double UnitPerPixel(TPVUnits unit, int32_t dpi) {
  switch (unit) {
    case pvuPIXELS: return 1.0;
    case pvuINCHES: return 1.0 / dpi;
    case pvuCM: return 2.54 / dpi;
    case pvuMM: return 25.4 / dpi;
    case pvuMICRONS: return 25400.0 / dpi;
    case pvuNANOMETERS: return 25400000.0 / dpi;
    default: return 0.0;
  }
}

// The normal of ticks and bars, from the rules: theta is the angle between P1->P2 and the
// horizontal (X1 - X2, 0), 0 when the cosine is +-1; vertical lines +-pi/2.
void Normal(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool graduated, double& nx,
            double& ny) {
  double theta = 0.0;
  if (x1 == x2) {
    theta = y1 < y2 ? -kPi / 2 : kPi / 2;
  } else {
    const double ux = x2 - x1, uy = y2 - y1, vx = x1 - x2;
    const double c = (ux * vx) / (std::hypot(ux, uy) * std::fabs(vx));
    theta = (c == 1 || c == -1) ? 0.0 : std::acos(c);
  }
  const bool downRight = (x1 < x2 && y1 < y2) || (x2 < x1 && y2 < y1);
  const double q = downRight ? 2 * kPi - theta + kPi / 2 : theta + kPi / 2;
  nx = std::cos(q);
  ny = std::sin(q);
  if (y1 == y2 && graduated) nx = 0, ny = -1;
}

struct GraduationCase {
  TPVUnits unit;
  int32_t dpiX, dpiY;
  double zoomX, zoomY;
};

// Draws the model of a style-0 ruler; returns its labels.
std::vector<Label> ModelGraduation(Model& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                   const GraduationCase& c) {
  std::vector<Label> labels;
  m.Line(x1, y1, x2, y2);
  const double ix = 1 / c.zoomX, iy = 1 / c.zoomY;
  const int32_t t6 = Trunc(6 * c.zoomY), t8 = Trunc(8 * c.zoomY), t12 = Trunc(12 * c.zoomY);
  const double mx = ix * UnitPerPixel(c.unit, c.dpiX) * 10;
  const double my = iy * UnitPerPixel(c.unit, c.dpiY) * 10;
  const double L = std::hypot(x2 - x1, y2 - y1);
  const double ex = (x2 - x1) / L, ey = (y2 - y1) / L;
  double nx = 0, ny = 0;
  Normal(x1, y1, x2, y2, true, nx, ny);
  // At most ten ticks to a pixel: k steps by the smallest power of ten that keeps them 0.1
  // pixel apart.
  const double gap = std::hypot(ex / mx, ey / my);
  double step = 1;
  while (gap * step < 0.1) step *= 10;
  const bool downRight = (x1 < x2 && y1 < y2) || (x2 < x1 && y2 < y1);
  for (int64_t j = 0;; ++j) {
    const double k = static_cast<double>(j) * step;
    const double ax = k / mx * ex, ay = k / my * ey;
    const int32_t px = x1 + Trunc(ax), py = y1 + Trunc(ay);
    if (px >= std::min(x1, x2) && px <= std::max(x1, x2) && py >= std::min(y1, y2) &&
        py <= std::max(y1, y2)) {
      const int32_t h = j % 10 == 0 ? t12 : j % 5 == 0 ? t8 : t6;
      const int32_t e1x = x1 + Trunc(nx * h + ax), e1y = y1 + Trunc(ny * h + ay);
      m.Line(e1x, e1y, x1 + Trunc(-nx * h + ax), y1 + Trunc(-ny * h + ay));
      if (j % 10 == 0) {
        const std::string text = std::to_string(static_cast<int64_t>(k / 10));
        const int32_t o = 2 * m.canvas.TextHeight(text) + 1;
        const int32_t n = m.canvas.TextWidth(text) / 2;
        const int32_t lx = downRight ? Trunc(e1x + o * nx - 2 * n * nx + n * ny)
                                     : Trunc(e1x + o * nx + n * ny);
        const int32_t ly = (downRight ? Trunc(e1y + o * ny - n * nx)
                                      : Trunc(e1y + o * ny + n * nx)) + 20;
        m.canvas.TextOut(lx, ly, text);
        m.Grow(lx - 15, ly - 15);
        m.Grow(lx + 15, ly + 15);
        labels.push_back({text, lx, ly});
      }
    }
    if (std::trunc(std::hypot(ax, ay)) >= L) break;
  }
  return labels;
}

class RulerTest : public ::testing::Test {
 protected:
  void SetDpi(int32_t x, int32_t y) {
    v.view->SetDpiX(x);
    v.view->SetDpiY(y);
  }
  VectView v;
};

TEST_F(RulerTest, GraduationTicksAndLabelsFollowTheModel) {
  const TPVUnits units[] = {pvuPIXELS, pvuINCHES, pvuCM, pvuMM, pvuMICRONS};
  const int32_t dpis[][2] = {{72, 72}, {300, 300}, {300, 150}};
  const double zooms[] = {0.5, 1, 2};
  const LOGFONTA font = ArialRecord();
  int checked = 0;
  for (const TPVUnits unit : units)
    for (const auto& dpi : dpis)
      for (const double zoom : zooms)
        for (const Direction& d : kDirections) {
          const GraduationCase c{unit, dpi[0], dpi[1], zoom, zoom};
          SCOPED_TRACE(testing::Message() << "unit " << int(unit) << " dpi " << dpi[0] << "x"
                                          << dpi[1] << " zoom " << zoom << " dir " << d.dx
                                          << "," << d.dy);
          SetDpi(dpi[0], dpi[1]);
          constexpr int32_t x1 = 200, y1 = 150;
          Target t;
          TRect drawn{x1, y1, x1, y1};
          v.view->DrawRuler(t.surface, x1, y1, x1 + d.dx, y1 + d.dy, unit, kInk, 1, 0, 1 / zoom,
                            1 / zoom, drawn, &font, -1);
          Model m(std::max(3, Trunc(10 * zoom)));
          m.drawn = TRect{x1, y1, x1, y1};
          const std::vector<Label> labels = ModelGraduation(m, x1, y1, x1 + d.dx, y1 + d.dy, c);
          ASSERT_EQ(t.texts.size(), labels.size());
          for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(t.texts[i].Bytes, labels[i].text) << i;
            EXPECT_EQ(t.texts[i].X, labels[i].x) << i;
            EXPECT_EQ(t.texts[i].Y, labels[i].y) << i;
            EXPECT_EQ(t.texts[i].Font.lfEscapement, 0);
          }
          EXPECT_EQ(drawn, m.drawn);
          ASSERT_TRUE(SamePixels(t.bitmap, m.bitmap));
          ++checked;
        }
  EXPECT_EQ(checked, 5 * 3 * 3 * 8);
}

TEST_F(RulerTest, MillimetresAt300DpiPutLongTicksOnWholeMillimetres) {
  SetDpi(300, 300);
  const LOGFONTA font = ArialRecord();
  Target t;
  TRect drawn{10, 100, 10, 100};
  v.view->DrawRuler(t.surface, 10, 100, 110, 100, pvuMM, kInk, 1, 0, 1, 1, drawn, &font, -1);
  // Long ticks reach 12 pixels each way, the last pixel of a line left out: row 111 holds
  // them alone.
  std::vector<int> longTicks;
  for (int x = 0; x < kWidth; ++x)
    if (t.canvas.GetPixel(x, 111) == kInk) longTicks.push_back(x);
  EXPECT_EQ(longTicks, (std::vector<int>{10, 21, 33, 45, 57, 69, 80, 92, 104}));
  // A short tick every tenth of a millimetre, 1.18 pixels apart: row 105 has the short and
  // the middle ticks as well.
  int shortTicks = 0;
  for (int x = 0; x < kWidth; ++x) shortTicks += t.canvas.GetPixel(x, 105) == kInk;
  EXPECT_GE(shortTicks, 80);
  ASSERT_EQ(t.texts.size(), 9u);
  for (size_t i = 0; i < t.texts.size(); ++i) {
    EXPECT_EQ(t.texts[i].Bytes, std::to_string(i));
    const int32_t height = t.canvas.TextHeight(t.texts[i].Bytes);
    EXPECT_LE(t.texts[i].Y + height, 100) << "above the line";
  }
}

TEST_F(RulerTest, AFineUnitDrawsAtMostTenTicksAPixelWithTheirRealValues) {
  SetDpi(300, 300);
  const LOGFONTA font = ArialRecord();
  Target t;
  int drawings = 0;
  t.canvas.OnChange = [&] { ++drawings; };
  TRect drawn{0, 0, 0, 0};
  v.view->DrawRuler(t.surface, 0, 150, 1000, 150, pvuNANOMETERS, kInk, 1, 0, 1, 1, drawn,
                    &font, -1);
  // A tenth of a nanometre is 1.18e-6 pixel here: ticks step by 100000 tenths, 0.118 pixel,
  // and a label every 1.18 pixels. The ruler runs 600 pixels past the destination's right
  // edge: the labels of every tick on the destination are drawn (339 up to x = 400), those of
  // ticks far past it (847 in all) are not.
  const size_t labels = t.texts.size();
  EXPECT_GE(labels, 339u);
  EXPECT_LT(labels, 847u);
  EXPECT_LE(drawings, 10 * 1000 + 1 + 2 * static_cast<int>(labels) + 1);
  for (size_t i = 0; i < labels; ++i) ASSERT_EQ(t.texts[i].Bytes, std::to_string(i * 100000));
}

// ---- Measured rulers: texts, anchors, escapements ----

struct MeasuredCase {
  uint8_t style;
  bool upright;
};

TEST_F(RulerTest, MeasuredTextsFollowTheLine) {
  SetDpi(300, 300);
  const LOGFONTA font = ArialRecord(-12);
  platform::TBitmap scratch;
  platform::TCanvas& measure = WhiteCanvas(scratch);
  measure.Font.Name = "Arial";
  measure.Font.Size = 12;
  const MeasuredCase cases[] = {{1, true}, {2, true}, {3, true},
                                {1, false}, {2, false}, {3, false}};
  for (const MeasuredCase& c : cases)
    for (const Direction& d : kDirections) {
      SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " upright " << c.upright
                                      << " dir " << d.dx << "," << d.dy);
      v.view->KeepRulerTextUpright = c.upright;
      constexpr int32_t x1 = 200, y1 = 150;
      const int32_t x2 = x1 + d.dx, y2 = y1 + d.dy;
      Target t;
      TRect drawn{x1, y1, x1, y1};
      v.view->DrawRuler(t.surface, x1, y1, x2, y2, pvuMM, kInk, 1, c.style, 1, 1, drawn, &font,
                        -1);
      // The value and its text.
      const double mm = std::hypot(d.dx * 25.4 / 300, d.dy * 25.4 / 300);
      const std::string text = FormatFloatText(mm, ffFixed, 15, 2) + " mm";
      const double tw = measure.TextWidth(text), th = measure.TextHeight(text);
      // Direction on the screen, counter-clockwise from the right; turned half round when it
      // would read upside down.
      double phi = 2 * kPi - static_cast<double>(CalcLineAngle(x1, y1, x2, y2));
      const bool turned = c.upright && phi > kPi / 2 && phi <= 3 * kPi / 2;
      if (turned) phi -= kPi;
      const double ex = std::cos(phi), ey = std::sin(phi);
      const double L = std::hypot(d.dx, d.dy);
      int32_t ax = 0, ay = 0;
      std::string shown = text;
      if (c.style == 1) {
        ax = turned ? x2 : x1;
        ay = turned ? y2 : y1;
        shown = " " + text;
      } else if (c.style == 2) {
        const double along = turned ? -(tw + L) / 2 : (L - tw) / 2;
        ax = x1 + Trunc(along * ex);
        ay = y1 + Trunc(along * ey);
      } else {
        ax = (turned ? x2 : x1) + Trunc((L - tw) * ex);
        ay = (turned ? y2 : y1) + Trunc((L - tw) * ey);
        shown = text + " ";
      }
      ASSERT_EQ(t.texts.size(), 1u);
      EXPECT_EQ(t.texts[0].Bytes, shown);
      EXPECT_EQ(t.texts[0].X, ax);
      EXPECT_EQ(t.texts[0].Y, ay);
      EXPECT_EQ(t.texts[0].Font.lfEscapement, Trunc(-phi * 180 / kPi * 10));
      EXPECT_EQ(t.texts[0].Font.lfHeight, -16);  // 12 points at 96 pixels an inch
      // The text reads along the line: its middle lies on it, within a pixel and a half,
      // for the centred style.
      if (c.style == 2) {
        const double midX = ax + ex * tw / 2, midY = ay + ey * tw / 2;
        EXPECT_NEAR(midX, x1 + d.dx / 2.0, 1.5);
        EXPECT_NEAR(midY, y1 + d.dy / 2.0, 1.5);
      }
      // The far corner of the turned box is inside what was drawn, with the margin.
      const int32_t fx = ax + Trunc(ex * tw - ey * th), fy = ay + Trunc(ex * th + ey * tw);
      EXPECT_LE(drawn.Left, std::min(ax, fx) - 15);
      EXPECT_GE(drawn.Right, std::max(ax, fx) + 15);
      EXPECT_LE(drawn.Top, std::min(ay, fy) - 15);
      EXPECT_GE(drawn.Bottom, std::max(ay, fy) + 15);
      EXPECT_FALSE(t.canvas.GetLogFont().has_value()) << "the font before is selected back";
    }
}

TEST_F(RulerTest, RightToLeftCentredTextStaysUpright) {
  SetDpi(300, 300);
  const LOGFONTA font = ArialRecord(-12);
  Target t;
  TRect drawn{300, 100, 300, 100};
  v.view->DrawRuler(t.surface, 300, 100, 100, 100, pvuPIXELS, kInk, 1, 2, 1, 1, drawn, &font,
                    -1);
  ASSERT_EQ(t.texts.size(), 1u);
  EXPECT_EQ(t.texts[0].Bytes, "200.00 pixels");
  EXPECT_EQ(t.texts[0].Font.lfEscapement, 0);
  EXPECT_EQ(t.texts[0].Y, 100);
  const int32_t tw = t.canvas.TextWidth("200.00 pixels");
  EXPECT_EQ(t.texts[0].X, 300 - (tw + 200) / 2);
  // A given length is written as it is; end bars of 9 pixels each way at both ends.
  Target given;
  TRect drawn2{300, 100, 300, 100};
  v.view->DrawRuler(given.surface, 300, 100, 100, 100, pvuCM, kInk, 1, 2, 1, 1, drawn2, &font,
                    12.5);
  ASSERT_EQ(given.texts.size(), 1u);
  EXPECT_EQ(given.texts[0].Bytes, "12.50 cm");
  // Each bar runs from 9 below to 9 above, its last pixel left out.
  for (int x : {100, 300}) {
    EXPECT_EQ(given.canvas.GetPixel(x, 109), kInk);
    EXPECT_EQ(given.canvas.GetPixel(x, 110), kWhite);
    EXPECT_EQ(given.canvas.GetPixel(x, 92), kInk);
    EXPECT_EQ(given.canvas.GetPixel(x, 91), kWhite);
  }
}

TEST_F(RulerTest, AZeroLengthRulerDrawsNothing) {
  const LOGFONTA font = ArialRecord();
  for (uint8_t style : {0, 1, 2, 3}) {
    Target t;
    TRect drawn{5, 5, 5, 5};
    v.view->DrawRuler(t.surface, 40, 40, 40, 40, pvuMM, kInk, 1, style, 1, 1, drawn, &font, -1);
    EXPECT_EQ(drawn, (TRect{5, 5, 5, 5}));
    EXPECT_TRUE(t.texts.empty());
    Model blank(8);
    EXPECT_TRUE(SamePixels(t.bitmap, blank.bitmap));
  }
}

// A ruler 10,000 pixels long through a 400-pixel destination draws there exactly what the
// whole ruler does (110,000 canvas drawings), with only the ticks near the destination drawn;
// one from -2,000,000,000 to 2,000,000,000, plain or slanted and with a pen as wide, takes as
// few drawings.
TEST_F(RulerTest, ALongRulerDrawsOnlyTheTicksNearTheDestination) {
  SetDpi(72, 72);
  const LOGFONTA font = ArialRecord();
  // Ten ticks a pixel over a dozen diagonals of the destination.
  const int32_t bound = 10 * 12 * 500;
  {
    Target t;
    int drawings = 0;
    t.canvas.OnChange = [&] { ++drawings; };
    TRect drawn{-5000, 150, -5000, 150};
    v.view->DrawRuler(t.surface, -5000, 150, 5000, 150, pvuPIXELS, kInk, 1, 0, 1, 1, drawn,
                      &font, -1);
    EXPECT_LE(drawings, bound);
    Model m(10);
    m.drawn = TRect{-5000, 150, -5000, 150};
    const std::vector<Label> labels =
        ModelGraduation(m, -5000, 150, 5000, 150, GraduationCase{pvuPIXELS, 72, 72, 1, 1});
    EXPECT_TRUE(SamePixels(t.bitmap, m.bitmap));
    // Every label the model puts on the destination is drawn, at its place.
    size_t found = 0;
    for (const Label& l : labels) {
      if (l.x < -100 || l.x >= kWidth) continue;
      ++found;
      EXPECT_TRUE(std::any_of(t.texts.begin(), t.texts.end(), [&](const TCanvasTextOutput& o) {
        return o.Bytes == l.text && o.X == l.x && o.Y == l.y;
      })) << l.text;
    }
    EXPECT_GE(found, 30u);
  }
  struct Case {
    int32_t x1, y1, x2, y2, pen;
  };
  // A view made while the antialiased layer is enabled starts it.
  test::ScopedOverride<bool> enabled(GdiPlusEnabled, true);
  TPictavoVect starter(nullptr);
  const Case hostile[] = {{-2000000000, 150, 2000000000, 150, 1},
                          {-2000000000, -2000000000, 2000000000, 2000000000, 1},
                          {-2000000000, 150, 2000000000, 140, 2000000000}};
  for (const Case& c : hostile) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " pen " << c.pen);
    Target t;
    int drawings = 0;
    t.canvas.OnChange = [&] { ++drawings; };
    // On the antialiased layer: the plain canvas walks a one-pixel line to its far end.
    TPVCanvas smooth(t.canvas, true, true);
    ASSERT_TRUE(smooth.UseGdiPlus);
    TRect drawn{c.x1, c.y1, c.x1, c.y1};
    v.view->DrawRuler(smooth, c.x1, c.y1, c.x2, c.y2, pvuPIXELS, kInk, c.pen, 0, 1, 1, drawn,
                      &font, -1);
    EXPECT_LE(drawings, bound);
    EXPECT_FALSE(t.texts.empty());
  }
}

// A label font as tall as a stream may ask, on a ruler from -2,000,000,000 to 2,000,000,000,
// walks no more ticks than a small font does: the labels looked at lie within a few diagonals
// of the destination.
TEST_F(RulerTest, AHugeLabelFontKeepsTheWalkNearTheDestination) {
  SetDpi(72, 72);
  const int32_t bound = 10 * 12 * 500;
  for (const int32_t height : {-2000000000, -1500000000, -40000}) {
    SCOPED_TRACE(height);
    const LOGFONTA font = ArialRecord(height);
    Target t;
    int drawings = 0;
    t.canvas.OnChange = [&] { ++drawings; };
    TRect drawn{-2000000000, 150, -2000000000, 150};
    v.view->DrawRuler(t.surface, -2000000000, 150, 2000000000, 150, pvuPIXELS, kInk, 1, 0, 1, 1,
                      drawn, &font, -1);
    EXPECT_LE(drawings, bound);
    EXPECT_LE(t.texts.size(), static_cast<size_t>(bound));
  }
}

// A large font puts labels on the destination from ticks off it: a line 350 pixels below it,
// or slanted past its lower left corner, shows only its labels there, as the whole ruler
// draws them.
TEST_F(RulerTest, ALargeLabelFontReachesTheDestinationFromTicksOffIt) {
  SetDpi(72, 72);
  const LOGFONTA font = ArialRecord(-150);
  struct Case {
    int32_t x1, y1, x2, y2;
  };
  for (const Case& c : {Case{-5000, 650, 5000, 650}, Case{-5000, -4100, 5000, 5900}}) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    Target t;
    TRect drawn{c.x1, c.y1, c.x1, c.y1};
    v.view->DrawRuler(t.surface, c.x1, c.y1, c.x2, c.y2, pvuCM, kInk, 1, 0, 1, 1, drawn, &font,
                      -1);
    Model m(150);
    m.drawn = TRect{c.x1, c.y1, c.x1, c.y1};
    ModelGraduation(m, c.x1, c.y1, c.x2, c.y2, GraduationCase{pvuCM, 72, 72, 1, 1});
    EXPECT_TRUE(SamePixels(t.bitmap, m.bitmap));
    int32_t inked = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) inked += t.canvas.GetPixel(x, y) != kWhite;
    EXPECT_GT(inked, 1000);
  }
}

TEST_F(RulerTest, AScaleOfNothingDrawsTheLineWithoutTicks) {
  const LOGFONTA font = ArialRecord();
  for (const bool unsetDpi : {false, true}) {
    SCOPED_TRACE(unsetDpi);
    SetDpi(300, 300);
    v.view->MeasureScale = 0;
    if (unsetDpi) {
      v.view->MeasureScale = 1;
      v.view->DpiY = 0;  // as many units as you like in a pixel
    }
    Target t;
    TRect drawn{20, 30, 20, 30};
    v.view->DrawRuler(t.surface, 20, 30, 220, 130, pvuMM, kInk, 1, 0, 1, 1, drawn, &font, -1);
    EXPECT_TRUE(t.texts.empty());
    Model m(10);
    m.drawn = TRect{20, 30, 20, 30};
    m.Line(20, 30, 220, 130);
    EXPECT_EQ(drawn, m.drawn);
    EXPECT_TRUE(SamePixels(t.bitmap, m.bitmap));
  }
}

// ---- Angles ----

TEST_F(RulerTest, AReflexAngleShowsItsComplementWithTheArcOnItsSide) {
  // Turning from the first arm to the second the other way gives 270 degrees.
  TPoint points[3] = {{150, 100}, {100, 100}, {100, 150}};
  if (CalcVertexAngle(150, 100, 100, 100, 100, 150) * 180 / kPi < 180)
    std::swap(points[0], points[2]);
  ASSERT_NEAR(static_cast<double>(CalcVertexAngle(points[0].x, points[0].y, points[1].x,
                                                  points[1].y, points[2].x, points[2].y)) *
                  180 / kPi,
              270, 1e-9);
  const LOGFONTA font = ArialRecord(-11);
  for (const bool complement : {true, false}) {
    SCOPED_TRACE(complement);
    v.view->ReflexAngleAsComplement = complement;
    Target t;
    TRect drawn{100, 100, 100, 100};
    v.view->DrawAngle(t.surface, points, &font, 1, 1, 1, false, drawn, 1, kInk);
    const std::string text = std::string(complement ? "90.00" : "270.00") + kDegree;
    ASSERT_EQ(t.texts.size(), 1u);
    EXPECT_EQ(t.texts[0].Bytes, text);
    EXPECT_EQ(t.texts[0].X, 100);
    EXPECT_EQ(t.texts[0].Y, 100);
    // The model: the legs, the text at the vertex, the arc of radius 50 div 4 from the first
    // arm to the second, or back from the second when the complement is shown.
    Model m(11);
    m.canvas.MoveTo(points[0].x, points[0].y);
    m.canvas.LineTo(100, 100);
    m.canvas.LineTo(points[2].x, points[2].y);
    m.canvas.TextOut(100, 100, text);
    const TPoint& from = complement ? points[2] : points[0];
    const TPoint& to = complement ? points[0] : points[2];
    m.canvas.Arc(88, 88, 112, 112, from.x, from.y, to.x, to.y);
    EXPECT_TRUE(SamePixels(t.bitmap, m.bitmap));
    const int32_t tw = m.canvas.TextWidth(text), th = m.canvas.TextHeight(text);
    EXPECT_EQ(drawn, (TRect{88, 88, std::max(150, 100 + tw), std::max(150, 100 + th)}));
  }
}

TEST_F(RulerTest, AnglesNotYetPlacedDrawTheirLegsOnly) {
  const LOGFONTA font = ArialRecord();
  {
    TPoint points[3] = {{-1000000, 10}, {100, 100}, {100, 150}};
    Target t;
    TRect drawn{1, 1, 1, 1};
    v.view->DrawAngle(t.surface, points, &font, 1, 1, 1, false, drawn, 1, kInk);
    EXPECT_EQ(drawn, (TRect{1, 1, 1, 1}));
    Model blank(8);
    EXPECT_TRUE(SamePixels(t.bitmap, blank.bitmap));
  }
  TPoint points[3] = {{150, 100}, {100, 100}, {-1000000, 0}};
  Target t;
  TRect drawn{150, 100, 150, 100};
  v.view->DrawAngle(t.surface, points, &font, 1, 1, 1, false, drawn, 1, kInk);
  EXPECT_TRUE(t.texts.empty());
  EXPECT_EQ(drawn, (TRect{100, 100, 150, 100}));
  Model m(8);
  m.Line(150, 100, 100, 100);
  EXPECT_TRUE(SamePixels(t.bitmap, m.bitmap));
}

TEST_F(RulerTest, AngleOnTheZoomedViewMapsItsPoints) {
  v.view->SetZoom(200);
  v.view->Update();
  const TPoint points[3] = {{60, 20}, {20, 20}, {20, 60}};
  const LOGFONTA font = ArialRecord();
  Target t;
  TRect drawn{0, 0, 0, 0};
  v.view->DrawAngle(t.surface, points, &font, 0.5, 0.5, 1, true, drawn, 1, kInk);
  ASSERT_EQ(t.texts.size(), 1u);
  EXPECT_EQ(t.texts[0].X, v.view->XBmp2Scr(20));
  EXPECT_EQ(t.texts[0].Y, v.view->YBmp2Scr(20));
  EXPECT_EQ(t.texts[0].Font.lfHeight, -27);  // 20 points at 96 pixels an inch
}

// ---- Line labels ----

struct LabelCase {
  int32_t x1, y1, x2, y2;
  uint8_t position;
  bool right, below;  // the box lies to the right of / below the point it sits at
};

TEST_F(RulerTest, LabelBoxesSitOnTheOuterSideOfTheirPoint) {
  const LabelCase cases[] = {
      {10, 10, 100, 100, 0, false, false}, {10, 10, 100, 100, 1, true, true},
      {100, 100, 10, 10, 0, true, true},   {100, 100, 10, 10, 1, false, false},
      {10, 100, 100, 10, 0, false, true},  {10, 100, 100, 10, 1, true, false},
  };
  for (const LabelCase& c : cases)
    for (const uint8_t border : {0, 1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2
                                      << " position " << int(c.position) << " border "
                                      << int(border));
      TPVVObject obj;
      obj.Kind = pvvkLineLabel;
      obj.Text.emplace("Caf\xE9");
      obj.Font.emplace(ArialRecord(-14));
      obj.PenColor = kInk;
      obj.LabelPosition = c.position;
      obj.LabelBorder = border;
      obj.LabelBrushColor = 0x00FF00;
      Target t;
      TRect drawn{50, 50, 50, 50};
      v.view->DrawLineLabel(t.surface, c.x1 + 100, c.y1 + 100, c.x2 + 100, c.y2 + 100, obj, 2,
                            2, drawn);
      ASSERT_EQ(t.texts.size(), 1u);
      const TCanvasTextOutput& out = t.texts[0];
      EXPECT_EQ(out.Bytes, "Caf\xE9");
      EXPECT_EQ(out.Coding, platform::tcCp1252);
      EXPECT_EQ(out.Font.lfHeight, -28);
      EXPECT_EQ(out.Font.lfQuality, platform::ANTIALIASED_QUALITY);  // TextQuality 0
      EXPECT_EQ(out.Color, kInk);
      platform::TBitmap scratch;
      platform::TCanvas& measure = WhiteCanvas(scratch);
      measure.SelectLogFont(ArialRecord(-28));
      const int32_t tw = measure.TextWidth("Caf\xC3\xA9"), th = measure.TextHeight("x");
      const int32_t sx = (c.position == 1 ? c.x2 : c.x1) + 100;
      const int32_t sy = (c.position == 1 ? c.y2 : c.y1) + 100;
      const int32_t left = c.right ? sx : sx - tw, top = c.below ? sy : sy - th;
      ASSERT_TRUE(out.Clip.has_value());
      EXPECT_EQ(*out.Clip, (platform::TRegionRect{left, top, left + tw, top + th}));
      EXPECT_EQ(out.X, left);
      EXPECT_EQ(out.Y, top);
      EXPECT_EQ(obj.LabelRect, (TRect{v.view->XScr2Bmp(left), v.view->YScr2Bmp(top),
                                      v.view->XScr2Bmp(left + tw), v.view->YScr2Bmp(top + th)}));
      TRect expected{std::min(50, left), std::min(50, top), std::max(50, left + tw + 1),
                     std::max(50, top + th + 1)};
      if (border == 3) {
        expected.Top = std::min(expected.Top, top - th);
        expected.Bottom = std::max(expected.Bottom, top + 2 * th);
      }
      EXPECT_EQ(drawn, expected);
      // The outline in the pen colour, or with no border the fill to the box's edge.
      if (border == 1) {
        EXPECT_EQ(t.canvas.GetPixel(left, top), kInk);
      } else if (border == 0) {
        EXPECT_EQ(t.canvas.GetPixel(left, top), 0x00FF00u);
      }
      EXPECT_FALSE(t.canvas.GetLogFont().has_value());
    }
}

TEST_F(RulerTest, TurnedLabelTextIsPlacedByItsAlignment) {
  for (const uint8_t align : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(int(align));
    TPVVObject obj;
    obj.Text.emplace("Label");
    LOGFONTA record = ArialRecord(-14);
    record.lfEscapement = 900;
    obj.Font.emplace(record);
    obj.TextAlign = align;
    obj.TextQuality = 5;
    obj.LabelPosition = 0;
    Target t;
    TRect drawn{};
    v.view->DrawLineLabel(t.surface, 200, 150, 250, 200, obj, 1, 1, drawn);
    ASSERT_EQ(t.texts.size(), 1u);
    const TCanvasTextOutput& out = t.texts[0];
    EXPECT_EQ(out.Font.lfEscapement, 900);
    EXPECT_EQ(out.Font.lfQuality, platform::NONANTIALIASED_QUALITY);
    ASSERT_TRUE(out.Clip.has_value());
    const double tw = out.Clip->Right - out.Clip->Left, th = out.Clip->Bottom - out.Clip->Top;
    const double a = 900 / 10.0 * kPi / 180;
    EXPECT_EQ(out.Y - out.Clip->Top, Trunc(th - std::cos(a) * th + std::sin(a) * tw) / 2);
    const int32_t dx[] = {std::abs(Trunc(std::sin(a) * th)), Trunc(tw - std::cos(a) * tw),
                          Trunc(tw - std::cos(a) * tw - std::sin(a) * th) / 2,
                          Trunc(tw - std::cos(a) * tw - std::sin(a) * th) / 2, 0};
    EXPECT_EQ(out.X - out.Clip->Left, dx[align]);
  }
  // No text, no label.
  TPVVObject none;
  Target t;
  TRect drawn{3, 3, 3, 3};
  v.view->DrawLineLabel(t.surface, 10, 10, 50, 50, none, 1, 1, drawn);
  EXPECT_TRUE(t.texts.empty());
  EXPECT_EQ(drawn, (TRect{3, 3, 3, 3}));
}

}  // namespace
}  // namespace calmora

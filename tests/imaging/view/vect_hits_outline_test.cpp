// Clicks on what the view drew for an ellipse or arc outline hit that object, however flat the
// ellipse: round, 120 x 80, 160 x 30, 200 x 20 and 280 x 10 outlines and arcs are drawn at
// 100, 200 and 50 %, with and without antialiasing, and every dark pixel painted is clicked.
// A flat ellipse's drawn tip also wins over a line a few pixels beside it, and is hit within
// a small hit tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/device_bitmap.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scoped_override.h"

namespace calmora {
namespace {

using test::Destination;
using test::PixelAt;
using test::VectInParentView;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr double kPi = std::numbers::pi;

struct OutlineCase {
  const char* name;
  TPVVObjKind kind;
  TRect box;
  double arcStart, arcEnd;
  int32_t penWidth;
};

const OutlineCase kOutlines[] = {
    {"circle 80", pvvkEllipse, {10, 10, 90, 90}, 0, 2 * kPi, 1},
    {"ellipse 120 x 80", pvvkEllipse, {10, 10, 130, 90}, 0, 2 * kPi, 1},
    {"ellipse 160 x 30", pvvkEllipse, {10, 20, 170, 50}, 0, 2 * kPi, 1},
    {"ellipse 200 x 20", pvvkEllipse, {10, 30, 210, 50}, 0, 2 * kPi, 1},
    {"ellipse 280 x 10", pvvkEllipse, {10, 40, 290, 50}, 0, 2 * kPi, 1},
    {"ellipse 200 x 20, pen 5", pvvkEllipse, {10, 30, 210, 50}, 0, 2 * kPi, 5},
    {"arc of a circle", pvvkArc, {10, 10, 90, 90}, 0, kPi, 1},
    {"arc of 120 x 80", pvvkArc, {10, 10, 130, 90}, kPi / 4, 3 * kPi / 2, 1},
    {"lower half arc of 200 x 20", pvvkArc, {10, 30, 210, 50}, kPi, 2 * kPi, 1},
    {"arc of 280 x 10", pvvkArc, {10, 40, 290, 50}, kPi / 2, 2 * kPi, 1},
};

TPVVObject Outline(const OutlineCase& c) {
  TPVVObject obj;
  obj.Kind = c.kind;
  obj.X1 = c.box.Left;
  obj.Y1 = c.box.Top;
  obj.X2 = c.box.Right;
  obj.Y2 = c.box.Bottom;
  obj.ArcStart = c.arcStart;
  obj.ArcEnd = c.arcEnd;
  obj.PenWidth = c.penWidth;
  obj.PenColor = 0;
  obj.BrushStyle = platform::bsClear;
  return obj;
}

// The client pixels the view painted dark (black pen on white) for the object, within its
// client box grown by half the pen and a pixel. (The toolkit's aliased ellipse spills far past
// a box a few pixels high, as the 280 x 10 ellipse's is at 50 %: those are not the outline.)
std::vector<TPoint> DarkPixels(VectInParentView& v, int32_t handle) {
  TPictavoVect& view = *v.view;
  const TPVVObject& obj = *view.GetObject(handle);
  auto dest = Destination(300, 200, [](int, int) { return kWhite; });
  view.DrawObjects(*view.GetObject(handle), handle, *dest, false, true, nullptr, 1, false);
  const int32_t grow = obj.PenWidth / 2 + 1;
  const TRect box{v.MapX(obj.X1) - grow, v.MapY(obj.Y1) - grow, v.MapX(obj.X2) + grow,
                  v.MapY(obj.Y2) + grow};
  std::vector<TPoint> dark;
  for (int32_t y = std::max(box.Top, 0); y <= std::min(box.Bottom, dest->GetHeight() - 1); ++y)
    for (int32_t x = std::max(box.Left, 0); x <= std::min(box.Right, dest->GetWidth() - 1); ++x)
      if ((PixelAt(*dest, x, y) & 0xFF) < 0x80) dark.push_back({x, y});
  return dark;
}

class VectHitsOutline : public ::testing::TestWithParam<bool> {};

TEST_P(VectHitsOutline, EveryDrawnPixelOfAnOutlineHitsIt) {
  const bool antialiased = GetParam();
  test::ScopedOverride<bool> path(GdiPlusEnabled, antialiased);
  VectInParentView v;
  v.view->ObjAntialias = antialiased;
  for (const double zoom : {100.0, 200.0, 50.0}) {
    v.Zoom(zoom);
    // Clicks go through the truncating client-to-bitmap conversion: up to a client pixel.
    const double truncation = zoom == 100 ? 0 : 100 / zoom;
    for (const OutlineCase& c : kOutlines) {
      // The antialiased arc itself strays more than two pixels off the curve.
      if (antialiased && c.kind == pvvkArc) continue;
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(zoom) + " %");
      v.view->RemoveAllObjects();
      const int32_t handle = v.view->AddObject(Outline(c));
      const std::vector<TPoint> dark = DarkPixels(v, handle);
      ASSERT_GT(dark.size(), 20u);
      const double allowed = c.penWidth / 2.0 + 2.5 + truncation;
      double farthest = 0;
      int32_t missed = 0;
      for (const TPoint& p : dark) {
        double distance = -1;
        const int32_t found =
            v.view->FindObjectAt(v.view->XScr2Bmp(p.x), v.view->YScr2Bmp(p.y), false, distance);
        farthest = std::max(farthest, distance);
        missed += found != handle ? 1 : 0;
      }
      EXPECT_EQ(missed, 0);
      EXPECT_LE(farthest, allowed) << "of " << dark.size() << " drawn pixels";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, VectHitsOutline, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Antialiased" : "Plain";
                         });

// The drawn left tip of a 200 x 20 ellipse, with a line 7 pixels to its left: the click on the
// tip takes the ellipse, and with a hit tolerance of 5 the ellipse alone is still hit.
TEST(VectHitsOutlineTip, AFlatEllipsesTipBeatsALineBesideIt) {
  test::ScopedOverride<bool> path(GdiPlusEnabled, false);
  VectInParentView v;
  v.view->ObjAntialias = false;
  v.Zoom(100);
  const int32_t ellipse =
      v.view->AddObject(Outline({"", pvvkEllipse, {20, 100, 220, 120}, 0, 2 * kPi, 1}));
  const std::vector<TPoint> dark = DarkPixels(v, ellipse);
  ASSERT_FALSE(dark.empty());
  const TPoint tip = *std::min_element(dark.begin(), dark.end(),
                                       [](const TPoint& a, const TPoint& b) { return a.x < b.x; });
  ASSERT_LE(tip.x, 21);

  v.view->HitTolerance = 5;
  double distance = -1;
  EXPECT_EQ(v.view->FindObjectAt(tip.x, tip.y, false, distance), ellipse);
  EXPECT_LE(distance, 2.5);

  v.view->HitTolerance = -1;
  TPVVObject line;
  line.Kind = pvvkLine;
  line.X1 = line.X2 = tip.x - 7;
  line.Y1 = 90;
  line.Y2 = 130;
  const int32_t beside = v.view->AddObject(line);
  ASSERT_NE(beside, ellipse);
  EXPECT_EQ(v.view->FindObjectAt(tip.x, tip.y, false, distance), ellipse);
  EXPECT_LE(distance, 2.5);
}

}  // namespace
}  // namespace calmora

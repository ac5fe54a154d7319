// The grips of selected vector objects: where each kind gets them, their half-transparent
// colour over the picture, the square, circle and centre forms, a grip picture and its size,
// objects that get none, and the point marks of a polyline being edited.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/picture.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scoped_override.h"

namespace calmora {
namespace {

using test::Destination;
using test::MakeObject;
using test::PixelAt;

constexpr uint32_t kBackground = 0x305070;
// The grip brush (red 255, green 255, blue 186) laid at alpha 180 over the background.
uint32_t GripOver(uint32_t Under) {
  const uint32_t grip = 0xBAFFFF;
  uint32_t result = 0;
  for (int shift : {0, 8, 16}) {
    const double a = 180.0 / 255;
    const double c = ((grip >> shift) & 0xFF) * a + ((Under >> shift) & 0xFF) * (1 - a);
    result |= static_cast<uint32_t>(std::lrint(c)) << shift;
  }
  return result;
}

// Each channel within 1 of the model.
::testing::AssertionResult Near(uint32_t Got, uint32_t Want) {
  for (int shift : {0, 8, 16}) {
    const int g = static_cast<int>((Got >> shift) & 0xFF);
    const int w = static_cast<int>((Want >> shift) & 0xFF);
    if (std::abs(g - w) > 1)
      return ::testing::AssertionFailure() << std::hex << Got << " instead of " << Want;
  }
  return ::testing::AssertionSuccess();
}

// A view at 200 % with the antialiased layer on: the grips are drawn with alpha.
class VectGrips : public ::testing::Test {
 protected:
  VectGrips() { v.Zoom(200); }
  // The grips of the object alone onto a fresh destination.
  std::unique_ptr<platform::TBitmap> Grips(const TPVVObject& Obj) {
    auto dest = Destination(300, 200, [](int, int) { return kBackground; });
    v.view->DrawObjectGrips(*dest->GetCanvas(), Obj);
    return dest;
  }
  test::ScopedOverride<bool> enabled_{GdiPlusEnabled, true};
  test::VectInParentView v;
};

struct GripCase {
  const char* Name;
  TPVVObjKind Kind;
  bool Sides;  // grips at the other two corners and the four side middles too
};

const GripCase kGripCases[] = {
    {"line", pvvkLine, false},
    {"ruler", pvvkRuler, false},
    {"labelled line", pvvkLineLabel, false},
    {"box", pvvkBox, true},
    {"ellipse", pvvkEllipse, true},
    {"arc", pvvkArc, true},
    {"text", pvvkText, true},
    {"polyline", pvvkPolyline, true},
    {"memo", pvvkMemo, true},
    {"bitmap", pvvkBitmap, true},
};

TEST_F(VectGrips, GripCentresPerKind) {
  ASSERT_TRUE(GdiPlusAvailable());
  for (const GripCase& c : kGripCases) {
    SCOPED_TRACE(c.Name);
    const TPVVObject obj = MakeObject(c.Kind, 10, 12, 40, 30, 0, 0);
    auto dest = Grips(obj);
    const int32_t x1 = v.MapX(10), y1 = v.MapY(12);
    // A zoomed bitmap's far corners cover its last pixel.
    const int32_t x2 = c.Kind == pvvkBitmap ? v.MapX(41) - 1 : v.MapX(40);
    const int32_t y2 = c.Kind == pvvkBitmap ? v.MapY(31) - 1 : v.MapY(30);
    const int32_t mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    const std::vector<TPoint> ends{{x1, y1}, {x2, y2}};
    const std::vector<TPoint> sides{{x2, y1}, {x1, y2}, {x1, my}, {x2, my}, {mx, y1}, {mx, y2}};
    for (const TPoint& p : ends) {
      EXPECT_TRUE(Near(PixelAt(*dest, p.x, p.y), GripOver(kBackground)));
    }
    for (const TPoint& p : sides) {
      if (c.Sides) {
        EXPECT_TRUE(Near(PixelAt(*dest, p.x, p.y), GripOver(kBackground))) << p.x << "," << p.y;
      } else {
        EXPECT_EQ(PixelAt(*dest, p.x, p.y), kBackground) << p.x << "," << p.y;
      }
    }
    // Nothing at the centre without the centre grip.
    EXPECT_EQ(PixelAt(*dest, mx, my), kBackground);
  }
}

TEST_F(VectGrips, AngleGetsAGripAtEachOfItsPoints) {
  TPVVObject angle = MakeObject(pvvkAngle, 10, 10, 60, 60, 0, 0);
  angle.AnglePoints[0] = TPoint{20, 20};
  angle.AnglePoints[1] = TPoint{50, 40};
  angle.AnglePoints[2] = TPoint{30, 70};
  auto dest = Grips(angle);
  for (const TPoint& p : angle.AnglePoints)
    EXPECT_TRUE(Near(PixelAt(*dest, v.MapX(p.x), v.MapY(p.y)), GripOver(kBackground)));
  // Not at its corners.
  EXPECT_EQ(PixelAt(*dest, v.MapX(10), v.MapY(10)), kBackground);
  // A point not placed yet gets none.
  angle.AnglePoints[2] = TPoint{UnsetAnglePoint, 0};
  dest = Grips(angle);
  EXPECT_EQ(PixelAt(*dest, v.MapX(30), v.MapY(70)), kBackground);
  EXPECT_TRUE(Near(PixelAt(*dest, v.MapX(50), v.MapY(40)), GripOver(kBackground)));
}

// Over a picture that differs from pixel to pixel the centre is the grip over that pixel.
TEST_F(VectGrips, GripCentreIsTheBrushAtAlpha180OverThePicture) {
  const TPVVObject box = MakeObject(pvvkBox, 10, 12, 40, 30, 0, 0);
  auto dest = Destination(300, 200, test::Pattern);
  v.view->DrawObjectGrips(*dest->GetCanvas(), box);
  for (const TPoint& p : {TPoint{v.MapX(10), v.MapY(12)}, TPoint{v.MapX(40), v.MapY(30)}})
    EXPECT_TRUE(Near(PixelAt(*dest, p.x, p.y), GripOver(test::Pattern(p.x, p.y))));
}

// Square and circle differ at the box's corners; another form draws no normal grips.
TEST_F(VectGrips, FormsSquareCircleAndNone) {
  const TPVVObject box = MakeObject(pvvkBox, 10, 12, 40, 30, 0, 0);
  const int32_t x = v.MapX(10), y = v.MapY(12);
  struct FormCase {
    uint8_t Form;
    bool Centre, Corner;
  };
  for (const FormCase& f : {FormCase{0, true, true}, FormCase{1, true, false},
                            FormCase{2, false, false}}) {
    SCOPED_TRACE(static_cast<int>(f.Form));
    v.view->GripForm = f.Form;
    auto dest = Grips(box);
    const uint32_t centre = PixelAt(*dest, x, y), corner = PixelAt(*dest, x + 3, y + 3);
    const uint32_t grip = GripOver(kBackground);
    EXPECT_EQ(static_cast<bool>(Near(centre, grip)), f.Centre) << std::hex << centre;
    EXPECT_EQ(static_cast<bool>(Near(corner, grip)), f.Corner) << std::hex << corner;
    if (!f.Centre) {
      EXPECT_EQ(centre, kBackground);
    }
  }
}

// The centre grip is a diamond at the middle of the ordered corners, whatever the form.
TEST_F(VectGrips, CentreMoveGripIsADiamondAtTheMiddle) {
  const TPVVObject box = MakeObject(pvvkBox, 40, 30, 10, 12, 0, 0);  // corners reversed
  const int32_t l = v.MapX(10), t = v.MapY(12), r = v.MapX(40), b = v.MapY(30);
  const int32_t x = l + (r - l + 1) / 2, y = t + (b - t + 1) / 2;
  EXPECT_EQ(PixelAt(*Grips(box), x, y), kBackground);
  v.view->CentreMoveGrip = true;
  auto dest = Grips(box);
  EXPECT_TRUE(Near(PixelAt(*dest, x, y), GripOver(kBackground)));
  EXPECT_TRUE(Near(PixelAt(*dest, x + 2, y + 1), GripOver(kBackground)));
  // Outside the diamond (|dx| + |dy| > 5) by more than its pen.
  EXPECT_EQ(PixelAt(*dest, x + 4, y + 3), kBackground);
}

TEST_F(VectGrips, NoGripsOutsideTheShownImageOrWhenNotSelectable) {
  const auto nothing = [&](const TPVVObject& obj) {
    auto dest = Grips(obj);
    for (int32_t y = 0; y < dest->GetHeight(); ++y)
      for (int32_t x = 0; x < dest->GetWidth(); ++x)
        if (PixelAt(*dest, x, y) != kBackground) return false;
    return true;
  };
  EXPECT_TRUE(nothing(MakeObject(pvvkBox, 1500, 1500, 1600, 1600, 0, 0)));
  TPVVObject hidden = MakeObject(pvvkBox, 10, 12, 40, 30, 0, 0);
  hidden.Style = PVV_VISIBLE | PVV_MOVABLE | PVV_SIZEABLE;
  EXPECT_TRUE(nothing(hidden));
  hidden.Style |= PVV_SELECTABLE;
  EXPECT_FALSE(nothing(hidden));
}

TEST_F(VectGrips, SelectionGripsInSelectionOrder) {
  const int32_t a = v.view->AddObject(MakeObject(pvvkBox, 10, 12, 40, 30, 0, 0));
  const int32_t b = v.view->AddObject(MakeObject(pvvkLine, 60, 50, 90, 70, 0, 0));
  v.view->AddObject(MakeObject(pvvkLine, 100, 10, 120, 20, 0, 0));
  v.view->SelectionAdd(b);
  v.view->SelectionAdd(a);
  auto dest = Destination(300, 200, [](int, int) { return kBackground; });
  v.view->DrawSelectionGrips(*dest->GetCanvas());
  const uint32_t grip = GripOver(kBackground);
  EXPECT_TRUE(Near(PixelAt(*dest, v.MapX(10), v.MapY(12)), grip));
  EXPECT_TRUE(Near(PixelAt(*dest, v.MapX(90), v.MapY(70)), grip));
  EXPECT_EQ(PixelAt(*dest, v.MapX(100), v.MapY(10)), kBackground);  // not selected
}

// A 12 x 9 picture replaces the drawn grips and makes the grip half size 6.
TEST_F(VectGrips, GripPictureSetsTheGripSizeAndIsDrawnCentred) {
  EXPECT_EQ(v.view->GripSize, 5);
  platform::TBitmap picture;
  picture.SetPixelFormat(platform::pf24bit);
  picture.SetSize(12, 9);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      uint8_t* p = picture.GetScanLine(y) + 3 * x;
      p[0] = 0xC0, p[1] = 0x40, p[2] = 0x20;  // 0xC04020
    }
  v.view->SetObjGripImage(&picture);
  EXPECT_EQ(v.view->GripSize, 6);
  // A picture assigned before is replaced; nil empties it and keeps the size.
  platform::TBitmap large;
  large.SetPixelFormat(platform::pf24bit);
  large.SetSize(64, 64);
  v.view->SetObjGripImage(&large);
  EXPECT_EQ(v.view->GripSize, 32);
  v.view->SetObjGripImage(&picture);
  EXPECT_EQ(v.view->GripSize, 6);

  const TPVVObject line = MakeObject(pvvkLine, 20, 20, 60, 50, 0, 0);
  v.view->GripSize = 2;  // drawing the picture sets it again
  auto dest = Grips(line);
  EXPECT_EQ(v.view->GripSize, 6);
  for (const TPoint& c : {TPoint{v.MapX(20), v.MapY(20)}, TPoint{v.MapX(60), v.MapY(50)}})
    for (int32_t y = c.y - 6; y <= c.y + 6; ++y)
      for (int32_t x = c.x - 8; x <= c.x + 8; ++x) {
        const bool inside = x >= c.x - 6 && x < c.x + 6 && y >= c.y - 4 && y < c.y + 5;
        EXPECT_EQ(PixelAt(*dest, x, y), inside ? 0xC04020u : kBackground) << x << "," << y;
      }

  v.view->SetObjGripImage(nullptr);
  EXPECT_EQ(v.view->GetObjGripImage()->GetGraphic(), nullptr);
  EXPECT_EQ(v.view->GripSize, 6);
}

// ---- Point marks of the edited polyline ----

TEST(VectPointMarks, RedDotsAroundThePointsOfTheOneSelectedPolyline) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  test::VectInParentView v;
  v.Zoom(200);
  TPVVObject poly = MakeObject(pvvkPolyline, 10, 20, 40, 50, 0, 0);
  poly.PolyPoints.emplace(std::vector<TPoint>{{0, 0}, {10, 30}, {30, 20}});
  poly.PolyBaseRect = TRect{0, 0, 30, 30};
  const int32_t h = v.view->AddObject(poly);
  const int32_t box = v.view->AddObject(MakeObject(pvvkBox, 60, 60, 80, 80, 0, 0));
  auto dest = Destination(300, 200, [](int, int) { return kBackground; });
  v.view->DrawObjectsEx(nullptr, false, *dest, false, -1);
  const TPVVObject& drawn = *v.view->GetObject(h);
  ASSERT_EQ(drawn.PolyScreenPointCount(), 3);

  auto marks = [&] {
    auto canvasDest = Destination(300, 200, [](int, int) { return kBackground; });
    v.view->DrawPolylinePointMarks(*canvasDest->GetCanvas());
    std::vector<uint32_t> centres;
    for (const TPoint& p : *drawn.PolyScreenPoints)
      centres.push_back(PixelAt(*canvasDest, p.x, p.y));
    return centres;
  };
  const std::vector<uint32_t> none(3, kBackground);
  EXPECT_EQ(marks(), none);  // nothing selected
  v.view->SelectObject(h);
  EXPECT_EQ(marks(), std::vector<uint32_t>(3, 0x0000FFu));
  v.view->SelectionAdd(box);
  EXPECT_EQ(marks(), none);  // two selected
  v.view->SelectionClear();
  v.view->SelectObject(box);
  EXPECT_EQ(marks(), none);  // not a polyline

  // On the view, only with the point tool.
  v.view->SelectionClear();
  v.view->SelectObject(h);
  auto onView = [&] {
    auto canvasDest = Destination(300, 200, [](int, int) { return kBackground; });
    v.view->DrawObjectsOnView(*canvasDest);
    const TPoint p = (*drawn.PolyScreenPoints)[1];
    return PixelAt(*canvasDest, p.x, p.y);
  };
  EXPECT_NE(onView(), 0x0000FFu);
  v.view->VectorTools = VectorToolBit(pvvtEditPolyline);
  EXPECT_EQ(onView(), 0x0000FFu);
}

}  // namespace
}  // namespace calmora

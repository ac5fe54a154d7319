// Compositing the vector objects onto a destination: which objects go straight onto it and
// which through the buffer with its coverage plane, the composed area of a shadowed object,
// highlighters through the buffer, the supersampled export, the fast drawing while the mouse
// button is held, and the objects over the layers in the view's paint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "imaging/base/color_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/render/render_resampling.h"
#include "imaging/proc/resample/render_resample.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/repeating_timer.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scoped_override.h"

namespace calmora {
namespace {

using test::Destination;
using test::ExpectPixels;
using test::MakeObject;
using test::Pattern;
using test::PixelAt;
using test::Within;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kPen = 0x0000FF;    // red
constexpr uint32_t kBrush = 0x00FF00;  // green

// ---- Direct or through the buffer ----

// Where each drawing of one object went: the destination itself, the buffer, or its coverage
// plane (the drawings DrawObjects announces through OnBeforeDrawObject).
struct DrawingSeen {
  bool OnDestination;
  bool DrawingAlpha;
  friend bool operator==(const DrawingSeen&, const DrawingSeen&) = default;
};

struct ChoiceCase {
  const char* Name;
  TPVVObjKind Kind;
  int32_t Transparency;
  bool ShadowEnabled;
  bool Highlight;
  bool FastDraw;
  bool FastDrawAllowed;
  bool Buffered;
};

// Buffered objects are drawn into the buffer, then into its alpha plane as coverage.
const ChoiceCase kChoices[] = {
    {"opaque box", pvvkBox, 255, false, false, false, true, false},
    {"translucent box", pvvkBox, 128, false, false, false, true, false},
    {"translucent ellipse", pvvkEllipse, 60, false, false, false, true, false},
    {"translucent line", pvvkLine, 10, false, false, false, true, false},
    {"opaque text", pvvkText, 255, false, false, false, true, false},
    {"translucent text", pvvkText, 128, false, false, false, true, true},
    {"translucent memo", pvvkMemo, 254, false, false, false, true, true},
    {"opaque memo", pvvkMemo, 255, false, false, false, true, false},
    {"shadowed box", pvvkBox, 255, true, false, false, true, true},
    {"shadowed line", pvvkLine, 255, true, false, false, true, true},
    {"highlighter", pvvkBox, 255, false, true, false, true, true},
    {"translucent text, fast", pvvkText, 128, false, false, true, true, false},
    {"shadowed box, fast", pvvkBox, 255, true, false, true, true, false},
    {"highlighter, fast", pvvkBox, 255, false, true, true, true, false},
    {"shadowed box, fast not allowed", pvvkBox, 255, true, false, true, false, true},
    {"translucent text, fast off", pvvkText, 128, false, false, false, false, true},
};

TEST(VectComposeChoice, DirectOrThroughTheBufferPerObject) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  for (const ChoiceCase& c : kChoices) {
    SCOPED_TRACE(c.Name);
    TPictavoVect view(nullptr);
    TPVVObject obj = MakeObject(c.Kind, 5, 6, 30, 25, kPen, kBrush);
    obj.Transparency = c.Transparency;
    obj.Highlight = c.Highlight;
    obj.SoftShadow.emplace();
    obj.SoftShadow->Enabled = c.ShadowEnabled;
    obj.SoftShadow->OffsetX = obj.SoftShadow->OffsetY = 2;
    const int32_t h = view.AddObject(obj);
    view.FastDraw = c.FastDraw;
    view.FastDrawAllowed = c.FastDrawAllowed;
    auto dest = Destination(60, 50, [](int, int) { return kWhite; });
    std::vector<DrawingSeen> seen;
    view.OnBeforeDrawObject = [&](TObject*, int32_t hobj, platform::TBitmap& Dest, const TRect&,
                                  bool DrawingAlpha, bool&) {
      EXPECT_EQ(hobj, h);
      seen.push_back({&Dest == dest.get(), DrawingAlpha});
    };
    view.DrawObjectsEx(nullptr, true, *dest, false, -1);
    const std::vector<DrawingSeen> direct{{true, false}};
    const std::vector<DrawingSeen> buffered{{false, false}, {false, true}};
    EXPECT_EQ(seen, c.Buffered ? buffered : direct);
  }
}

TEST(VectComposeChoice, OneHandleOrNone) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  TPictavoVect view(nullptr);
  for (int32_t i = 0; i < 3; ++i) view.AddObject(MakeObject(pvvkBox, i, i, 9, 9, kPen, kBrush));
  auto dest = Destination(20, 20, [](int, int) { return kWhite; });
  std::vector<int32_t> drawn;
  view.OnBeforeDrawObject = [&](TObject*, int32_t hobj, platform::TBitmap&, const TRect&, bool,
                                bool&) { drawn.push_back(hobj); };
  view.DrawObjectsEx(nullptr, true, *dest, false, -1);
  EXPECT_EQ(drawn, (std::vector<int32_t>{0, 1, 2}));
  drawn.clear();
  view.DrawObjectsEx(nullptr, true, *dest, false, 1);
  EXPECT_EQ(drawn, (std::vector<int32_t>{1}));
  drawn.clear();
  view.DrawObjectsEx(nullptr, true, *dest, false, 3);  // not in the drawing order
  view.DrawObjectsEx(nullptr, true, *dest, false, -2);
  EXPECT_TRUE(drawn.empty());
}

// ---- Through the buffer ----

// The buffer keeps the device-bitmap alpha plane with the grey table the coverage is painted
// into, at the destination's size.
TEST(VectComposeBuffer, WorkBitmapIsA24BitDeviceBitmapWithAGreyAlphaPlane) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  TPictavoVect view(nullptr);
  EXPECT_EQ(view.WorkBitmap, nullptr);
  TPVVObject obj = MakeObject(pvvkBox, 2, 2, 9, 9, kPen, kBrush);
  obj.Highlight = true;
  view.AddObject(obj);
  for (const auto& [w, h] : {std::pair{40, 30}, std::pair{40, 30}, std::pair{17, 23}}) {
    auto dest = Destination(w, h, [](int, int) { return kWhite; });
    view.DrawObjectsEx(nullptr, true, *dest, false, -1);
    ASSERT_NE(view.WorkBitmap, nullptr);
    TPVBitmap& work = *view.WorkBitmap;
    EXPECT_EQ(work.Location, pvTBitmap);
    EXPECT_EQ(work.GetPixelFormat(), pv24RGB);
    EXPECT_EQ(work.GetWidth(), w);
    EXPECT_EQ(work.GetHeight(), h);
    ASSERT_NE(work.AlphaBitmap, nullptr);
    EXPECT_EQ(work.AlphaBitmap->Location, pvTBitmap);
    EXPECT_EQ(work.AlphaBitmap->GetPixelFormat(), pv8g);
    EXPECT_EQ(work.AlphaBitmap->GetWidth(), w);
    EXPECT_TRUE(work.AlphaBitmap->GetTBitmap()->HasGrayColorTable());
  }
}

// Through the buffer a highlighter still combines its colour with the destination beneath it:
// inside its mapped box every pixel is the pattern ANDed with the brush, outside untouched.
TEST(VectComposeBuffer, HighlighterCombinesWithTheDestinationPerZoom) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  test::VectInParentView v;
  v.view->ObjAntialias = false;
  constexpr uint32_t kHighlight = 0x80C0F0;
  TPVVObject obj = MakeObject(pvvkBox, 10, 12, 40, 33, kPen, kHighlight);
  obj.Highlight = true;
  v.view->AddObject(obj);
  for (double zoom : {25.0, 50.0, 100.0, 200.0, 400.0}) {
    SCOPED_TRACE(zoom);
    v.Zoom(zoom);
    auto dest = Destination(200, 160, Pattern);
    v.view->DrawObjectsEx(nullptr, false, *dest, false, -1);
    const int32_t l = v.MapX(10), t = v.MapY(12), r = v.MapX(40), b = v.MapY(33);
    ExpectPixels(*dest, [&](int x, int y) {
      return Within(x, l, r) && Within(y, t, b) ? Pattern(x, y) & kHighlight : Pattern(x, y);
    }, "highlighter");
  }
}

// A translucent highlighter's coverage is its transparency: the ANDed pixels are laid over the
// destination at that opacity.
TEST(VectComposeBuffer, TranslucentHighlighterBlendsByItsTransparency) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  TPictavoVect view(nullptr);
  constexpr uint32_t kHighlight = 0x3070F0;
  TPVVObject obj = MakeObject(pvvkBox, 4, 5, 20, 15, kPen, kHighlight);
  obj.Highlight = true;
  obj.Transparency = 100;
  view.AddObject(obj);
  auto dest = Destination(30, 24, Pattern);
  view.DrawObjectsEx(nullptr, true, *dest, false, -1);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const uint32_t under = Pattern(x, y);
      const uint32_t got = PixelAt(*dest, x, y);
      if (!Within(x, 4, 20) || !Within(y, 5, 15)) {
        EXPECT_EQ(got, under) << x << "," << y;
        continue;
      }
      const uint32_t over = under & kHighlight;
      for (int shift : {0, 8, 16}) {
        const double a = 100.0 / 255;
        const double want = ((over >> shift) & 0xFF) * a + ((under >> shift) & 0xFF) * (1 - a);
        EXPECT_NEAR(static_cast<double>((got >> shift) & 0xFF), want, 1.0) << x << "," << y;
      }
    }
}

// The shadow reaches past the object's own area, which grows by the shadow's margin on every
// side but stays within the destination (the box touches its top-left corner).
TEST(VectComposeBuffer, ShadowWidensTheComposedAreaNotBelowZero) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  TPictavoVect view(nullptr);
  view.ObjAntialias = false;
  TPVVObject obj = MakeObject(pvvkBox, 0, 1, 30, 20, 0x000000, 0xFF0000);
  obj.BrushStyle = platform::bsSolid;
  obj.SoftShadow.emplace();
  obj.SoftShadow->Enabled = true;
  obj.SoftShadow->Radius = 3;
  obj.SoftShadow->OffsetX = 2;
  obj.SoftShadow->OffsetY = 2;
  view.AddObject(obj);
  auto dest = Destination(80, 60, [](int, int) { return kWhite; });
  view.DrawObjectsEx(nullptr, true, *dest, false, -1);
  // The box itself, as drawn straight.
  for (int32_t y = 1; y <= 20; ++y)
    for (int32_t x = 0; x <= 30; ++x) {
      const bool edge = x == 0 || x == 30 || y == 1 || y == 20;
      ASSERT_EQ(PixelAt(*dest, x, y), edge ? 0x000000u : 0xFF0000u) << x << "," << y;
    }
  // Without the margin the area would end one pen width past the box: column 31, row 21.
  int32_t lastX = -1, lastY = -1;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 80; ++x)
      if (PixelAt(*dest, x, y) != kWhite) {
        lastX = std::max(lastX, x);
        lastY = std::max(lastY, y);
      }
  EXPECT_GT(lastX, 32);
  EXPECT_GT(lastY, 22);
  // The margin of radius 3 and offsets 2: 2 x 2 + 15 pixels.
  EXPECT_LE(lastX, 31 + 19);
  EXPECT_LE(lastY, 21 + 19);
}

// ---- The supersampled export ----

// A filled black box whose right and bottom edges fall in the middle of a destination pixel at
// twice the size: the plain drawing gives black and white only, the export through the
// doubled buffer greys where the triangle filter averages the edge.
TEST(VectComposeSupersample, ExportGivesTriangleFilterGreysWhereTheDirectDrawHasTwoLevels) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  test::ScopedOverride<TResampleRectForRenderProc> resampler(ResampleRectForRenderProc,
                                                             &ResampleRectForRender);
  TPictavoVect view(nullptr);
  ASSERT_FALSE(GdiPlusAvailable());
  view.ObjAntialias = true;
  // A one-pixel outline at either size: the box's own edges, not a wider pen's.
  view.ZoomObjectsWidth = false;
  TPVVObject obj = MakeObject(pvvkBox, 10, 10, 29, 25, 0x000000, 0x000000);
  obj.BrushStyle = platform::bsSolid;
  view.AddObject(obj);

  auto direct = Destination(50, 40, [](int, int) { return kWhite; });
  view.DrawObjectsEx(nullptr, true, *direct, true, -1);
  ExpectPixels(*direct, [](int x, int y) {
    return Within(x, 10, 29) && Within(y, 10, 25) ? 0x000000u : kWhite;
  }, "direct");

  view.DrawForExport = true;
  auto exported = Destination(50, 40, [](int, int) { return kWhite; });
  view.DrawObjectsEx(nullptr, true, *exported, true, -1);
  ASSERT_EQ(view.WorkBitmap->GetWidth(), 100);
  ASSERT_EQ(view.WorkBitmap->GetHeight(), 80);
  // At twice the size the box covers buffer columns 20..58 and rows 20..50. Its area, grown
  // by its one-pixel pen and taken in whole 2 x 2 blocks, is buffer columns 18..59 and rows
  // 18..51, composed onto destination columns 9..29 and rows 9..25 through the triangle
  // filter. The renderer's resampling puts the first and last pixels of the rectangle on the
  // first and last destination pixels (step (n - 1) / (m - 1)) and stretches the triangle to
  // that step; samples past the rectangle repeat its edge. Its weights are rounded to 1/256.
  struct Axis {
    int32_t SourceFirst, SourceCount, DestFirst, DestCount, CoveredFirst, CoveredLast;
    double Coverage(int32_t d) const {
      if (d < DestFirst || d >= DestFirst + DestCount) return 0;
      const double step = static_cast<double>(SourceCount - 1) / (DestCount - 1);
      const double centre = SourceFirst + (d - DestFirst) * step;
      double sum = 0, covered = 0;
      for (auto s = static_cast<int32_t>(std::floor(centre - step));
           s <= static_cast<int32_t>(std::ceil(centre + step)); ++s) {
        const double w = std::max(0.0, 1 - std::abs(centre - s) / step);
        const int32_t at = std::clamp(s, SourceFirst, SourceFirst + SourceCount - 1);
        sum += w;
        if (at >= CoveredFirst && at <= CoveredLast) covered += w;
      }
      return covered / sum;
    }
  };
  const Axis columns{18, 42, 9, 21, 20, 58}, rows{18, 34, 9, 17, 20, 50};
  std::set<uint32_t> greys;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 50; ++x) {
      const uint32_t got = PixelAt(*exported, x, y);
      // Grey: the three channels agree.
      ASSERT_EQ(got & 0xFF, (got >> 8) & 0xFF);
      ASSERT_EQ(got & 0xFF, (got >> 16) & 0xFF);
      const uint32_t level = got & 0xFF;
      if (level != 0 && level != 255) greys.insert(level);
      const double c = columns.Coverage(x) * rows.Coverage(y);
      EXPECT_NEAR(static_cast<double>(level), 255 * (1 - c), 6) << x << "," << y;
    }
  // The half-covered column and row are grey, away from the corners.
  EXPECT_GT(PixelAt(*exported, 29, 18) & 0xFF, 100u);
  EXPECT_LT(PixelAt(*exported, 29, 18) & 0xFF, 230u);
  EXPECT_GT(PixelAt(*exported, 20, 25) & 0xFF, 100u);
  EXPECT_LT(PixelAt(*exported, 20, 25) & 0xFF, 230u);
  EXPECT_GE(greys.size(), 2u);
}

// Exporting with the antialiased layer present draws every object straight, as on screen.
TEST(VectComposeSupersample, NoBufferWithTheAntialiasedLayer) {
  test::ScopedOverride<bool> enabled(GdiPlusEnabled, true);
  TPictavoVect view(nullptr);
  ASSERT_TRUE(GdiPlusAvailable());
  TPVVObject obj = MakeObject(pvvkBox, 2, 2, 12, 12, kPen, kBrush);
  obj.BrushStyle = platform::bsSolid;
  view.AddObject(obj);
  view.DrawForExport = true;
  auto dest = Destination(20, 20, [](int, int) { return kWhite; });
  view.DrawObjectsEx(nullptr, true, *dest, true, -1);
  EXPECT_EQ(view.WorkBitmap, nullptr);
  EXPECT_EQ(PixelAt(*dest, 7, 7), kBrush);
  EXPECT_EQ(PixelAt(*dest, 17, 17), kWhite);
}

// ---- Fast drawing while the mouse button is held ----

TEST(VectComposeFastDraw, HeldButtonDropsTheShadowAndTheTimerBringsItBack) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  test::VectInParentView v;
  TPictavoVect& view = *v.view;
  bool buttonDown = false;
  view.PrimaryButtonDown = [&] { return buttonDown; };
  TPVVObject obj = MakeObject(pvvkBox, 10, 10, 30, 30, 0x000000, 0xFF0000);
  obj.BrushStyle = platform::bsSolid;
  obj.SoftShadow.emplace();
  obj.SoftShadow->Enabled = true;
  obj.SoftShadow->OffsetX = obj.SoftShadow->OffsetY = 4;
  view.AddObject(obj);
  v.Zoom(100);
  // Below and right of the box, where only the shadow reaches.
  auto shadowed = [&] {
    auto dest = Destination(60, 60, [](int, int) { return kWhite; });
    view.DrawObjectsEx(nullptr, false, *dest, false, -1);
    return PixelAt(*dest, 33, 33) != kWhite;
  };
  ASSERT_NE(view.RedrawTimer, nullptr);
  EXPECT_FALSE(view.RedrawTimer->GetEnabled());
  EXPECT_EQ(view.RedrawTimer->GetInterval(), 50u);
  EXPECT_TRUE(shadowed());

  view.Paint();  // button up: nothing changes
  EXPECT_FALSE(view.FastDraw);
  EXPECT_FALSE(view.RedrawTimer->GetEnabled());

  buttonDown = true;
  view.Paint();
  EXPECT_TRUE(view.FastDraw);
  EXPECT_TRUE(view.RedrawTimer->GetEnabled());
  EXPECT_FALSE(shadowed());
  view.RedrawTimer->Tick();  // still held
  EXPECT_TRUE(view.FastDraw);
  EXPECT_TRUE(view.RedrawTimer->GetEnabled());

  buttonDown = false;
  view.RedrawTimer->Tick();
  EXPECT_FALSE(view.FastDraw);
  EXPECT_FALSE(view.RedrawTimer->GetEnabled());
  EXPECT_TRUE(shadowed());

  // Not allowed: the paint still marks the drag, the drawing keeps its shadow.
  view.FastDrawAllowed = false;
  buttonDown = true;
  view.Paint();
  EXPECT_TRUE(view.FastDraw);
  EXPECT_TRUE(shadowed());
}

// ---- The view's paint ----

TEST(VectComposePaint, ObjectsAndGripsOverTheLayers) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  test::VectInParentView v;
  TPictavoVect& view = *v.view;
  view.ObjAntialias = false;
  view.GetPVBitmap()->Fill(kWhite);
  v.Zoom(200);
  TPVVObject obj = MakeObject(pvvkBox, 10, 10, 40, 30, kPen, kBrush);
  obj.BrushStyle = platform::bsSolid;
  const int32_t h = view.AddObject(obj);
  TPVBitmap target;
  target.SetLocation(pvTBitmap);
  target.Allocate(300, 200, pv24RGB);
  view.PaintLayersTo(target, nullptr, true, true, nullptr);
  platform::TBitmap& painted = *target.GetTBitmap();
  EXPECT_EQ(PixelAt(painted, 5, 5), kWhite);
  EXPECT_EQ(PixelAt(painted, v.MapX(10), v.MapY(20)), kPen);
  EXPECT_EQ(PixelAt(painted, v.MapX(25), v.MapY(20)), kBrush);
  // Selected, it gets its grips: the plain canvas paints their brush as it is.
  view.SelectObject(h);
  view.PaintLayersTo(target, nullptr, true, true, nullptr);
  EXPECT_EQ(PixelAt(painted, v.MapX(40), v.MapY(30)), 0xBAFFFFu);
  EXPECT_EQ(PixelAt(painted, v.MapX(25), v.MapY(10)), 0xBAFFFFu);
  EXPECT_EQ(PixelAt(painted, v.MapX(25), v.MapY(20)), kBrush);
}

// Composing the layers alone into a bitmap (no background, no overlays) draws the objects only
// when there are some.
TEST(VectComposePaint, LayersAloneDrawObjectsOnlyWhenThereAreSome) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  test::VectInParentView v;
  TPictavoVect& view = *v.view;
  view.GetPVBitmap()->Allocate(60, 40, pv24RGB);
  view.GetPVBitmap()->Fill(kWhite);
  view.Update();
  TPVBitmap target;
  view.LayersDrawTo(target);
  EXPECT_EQ(target.Location, pvMemory);  // not moved into a device bitmap
  TPVVObject obj = MakeObject(pvvkBox, 3, 3, 20, 20, kPen, kBrush);
  view.AddObject(obj);
  view.LayersDrawTo(target);
  ASSERT_EQ(target.GetWidth(), 60);
  EXPECT_EQ(PixelAt(*target.GetTBitmap(), 3, 10), kPen);
}

// A window with one object of each kind the view draws itself, all selected, over a white
// image, antialiased, with half-transparent grips. With CALMORA_VECT_SCREENSHOT set to a file
// name the window is saved there.
TEST(VectComposePaint, ShowsEachDrawnKindSelectedWithGrips) {
  test::ScopedOverride<bool> enabled(GdiPlusEnabled, true);
  auto parent = std::make_unique<QWidget>();
  parent->resize(440, 340);
  auto* view = new TPictavoVect(nullptr);
  view->setParent(parent.get());
  view->SetBounds(10, 10, 420, 320);
  parent->show();
  ASSERT_TRUE(GdiPlusAvailable());
  view->GetPVBitmap()->Allocate(400, 300, pv24RGB);
  view->GetPVBitmap()->Fill(kWhite);
  TPVBitmap picture(16, 16, pv24RGB);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      picture.SetPixel24(x, y, MakeRGB(static_cast<uint8_t>(x * 16), 96,
                                       static_cast<uint8_t>(y * 16)));
  view->SetObjectBitmap(PVV_TEMPLATE, &picture);
  auto add = [&](TPVVObject obj) {
    obj.PenWidth = 2;
    return view->AddObject(obj);
  };
  TPVVObject line = MakeObject(pvvkLine, 20, 20, 150, 70, 0x202020, kWhite);
  line.LineEndShape = 2;
  add(std::move(line));
  TPVVObject box = MakeObject(pvvkBox, 180, 20, 260, 80, 0x803000, 0x40C0FF);
  box.BrushStyle = platform::bsSolid;
  box.SoftShadow.emplace();
  box.SoftShadow->Enabled = true;
  box.SoftShadow->OffsetX = box.SoftShadow->OffsetY = 4;
  add(std::move(box));
  TPVVObject ellipse = MakeObject(pvvkEllipse, 290, 20, 380, 90, 0x006000, 0x80FF80);
  ellipse.BrushStyle = platform::bsSolid;
  ellipse.Transparency = 160;
  add(std::move(ellipse));
  TPVVObject arc = MakeObject(pvvkArc, 20, 110, 110, 180, 0xA00000, kWhite);
  arc.ArcStart = 0;
  arc.ArcEnd = 4;
  add(std::move(arc));
  TPVVObject bitmap = MakeObject(pvvkBitmap, 140, 110, 210, 170, 0, 0);
  bitmap.BitmapIndex = view->NewObject.BitmapIndex;
  add(std::move(bitmap));
  TPVVObject highlight = MakeObject(pvvkBox, 240, 110, 380, 140, 0, 0x00FFFF);
  highlight.Highlight = true;
  add(std::move(highlight));
  TPVVObject poly = MakeObject(pvvkPolyline, 20, 210, 140, 280, 0x0000C0, kWhite);
  poly.PolyPoints.emplace(std::vector<TPoint>{{0, 0}, {40, 60}, {80, 10}, {120, 70}});
  poly.PolyBaseRect = TRect{0, 0, 120, 70};
  add(std::move(poly));
  TPVVObject ruler = MakeObject(pvvkRuler, 170, 200, 380, 200, 0x000000, kWhite);
  ruler.RulerStyle = 2;
  add(std::move(ruler));
  TPVVObject angle = MakeObject(pvvkAngle, 170, 220, 300, 290, 0x6000A0, kWhite);
  angle.AnglePoints[0] = TPoint{300, 230};
  angle.AnglePoints[1] = TPoint{180, 285};
  angle.AnglePoints[2] = TPoint{290, 290};
  add(std::move(angle));
  for (int32_t h = 0; h < view->ObjectCount(); ++h) view->SelectionAdd(h);
  view->Update();
  QApplication::processEvents();
  const QPixmap shot = parent->grab();
  EXPECT_FALSE(shot.isNull());
  // Grips over white: the brush at alpha 180, blue 186 * 180 / 255 + 255 * 75 / 255.
  platform::TCanvas& canvas = *view->GetCanvas();
  int32_t gripPixels = 0;
  for (int32_t y = 0; y < 320; ++y)
    for (int32_t x = 0; x < 420; ++x) {
      const uint32_t c = canvas.GetPixel(x, y);
      gripPixels += (c & 0xFFFF) == 0xFFFF && std::abs(static_cast<int>(c >> 16) - 206) <= 1;
    }
  EXPECT_GT(gripPixels, 9 * 40);
  if (const char* path = std::getenv("CALMORA_VECT_SCREENSHOT")) {
    EXPECT_TRUE(shot.save(path));
  }
}

}  // namespace
}  // namespace calmora

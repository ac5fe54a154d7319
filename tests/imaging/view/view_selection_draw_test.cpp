// The selection outline on the view's canvas: dashed polygon lines against a model walked with
// LineDDA (dots 0-3 the first colour, 4-7 the second, from 0 on every line), the grips of a
// rectangle, the marching ants equal to the mask's own outline drawing, and the ants phase
// moving on the timer's tick only while the selection rests; both on screen over a zoomed image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "imaging/core/mask/mask.h"
#include "imaging/view/pv_layer.h"
#include "platform/canvas.h"
#include "platform/line_dda.h"
#include "platform/repeating_timer.h"
#include "platform/tick_count.h"
#include "tests/imaging/view/view_test_support.h"

namespace calmora {
namespace {

constexpr uint32_t kGround = 0x00FF00;
using Pixel = std::pair<int32_t, int32_t>;
using Pixels = std::map<Pixel, uint32_t>;

struct OutlineView : test::ViewInParent {
  OutlineView(int image, double zoom) : test::ViewInParent(300, 200) {
    SetImage(image, image * 3 / 4);
    view->SelectionBase = pvsbBitmap;
    view->SetZoom(zoom);
    view->Paint();
    view->CreateAntsDot();
    view->AntsDelayCount = 0;
    view->FilterDelayCount = 0;
  }
  platform::TCanvas& Canvas() { return *view->GetCanvas(); }
  void Clear() {
    Canvas().Brush.Style = platform::bsSolid;
    Canvas().Brush.Color = kGround;
    Canvas().FillRect(0, 0, view->GetViewWidth(), view->GetViewHeight());
  }
  Pixels Drawn() {
    Pixels out;
    for (int32_t y = 0; y < view->GetViewHeight(); ++y)
      for (int32_t x = 0; x < view->GetViewWidth(); ++x)
        if (Canvas().GetPixel(x, y) != kGround) out[{x, y}] = Canvas().GetPixel(x, y);
    return out;
  }
  int32_t Sx(int32_t X) { return view->GetCurrentLayerObject()->ConvXBmp2Scr(X); }
  int32_t Sy(int32_t Y) { return view->GetCurrentLayerObject()->ConvYBmp2Scr(Y); }
};

// The dashed line as the outline must draw it, over what earlier lines drew.
void ModelLine(Pixels& model, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  int32_t dot = 0;
  platform::LineDDA(X1, Y1, X2, Y2, [&](int32_t X, int32_t Y) {
    model[{X, Y}] = dot < 4 ? 0x000000u : 0xFFFFFFu;
    dot = (dot + 1) % 8;
  });
}

// What of the model the view's client area holds.
Pixels InClient(const Pixels& model, OutlineView& v) {
  Pixels out;
  for (const auto& [at, colour] : model)
    if (at.first >= 0 && at.second >= 0 && at.first < v.view->GetViewWidth() &&
        at.second < v.view->GetViewHeight())
      out[at] = colour;
  return out;
}

TEST(ViewSelectionDrawTest, LinesToPointsOffTheClientAreaKeepTheirDashesInside) {
  // Points a few thousand pixels off in every direction, lines crossing the client area at
  // every slope, each dash counted from its line's start far outside.
  OutlineView v(100, 150);
  const std::vector<TPoint> star{{50, 37},     {-4000, 1500}, {60, 30},     {5000, -3700},
                                 {40, 45},     {333, 6000},   {70, 20},     {-150, -7000},
                                 {55, 40},     {6100, 35},    {-2000, 41},  {45, 3001},
                                 {44, -2999},  {-3000, -3100}, {3000, 3000}};
  for (const TPoint& p : star) v.view->AppendPoint(p.x, p.y);
  v.view->ShowSelectionOutline(false);
  v.Clear();
  v.view->DrawSelection(nullptr, true);
  Pixels model;
  for (size_t i = 0; i < star.size(); ++i) {
    const TPoint& a = star[i];
    const TPoint& b = star[(i + 1) % star.size()];
    ModelLine(model, v.Sx(a.x), v.Sy(a.y), v.Sx(b.x), v.Sy(b.y));
  }
  const Pixels drawn = v.Drawn();
  EXPECT_GT(drawn.size(), 1000u);
  EXPECT_EQ(drawn, InClient(model, v));
}

TEST(ViewSelectionDrawTest, ALassoOfShortCrossingLinesEndsWithTheLaterLinesDots) {
  // Lines of one to a dozen pixels going back over each other, with no handler between them:
  // where lines cross, the later line's dot must win, whichever colour either has.
  OutlineView v(100, 100);
  std::vector<TPoint> lasso;
  for (int32_t i = 0; i < 300; ++i)
    lasso.push_back({30 + (i * 7) % 13 + i / 10, 20 + (i * 5) % 11 + (i % 3 == 0 ? 6 : 0)});
  for (const TPoint& p : lasso) v.view->AppendPoint(p.x, p.y);
  v.view->ShowSelectionOutline(false);
  v.Clear();
  v.view->DrawSelection(nullptr, true);
  Pixels model;
  for (size_t i = 0; i < lasso.size(); ++i) {
    const TPoint& a = lasso[i];
    const TPoint& b = lasso[(i + 1) % lasso.size()];
    ModelLine(model, v.Sx(a.x), v.Sy(a.y), v.Sx(b.x), v.Sy(b.y));
  }
  const Pixels drawn = v.Drawn();
  size_t second = 0;
  for (const auto& [at, colour] : drawn) second += colour == 0xFFFFFFu;
  EXPECT_GT(second, 20u);
  EXPECT_EQ(drawn, model);
}

TEST(ViewSelectionDrawTest, ARectangleReachingFarOffDrawsOnlyWhatShows) {
  // A right side two thousand million pixels away (at the end of the int32 range on the
  // screen): walking there would take as many steps.
  OutlineView v(100, 150);
  const int32_t far = 2100000000;
  for (const TPoint& p : std::vector<TPoint>{{10, 20}, {far, 20}, {far, 40}, {10, 40}})
    v.view->AppendPoint(p.x, p.y);
  v.view->ShowSelectionOutline(false);
  v.view->CurrentPolygon->Sizeable = false;
  v.Clear();
  v.view->DrawSelection(nullptr, true);
  const int32_t x0 = v.Sx(10), y0 = v.Sy(20), x2 = v.Sx(far) - 1, y2 = v.Sy(40) - 1;
  Pixels model;
  auto dot = [](int64_t index) { return index % 8 < 4 ? 0x000000u : 0xFFFFFFu; };
  for (int32_t x = x0; x < v.view->GetViewWidth(); ++x) model[{x, y0}] = dot(x - x0);
  for (int32_t x = v.view->GetViewWidth() - 1; x > x0; --x)
    model[{x, y2}] = dot(int64_t{x2} - x);
  ModelLine(model, x0, y2, x0, y0);
  EXPECT_EQ(v.Drawn(), InClient(model, v));
  // Its grips: those of the near corners show, the far ones and the side middles do not.
  v.view->CurrentPolygon->Sizeable = true;
  v.Clear();
  v.view->DrawSelection(nullptr, true);
  EXPECT_EQ(v.Canvas().GetPixel(x0 - 2, y0 - 2), 0xBAFFFFu);
  EXPECT_EQ(v.Canvas().GetPixel(x0 - 2, y2 + 2), 0xBAFFFFu);
  EXPECT_EQ(v.Canvas().GetPixel(x0 - 2, (y0 + y2) / 2), 0xBAFFFFu);  // the left side's middle
}

TEST(ViewSelectionDrawTest, RectangleDashesFollowTheLineWalkModel) {
  for (double zoom : {100.0, 200.0}) {
    OutlineView v(100, zoom);
    v.view->ApplyRectSelection(10, 12, 47, 40, 0, false, false);
    v.view->CurrentPolygon->Sizeable = false;  // grips are checked on their own
    ASSERT_TRUE(v.view->SelectionMask->IsEmpty());  // still a polygon: dashes, not ants
    v.Clear();
    std::vector<int32_t> ends;
    v.view->OnDrawPolygon = [&](TObject*, int32_t, int32_t Point, platform::TCanvas&, int32_t,
                                int32_t) { ends.push_back(Point); };
    v.view->DrawSelection(nullptr, true);
    const int32_t x0 = v.Sx(10), y0 = v.Sy(12), x2 = v.Sx(47) - 1, y2 = v.Sy(40) - 1;
    Pixels model;
    ModelLine(model, x0, y0, x2, y0);
    ModelLine(model, x2, y0, x2, y2);
    ModelLine(model, x2, y2, x0, y2);
    ModelLine(model, x0, y2, x0, y0);
    EXPECT_EQ(v.Drawn(), model) << "zoom " << zoom;
    EXPECT_EQ(ends, (std::vector<int32_t>{1, 2, 3, 0}));
  }
}

TEST(ViewSelectionDrawTest, PolygonDashesCloseEverySubPolygon) {
  OutlineView v(100, 150);
  const std::vector<TPoint> first{{10, 10}, {60, 15}, {40, 50}};
  const std::vector<TPoint> second{{70, 20}, {90, 30}, {80, 60}, {65, 55}};
  for (const TPoint& p : first) v.view->AddSelPointNoPaint(p.x, p.y);
  v.view->AddSelSeparator();
  for (const TPoint& p : second) v.view->AddSelPointNoPaint(p.x, p.y);
  ASSERT_EQ(v.view->GetPolySelCount(), 8);
  v.Clear();
  std::vector<int32_t> ends;
  v.view->OnDrawPolygon = [&](TObject*, int32_t, int32_t Point, platform::TCanvas&, int32_t,
                              int32_t) { ends.push_back(Point); };
  v.view->DrawSelection(nullptr, true);
  Pixels model;
  for (const auto* poly : {&first, &second})
    for (size_t i = 0; i < poly->size(); ++i) {
      const TPoint& a = (*poly)[i];
      const TPoint& b = (*poly)[(i + 1) % poly->size()];
      ModelLine(model, v.Sx(a.x), v.Sy(a.y), v.Sx(b.x), v.Sy(b.y));
    }
  EXPECT_EQ(v.Drawn(), model);
  EXPECT_EQ(ends, (std::vector<int32_t>{1, 2, 0, 5, 6, 7, 4}));

  // A polygon still being drawn leaves its last sub-polygon open.
  v.view->PolySelecting = true;
  v.Clear();
  ends.clear();
  v.view->DrawSelection(nullptr, true);
  EXPECT_EQ(ends, (std::vector<int32_t>{1, 2, 0, 5, 6, 7}));
  v.view->PolySelecting = false;

  // Nothing while another drawing holds the canvas, or painting is locked.
  v.Clear();
  v.Canvas().Lock();
  v.view->DrawSelection(nullptr, true);
  v.Canvas().Unlock();
  v.view->PaintLock = 1;
  v.view->DrawSelection(nullptr, false);
  v.view->PaintLock = 0;
  EXPECT_TRUE(v.Drawn().empty());
}

TEST(ViewSelectionDrawTest, RectangleGripsSitOnCornersAndSideMiddles) {
  OutlineView v(100, 100);
  v.view->ApplyRectSelection(20, 20, 70, 60, 0, false, false);
  v.Clear();
  v.view->DrawSelection(nullptr, true);
  const int32_t l = v.Sx(20), t = v.Sy(20), r = v.Sx(70), b = v.Sy(60);
  const int32_t mx = (l + r) / 2, my = (t + b) / 2;
  // Inside each grip's circle, off the dashed lines.
  const std::vector<Pixel> inside{{l - 2, t - 2}, {r + 2, t - 2}, {r + 2, b + 2}, {l - 2, b + 2},
                                  {l - 2, my},    {r + 2, my},    {mx, t - 2},    {mx, b + 2}};
  for (const Pixel& p : inside)
    EXPECT_EQ(v.Canvas().GetPixel(p.first, p.second), 0xBAFFFFu) << p.first << "," << p.second;
  // Beyond the radius nothing.
  EXPECT_EQ(v.Canvas().GetPixel(l - 7, t - 7), kGround);
  EXPECT_EQ(v.Canvas().GetPixel(mx, t - 7), kGround);

  // No grips while the selection is moved or not sizeable.
  for (int round = 0; round < 2; ++round) {
    if (round == 0) v.view->SelectionMoving = 0;
    if (round == 1) v.view->CurrentPolygon->Sizeable = false;
    v.Clear();
    v.view->DrawSelection(nullptr, true);
    for (const Pixel& p : inside) EXPECT_EQ(v.Canvas().GetPixel(p.first, p.second), kGround);
    v.view->SelectionMoving = -1;
  }
}

TEST(ViewSelectionDrawTest, AntsEqualTheMaskOutlineAndMarchOnTheTimerOnly) {
  OutlineView v(100, 200);
  for (const TPoint& p : std::vector<TPoint>{{5, 5}, {60, 10}, {30, 50}})
    v.view->AddSelPointNoPaint(p.x, p.y);
  v.view->EndSelect();
  ASSERT_FALSE(v.view->SelectionMask->IsEmpty());
  ASSERT_NE(v.view->AntsTimer, nullptr);

  uint32_t clock = 1000;
  platform::TickCountSource = [&] { return clock += 100; };
  const int32_t phase = v.view->AntsPhase;
  v.view->AntsTimer->Tick();
  EXPECT_EQ(v.view->AntsPhase, phase + 1);
  EXPECT_EQ(v.view->CurrentPolygon->Phase, (phase + 1) % 10);
  // 100 ms of drawing: the interval becomes five times that.
  EXPECT_EQ(v.view->AntsTimer->GetInterval(), 500u);
  EXPECT_TRUE(v.view->AntsTimer->GetEnabled());
  platform::TickCountSource = nullptr;

  // What the ants drew is the mask's outline at that phase.
  v.Clear();
  v.view->DrawSelection(nullptr, true);  // not the timer: the phase stays
  EXPECT_EQ(v.view->AntsPhase, phase + 1);
  const Pixels ants = v.Drawn();
  EXPECT_FALSE(ants.empty());
  v.Clear();
  const TPVLayer& layer = *v.view->GetCurrentLayerObject();
  v.view->SelectionMask->DrawOutline(
      v.Canvas(), 0, 0xFFFFFF, v.view->AntsPhase,
      TPVDrawRect{layer.DrawnDestX, layer.DrawnDestY, layer.DrawnDestWidth, layer.DrawnDestHeight},
      TPVDrawRect{layer.DrawnSrcX, layer.DrawnSrcY, layer.DrawnSrcWidth, layer.DrawnSrcHeight});
  EXPECT_EQ(v.Drawn(), ants);

  // While a rectangle is dragged or the selection moves, the phase stands still.
  v.view->RectSelecting = true;
  v.view->AntsTimer->Tick();
  v.view->RectSelecting = false;
  v.view->SelectionMoving = 0;
  v.view->AntsTimer->Tick();
  v.view->SelectionMoving = -1;
  EXPECT_EQ(v.view->AntsPhase, phase + 1);
  // During a delay the ants are not drawn, and the delay counts down.
  v.view->AntsDelayCount = 2;
  v.Clear();
  v.view->AntsTimer->Tick();
  EXPECT_TRUE(v.Drawn().empty());
  EXPECT_EQ(v.view->AntsDelayCount, 1);
}

TEST(ViewSelectionDrawTest, GripsAreFoundWhereTheyAreDrawn) {
  OutlineView v(100, 200);
  v.view->ApplyRectSelection(20, 20, 70, 60, 0, false, false);
  const int32_t l = v.Sx(20), t = v.Sy(20), r = v.Sx(70), b = v.Sy(60);
  const int32_t mx = (l + r) / 2, my = (t + b) / 2;
  struct Case {
    int32_t x, y, grip;
  };
  const Case cases[] = {{l, t, 1},         {l - 5, t + 5, 1}, {r, t, 2},      {r + 4, t - 4, 2},
                        {r, b, 3},         {l, b, 4},         {l - 2, my, 5}, {r + 2, my, 6},
                        {mx, t - 2, 7},    {mx, b + 2, 8},    {l - 6, t, 0},  {mx, my, 0},
                        {l - 3, my, 0},    {mx, b + 3, 0}};
  for (const Case& c : cases) EXPECT_EQ(v.view->GripAt(c.x, c.y), c.grip) << c.x << "," << c.y;
  EXPECT_EQ(v.view->GripAtNoShift(l, t, true), 0);
  EXPECT_EQ(v.view->GripAtNoShift(l, t, false), 1);
  v.view->CurrentPolygon->Sizeable = false;
  EXPECT_EQ(v.view->GripAt(l, t), 0);
  v.view->CurrentPolygon->Sizeable = true;
  v.view->RectSelecting = true;
  EXPECT_EQ(v.view->GripAt(l, t), 0);
  v.view->RectSelecting = false;

  // The colour writers reach the dashes too.
  v.view->SetSelectionColor1(0x0000FF);
  v.view->SetSelectionColor2(0xFF0000);
  EXPECT_EQ(v.view->CurrentPolygon->Color1, 0x0000FFu);
  EXPECT_EQ(v.view->SelectionColor2, 0xFF0000u);
  v.view->CurrentPolygon->Sizeable = false;
  v.Clear();
  v.view->DrawSelection(nullptr, true);
  EXPECT_EQ(v.Canvas().GetPixel(l, t), 0x0000FFu);
  EXPECT_EQ(v.Canvas().GetPixel(l + 4, t), 0xFF0000u);
}

// A rectangle selected over a patterned image at 200 %: the window shows the marching ants
// and the grips. With CALMORA_SELECTION_SCREENSHOT set to a file name the window is saved there.
TEST(ViewSelectionDrawTest, AntsAndGripsShowOverAZoomedImage) {
  OutlineView v(100, 200);
  TPVBitmap& image = *v.view->GetPVBitmap();
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int32_t x = 0; x < 3 * image.GetWidth(); ++x)
      row[x] = static_cast<uint8_t>(((x / 3) / 8 + y / 8) % 2 ? 200 : 90 + x % 3 * 40);
  }
  v.view->Update();
  v.view->ApplyRectSelection(20, 15, 80, 60, 0, false, false);
  v.view->AntsDelayCount = 0;
  v.view->Paint();
  QApplication::processEvents();
  const QImage shot = v.parent->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // A grip's square sits on the top-left corner; the ants run along the top side.
  const int32_t l = v.Sx(20), t = v.Sy(15), r = v.Sx(80);
  int dark = 0, light = 0;
  for (int32_t x = l + 8; x < r - 8; ++x) {
    const QRgb pixel = shot.pixel(x, t);
    dark += qGray(pixel) < 20;
    light += qGray(pixel) > 235;
  }
  EXPECT_GT(dark, 10);
  EXPECT_GT(light, 10);
  EXPECT_EQ(v.view->GripAt(l, t), 1);
  if (const char* path = std::getenv("CALMORA_SELECTION_SCREENSHOT")) {
    EXPECT_TRUE(shot.save(path));
  }
}

TEST(ViewSelectionDrawTest, PaintComposesUnderTheCanvasLockThenDrawsTheOutline) {
  OutlineView v(100, 100);
  v.view->ApplyRectSelection(20, 20, 70, 60, 0, false, false);
  v.view->CurrentPolygon->Sizeable = false;
  int32_t lockWhileComposing = -1;
  v.view->OnDrawBackBuffer = [&](TObject*) { lockWhileComposing = v.Canvas().LockCount(); };
  v.view->BackBufferDirty = true;
  v.view->Paint();
  EXPECT_EQ(lockWhileComposing, 1);
  EXPECT_EQ(v.Canvas().LockCount(), 0);
  const int32_t x0 = v.Sx(20), y0 = v.Sy(20);
  EXPECT_EQ(v.Canvas().GetPixel(x0, y0), 0u);           // dot 0 of the top line
  EXPECT_EQ(v.Canvas().GetPixel(x0 + 4, y0), 0xFFFFFFu);  // dot 4
  // A rectangle being moved is not outlined by Paint.
  v.view->MovingRectSelection = true;
  v.view->BackBufferDirty = true;
  v.view->Paint();
  EXPECT_NE(v.Canvas().GetPixel(x0 + 4, y0), 0xFFFFFFu);
  v.view->MovingRectSelection = false;
}

}  // namespace
}  // namespace calmora

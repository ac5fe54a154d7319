// The view's rules at their edges: defaults, placement, fit rules, IsEmpty, the nested layout
// pass, bars never shown with ssNone, the wheel, line and page steps, thumb tracking, zooming
// to a selection, the locks and the gliding scroll.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <limits>
#include <vector>

#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/mask/mask.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "platform/control_messages.h"
#include "platform/device_bitmap.h"
#include "platform/repeating_timer.h"
#include "platform/scroll_bars.h"
#include "tests/imaging/view/view_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::ViewInParent;

TEST(ViewCoreTest, Defaults) {
  // The view takes one reference on construction and gives it back on destruction, checked by the
  // count before, inside and after the scope.
  GdiPlusEnabled = true;
  const int32_t users = GdiPlusRefCount;
  {
    TPictavoView view(nullptr);
    EXPECT_EQ(GdiPlusRefCount, users + 1);
    EXPECT_TRUE(GdiPlusLoaded());
    EXPECT_EQ(view.width(), 105);
    EXPECT_EQ(view.height(), 105);
    EXPECT_EQ(view.DpiX, 300);
    EXPECT_EQ(view.ZoomX, 100);
    EXPECT_EQ(view.ZoomFactorY, 1);
    EXPECT_EQ(view.ScrollBars, ssBoth);
    EXPECT_TRUE(view.Center);
    EXPECT_EQ(view.Cursor, 1785);
    EXPECT_FALSE(view.HasOwner);
    EXPECT_EQ(view.GetLayersCount(), 1);
    EXPECT_EQ(view.GetCurrentLayer(), 0);
    // Layer 0 shares the view's own bitmap; GetLayer returns nullptr past the last layer.
    auto* layer = static_cast<TPVLayer*>(view.GetLayer(0));
    EXPECT_EQ(layer->Bitmap, view.GetPVBitmap());
    EXPECT_TRUE(layer->Locked);
    EXPECT_FALSE(layer->VisibleBox);
    EXPECT_EQ(view.GetLayer(1), nullptr);
    EXPECT_EQ(view.MouseWheelParams->Action, 2);
    EXPECT_EQ(view.HScrollBarParams->LineStep, -1);
    EXPECT_EQ(view.SmoothScrollDivisor, 8);
    // Without a parent the view is 50 x 50 to the layout.
    EXPECT_EQ(view.GetViewWidth(), 50);
    EXPECT_EQ(view.GetPolySelCount(), 0);
  }
  EXPECT_EQ(GdiPlusRefCount, users);
}

TEST(ViewCoreTest, PlacementCentresTheImage) {
  ViewInParent host(300, 200);
  host.SetImage(100, 100);
  // Half the free space on each axis: (300 - 100) / 2 = 100 and (200 - 100) / 2 = 50.
  EXPECT_EQ(host.view->OffsetX, 100);
  EXPECT_EQ(host.view->OffsetY, 50);
  // The new Center takes effect on the next layout pass, which puts the image at the origin.
  host.view->Center = false;
  host.view->Update();
  EXPECT_EQ(host.view->OffsetX, 0);
  EXPECT_EQ(host.view->OffsetY, 0);
}

TEST(ViewCoreTest, FourHundredPercentRepeatsEachColumnFourTimes) {
  ViewInParent host(300, 200);
  host.SetImage(40, 40);
  host.view->SetZoom(400);
  host.Lay();
  TPictavoView& v = *host.view;
  for (int32_t b = 0; b < 40; ++b) {
    // At 400 % bitmap column b starts at screen column OffsetX + 4b, and the four columns from
    // there map back to b; e.g. b = 3 covers OffsetX + 12 to OffsetX + 15.
    const int32_t first = v.XBmp2Scr(b);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(v.XScr2Bmp(first + i), b);
    EXPECT_EQ(first, v.OffsetX + 4 * b);
  }
}

TEST(ViewCoreTest, ZoomWritersIgnoreUnusableValues) {
  ViewInParent host(100, 100);
  host.SetImage(50000, 10);
  // Zero, negative, NaN and 1e7 are each refused by both writers, leaving both axes at 100.
  for (double z : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 1e7}) {
    host.view->SetZoom(z);
    host.view->SetZoomX(z);
    EXPECT_EQ(host.view->ZoomX, 100) << z;
    EXPECT_EQ(host.view->ZoomY, 100) << z;
  }
}

struct FitCase {
  int imageWidth, imageHeight;
  bool fit, stretch, shrink;
  double zoom;
};

TEST(ViewCoreTest, FitRules) {
  // In a 200 x 200 view: 400 x 200 shrunk fits at 50 % (400 x 0.5 = 200); 50 x 25 stretched fits
  // at 400 % (50 x 4 = 200); 100000 x 10 would need 0.2 %, raised to 1 %.
  const FitCase cases[] = {
      {1, 1, true, false, false, 100},        // a 1 x 1 image keeps 100 %
      {50, 25, false, false, true, 100},      // shrink only, smaller: 100 %
      {400, 200, false, true, false, 100},    // stretch only, larger: 100 %
      {400, 200, false, false, true, 50},     // shrink only, larger: fits
      {50, 25, false, true, false, 400},      // stretch only, smaller: fits
      {100000, 10, true, false, false, 1},    // below 1 % becomes 1 %
  };
  for (const FitCase& c : cases) {
    ViewInParent host(200, 200);
    host.view->AutoFit = c.fit;
    host.view->AutoStretch = c.stretch;
    host.view->AutoShrink = c.shrink;
    host.SetImage(c.imageWidth, c.imageHeight);
    EXPECT_DOUBLE_EQ(host.view->ZoomX, c.zoom) << c.imageWidth << " x " << c.imageHeight;
    EXPECT_EQ(host.view->ZoomY, host.view->ZoomX);
  }
  ViewInParent host(200, 100);
  host.SetImage(400, 100);
  // The width limits: 200 / 400 = 50 %, and at 50 % the image fits, so no horizontal bar is shown.
  EXPECT_DOUBLE_EQ(host.view->GetIdealZoom(), 50);
  host.view->Fit();
  EXPECT_DOUBLE_EQ(host.view->ZoomX, 50);
  EXPECT_FALSE(host.view->HScrollBarShown);
  // With 0 as its first argument GetFitZoom gives 100.
  EXPECT_EQ(host.view->GetFitZoom(0, 10, 10, 10, true, true), 100);
}

TEST(ViewCoreTest, IsEmpty) {
  const struct {
    int w, h;
    bool empty;
  } cases[] = {{0, 0, true}, {1, 1, true}, {1, 5, false}, {5, 1, false}};
  TPictavoView view(nullptr);
  EXPECT_TRUE(view.IsEmpty());
  for (const auto& c : cases) {
    view.GetPVBitmap()->Allocate(c.w, c.h, pv24RGB);
    EXPECT_EQ(view.IsEmpty(), c.empty) << c.w << " x " << c.h;
  }
}

TEST(ViewCoreTest, BlankMakesOnePixelOfTheBackground) {
  {
    TPictavoView empty(nullptr);  // from no pixels at all
    empty.Blank();
    EXPECT_EQ(empty.GetPVBitmap()->GetWidth(), 1);
    EXPECT_EQ(empty.GetPVBitmap()->GetHeight(), 1);
  }
  ViewInParent host(100, 100);
  host.SetImage(30, 20);
  host.view->SetBackground(0x336699);
  host.view->Blank();
  EXPECT_EQ(host.view->GetPVBitmap()->GetWidth(), 1);
  EXPECT_EQ(host.view->GetPVBitmap()->GetHeight(), 1);
  const TPVRGB pixel = host.view->GetPVBitmap()->GetPixel24(0, 0);
  // Red comes from the low byte of the background colour and blue from the third.
  EXPECT_EQ(pixel.r, 0x99);
  EXPECT_EQ(pixel.b, 0x33);
  // ImageWidth follows, so Blank also runs the layout.
  EXPECT_EQ(host.view->ImageWidth, 1);
}

// A transition runs over the view at the size it had when it started: a new size or a blanked
// image ends it, the paint lock it took is given back, and the view lays out at its new size.
TEST(ViewCoreTest, AResizeOrBlankStopsARunningTransition) {
  enum Change { kResize, kBlank };
  for (const Change change : {kResize, kBlank}) {
    SCOPED_TRACE(change == kResize ? "resize" : "blank");
    ViewInParent host(200, 150);
    host.SetImage(40, 30);
    TPictavoView& view = *host.view;
    platform::TBitmap source, target;
    for (platform::TBitmap* picture : {&source, &target}) {
      ASSERT_TRUE(picture->SetPixelFormat(platform::pf24bit));
      ASSERT_TRUE(picture->SetSize(40, 30));
    }
    int stops = 0;
    view.SetOnTransitionStop([&](TObject*) { ++stops; });
    // Long enough that it cannot end by itself while the test runs.
    ASSERT_TRUE(view.Transitions->Start(1, source, target, 600000, pvtLinear, false));
    ASSERT_TRUE(view.Transitions->Running);
    // A running transition holds one paint lock; the test later checks it is given back.
    ASSERT_EQ(view.PaintLock, 1);
    if (change == kResize)
      view.SetBounds(0, 0, 260, 180);
    else
      view.Blank();
    EXPECT_FALSE(view.Transitions->Running);
    EXPECT_FALSE(view.Transitions->Timer->GetEnabled());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(view.PaintLock, 0);
    // After Blank the view lays out at its old 200; after the resize at the new 260.
    EXPECT_EQ(view.GetViewWidth(), change == kResize ? 260 : 200);
  }
}

// A view that counts its layout passes.
class CountingView : public TPictavoView {
 public:
  CountingView() : TPictavoView(nullptr) {}
  void Update() override {
    ++updates;
    TPictavoView::Update();
  }
  int updates = 0;
};

TEST(ViewCoreTest, NestedPassShowsBothBarsAndNoThird) {
  QWidget parent;
  auto* view = new CountingView;
  view->setParent(&parent);
  view->SetBorderStyle(platform::bsNone);
  view->SetBounds(0, 0, 200, 200);
  parent.show();
  // Only the vertical bar is needed at first; it narrows the client area below the width.
  view->GetPVBitmap()->Allocate(195, 400, pv24RGB);
  view->updates = 0;
  view->Update();
  EXPECT_TRUE(view->VScrollBarShown);
  EXPECT_TRUE(view->HScrollBarShown);
  EXPECT_EQ(view->updates, 2);
  EXPECT_TRUE(view->ScrollBarWidget(platform::SB_HORZ)->isVisible());
  EXPECT_TRUE(view->ScrollBarWidget(platform::SB_VERT)->isVisible());
}

// A view being loaded from a form takes an image of its size in the background colour.
class LoadingView : public TPictavoView {
 public:
  LoadingView() : TPictavoView(nullptr) {}
  // csLoading is the state a form loader sets; SetBounds sizes the image only while it is set.
  void SetLoading(bool loading) {
    if (loading)
      State_.Include(platform::csLoading);
    else
      State_.Exclude(platform::csLoading);
  }
};

TEST(ViewCoreTest, SetBoundsWhileLoadingSizesTheImage) {
  LoadingView view;
  view.SetBackground(0x00FF00);
  view.SetBounds(0, 0, 30, 20);
  // Without csLoading the image stays empty.
  EXPECT_EQ(view.GetPVBitmap()->GetWidth(), 0);  // not while running
  view.SetLoading(true);
  view.SetBounds(0, 0, 30, 20);
  view.SetLoading(false);
  ASSERT_EQ(view.GetPVBitmap()->GetWidth(), 30);
  EXPECT_EQ(view.GetPVBitmap()->GetHeight(), 20);
  // The image is filled with the background: green full, red zero.
  EXPECT_EQ(view.GetPVBitmap()->GetPixel24(29, 19).g, 0xFF);
  EXPECT_EQ(view.GetPVBitmap()->GetPixel24(29, 19).r, 0);
}

// A new image size reaches the selection mask.
TEST(ViewCoreTest, UpdateFollowsTheImageSize) {
  ViewInParent host(100, 100);
  host.SetImage(20, 10);
  EXPECT_EQ(host.view->SelectionMask->Width, 20);
  EXPECT_EQ(host.view->SelectionMask->Height, 10);
  // The bitmap changes behind the view's back; Update sees the new width and resizes the selection
  // mask and the cached sizes.
  host.view->GetPVBitmap()->SetWidth(30);
  host.view->Update();
  EXPECT_EQ(host.view->SelectionMask->Width, 30);
  EXPECT_EQ(host.view->SelectionMask->Height, 10);
  EXPECT_EQ(host.view->LastBitmapWidth, 30);
  EXPECT_EQ(host.view->ImageWidth, 30);
}

TEST(ViewCoreTest, NoBarsWithSsNone) {
  ViewInParent host(100, 100);
  host.view->SetScrollBars(ssNone);
  host.SetImage(1000, 1000);
  EXPECT_FALSE(host.view->HScrollBarShown);
  EXPECT_FALSE(host.view->VScrollBarShown);
  EXPECT_FALSE(host.view->ScrollBarState(platform::SB_HORZ).Visible);
  int32_t maxX = 0;
  int32_t maxY = 0;
  host.view->GetMaxViewXY(maxX, maxY);
  // Without bars the range is the image beyond the client: 1000 - 100 = 900, and SetViewXY clamps
  // 5000 to it.
  EXPECT_EQ(maxX, 900);  // no pixel beyond the image without bars
  host.view->SetViewXY(5000, 5000);
  EXPECT_EQ(host.view->ViewX, 900);
}

TEST(ViewCoreTest, NarrowImageHasNoHorizontalRange) {
  ViewInParent host(100, 100);
  host.SetImage(50, 1000);
  int32_t maxX = 0;
  int32_t maxY = 0;
  host.view->GetMaxViewXY(maxX, maxY);
  EXPECT_EQ(maxX, 0);
  EXPECT_GT(maxY, 0);
  // CanScroll is true with only a vertical range.
  EXPECT_TRUE(host.view->CanScroll());
}

struct WheelCase {
  uint8_t action, variation;
  int32_t value;
  bool invert, autoFit;
  int32_t delta;
  double zoom;
};

TEST(ViewCoreTest, WheelZooms) {
  // At 100 % each zooming case moves by its value: 108, 92, 130; a negative delta zooms in,
  // InvertWheel swaps the direction, and action 0 ignores the wheel.
  const WheelCase cases[] = {
      {2, 1, 8, false, false, -120, 108},  // toward the user: in
      {2, 1, 8, false, false, 120, 92},    // away: out
      {2, 1, 8, true, false, 120, 108},    // inverted
      {2, 0, 30, false, false, -120, 130},
      {2, 1, 8, false, true, -120, 100},   // AutoFit: nothing
      {0, 1, 8, false, false, -120, 100},  // no action
  };
  for (const WheelCase& c : cases) {
    ViewInParent host(300, 300);
    host.SetImage(100, 100);
    host.view->MouseWheelParams->Action = c.action;
    host.view->MouseWheelParams->Variation = c.variation;
    host.view->MouseWheelParams->Value = c.value;
    host.view->MouseWheelParams->InvertWheel = c.invert;
    if (c.autoFit) {
      host.view->AutoFit = true;
      host.view->AutoShrink = false;
      host.view->Update();
      host.view->SetZoom(100);
    }
    host.view->WMMouseWheel(c.delta, 10, 10, false);
    if (c.autoFit) {
      // With AutoFit the wheel must not give the plain 108.
      EXPECT_NE(host.view->ZoomX, 108);
    } else {
      EXPECT_DOUBLE_EQ(host.view->ZoomX, c.zoom) << int(c.action) << " " << c.delta;
    }
  }
}

TEST(ViewCoreTest, WheelZoomEventsMayChangeTheZoom) {
  ViewInParent host(300, 300);
  host.SetImage(100, 100);
  // OnZoomIn gets the new zoom by reference and may replace it; 150 wins over 108.
  host.view->OnZoomIn = [](TObject*, double& z) { z = 150; };
  host.view->WMMouseWheel(-120, 0, 0, false);
  EXPECT_DOUBLE_EQ(host.view->ZoomX, 150);
}

TEST(ViewCoreTest, WheelScrollsATallNarrowImage) {
  ViewInParent host(100, 100);
  host.SetImage(10, 100000);
  host.view->MouseWheelParams->Action = 1;
  host.view->MouseWheelParams->Variation = 1;
  host.view->MouseWheelParams->Value = 50;
  // Action 1 scrolls; variation 1 with value 50 moves half the view height per notch.
  const int32_t page = host.view->GetViewHeight() / 2;
  host.view->WMMouseWheel(-120, 5, 5, false);
  EXPECT_EQ(host.view->ViewY, page);
  EXPECT_EQ(host.view->ViewX, 0);
  // 3000 notches would pass the end, so ViewY stops at maxY.
  for (int i = 0; i < 3000; ++i) host.view->WMMouseWheel(-120, 5, 5, false);
  int32_t maxX = 0;
  int32_t maxY = 0;
  host.view->GetMaxViewXY(maxX, maxY);
  EXPECT_EQ(host.view->ViewY, maxY);
  host.view->MouseWheelParams->Variation = 0;
  host.view->MouseWheelParams->Value = 3;
  // Variation 0 moves by the value in pixels, and a positive delta scrolls back: maxY - 3.
  host.view->WMMouseWheel(120, 5, 5, false);
  EXPECT_EQ(host.view->ViewY, maxY - 3);
}

TEST(ViewCoreTest, WheelZoomsAtAPointerLeftOfTheView) {
  ViewInParent host(200, 200);
  host.SetImage(1000, 1000);
  host.view->MouseWheelParams->ZoomAtMouse = true;
  // A pointer 30 pixels left of the view still zooms to 108, and ViewX clamps at 0 instead of
  // going negative.
  host.view->WMMouseWheel(-120, -30, 50, false);
  EXPECT_DOUBLE_EQ(host.view->ZoomX, 108);
  EXPECT_EQ(host.view->ViewX, 0);
}

struct StepCase {
  double zoom;
  int32_t code;
  int32_t lineStep, pageStep;
  int32_t from, to;
};

TEST(ViewCoreTest, ScrollBarSteps) {
  // A default line is one image pixel on screen but at least 1: 1 at 50 %, 4 at 400 %; 3 lines at
  // 400 % are 12; a default page at 100 % is the 100-pixel client; page 5 at 200 % is 10;
  // SB_ENDSCROLL moves nothing.
  const StepCase cases[] = {
      {50, platform::SB_LINEDOWN, -1, -1, 10, 11},
      {400, platform::SB_LINEDOWN, -1, -1, 10, 14},
      {400, platform::SB_LINEUP, -1, -1, 10, 6},
      {400, platform::SB_LINEDOWN, 3, -1, 10, 22},
      {100, platform::SB_PAGEDOWN, -1, -1, 10, 110},
      {200, platform::SB_PAGEUP, -1, 5, 30, 20},
      {100, platform::SB_TOP, -1, -1, 30, 0},
      {100, platform::SB_ENDSCROLL, -1, -1, 30, 30},
  };
  for (const StepCase& c : cases) {
    ViewInParent host(100, 100);
    // Only the horizontal bar, so no vertical bar narrows the 100-pixel client that a page uses.
    host.view->SetScrollBars(ssHorizontal);
    host.SetImage(2000, 10);
    host.view->SetZoom(c.zoom);
    host.view->HScrollBarParams->LineStep = c.lineStep;
    host.view->HScrollBarParams->PageStep = c.pageStep;
    host.view->SetViewX(c.from);
    ASSERT_EQ(host.view->ViewX, c.from);
    host.view->WMHScroll(c.code, 0);
    EXPECT_EQ(host.view->ViewX, c.to) << c.zoom << " code " << c.code;
  }
  ViewInParent host(100, 100);
  host.SetImage(2000, 10);
  int32_t maxX = 0;
  int32_t maxY = 0;
  host.view->GetMaxViewXY(maxX, maxY);
  host.view->WMHScroll(platform::SB_BOTTOM, 0);
  EXPECT_EQ(host.view->ViewX, maxX);
  // The bar holds ViewX divided by HScrollScale, cast to an integer.
  EXPECT_EQ(platform::GetScrollPos(host.view, platform::SB_HORZ),
            static_cast<int32_t>(maxX / host.view->HScrollScale));
}

TEST(ViewCoreTest, ThumbTrackingFollowsTheSetting) {
  ViewInParent host(100, 100);
  host.SetImage(2000, 2000);
  host.view->VScrollBarParams->Tracking = false;
  const int32_t pos = 30000;
  // Without tracking a thumb drag is ignored and only the release moves the view, to pos times
  // VScrollScale rounded to the nearest pixel.
  host.view->WMVScroll(platform::SB_THUMBTRACK, pos);
  EXPECT_EQ(host.view->ViewY, 0);
  host.view->WMVScroll(platform::SB_THUMBPOSITION, pos);
  EXPECT_EQ(host.view->ViewY, static_cast<int32_t>(std::nearbyint(pos * host.view->VScrollScale)));
  host.view->VScrollBarParams->Tracking = true;
  host.view->WMVScroll(platform::SB_THUMBTRACK, 0);
  EXPECT_EQ(host.view->ViewY, 0);
}

TEST(ViewCoreTest, ZoomingInFromAFittingImageKeepsTheOrigin) {
  ViewInParent host(200, 200);
  host.SetImage(100, 100);
  host.view->SetZoom(400);
  // At 100 % the image fitted, so there was no centre to keep and 400 % starts at the origin.
  EXPECT_EQ(host.view->ViewX, 0);
  EXPECT_EQ(host.view->ViewY, 0);
  host.view->SetZoom(800);
  EXPECT_GT(host.view->ViewX, 0);  // now there was a range to keep the centre in
}

// Sets only the box and the flag; the 100 x 50 case shows both edges are inside the box.
void SelectBox(TPictavoView& view, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  view.Selected = true;
  view.SelectionMask->BoxLeft = left;
  view.SelectionMask->BoxTop = top;
  view.SelectionMask->BoxRight = right;
  view.SelectionMask->BoxBottom = bottom;
}

TEST(ViewCoreTest, ZoomSelection) {
  {
    ViewInParent host(400, 400);
    host.SetImage(800, 800);
    // A box 1 pixel wide leaves the zoom and the selection as they were.
    SelectBox(*host.view, 10, 10, 10, 60);  // 1 pixel wide
    host.view->ZoomSelection(true, true);
    EXPECT_EQ(host.view->ZoomX, 100);
    EXPECT_TRUE(host.view->Selected);
  }
  ViewInParent host(400, 400);
  host.SetImage(800, 800);
  SelectBox(*host.view, 200, 300, 299, 349);  // 100 x 50
  int fired = 0;
  host.view->OnZoomIn = [&fired](TObject*, double&) { ++fired; };
  host.view->ZoomSelection(true, true);
  // The width limits: 400 / 100 is four times, against 400 / 50, eight, for the height.
  EXPECT_DOUBLE_EQ(host.view->ZoomX, 400);
  EXPECT_DOUBLE_EQ(host.view->ZoomY, 400);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(host.view->Selected);
  // The selection lands in the middle of the client area (beside the bars now shown).
  EXPECT_EQ(host.view->ViewX, 800 - (host.view->GetViewWidth() - 400) / 2);
  EXPECT_EQ(host.view->ViewY, 1200 - (host.view->GetViewHeight() - 200) / 2);
}

TEST(ViewCoreTest, Locks) {
  QWidget parent;
  auto* view = new CountingView;
  view->setParent(&parent);
  parent.show();
  view->updates = 0;
  // The update lock counts: two locks need two unlocks before the held-back Update runs; an unlock
  // at zero stays at zero, and UnlockUpdateSilently drops a level without running it.
  view->LockUpdate();
  view->LockUpdate();
  view->GetPVBitmap()->Allocate(30, 30, pv24RGB);
  view->Update();
  EXPECT_EQ(view->ImageWidth, 0);  // Update returned at once
  view->UnlockUpdate();
  EXPECT_EQ(view->ImageWidth, 0);
  view->UnlockUpdate();
  EXPECT_EQ(view->ImageWidth, 30);
  view->UnlockUpdate();  // never below 0
  EXPECT_EQ(view->UpdateLock, 0);
  view->LockUpdate();
  view->UnlockUpdateSilently();
  EXPECT_EQ(view->UpdateLock, 0);
  view->LockPaint();
  view->LockPaint();
  const int before = view->updates;
  // UnlockPaintSilently returns the levels left; UnlockPaint at the last level runs exactly one
  // Update.
  EXPECT_EQ(view->UnlockPaintSilently(), 1);
  EXPECT_EQ(view->UnlockPaint(), 0);
  EXPECT_EQ(view->updates, before + 1);
  EXPECT_EQ(view->UnlockPaintSilently(), 0);
}

TEST(ViewCoreTest, ScrollingStartsTheDelays) {
  ViewInParent host(100, 100);
  host.SetImage(1000, 1000);
  host.view->DelayZoomFilter = true;
  host.view->ZoomFilter = rfNone;
  // With rfNone the filter delay stays 0 while the ants delay starts at 2; a real filter at 200 %
  // starts the filter delay at 4.
  host.view->SetViewXY(10, 10);
  EXPECT_EQ(host.view->FilterDelayCount, 0);
  EXPECT_EQ(host.view->AntsDelayCount, 2);
  host.view->ZoomFilter = rfTriangle;
  host.view->SetZoom(200);
  host.view->SetViewXY(40, 40);
  EXPECT_EQ(host.view->FilterDelayCount, 4);
}

TEST(ViewCoreTest, GlideStopsShortOfTheTarget) {
  ViewInParent host(100, 100);
  host.SetImage(2000, 2000);
  std::vector<int32_t> path;
  host.view->OnViewChange = [&](TObject*, int32_t) { path.push_back(host.view->ViewX); };
  host.view->StartSmoothScroll(800, 0);
  ASSERT_NE(host.view->SmoothScrollTimer, nullptr);
  EXPECT_EQ(host.view->SmoothScrollTimer->GetInterval(), 30u);
  // The first step runs at once and covers an eighth of the distance, from SmoothScrollDivisor 8:
  // 800 / 8 = 100.
  EXPECT_EQ(host.view->ViewX, 100);  // one step at once: an eighth of the way
  for (int i = 0; i < 200 && host.view->SmoothScrollTimer != nullptr; ++i)
    host.view->SmoothScrollTimer->Tick();
  EXPECT_EQ(host.view->SmoothScrollTimer, nullptr);
  // Each tick moves the view forward and the glide ends within 4 pixels short of 800, freeing the
  // timer.
  EXPECT_GE(host.view->ViewX, 800 - 4);
  EXPECT_LT(host.view->ViewX, 800);
  for (size_t i = 1; i < path.size(); ++i) EXPECT_GT(path[i], path[i - 1]);
  // A new glide starts from where the last one stopped.
  host.view->StartSmoothScroll(0, 0);
  EXPECT_LT(host.view->ViewX, 800 - 4);
}

TEST(ViewCoreTest, ScrollWithoutShownBarsLeavesTheBarsAlone) {
  ViewInParent host(100, 100);
  host.view->SetScrollBars(ssNone);
  host.SetImage(1000, 1000);
  // ScrollBars is changed without a layout pass, so the bars were never set up and their scale is
  // 0.
  host.view->ScrollBars = ssBoth;  // bars allowed now, but never set up: scale 0
  host.view->SetViewXY(50, 50);
  EXPECT_EQ(host.view->ViewX, 50);
  // The view still scrolls, but the bar position stays 0.
  EXPECT_EQ(platform::GetScrollPos(host.view, platform::SB_HORZ), 0);
}

}  // namespace
}  // namespace calmora

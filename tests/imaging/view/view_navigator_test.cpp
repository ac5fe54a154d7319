// The navigator link: a 200 x 160 navigator over a 1000 x 800 image shows the main view's
// visible area as its selection, follows the main view's scrolling and drives it back; layer
// switches, removals, loads and external bitmaps keep both views on a living bitmap; a caller's
// bitmap stays the caller's.
#include <gtest/gtest.h>

#include <memory>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pv_layer.h"
#include "tests/imaging/view/view_test_support.h"

namespace calmora {
namespace {

struct Box {
  int32_t x1, y1, x2, y2;
  friend bool operator==(const Box&, const Box&) = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.x1 << ", " << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ")";
}

class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.SetImage(1000, 800);
    Stripes(*main.view->CurrentBitmap);
    main.view->SetNavigator(nav.view);
  }
  static void Stripes(TPVBitmap& b) {
    for (int32_t y = 0; y < b.GetHeight(); ++y)
      for (int32_t x = 0; x < b.GetWidth() * 3; ++x)
        b.GetScanline(y)[x] = static_cast<uint8_t>((x / 30 + y / 20) * 40);
  }
  // The navigator's selection, in bitmap pixels, right and bottom exclusive.
  Box Selection() {
    TPictavoView& n = *nav.view;
    return {n.GetSelX1(), n.GetSelY1(), n.GetSelX2() + 1, n.GetSelY2() + 1};
  }
  // What the main view shows at a zoom of 100 %: its client area over the image.
  Box ClientArea() {
    TPictavoView& m = *main.view;
    return {m.ViewX, m.ViewY, m.ViewX + m.GetViewWidth(), m.ViewY + m.GetViewHeight()};
  }
  void PaintBoth() {
    main.view->Paint();
    nav.view->Paint();
  }
  test::ViewInParent main{300, 200};
  test::ViewInParent nav{200, 160};
};

TEST_F(NavigatorTest, TheNavigatorShowsTheMainBitmapFitted) {
  TPictavoView& n = *nav.view;
  EXPECT_EQ(n.CurrentBitmap, main.view->CurrentBitmap);
  EXPECT_FALSE(n.GetCurrentLayerObject()->OwnsBitmap);
  EXPECT_TRUE(n.AutoFit);
  EXPECT_EQ(n.GetMouseInteract(), MouseInteractBit(miSelect));
  EXPECT_EQ(n.SelectionBase, pvsbBitmap);
  EXPECT_EQ(n.SelectionOptions, SelectionOptionBit(pvsoMoveable) | SelectionOptionBit(pvsoCanScroll));
  EXPECT_EQ(n.SelectionAspectRatio, 0);
  EXPECT_EQ(n.ImageWidth, 1000);
  EXPECT_LT(n.ZoomX, 20.5);  // the whole image inside 200 x 160
  EXPECT_EQ(main.view->Navigator, nav.view);
}

TEST_F(NavigatorTest, ItsSelectionIsTheClientAreaAndFollowsScrolling) {
  EXPECT_EQ(Selection(), ClientArea());
  EXPECT_EQ(nav.view->SelectionFixedWidth, main.view->GetViewWidth());
  EXPECT_EQ(nav.view->SelectionFixedHeight, main.view->GetViewHeight());
  int changes = 0;
  main.view->OnViewChange = [&](TObject*, int32_t) { ++changes; };
  main.view->SetViewXY(250, 100);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(main.view->ViewX, 250);
  EXPECT_EQ(Selection(), ClientArea());
  main.view->SetViewXY(640, 577);
  EXPECT_EQ(Selection(), ClientArea());
}

TEST_F(NavigatorTest, MovingItsSelectionScrollsTheMainViewByTheHorizontalZoom) {
  TPictavoView& m = *main.view;
  m.SetZoomX(200);
  m.SetZoomY(150);
  m.Update();
  int changes = 0;
  m.OnViewChange = [&](TObject*, int32_t) { ++changes; };
  int navChanges = 0;
  nav.view->OnViewChange = [&](TObject*, int32_t) { ++navChanges; };
  nav.view->Select(101, 57, 201, 157, 0);
  ASSERT_TRUE(nav.view->OnSelectionChanging);
  nav.view->OnSelectionChanging(nav.view);  // what dragging the selection fires
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.ViewX, 202);
  EXPECT_EQ(m.ViewY, 114);  // 57 x 200 %, not x 150 %
  // The navigator was not moved back while it drove.
  EXPECT_EQ(nav.view->GetSelX1(), 101);
  EXPECT_EQ(navChanges, 0);
}

TEST_F(NavigatorTest, SwitchingAndRemovingLayersKeepsBothViewsOnALivingBitmap) {
  TPictavoView& m = *main.view;
  for (int i = 0; i < 3; ++i) {
    m.LayersAdd();
    m.CurrentBitmap->Allocate(300 + 100 * i, 200, pv24RGB);
    Stripes(*m.CurrentBitmap);
    PaintBoth();
    EXPECT_EQ(nav.view->CurrentBitmap, m.CurrentBitmap);
  }
  for (int32_t index : {0, 2, 1, 3, 0}) {
    m.SetLayersCurrent(index);
    PaintBoth();
    EXPECT_EQ(nav.view->CurrentBitmap, m.CurrentBitmap) << index;
  }
  // The current layer removed, layer 0 among them, down to one layer.
  m.SetLayersCurrent(3);
  m.LayersRemove(3);
  PaintBoth();
  EXPECT_EQ(nav.view->CurrentBitmap, m.CurrentBitmap);
  m.SetLayersCurrent(0);
  m.LayersRemove(0);
  PaintBoth();
  EXPECT_EQ(nav.view->CurrentBitmap, m.CurrentBitmap);
  m.LayersRemove(0);
  PaintBoth();
  EXPECT_EQ(m.GetLayersCount(), 1);
  EXPECT_EQ(nav.view->CurrentBitmap, m.CurrentBitmap);
  EXPECT_EQ(Selection().x1, 0);
}

TEST_F(NavigatorTest, ClearingAndLoadingLayersKeepTheNavigatorOnALivingBitmap) {
  TPictavoView& m = *main.view;
  m.LayersAdd();
  m.CurrentBitmap->Allocate(400, 300, pv24RGB);
  m.LayersAdd();
  m.CurrentBitmap->Allocate(200, 100, pv24RGB);
  TMemoryStream stream;
  m.SaveLayersToStream(&stream, -1);
  m.SetLayersCurrent(1);
  m.LayersClear();
  PaintBoth();
  EXPECT_EQ(nav.view->CurrentBitmap, m.CurrentBitmap);
  m.LayersAdd();
  m.LayersAdd();
  PaintBoth();
  stream.SetPosition(0);
  ASSERT_TRUE(m.LoadLayersFromStream(&stream));
  PaintBoth();
  EXPECT_EQ(m.GetLayersCount(), 3);
  EXPECT_EQ(nav.view->CurrentBitmap, m.CurrentBitmap);
}

TEST_F(NavigatorTest, AnExternalBitmapOfTheMainViewReachesTheNavigator) {
  TPVBitmap own;
  own.Allocate(640, 480, pv24RGB);
  main.view->SetExternalBitmap(&own);
  PaintBoth();
  EXPECT_EQ(nav.view->CurrentBitmap, &own);
  main.view->SetExternalBitmap(nullptr);
  PaintBoth();
  EXPECT_EQ(nav.view->CurrentBitmap, main.view->CurrentBitmap);
  EXPECT_NE(nav.view->CurrentBitmap, &own);
  EXPECT_EQ(own.GetWidth(), 640);
}

TEST_F(NavigatorTest, DestroyingTheNavigatorClearsTheLink) {
  delete nav.view;
  EXPECT_EQ(main.view->Navigator, nullptr);
  main.view->SetViewXY(100, 100);
  main.view->Paint();
  EXPECT_EQ(main.view->ViewX, 100);
}

TEST_F(NavigatorTest, UnlinkingGivesTheNavigatorABitmapOfItsOwn) {
  TPVBitmap* shared = main.view->CurrentBitmap;
  main.view->SetNavigator(nullptr);
  EXPECT_EQ(main.view->Navigator, nullptr);
  EXPECT_NE(nav.view->CurrentBitmap, shared);
  EXPECT_TRUE(nav.view->GetCurrentLayerObject()->OwnsBitmap);
  EXPECT_FALSE(nav.view->OnSelectionChanging);
  nav.view->Paint();
  // Destroying the main view while linked does the same.
  main.view->SetNavigator(nav.view);
  delete main.view;
  EXPECT_TRUE(nav.view->GetCurrentLayerObject()->OwnsBitmap);
  nav.view->Update();
  nav.view->Paint();
}

TEST_F(NavigatorTest, AnotherNavigatorReplacesTheFirst) {
  test::ViewInParent second(120, 100);
  main.view->SetNavigator(second.view);
  EXPECT_EQ(main.view->Navigator, second.view);
  EXPECT_NE(nav.view->CurrentBitmap, main.view->CurrentBitmap);
  EXPECT_EQ(second.view->CurrentBitmap, main.view->CurrentBitmap);
  delete nav.view;  // no longer linked: nothing changes
  EXPECT_EQ(main.view->Navigator, second.view);
}

// ---- The caller's bitmap ----

TEST(ExternalBitmapTest, NilKeepsTheCallersBitmapAndGivesAnOwnedOne) {
  test::ViewInParent v;
  TPVBitmap caller;
  caller.Allocate(30, 20, pv24RGB);
  caller.GetScanline(3)[6] = 0x5A;
  v.view->SetExternalBitmap(&caller);  // the view's own first bitmap is freed here, once
  EXPECT_EQ(v.view->CurrentBitmap, &caller);
  EXPECT_FALSE(v.view->GetCurrentLayerObject()->OwnsBitmap);
  EXPECT_EQ(v.view->ImageWidth, 30);
  v.view->Paint();
  v.view->SetExternalBitmap(nullptr);
  EXPECT_NE(v.view->CurrentBitmap, &caller);
  EXPECT_TRUE(v.view->GetCurrentLayerObject()->OwnsBitmap);
  EXPECT_EQ(v.view->GetTBitmap(), nullptr);
  EXPECT_EQ(caller.GetWidth(), 30);
  EXPECT_EQ(caller.GetScanline(3)[6], 0x5A);
  // Nil again replaces (and frees) the owned empty bitmap; the caller's stays untouched.
  v.view->SetExternalBitmap(nullptr);
  v.view->Paint();
  EXPECT_EQ(caller.GetScanline(3)[6], 0x5A);
}

TEST(ExternalBitmapTest, ReplacingAnOwnedBitmapOfAnotherLayerFreesItOnce) {
  test::ViewInParent v;
  v.SetImage(40, 30);
  v.view->LayersAdd();
  v.view->CurrentBitmap->Allocate(10, 10, pv24RGB);
  TPVBitmap first, second;
  first.Allocate(12, 12, pv24RGB);
  second.Allocate(14, 14, pv24RGB);
  v.view->SetExternalBitmap(&first);
  v.view->SetExternalBitmap(&second);  // the caller's first is not freed
  EXPECT_EQ(first.GetWidth(), 12);
  v.view->SetExternalBitmap(&second);  // the same again: nothing
  EXPECT_EQ(v.view->CurrentBitmap, &second);
  v.view->SetLayersCurrent(0);
  v.view->Paint();
}

TEST(ExternalBitmapTest, NothingWithoutACurrentLayer) {
  test::ViewInParent v;
  TPVBitmap caller;
  v.view->CurrentLayer = -1;
  TPVBitmap* before = v.view->CurrentBitmap;
  v.view->SetExternalBitmap(&caller);
  EXPECT_EQ(v.view->CurrentBitmap, before);
  v.view->CurrentLayer = 0;
}

}  // namespace
}  // namespace calmora

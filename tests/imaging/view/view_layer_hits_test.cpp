// Hit tests of layers and their grips, and the client <-> layer bitmap conversions.
#include <gtest/gtest.h>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pv_layer.h"
#include "tests/imaging/view/view_test_support.h"

namespace calmora {
namespace {

class LayerHitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture has a 100 x 100 image and a 20 x 10 layer at (30, 40) shown 40 wide. The client
    // rectangles are set only after Lay, so the conversions see the laid-out view.
    v.SetImage(100, 100);
    view().LayersAdd();
    view().CurrentBitmap->Allocate(20, 10, pv24RGB);
    TPVLayer& top = *view().Layers[1];
    top.PosX = 30;
    top.PosY = 40;
    top.Width = 40;  // shown twice as wide as the bitmap
    v.Lay();
    // Right and bottom are inclusive, hence the last pixel, one before the conversion of the
    // bitmap's width or height.
    top.ClientRect = {top.ConvXBmp2Scr(0), top.ConvYBmp2Scr(0), top.ConvXBmp2Scr(20) - 1,
                      top.ConvYBmp2Scr(10) - 1};
    TPVLayer& base = *view().Layers[0];
    base.ClientRect = {base.ConvXBmp2Scr(0), base.ConvYBmp2Scr(0), base.ConvXBmp2Scr(100) - 1,
                       base.ConvYBmp2Scr(100) - 1};
  }
  TPictavoView& view() { return *v.view; }
  test::ViewInParent v{200, 200};
};

TEST_F(LayerHitsTest, ConversionsFollowPositionAndDisplaySize) {
  const TPVLayer& top = *view().Layers[1];
  const TPVLayer& base = *view().Layers[0];
  // At this layout a screen offset between layers equals PosX and PosY.
  EXPECT_EQ(top.ConvXBmp2Scr(0) - base.ConvXBmp2Scr(0), 30);
  EXPECT_EQ(top.ConvYBmp2Scr(0) - base.ConvYBmp2Scr(0), 40);
  // Width 40 over a 20-pixel bitmap doubles x: 10 pixels span 20. Height is not set, so y stays
  // 1:1.
  EXPECT_EQ(top.ConvXBmp2Scr(10) - top.ConvXBmp2Scr(0), 20);  // doubled width
  EXPECT_EQ(top.ConvYBmp2Scr(5) - top.ConvYBmp2Scr(0), 5);
  // Going to the screen and back returns every pixel despite the doubling.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(top.ConvXScr2Bmp(top.ConvXBmp2Scr(x)), x);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(top.ConvYScr2Bmp(top.ConvYBmp2Scr(y)), y);
  // A layer without a bitmap converts any point to 0.
  TPVLayer empty(&view(), nullptr, false);
  EXPECT_EQ(empty.ConvXScr2Bmp(50), 0);
  EXPECT_EQ(empty.ConvYScr2Bmp(50), 0);
}

TEST_F(LayerHitsTest, LayerAtSkipsTransparentHiddenAndUnselectableLayers) {
  TPVLayer& top = *view().Layers[1];
  TPVBitmap* alpha = top.Bitmap->GetAlphaChannel();
  // One transparent pixel at bitmap (3, 2); a hit there falls through to layer 0.
  alpha->GetScanline(2)[3] = 0;
  const int32_t clearX = top.ConvXBmp2Scr(3), clearY = top.ConvYBmp2Scr(2);
  const int32_t solidX = top.ConvXBmp2Scr(10), solidY = top.ConvYBmp2Scr(5);
  EXPECT_EQ(view().LayerAt(solidX, solidY, true), 1);
  EXPECT_EQ(view().LayerAt(clearX, clearY, true), 0);
  view().SelectionOptions |= 1u << 7;  // transparent pixels select too
  EXPECT_EQ(view().LayerAt(clearX, clearY, true), 1);
  // With the third argument true an unselectable layer is skipped; with false it is still found
  // until it is hidden.
  top.Selectable = false;
  EXPECT_EQ(view().LayerAt(solidX, solidY, true), 0);
  EXPECT_EQ(view().LayerAt(solidX, solidY, false), 1);
  top.Visible = false;
  EXPECT_EQ(view().LayerAt(solidX, solidY, false), 0);
  // A point outside every layer gives -1.
  EXPECT_EQ(view().LayerAt(-50, -50, false), -1);
}

TEST_F(LayerHitsTest, PointInLayerIncludesEdgesAndFollowsRotatedCorners) {
  TPVLayer& top = *view().Layers[1];
  // The client rectangle is inclusive: (50, 60) is inside and (51, 60) is not. Index -1 is never
  // inside.
  top.ClientRect = {10, 20, 50, 60};
  EXPECT_TRUE(view().IsPointInLayer(50, 60, 1));
  EXPECT_TRUE(view().IsPointInLayer(10, 20, 1));
  EXPECT_FALSE(view().IsPointInLayer(51, 60, 1));
  EXPECT_FALSE(view().IsPointInLayer(30, 30, -1));
  // With a rotation the drawn corners decide instead. (5, 5) lies in their 0..60 bounding box, but
  // |5 - 30| + |5 - 30| = 50 exceeds the diamond's 30.
  top.Rotate = 45;
  top.DrawnCorners[0] = {30, 0};
  top.DrawnCorners[1] = {60, 30};
  top.DrawnCorners[2] = {30, 60};
  top.DrawnCorners[3] = {0, 30};
  EXPECT_TRUE(view().IsPointInLayer(30, 30, 1));
  EXPECT_FALSE(view().IsPointInLayer(5, 5, 1));  // inside the box, outside the diamond
  top.Visible = false;
  EXPECT_FALSE(view().IsPointInLayer(30, 30, 1));
}

TEST_F(LayerHitsTest, GripsSitOnCornersSidesAndRotationCentre) {
  TPVLayer& top = *view().Layers[1];
  top.ClientRect = {10, 20, 50, 60};
  // Nine grips: corners top-left, top-right, bottom-right and bottom-left, then the left, right,
  // top and bottom side midpoints, then the rotation centre.
  TRect r[9];
  view().LayerGripRects(1, r);
  const TPoint centres[8] = {{10, 20}, {50, 20}, {50, 60}, {10, 60},
                             {10, 40}, {50, 40}, {30, 20}, {30, 60}};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(r[i], (TRect{centres[i].x - 5, centres[i].y - 5, centres[i].x + 5, centres[i].y + 5}))
        << i;
  // The rotation grip sits on the bitmap's middle, (10, 5), converted to the screen.
  const int32_t cx = top.ConvXBmp2Scr(10), cy = top.ConvYBmp2Scr(5);
  EXPECT_EQ(r[8], (TRect{cx - 5, cy - 5, cx + 5, cy + 5}));
  // (x, y, grip): the first containing grip wins, edges included.
  for (auto [x, y, grip] :
       {std::tuple{10, 20, 1}, {55, 65, 3}, {30, 15, 7}, {45, 40, 6}, {0, 0, 0}, {56, 60, 0}}) {
    // Points on the rotation grip are skipped, since it could contain them too. LayerGripAt
    // returns the grip index plus one, and 0 for none: (55, 65) is grip 2 and (56, 60) lies just
    // right of it.
    if (x == cx && y == cy) continue;
    EXPECT_EQ(view().LayerGripAt(x, y), grip) << x << "," << y;
  }
  top.Rotate = 45;
  top.DrawnCorners[0] = {30, 0};
  top.DrawnCorners[1] = {60, 30};
  top.DrawnCorners[2] = {30, 60};
  top.DrawnCorners[3] = {0, 30};
  view().LayerGripRects(1, r);
  // Rotated, the corner grips sit on the drawn corners, and each side grip sits at the midpoint of
  // its two corners. Corner 1 (60, 30) gives 55..65, 25..35, and corners 0 and 3 give the midpoint
  // (15, 15).
  EXPECT_EQ(r[1], (TRect{55, 25, 65, 35}));
  EXPECT_EQ(r[4], (TRect{10, 10, 20, 20}));  // left side: corners 0 and 3
  EXPECT_EQ(r[7], (TRect{10, 40, 20, 50}));  // bottom side: corners 3 and 2
}

}  // namespace
}  // namespace calmora

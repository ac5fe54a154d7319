// Baking sizes and rotations into layer bitmaps and cropping them, against the processing
// operations called directly on copies.
#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/base/geometry/geometry.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/proc/component/pictavo_proc.h"
#include "imaging/proc/component/pictavo_proc_tools.h"
#include "imaging/view/pv_layer.h"
#include "tests/imaging/view/view_test_support.h"

namespace calmora {
namespace {

// A 24-bit ramp so that scaling and rotating move distinguishable pixels.
void Ramp(TPVBitmap& b, int32_t w, int32_t h) {
  // Each row holds w * 3 bytes, and the byte value x * 7 + y * 13 wraps to 8 bits, so neighbouring
  // bytes and rows differ and any resample or rotation shows in the comparison.
  b.Allocate(w, h, pv24RGB);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w * 3; ++x) b.GetScanline(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
}

class LayerBakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Layer 0 is the 50 x 40 image; layer 1 gets a 10 x 8 ramp and layer 2 a 6 x 6 ramp, and the
    // tests check that baking leaves layer 0 current again.
    v.SetImage(50, 40);
    view().LayersAdd();
    Ramp(*view().CurrentBitmap, 10, 8);
    view().LayersAdd();
    Ramp(*view().CurrentBitmap, 6, 6);
    view().SetLayersCurrent(0);
  }
  TPictavoView& view() { return *v.view; }
  test::ViewInParent v{200, 200};
};

TEST_F(LayerBakeTest, FixSizesResamplesToTheDisplaySize) {
  TPVLayer& layer = *view().Layers[1];
  // Only layer 1 gets a display size: 10 x 8 shown as 25 x 12, with the triangle filter that the
  // direct resample of the copy also uses.
  layer.Width = 25;
  layer.Height = 12;
  layer.UseResampleFilter = true;
  layer.ResampleFilter = rfTriangle;
  TPVBitmap expected;
  expected.Assign(layer.Bitmap);
  TPictavoProc direct(nullptr);
  direct.AttachBitmap(&expected);
  direct.Resample(25, 12, rfTriangle);
  // With -1 every layer is passed. A baked layer's Width and Height return to 0, and layer 2,
  // which has no display size, stays 6 wide.
  view().LayersFixSizes(-1);
  EXPECT_EQ(view().CurrentLayer, 0);
  EXPECT_EQ(layer.Width, 0);
  EXPECT_EQ(layer.Height, 0);
  EXPECT_TRUE(SameBitmaps(*layer.Bitmap, expected));
  EXPECT_EQ(view().Layers[2]->Bitmap->GetWidth(), 6);  // no display size: untouched
}

TEST_F(LayerBakeTest, CropToOpaqueTakesTheOpaqueBox) {
  TPVLayer& layer = *view().Layers[2];
  TPVBitmap* alpha = layer.Bitmap->GetAlphaChannel();
  // After clearing the alpha, only the 3 x 3 block at x 1..3, y 2..4 is opaque, so cropping to it
  // gives a 3 x 3 bitmap.
  alpha->Fill(0);
  for (int y = 2; y <= 4; ++y)
    for (int x = 1; x <= 3; ++x) alpha->GetScanline(y)[x] = 200;
  TPVBitmap expected;
  expected.Assign(layer.Bitmap);
  TPictavoProc direct(nullptr);
  direct.AttachBitmap(&expected);
  direct.CropToOpaque();
  view().LayersCropToOpaque(2);
  EXPECT_EQ(layer.Bitmap->GetWidth(), 3);
  EXPECT_EQ(layer.Bitmap->GetHeight(), 3);
  EXPECT_TRUE(SameBitmaps(*layer.Bitmap, expected));
  // Only layer 2 is cropped, so layer 1 keeps its width of 10.
  EXPECT_EQ(view().Layers[1]->Bitmap->GetWidth(), 10);
}

TEST_F(LayerBakeTest, FixRotationsBakesTheAngleAndMovesThePosition) {
  for (double angle : {90.0, 30.0, -45.0}) {
    test::ViewInParent w{200, 200};
    w.SetImage(50, 40);
    w.view->LayersAdd();
    Ramp(*w.view->CurrentBitmap, 10, 8);
    TPVLayer& layer = *w.view->Layers[1];
    layer.PosX = 20;
    layer.PosY = 15;
    // Height stays 0, so the size is baked as 20 x 8 before the rotation.
    layer.Width = 20;  // the size is baked first
    layer.Rotate = angle;
    layer.RotateCenterX = 0.25;
    TPVBitmap expected;
    expected.Assign(layer.Bitmap);
    TPictavoProc direct(nullptr);
    direct.SetBackground(w.view->GetBackground());
    direct.AttachBitmap(&expected);
    direct.Resample(20, 8, w.view->ZoomFilter);
    direct.Rotate(angle, false, 0, kUseComponentBackground);
    const TRect box = GetOpaqueBounds(expected);
    direct.Crop(box.Left, box.Top, box.Right, box.Bottom);
    TPoint corners[4] = {{0, 0}, {20, 0}, {20, 8}, {0, 8}};
    // The smallest rotated corner coordinates give how far the turned box reaches left and up from
    // the layer's origin.
    RotatePoints(corners, 3, 5, 4, angle);
    int32_t minX = corners[0].x, minY = corners[0].y;
    for (const TPoint& p : corners) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
    }
    w.view->LayersFixRotations(-1);
    EXPECT_EQ(layer.Rotate, 0);
    EXPECT_EQ(layer.Width, 0);
    // The new position adds that reach and the crop's left and top edges. For example, minX -3 and
    // box.Left 1 give PosX 20 - 3 + 1 = 18.
    EXPECT_EQ(layer.PosX, 20 + minX + box.Left) << angle;
    EXPECT_EQ(layer.PosY, 15 + minY + box.Top) << angle;
    EXPECT_TRUE(SameBitmaps(*layer.Bitmap, expected)) << angle;
  }
}

}  // namespace
}  // namespace calmora

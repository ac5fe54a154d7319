// Layer composition in a 200 x 200 view over white with a red 100 x 100 layer 0 (drawn at
// (50, 50)), each case against a per-pixel model computed here: opacity, the crop styles at
// layer 0's edges, the size rule, grips through the event, the inverting box, dimming, the
// mask formula, crop style 1, rotated corners, the background skipped under an opaque layer,
// and LayersDrawTo / LayersMergeAll at the layers' positions and opacities.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imaging/base/color_helpers.h"
#include "imaging/base/geometry/geometry.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/proc/rotate/rotation.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "tests/imaging/view/view_test_support.h"
#include "platform/canvas.h"
#include "tests/support/outside_tool.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kWhite = 0xFFFFFF;

struct Rgb {
  int r, g, b;
};

Rgb Of(TColor c) { return {int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)}; }

// s over d by a (0..255).
Rgb Over(Rgb s, Rgb d, int a) {
  auto mix = [a](int sv, int dv) { return (sv * a + dv * (255 - a)) / 255; };
  return {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b)};
}

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    v.view->SetBackground(kWhite);
    v.SetImage(100, 100);
    v.view->GetPVBitmap()->Fill(kRed);
    target.SetLocation(pvTBitmap);
    target.Allocate(200, 200, pv24RGB);
    target.Fill(0x808080);
  }
  // A layer of one colour, made current.
  TPVLayer& Add(int w, int h, TColor color, int x, int y) {
    const int index = v.view->LayersAdd();
    TPVBitmap* bitmap = v.view->CurrentBitmap;
    bitmap->Allocate(w, h, pv24RGB);
    bitmap->Fill(color);
    TPVLayer& layer = *v.view->Layers[static_cast<size_t>(index)];
    layer.PosX = x;
    layer.PosY = y;
    return layer;
  }
  void Compose(bool background = true, bool overlays = true) {
    v.view->PaintLayersTo(target, nullptr, background, overlays, nullptr);
  }
  Rgb At(int x, int y) {
    const TPVRGB p = target.GetPixel24(x, y);
    return {p.r, p.g, p.b};
  }
  void ExpectNear(int x, int y, Rgb want, int tolerance = 1) {
    const Rgb got = At(x, y);
    EXPECT_NEAR(got.r, want.r, tolerance) << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tolerance) << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tolerance) << x << "," << y;
  }
  test::ViewInParent v{200, 200};
  TPVBitmap target;
};

TEST_F(ComposeTest, LayerZeroOverTheBackground) {
  Compose();
  EXPECT_EQ(v.view->Layers[0]->ClientRect.Left, 50);
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 200; x += 7) {
      const bool inImage = x >= 50 && x < 150 && y >= 50 && y < 150;
      ExpectNear(x, y, Of(inImage ? kRed : kWhite), 0);
    }
}

TEST_F(ComposeTest, TransparencyBlendsWithinOne) {
  TPVLayer& blue = Add(40, 30, kBlue, 20, 10);
  blue.Transparency = 128;
  Compose();
  EXPECT_EQ(blue.ClientRect.Left, 70);
  EXPECT_EQ(blue.ClientRect.Top, 60);
  EXPECT_EQ(blue.ClientRect.Right, 110);
  EXPECT_EQ(blue.ClientRect.Bottom, 90);
  for (int y = 50; y < 150; y += 3)
    for (int x = 50; x < 150; x += 3) {
      const bool inBlue = x >= 70 && x < 110 && y >= 60 && y < 90;
      ExpectNear(x, y, inBlue ? Over(Of(kBlue), Of(kRed), 128) : Of(kRed));
    }
}

TEST_F(ComposeTest, CropStylesShadeOutsideLayerZero) {
  v.view->SetBackground(0x404040);
  struct Case {
    uint8_t style;
    int x, y;
    Rgb want;
  };
  const Case cases[] = {
      {2, 40, 40, {128, 128, 128}},  // x + y even, outside
      {2, 41, 40, {64, 64, 64}},     // odd: left alone
      {2, 150, 60, {64, 64, 64}},    // layer 0's right edge column is spared
      {2, 151, 61, {128, 128, 128}},
      {3, 150, 60, {124, 124, 124}},  // brightened by 60
      {3, 149, 60, {255, 0, 0}},      // inside
      {3, 10, 10, {124, 124, 124}},
  };
  for (const Case& c : cases) {
    v.view->LayersCropStyle = c.style;
    Compose();
    ExpectNear(c.x, c.y, c.want, 0);
  }
}

TEST_F(ComposeTest, OneByOneIsSkippedOneByTwoIsDrawn) {
  TPVLayer& dot = Add(1, 1, kBlue, 10, 10);
  TPVLayer& bar = Add(1, 2, kBlue, 30, 30);
  Compose();
  EXPECT_EQ(dot.ClientRect.Right - dot.ClientRect.Left, 0);
  ExpectNear(60, 60, Of(kRed), 0);
  EXPECT_EQ(bar.ClientRect.Left, 80);
  ExpectNear(80, 80, Of(kBlue), 0);
  ExpectNear(80, 81, Of(kBlue), 0);
}

TEST_F(ComposeTest, GripEventGetsNineCallsAndTheViewDrawsNone) {
  Add(40, 40, kBlue, 20, 20);
  v.view->OnDrawLayerBox = [](TObject*, TPVBitmap&, int32_t) {};
  Compose();
  TPVBitmap plain;
  plain.Assign(&target);
  int calls = 0;
  v.view->OnDrawLayerGrip = [&](TObject*, TPVBitmap&, int32_t layer, int32_t grip,
                                const TRect&) {
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(grip, calls);
    ++calls;
  };
  v.view->MouseInteract = 1u << 9;  // resize layers
  Compose();
  EXPECT_EQ(calls, 9);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      ASSERT_EQ(target.GetPixel24(x, y).r, plain.GetPixel24(x, y).r) << x << "," << y;
}

TEST_F(ComposeTest, LayerBoxInvertsDotsAndTwiceRestores) {
  Add(40, 30, kBlue, 20, 10);
  Compose();
  TPVBitmap before;
  before.Assign(&target);
  v.view->DrawLayerBox(target, 1);
  // Dots every second pixel along the top edge (70..109, 60), inverted.
  ExpectNear(70, 60, {255, 255, 0}, 0);
  ExpectNear(71, 60, Of(kBlue), 0);
  ExpectNear(109, 89, {255, 255, 0}, 0);  // the corner inside the box's right and bottom
  v.view->DrawLayerBox(target, 1);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      ASSERT_EQ(target.GetPixel24(x, y).b, before.GetPixel24(x, y).b) << x << "," << y;
}

TEST_F(ComposeTest, DimOutsideGreysAlternatePixelsOutsideTheCurrentLayer) {
  TPVLayer& blue = Add(40, 30, kBlue, 20, 10);
  blue.DimOutside = true;
  Compose();
  ExpectNear(10, 10, {97, 97, 97}, 0);
  ExpectNear(11, 11, {97, 97, 97}, 0);
  ExpectNear(11, 10, Of(kWhite), 0);
  ExpectNear(60, 60, {97, 97, 97}, 0);  // layer 0 too
  ExpectNear(61, 60, Of(kRed), 0);
  ExpectNear(80, 70, Of(kBlue), 0);  // inside
}

TEST_F(ComposeTest, GreyRampMaskLimitsTheLayerBelow) {
  Add(50, 40, kBlue, 20, 10);
  TPVLayer& mask = Add(50, 40, 0, 20, 10);
  mask.IsMask = true;
  mask.Visible = false;
  TPVBitmap& m = *mask.Bitmap;
  m.Allocate(50, 40, pv8g);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) m.SetPixel8(x, y, static_cast<uint8_t>(x * 5));
  Compose();
  for (int y = 0; y < 40; y += 3)
    for (int x = 0; x < 50; x += 2) ExpectNear(70 + x, 60 + y, Over(Of(kBlue), Of(kRed), x * 5));
  // The masked alpha is kept as the display cache and the layer's own alpha is back.
  EXPECT_TRUE(v.view->Layers[1]->DisplayCache != nullptr);
  EXPECT_FALSE(v.view->Layers[1]->Bitmap->HasAlphaChannel());
}

TEST_F(ComposeTest, CropStyleOneGivesTheCropValueOutsideLayerZero) {
  TPVLayer& blue = Add(40, 40, kBlue, 80, 80);  // reaches 20 pixels past layer 0's corner
  blue.Bitmap->GetAlphaChannel()->Fill(0);      // fully transparent layer
  blue.Bitmap->GetAlphaChannel()->Opaque = false;
  v.view->LayersCropStyle = 1;
  v.view->LayersCropValue = 60;
  Compose();
  // Rows below layer 0 take the crop value even where the layer is transparent; inside layer
  // 0 the layer's own alpha (0) holds; columns to the right take min(alpha, value) = 0.
  ExpectNear(140, 145, Of(kRed), 0);
  ExpectNear(140, 155, Over(Of(kBlue), Of(kWhite), 60));
  ExpectNear(155, 140, Of(kWhite), 0);
}

TEST_F(ComposeTest, RotatedLayerCornersFollowRotatePoints) {
  TPVLayer& blue = Add(40, 20, kBlue, 30, 40);
  blue.Rotate = 30;
  Compose();
  TPoint corners[4] = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
  RotatePoints(corners, 3, 20, 10, 30);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(blue.DrawnCorners[k].x, corners[k].x + 30 + 50) << k;
    EXPECT_EQ(blue.DrawnCorners[k].y, corners[k].y + 40 + 50) << k;
  }
  EXPECT_EQ(blue.PosX, 30);  // the position comes back
  // Pixels: the rotated bitmap of RotateIntoCanvas placed at the smallest rotated corner.
  TPVBitmap plain(40, 20, pv24RGB), turned;
  plain.Fill(kBlue);
  RotateIntoCanvas(plain, turned, 0, nullptr, {}, 30);
  TPVBitmap alpha(40, 20, pv8g), turnedAlpha;
  alpha.Fill(255);
  RotateIntoCanvas(alpha, turnedAlpha, 0, nullptr, {}, 30);
  int minX = corners[0].x, minY = corners[0].y;
  for (const TPoint& p : corners) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
  }
  for (int y = 0; y < turned.GetHeight(); ++y)
    for (int x = 0; x < turned.GetWidth(); ++x) {
      const int a = turnedAlpha.GetPixel8(x, y);
      if (a != 0 && a != 255) continue;
      const int cx = 80 + minX + x, cy = 90 + minY + y;
      ExpectNear(cx, cy, a == 255 ? Of(kBlue) : Of(kRed), 1);
    }
}

TEST_F(ComposeTest, NoBackgroundUnderAnOpaqueCoveringLayer) {
  int backgrounds = 0;
  v.view->OnDrawBackground = [&](TObject*, platform::TCanvas&, const TRect&, bool& handled) {
    ++backgrounds;
    handled = true;
  };
  Compose();
  EXPECT_EQ(backgrounds, 1);
  v.SetImage(300, 300);
  v.view->GetPVBitmap()->Fill(kRed);
  target.Allocate(v.view->GetViewWidth(), v.view->GetViewHeight(), pv24RGB);  // beside the bars
  Compose();
  EXPECT_EQ(backgrounds, 1);
  ExpectNear(0, 0, Of(kRed), 0);
}

TEST_F(ComposeTest, LayersDrawToWidensForNegativePositionsAndBlends) {
  TPVLayer& blue = Add(30, 20, kBlue, -10, -5);
  blue.Transparency = 100;
  TPVBitmap out;
  v.view->LayersDrawTo(out);
  ASSERT_EQ(out.GetWidth(), 110);
  ASSERT_EQ(out.GetHeight(), 105);
  auto px = [&](int x, int y) {
    const TPVRGB p = out.GetPixel24(x, y);
    return Rgb{p.r, p.g, p.b};
  };
  auto near = [](Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
  };
  EXPECT_TRUE(near(px(10, 5 + 30), Of(kRed)));                        // layer 0 at (10, 5)
  EXPECT_TRUE(near(px(2, 2), Over(Of(kBlue), Of(kWhite), 100)));      // over the background
  EXPECT_TRUE(near(px(15, 10), Over(Of(kBlue), Of(kRed), 100)));      // over layer 0
  EXPECT_TRUE(near(px(50, 2), Of(kWhite)));
  // The view's own geometry is back.
  EXPECT_EQ(v.view->ZoomX, 100);
  EXPECT_EQ(v.view->OffsetX, 50);
}

// Positions and display sizes as a hostile layer file may give them: the layers together span
// more than a bitmap can hold, so nothing is drawn and a merge keeps the layers.
TEST_F(ComposeTest, LayersBeyondABitmapsReachAreNeitherDrawnNorMerged) {
  constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  struct Case {
    int32_t x, y, width, height;
  };
  for (const Case c : {Case{kMax - 5, 0, 0, 0}, Case{0, kMax - 5, 0, 0}, Case{kMin, 0, 0, 0},
                       Case{0, kMin, 0, 0}, Case{5, 0, kMax, 0}, Case{0, 5, 0, kMax},
                       Case{kMin + 1, kMin + 1, kMax, kMax}, Case{kMax, kMax, kMax, kMax}}) {
    test::ViewInParent w{200, 200};
    w.SetImage(100, 100);
    w.view->LayersAdd();
    TPVLayer& layer = *w.view->Layers[1];
    layer.PosX = c.x;
    layer.PosY = c.y;
    layer.Width = c.width;
    layer.Height = c.height;
    TPVBitmap out;
    w.view->LayersDrawTo(out);
    EXPECT_TRUE(out.IsEmpty()) << c.x << "," << c.y;
    w.view->LayersMergeAll();
    EXPECT_EQ(w.view->GetLayersCount(), 2) << c.x << "," << c.y;
    EXPECT_EQ(w.view->Layers[0]->Bitmap->GetWidth(), 100) << c.x << "," << c.y;
    EXPECT_EQ(layer.PosX, c.x);
  }
}

TEST_F(ComposeTest, MergeAllMatchesImageMagickComposite) {
  CALMORA_REQUIRE_TOOL("convert");
  TPVLayer& blue = Add(30, 20, kBlue, 40, 30);
  blue.Transparency = 128;
  v.view->LayersMergeAll();
  ASSERT_EQ(v.view->GetLayersCount(), 1);
  TPVBitmap& merged = *v.view->CurrentBitmap;
  ASSERT_EQ(merged.GetWidth(), 100);
  const test::ToolResult tool = test::RunTool(
      "convert -size 100x100 xc:'rgb(255,0,0)' \\( -size 30x20 xc:'rgba(0,0,255,0.50196)' \\) "
      "-geometry +40+30 -composite -depth 8 rgb:-",
      false);
  ASSERT_EQ(tool.Status, 0);
  // The raw samples, one byte each.
  const std::vector<uint8_t> values(tool.Output.begin(), tool.Output.end());
  ASSERT_EQ(values.size(), 3u * 100 * 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const TPVRGB got = merged.GetPixel24(x, y);
      const size_t at = 3 * static_cast<size_t>(y * 100 + x);
      ASSERT_NEAR(got.r, values[at], 1) << x << "," << y;
      ASSERT_NEAR(got.g, values[at + 1], 1) << x << "," << y;
      ASSERT_NEAR(got.b, values[at + 2], 1) << x << "," << y;
    }
}

TEST_F(ComposeTest, MagnifierFromLayerZeroEqualsDrawToBitmap) {
  TPVBitmap& base = *v.view->Layers[0]->Bitmap;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      base.SetPixel24(x, y, TPVRGB{static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2), 7});
  TPVLayer& glass = Add(20, 20, kBlue, 10, 10);
  glass.Magnify = true;
  glass.MagnifyRate = 2;
  glass.MagnifySource = 0;
  glass.MagnifyShape = 0;
  Compose();
  // The looked-at client rectangle is 10 x 10 around the layer's centre (70, 70): layer 0's
  // (15, 15) to (25, 25), stretched over the layer's 20 x 20.
  TPVBitmap model(20, 20, pv24RGB);
  model.Fill(0);
  base.DrawToBitmap(model, 0, 0, 20, 20, 15, 15, 10, 10, 255, rfNone, pvboNormal);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const TPVRGB want = model.GetPixel24(x, y);
      ASSERT_EQ(glass.Bitmap->GetPixel24(x, y).r, want.r) << x << "," << y;
      ExpectNear(60 + x, 60 + y, {want.r, want.g, want.b}, 1);
    }
}

TEST_F(ComposeTest, MaskWithAnEmptyBitmapHidesTheLayer) {
  Add(40, 30, kBlue, 20, 10);
  TPVLayer& mask = Add(40, 30, 0, 20, 10);
  mask.IsMask = true;
  mask.Visible = false;
  mask.Bitmap->FreeImage(true);
  v.view->SetLayersCurrent(1);  // an empty current bitmap would stop the whole composition
  Compose();
  ExpectNear(80, 70, Of(kRed), 0);
}

TEST_F(ComposeTest, ClippedBackgroundChangesOnlyTheClip) {
  v.view->BackgroundStyle = pvbsChessboard;
  const TRect clip{10, 20, 29, 39};  // edges included
  v.view->PaintLayersTo(target, nullptr, true, false, &clip);
  ExpectNear(5, 25, {128, 128, 128}, 0);   // outside the clip: as it was
  ExpectNear(30, 25, {128, 128, 128}, 0);
  ExpectNear(10, 20, {0, 0, 0}, 0);  // second cell row: the complement
  ExpectNear(10, 33, Of(kWhite), 0);  // third cell row: the colour
}

TEST_F(ComposeTest, RubberBandDrawnTwiceRestoresTheClient) {
  v.view->Update();
  v.parent->grab();
  platform::TCanvas& client = *v.view->GetCanvas();
  v.view->CurrentPolygon->Points.push_back({10, 10});
  v.view->PolySelecting = true;
  v.view->RubberX = 150;
  v.view->RubberY = 20;
  const uint32_t before = client.GetPixel(150, 20);
  v.view->DrawRubberBand();
  EXPECT_EQ(client.GetPixel(150, 20), ~before & 0xFFFFFFu);
  v.view->DrawRubberBand();
  EXPECT_EQ(client.GetPixel(150, 20), before);
  v.view->LassoSelecting = true;  // a lasso draws no band
  v.view->DrawRubberBand();
  EXPECT_EQ(client.GetPixel(150, 20), before);
}

}  // namespace
}  // namespace calmora

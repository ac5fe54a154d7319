// Photoshop documents through the I/O component and a real image view: layered saves and
// loads keep every layer, a first layer off the origin gets a locked transparent base, and a
// single layer's alpha lands at its place in the image.
#include <gtest/gtest.h>

#include "imaging/io/pictavo_io.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "tests/imaging/codecs/psd/psd_test_support.h"
#include "tests/imaging/support/bitmap_patterns.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using namespace test;

// While the returned override lives, layers made through CreateLayerHook are TPVLayer objects with
// no owners, which LayerOf needs because it casts without checking.
ScopedOverride<TPVLayerCreator> UseViewLayers() {
  return ScopedOverride<TPVLayerCreator>(CreateLayerHook, [] {
    return std::unique_ptr<TPVLayerServices>(new TPVLayer(nullptr, nullptr, false));
  });
}

// Only for views whose layers came from UseViewLayers; any other layer type makes the cast give
// null, which is then dereferenced.
TPVLayer& LayerOf(TPictavoView& view, int32_t index) {
  return *dynamic_cast<TPVLayer*>(view.GetLayer(index));
}

// Allocates the layer's bitmap first, so WritePattern has something to fill; a pv8p layer also
// gets a 256-entry ramp palette, so every index has its own colour.
void Fill(TPVLayer& layer, int32_t width, int32_t height, TPVPixelFormat format, int32_t seed) {
  layer.Bitmap->Allocate(width, height, format);
  WritePattern(*layer.Bitmap, seed);
  if (format == pv8p)
    for (int32_t i = 0; i < 256; ++i)
      layer.Bitmap->SetPaletteColor(
          i, TPVRGB{static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i)});
}

// The composite a save takes from the view is the bottom layer here: what the view draws is
// not what these tests look at.
class BottomLayerView : public TPictavoView {
 public:
  BottomLayerView() : TPictavoView(nullptr) {}
  // The save's composite is simply a copy of layer 0, so the bytes a save writes do not depend on
  // how the view blends its layers.
  void LayersDrawImageTo(TPVBitmap& Bitmap, TColor) override {
    Bitmap.Assign(GetLayer(0)->GetBitmap());
  }
};

// Round-trips three layers once per format: a 30x20 base, a 9x7 top at (4,5) and a 5x4 grey mask
// at (6,7), all inside the base.
TEST(PictavoIOPSD, LayeredViewRoundTrip) {
  const auto hook = UseViewLayers();
  for (const TPVPixelFormat format : {pv24RGB, pv8p}) {
    SCOPED_TRACE(static_cast<int>(format));
    BottomLayerView source;
    Fill(LayerOf(source, 0), 30, 20, format, 1);
    LayerOf(source, 0).Name = "base";
    TPVLayer& top = LayerOf(source, source.LayersAdd());
    Fill(top, 9, 7, format, 2);
    top.PosX = 4;
    top.PosY = 5;
    top.Name = "top";
    // A transparency of 100 and a hidden layer are not what a new layer has, so losing either
    // shows up as a mismatch.
    top.Transparency = 100;
    top.Visible = false;
    TPVLayer& mask = LayerOf(source, source.LayersAdd());
    Fill(mask, 5, 4, pv8g, 3);
    mask.PosX = 6;
    mask.PosY = 7;
    mask.IsMask = true;
    TPictavoIO writer(nullptr);
    writer.SetAttachedPictavo(&source);
    TMemoryStream stream;
    writer.SaveToStreamPSD(&stream);
    ASSERT_FALSE(writer.Aborting);

    TPictavoView target(nullptr);
    TPictavoIO reader(nullptr);
    reader.SetAttachedPictavo(&target);
    reader.Params->PSD_LoadLayers = true;
    // Asks for the stored pixel format, so the loaded pv8p layers can pass the exact format check
    // below.
    reader.Params->NativePixelFormat = true;
    // The save leaves the position at the end of the data, so the stream is rewound before the
    // load.
    stream.SetPosition(0);
    reader.LoadFromStreamPSD(&stream);
    ASSERT_FALSE(reader.Aborting);
    ASSERT_EQ(target.GetLayersCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      TPVLayer& got = LayerOf(target, i);
      TPVLayer& want = LayerOf(source, i);
      EXPECT_EQ(got.PosX, want.PosX);
      EXPECT_EQ(got.PosY, want.PosY);
      EXPECT_EQ(got.IsMask, want.IsMask);
      // Masks are compared only on place, flag and pixels; name, transparency and visibility are
      // checked on ordinary layers only.
      if (!want.IsMask) {
        EXPECT_EQ(got.Name, want.Name);
        EXPECT_EQ(got.Transparency, want.Transparency);
        EXPECT_EQ(got.Visible, want.Visible);
      }
      ASSERT_EQ(got.Bitmap->GetPixelFormat(), want.Bitmap->GetPixelFormat());
      ASSERT_EQ(got.Bitmap->GetWidth(), want.Bitmap->GetWidth());
      ExpectSameRows(*got.Bitmap, *want.Bitmap,
                     PixelBytes(want.Bitmap->GetWidth(), want.Bitmap->GetPixelFormat()));
    }
  }
}

// A lone 4x3 layer at (2,1) on a 10x8 canvas loads as two layers: a locked, fully transparent 10x8
// base at index 0, then the document's layer at index 1.
TEST(PictavoIOPSD, FirstLayerOffTheOriginGetsALockedTransparentBase) {
  const auto hook = UseViewLayers();
  FakeLayer only;
  only.Bitmap = std::make_unique<TPVBitmap>(4, 3, pv24RGB);
  WritePattern(*only.Bitmap, 5);
  only.PosX = 2;
  only.PosY = 1;
  TPVBitmap composite(10, 8, pv24RGB);
  TIOParamsVals params(nullptr);
  const std::string bytes = WritePSDBytes(composite, params, {&only});
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));

  TPictavoView view(nullptr);
  TPictavoIO io(nullptr);
  io.SetAttachedPictavo(&view);
  io.Params->PSD_LoadLayers = true;
  io.LoadFromStreamPSD(&stream);
  ASSERT_FALSE(io.Aborting);
  ASSERT_EQ(view.GetLayersCount(), 2);
  TPVLayer& base = LayerOf(view, 0);
  EXPECT_TRUE(base.Locked);
  EXPECT_EQ(base.Bitmap->GetWidth(), 10);
  EXPECT_EQ(base.Bitmap->GetHeight(), 8);
  ASSERT_TRUE(base.Bitmap->HasAlphaChannel());
  EXPECT_TRUE(base.Bitmap->GetAlphaChannel()->IsAllZero());
  EXPECT_EQ(LayerOf(view, 1).PosX, 2);
  EXPECT_EQ(LayerOf(view, 1).PosY, 1);
  // 12 bytes per row: 4 pixels of 3 bytes each in pv24RGB.
  ExpectSameRows(*LayerOf(view, 1).Bitmap, *only.Bitmap, 12);
}

// With no view attached, the single layer's alpha is placed into the loaded image at the layer's
// offset, and every pixel outside the layer gets 0.
TEST(PictavoIOPSD, SingleLayersAlphaLandsAtItsPlace) {
  const auto hook = UseViewLayers();
  FakeLayer only;
  only.Bitmap = std::make_unique<TPVBitmap>(4, 3, pv24RGB);
  only.PosX = 5;
  only.PosY = 2;
  TPVBitmap* alpha = only.Bitmap->GetAlphaChannel();
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) alpha->GetScanline(y)[x] = static_cast<uint8_t>(10 + 4 * y + x);
  TPVBitmap composite(10, 8, pv24RGB);
  TIOParamsVals params(nullptr);
  const std::string bytes = WritePSDBytes(composite, params, {&only});
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));

  TPictavoIO io(nullptr);
  io.LoadFromStreamPSD(&stream);
  ASSERT_FALSE(io.Aborting);
  TPVBitmap& image = *io.GetWorkBitmap();
  ASSERT_EQ(image.GetWidth(), 10);
  ASSERT_TRUE(image.HasAlphaChannel());
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      // The layer covers x 5 to 8 and y 2 to 4; for example, pixel (6,3) expects 10 + 4·1 + 1 =
      // 15.
      const bool inside = x >= 5 && x < 9 && y >= 2 && y < 5;
      EXPECT_EQ(image.GetAlphaChannel()->GetScanline(y)[x], inside ? 10 + 4 * (y - 2) + (x - 5) : 0)
          << x << "," << y;
    }
}

}  // namespace
}  // namespace calmora

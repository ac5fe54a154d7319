// Drawing the vector objects into an image: straight into a 24-bit device bitmap, through a
// 24-bit copy for every other format, which keeps its format and, beyond 8 bits per channel or
// in another colour model, the exact values of every pixel the drawing left unchanged; the
// switches the drawing sets for its length; the copy into the view's own image.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/base/color_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/render/render_resampling.h"
#include "imaging/proc/resample/render_resample.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/device_bitmap.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scoped_override.h"

namespace calmora {
namespace {

using test::MakeObject;
using test::Within;

constexpr int32_t kWidth = 40, kHeight = 30;
// The box (outline black, filled white) covers columns 5..20 and rows 6..15.
constexpr int32_t kLeft = 5, kTop = 6, kRight = 20, kBottom = 15;

// Bytes of one pixel of the format.
size_t PixelBytes(TPVPixelFormat Format) {
  return static_cast<size_t>(PixelFormatBits[Format] / 8);
}

// A picture whose every pixel differs from its neighbours and is neither black nor white, in
// values an 8-bit copy cannot hold.
void FillVaried(TPVBitmap& Bitmap) {
  const TPVPixelFormat format = Bitmap.GetPixelFormat();
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    uint8_t* row = Bitmap.GetScanline(y);
    for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
      if (format == pv32f) {
        const float v = 0.1f + static_cast<float>((x * 37 + y * 11) % 797) / 1000.0f;
        std::memcpy(row + 4 * x, &v, 4);
      } else if (format == pv16g || format == pvRGB48) {
        for (size_t k = 0; k < PixelBytes(format) / 2; ++k) {
          const auto v = static_cast<uint16_t>(0x1000 + (x * 977 + y * 131 + k * 4001) % 0xD000);
          std::memcpy(row + PixelBytes(format) * x + 2 * k, &v, 2);
        }
      } else {
        for (size_t k = 0; k < PixelBytes(format); ++k)
          row[PixelBytes(format) * x + k] =
              static_cast<uint8_t>(40 + (x * 29 + y * 13 + k * 71) % 150);
      }
    }
  }
}

std::vector<uint8_t> PixelBytesAt(TPVBitmap& Bitmap, int32_t X, int32_t Y) {
  const size_t n = PixelBytes(Bitmap.GetPixelFormat());
  const uint8_t* p = Bitmap.GetScanline(Y) + n * X;
  return std::vector<uint8_t>(p, p + n);
}

class VectExport : public ::testing::Test {
 protected:
  VectExport() {
    view.ObjAntialias = false;
    TPVVObject box = MakeObject(pvvkBox, kLeft, kTop, kRight, kBottom, 0x000000, 0xFFFFFF);
    box.BrushStyle = platform::bsSolid;
    view.AddObject(box);
  }
  test::ScopedOverride<bool> plain_{GdiPlusEnabled, false};
  TPictavoVect view{nullptr};
};

const TPVPixelFormat kExactFormats[] = {pv16g, pvRGB48, pv32f, pvCMYK, pvCIELab};

TEST_F(VectExport, DeepFormatsKeepEveryPixelTheBoxLeftAlone) {
  for (TPVPixelFormat format : kExactFormats) {
    SCOPED_TRACE(static_cast<int>(format));
    TPVBitmap image(kWidth, kHeight, format);
    ASSERT_EQ(image.GetPixelFormat(), format);
    FillVaried(image);
    std::vector<std::vector<uint8_t>> before;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) before.push_back(PixelBytesAt(image, x, y));
    view.DrawObjectsToBitmap(image, false, -1);
    ASSERT_EQ(image.GetPixelFormat(), format);
    ASSERT_EQ(image.GetWidth(), kWidth);
    std::vector<uint8_t> outline, fill;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const std::vector<uint8_t> now = PixelBytesAt(image, x, y);
        if (!Within(x, kLeft, kRight) || !Within(y, kTop, kBottom)) {
          EXPECT_EQ(now, before[static_cast<size_t>(y * kWidth + x)]) << x << "," << y;
          continue;
        }
        // Inside, every pixel is one of the box's two colours in the image's format.
        const bool edge = x == kLeft || x == kRight || y == kTop || y == kBottom;
        std::vector<uint8_t>& same = edge ? outline : fill;
        if (same.empty()) same = now;
        EXPECT_EQ(now, same) << x << "," << y;
        EXPECT_NE(now, before[static_cast<size_t>(y * kWidth + x)]) << x << "," << y;
      }
    EXPECT_NE(outline, fill);
  }
}

TEST_F(VectExport, RGB48BoxHasThe8BitColoursWidened) {
  TPVBitmap image(kWidth, kHeight, pvRGB48);
  FillVaried(image);
  view.DrawObjectsToBitmap(image, false, -1);
  const TPVRGB48 outline = image.GetPixel48(kLeft, kTop + 3);
  const TPVRGB48 fill = image.GetPixel48(kLeft + 3, kTop + 3);
  EXPECT_EQ(outline.r >> 8, 0);
  EXPECT_EQ(fill.r >> 8, 255);
  EXPECT_EQ(fill.g >> 8, 255);
  EXPECT_EQ(fill.b >> 8, 255);
}

// The narrow formats go through 24 bits and come back in their own format; grey pixels of an
// 8-bit grey image come back exactly.
TEST_F(VectExport, NarrowFormatsComeBackInTheirOwnFormat) {
  TPVBitmap grey(kWidth, kHeight, pv8g);
  FillVaried(grey);
  TPVBitmap original(kWidth, kHeight, pv8g);
  FillVaried(original);
  view.DrawObjectsToBitmap(grey, false, -1);
  ASSERT_EQ(grey.GetPixelFormat(), pv8g);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool inside = Within(x, kLeft, kRight) && Within(y, kTop, kBottom);
      const bool edge = x == kLeft || x == kRight || y == kTop || y == kBottom;
      const uint8_t want = !inside ? original.GetPixel8(x, y) : edge ? 0 : 255;
      EXPECT_EQ(grey.GetPixel8(x, y), want) << x << "," << y;
    }
  for (TPVPixelFormat format : {pv1g, pv8p, pv32RGB}) {
    SCOPED_TRACE(static_cast<int>(format));
    TPVBitmap image(kWidth, kHeight, format);
    view.DrawObjectsToBitmap(image, false, -1);
    EXPECT_EQ(image.GetPixelFormat(), format);
    EXPECT_EQ(image.GetWidth(), kWidth);
  }
}

// A 24-bit image: a device bitmap takes the drawing in place, one in memory through the copy;
// both end with the box and keep where their pixels live.
TEST_F(VectExport, TwentyFourBitImagesInPlaceOrThroughTheCopy) {
  for (TPVLocation location : {pvTBitmap, pvMemory}) {
    SCOPED_TRACE(static_cast<int>(location));
    TPVBitmap image;
    image.SetLocation(location);
    image.Allocate(kWidth, kHeight, pv24RGB);
    image.Fill(0x336699);
    const platform::TBitmap* device = location == pvTBitmap ? image.GetTBitmap() : nullptr;
    view.DrawObjectsToBitmap(image, false, -1);
    EXPECT_EQ(image.Location, location);
    if (device != nullptr) {
      EXPECT_EQ(image.GetTBitmap(), device);
    }
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const bool inside = Within(x, kLeft, kRight) && Within(y, kTop, kBottom);
        const bool edge = x == kLeft || x == kRight || y == kTop || y == kBottom;
        const TPVRGB want = !inside ? MakeRGB(0x99, 0x66, 0x33)
                            : edge  ? MakeRGB(0, 0, 0)
                                    : MakeRGB(255, 255, 255);
        const TPVRGB got = image.GetPixel24(x, y);
        EXPECT_TRUE(SameRGB(got, want)) << x << "," << y;
      }
  }
}

// The export flag turns DrawForExport on for the drawing only, fast drawing is off meanwhile,
// and both come back as they were.
TEST_F(VectExport, SwitchesHoldForTheDrawingOnly) {
  test::ScopedOverride<TResampleRectForRenderProc> resampler(ResampleRectForRenderProc,
                                                             &ResampleRectForRender);
  bool exportSeen = false, fastSeen = true;
  view.OnBeforeDrawObject = [&](TObject*, int32_t, platform::TBitmap&, const TRect&, bool,
                                bool&) {
    exportSeen = view.DrawForExport;
    fastSeen = view.FastDraw;
  };
  view.FastDraw = true;
  TPVBitmap image(kWidth, kHeight, pv24RGB);
  view.DrawObjectsToBitmap(image, true, -1);
  EXPECT_TRUE(exportSeen);
  EXPECT_FALSE(fastSeen);
  EXPECT_FALSE(view.DrawForExport);
  EXPECT_TRUE(view.FastDraw);
  view.DrawObjectsToBitmap(image, false, -1);
  EXPECT_FALSE(exportSeen);
  view.DrawForExport = true;
  view.DrawObjectsToBitmap(image, false, -1);
  EXPECT_TRUE(exportSeen);  // a set switch stays set
  EXPECT_TRUE(view.DrawForExport);
}

// Supersampled into a deep image: the box's edges are filtered, pixels away from them keep
// their exact values.
TEST_F(VectExport, SupersampledExportKeepsDeepPixelsAwayFromTheBox) {
  test::ScopedOverride<TResampleRectForRenderProc> resampler(ResampleRectForRenderProc,
                                                             &ResampleRectForRender);
  view.ObjAntialias = true;
  TPVBitmap image(kWidth, kHeight, pvRGB48);
  FillVaried(image);
  TPVBitmap original(kWidth, kHeight, pvRGB48);
  FillVaried(original);
  view.DrawObjectsToBitmap(image, true, -1);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      if (Within(x, kLeft - 2, kRight + 2) && Within(y, kTop - 2, kBottom + 2)) continue;
      EXPECT_EQ(PixelBytesAt(image, x, y), PixelBytesAt(original, x, y)) << x << "," << y;
    }
  EXPECT_NE(PixelBytesAt(image, 12, 10), PixelBytesAt(original, 12, 10));
}

// Into the view's own image, then the image-change event.
TEST_F(VectExport, CopyObjectsToBackDrawsIntoTheImageAndTellsOfTheChange) {
  TPVBitmap& image = *view.GetPVBitmap();
  image.Allocate(kWidth, kHeight, pv24RGB);
  image.Fill(0x336699);
  int changes = 0;
  view.OnImageChange = [&](TObject*) { ++changes; };
  view.CopyObjectsToBack(false);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(SameRGB(image.GetPixel24(kLeft, kTop), MakeRGB(0, 0, 0)));
  EXPECT_TRUE(SameRGB(image.GetPixel24(kLeft + 2, kTop + 2), MakeRGB(255, 255, 255)));
  EXPECT_TRUE(SameRGB(image.GetPixel24(kRight + 1, kTop), MakeRGB(0x99, 0x66, 0x33)));
  // The services' form, for the layers below, draws the same way.
  image.Fill(0x336699);
  static_cast<TPictavoVectServices&>(view).CopyObjectsToBack();
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(SameRGB(image.GetPixel24(kLeft, kTop), MakeRGB(0, 0, 0)));
}

TEST(VectExtent, LargestCornerOverAllObjectsEvenLeftOfTheOrigin) {
  TPictavoVect view(nullptr);
  view.AddObject(MakeObject(pvvkBox, -40, -30, -20, -10, 0, 0));
  view.AddObject(MakeObject(pvvkLine, -5, -50, -25, -60, 0, 0));
  TRect extent;
  view.GetObjectsExtent(extent);
  EXPECT_EQ(extent, (TRect{0, 0, -4, -9}));
}

}  // namespace
}  // namespace calmora

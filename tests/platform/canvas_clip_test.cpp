// The canvas's clip region: its rectangle and kinds as rectangles narrow and widen it, and every
// drawing operation in every format changing exactly the pixels it changes without a clip that
// the clip covers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/canvas_blit.h"
#include "platform/canvas_raster_ops.h"
#include "platform/device_bitmap.h"
#include "platform/region.h"
#include "tests/support/qt_test_app.h"

namespace calmora::platform {
namespace {

// Every bitmap in these tests has this size, and the test clip lies inside it.
constexpr int kWidth = 40;
constexpr int kHeight = 30;

// The raw bits of pixel x of row y, whatever the format.
uint32_t RawPixel(TBitmap& bitmap, int x, int y) {
  // Below 8 bits, pixel 0 sits in the highest bits of its byte: for 4 bits and x = 3, perByte is 2
  // and shift is 0, so the low nibble of byte 1. Wider pixels are assembled low byte first from
  // bits / 8 bytes.
  const uint8_t* row = bitmap.GetScanLine(y);
  const int bits = StorageBitCount(bitmap.GetPixelFormat());
  if (bits < 8) {
    const int perByte = 8 / bits;
    const int shift = 8 - bits * (x % perByte + 1);
    return (row[x / perByte] >> shift) & ((1u << bits) - 1);
  }
  uint32_t value = 0;
  for (int k = 0; k < bits / 8; ++k) value |= uint32_t{row[x * (bits / 8) + k]} << (8 * k);
  return value;
}

// The bitmap's format and size must already be set; only its GetRowLength bytes per row are
// filled.
void FillRandom(TBitmap& bitmap, uint32_t seed) {
  std::mt19937 random(seed);
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    uint8_t* row = bitmap.GetScanLine(y);
    for (int i = 0; i < bitmap.GetRowLength(); ++i) row[i] = static_cast<uint8_t>(random());
  }
}

// The same seed every time, so original, free and clipped start byte-identical.
void Prepare(TBitmap& bitmap, TPixelFormat format) {
  ASSERT_TRUE(bitmap.SetPixelFormat(format));
  ASSERT_TRUE(bitmap.SetSize(kWidth, kHeight));
  FillRandom(bitmap, 7);
}

// The clip the cases draw through: a rectangle with a hole, not a single rectangle.
void SetTestClip(TCanvas& canvas) {
  // Right and bottom edges are exclusive, as InTestClip takes them; one rectangle gives a simple
  // region and the hole then makes it complex.
  EXPECT_EQ(canvas.IntersectClipRect(5, 4, 33, 24), SIMPLEREGION);
  EXPECT_EQ(canvas.ExcludeClipRect(12, 9, 20, 15), COMPLEXREGION);
}

bool InTestClip(int x, int y) {
  const bool outer = x >= 5 && x < 33 && y >= 4 && y < 24;
  const bool hole = x >= 12 && x < 20 && y >= 9 && y < 15;
  return outer && !hole;
}

// Draw gets the canvas to draw on and a source bitmap in the same format as the canvas's bitmap.
struct Operation {
  const char* Name;
  std::function<void(TCanvas&, TBitmap& source)> Draw;
  bool WholeBytesOnly = false;  // the smoothing stretch serves 24 and 32 bits only
};

TEST(CanvasClipTest, RectangleAndKinds) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(kWidth, kHeight);
  TCanvas& canvas = *bitmap.GetCanvas();
  // With no clip selected, the clip rectangle is the whole bitmap and GetClipRegion is null.
  EXPECT_EQ(canvas.ClipRect(), (TRegionRect{0, 0, kWidth, kHeight}));
  EXPECT_EQ(canvas.GetClipRegion(), nullptr);
  SetTestClip(canvas);
  EXPECT_EQ(canvas.ClipRect(), (TRegionRect{5, 4, 33, 24}));
  EXPECT_TRUE(canvas.CanDraw(5, 4));
  EXPECT_FALSE(canvas.CanDraw(12, 9));
  EXPECT_FALSE(canvas.CanDraw(4, 4));
  // A rectangle beyond the bitmap narrows nothing outside it.
  EXPECT_EQ(canvas.IntersectClipRect(-10, -10, 100, 100), COMPLEXREGION);
  // A rectangle wholly off the clip empties it, and ClipRect then gives the default rectangle.
  EXPECT_EQ(canvas.IntersectClipRect(50, 50, 60, 60), NULLREGION);
  EXPECT_EQ(canvas.ClipRect(), TRegionRect{});
  // Selecting null drops the clip, so the whole bitmap is drawable again.
  canvas.SelectClipRegion(nullptr);
  EXPECT_EQ(canvas.ClipRect(), (TRegionRect{0, 0, kWidth, kHeight}));
  // A selected region is kept to the bitmap.
  const TRegion wide = TRegion::FromRect(-5, 10, 100, 12);
  // The selected region runs from -5 to 100 across, but the clip keeps only columns 0 to 40.
  canvas.SelectClipRegion(&wide);
  EXPECT_EQ(canvas.ClipRect(), (TRegionRect{0, 10, kWidth, 12}));
  // Excluding the whole bitmap leaves nothing to draw on.
  EXPECT_EQ(canvas.ExcludeClipRect(0, 0, kWidth, kHeight), NULLREGION);
}

// Each operation is drawn from identical starts, once without a clip and once through the test
// clip; inside the clip the clipped result must match the free one, and outside it the original.
TEST(CanvasClipTest, EveryOperationChangesOnlyThePixelsInsideTheClip) {
  static const uint8_t kDibBits[8 * 4] = {0xA5, 0, 0, 0, 0x5A, 0, 0, 0, 0xFF, 0, 0, 0, 0x0F, 0, 0, 0,
                                          0xF0, 0, 0, 0, 0x3C, 0, 0, 0, 0xC3, 0, 0, 0, 0x99, 0, 0, 0};
  const std::vector<Operation> operations = {
      {"FillRect", [](TCanvas& c, TBitmap&) { c.Brush.Color = 0x3366CC; c.FillRect(-3, 2, 38, 28); }},
      {"HatchedFill",
       [](TCanvas& c, TBitmap&) {
         c.Brush.Color = 0x00FF00;
         c.Brush.Style = bsDiagCross;
         c.FillRect(0, 0, kWidth, kHeight);
       }},
      {"NotLines",
       [](TCanvas& c, TBitmap&) {
         c.Pen.Mode = pmNot;
         c.MoveTo(0, 0);
         c.LineTo(39, 29);
         c.LineTo(0, 20);
         c.LineTo(38, 5);
       }},
      {"WideLine",
       [](TCanvas& c, TBitmap&) {
         c.Pen.Width = 5;
         c.Pen.Color = 0x0000FF;
         c.MoveTo(2, 2);
         c.LineTo(36, 26);
       }},
      {"Rectangle", [](TCanvas& c, TBitmap&) { c.Brush.Color = 0xFFFFFF; c.Rectangle(3, 3, 30, 22); }},
      {"Ellipse", [](TCanvas& c, TBitmap&) { c.Brush.Color = 0x808080; c.Ellipse(0, 0, 39, 29); }},
      {"Pixels",
       [](TCanvas& c, TBitmap&) {
         for (int y = 0; y < kHeight; ++y)
           for (int x = 0; x < kWidth; x += 3) c.SetPixel(x, y, 0xFFFFFF);
       }},
      {"CopyRect",
       [](TCanvas& c, TBitmap& source) {
         // Stretches a 20x15 corner of the source over the whole canvas.
         c.CopyRect(0, 0, kWidth, kHeight, *source.GetCanvas(), 0, 0, 20, 15);
       }},
      {"CopyRectWithinItself",
       [](TCanvas& c, TBitmap&) { c.CopyRect(0, 0, kWidth, kHeight, c, 3, 2, 23, 17); }},
      {"BitBlt", [](TCanvas& c, TBitmap& source) { BitBlt(c, -2, 1, 50, 40, *source.GetCanvas(), 0, 0); }},
      {"SmoothStretch",
       [](TCanvas& c, TBitmap& source) {
         // Enlarges a 17x13 corner of the source over the whole canvas.
         SmoothStretchBlt(c, 0, 0, kWidth, kHeight, *source.GetCanvas(), 0, 0, 17, 13);
       },
       true},
      {"DrawThroughRegion",
       [](TCanvas& c, TBitmap& source) {
         DrawThroughRegion(c, 1, 1, source, TRegion::FromRect(0, 0, 35, 25));
       }},
      {"StretchDibInvert",
       [](TCanvas& c, TBitmap&) {
         TMonoDib dib;
         dib.Bits = kDibBits;
         dib.Width = 8;
         dib.Height = 8;
         // Stretches the 8x8 bitmap over the whole 40x30 canvas.
         StretchDibInvert(c, 0, 0, kWidth, kHeight, 0, 0, 8, 8, dib);
       }},
      {"Dots",
       [](TCanvas& c, TBitmap& source) {
         for (int y = 0; y < kHeight; y += 2)
           for (int x = 0; x < kWidth; x += 2) DrawDot(c, x, y, source);
       }},
      {"TextRect",
       [](TCanvas& c, TBitmap&) {
         c.Brush.Color = 0x00FFFF;
         c.Font.Color = 0x000000;
         c.TextRect(2, 2, 36, 26, 4, 4, "WMWMWM");
       }},
  };
  // The list runs from the device format down to one bit a pixel, so RawPixel's packed branch gets
  // exercised too.
  const TPixelFormat formats[] = {pfDevice, pf32bit, pf24bit, pf16bit, pf15bit,
                                  pf8bit,   pf4bit,  pf1bit};
  for (const TPixelFormat format : formats) {
    TBitmap source;
    Prepare(source, format);
    // The source is refilled with another seed, so copies from it differ from the destinations,
    // which Prepare fills with seed 7.
    FillRandom(source, 99);
    for (const Operation& operation : operations) {
      const int bits = StorageBitCount(format);
      // The smoothing stretch is run only at 24 and 32 bits, the formats it serves.
      if (operation.WholeBytesOnly && bits != 24 && bits != 32) continue;
      SCOPED_TRACE(std::string(operation.Name) + " at " + std::to_string(bits) + " bits");
      TBitmap original, free, clipped;
      Prepare(original, format);
      Prepare(free, format);
      Prepare(clipped, format);
      operation.Draw(*free.GetCanvas(), source);
      // The clip is set before drawing, so the operation draws through it.
      SetTestClip(*clipped.GetCanvas());
      operation.Draw(*clipped.GetCanvas(), source);
      int changedInside = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const uint32_t expected = InTestClip(x, y) ? RawPixel(free, x, y) : RawPixel(original, x, y);
          ASSERT_EQ(RawPixel(clipped, x, y), expected) << x << "," << y;
          // Counts the pixels inside the clip that the operation actually changed.
          if (InTestClip(x, y) && expected != RawPixel(original, x, y)) ++changedInside;
        }
      // Each case draws something inside the clip, so the comparison above means something.
      EXPECT_GT(changedInside, 0);
    }
  }
}

}  // namespace
}  // namespace calmora::platform

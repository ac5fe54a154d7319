// Block copies onto a canvas against per-pixel models: the block copy (also within one
// bitmap), the smoothing stretch against a floating-point model of its definition, mirroring,
// and the copy through a clip region.
#include "platform/canvas_blit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/device_pixels.h"
#include "platform/region.h"

namespace calmora::platform {
namespace {

// A 24- or 32-bit bitmap whose every byte is random.
void FillRandom(TBitmap& bitmap, int width, int height, TPixelFormat format, uint32_t seed) {
  // An ASSERT failing here returns only from this helper; the calling test goes on with whatever
  // bitmap it has, though the failure is still recorded.
  ASSERT_TRUE(bitmap.SetPixelFormat(format));
  ASSERT_TRUE(bitmap.SetSize(width, height));
  std::mt19937 random(seed);
  // Each of the GetRowLength bytes of every row is filled, so the same size, format and seed give
  // the same bitmap byte for byte, which the format test relies on when it rebuilds its
  // destination with seed 7.
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < bitmap.GetRowLength(); ++i)
      bitmap.GetScanLine(y)[i] = static_cast<uint8_t>(random());
}

// Copies every row out of the bitmap, so later drawing leaves the snapshot as it was and the tests
// can compare against the state before an operation.
std::vector<std::vector<uint8_t>> Rows(TBitmap& bitmap) {
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    rows.emplace_back(bitmap.GetScanLine(y), bitmap.GetScanLine(y) + bitmap.GetRowLength());
  return rows;
}

// Random placements, partly or wholly off either bitmap, check BitBlt against a model: a
// destination pixel takes the source pixel at the same offset only if it lies in the block and
// that source pixel exists; otherwise it keeps its old bytes.
TEST(CanvasBlitTest, BlockCopiesClipToBothBitmapsAndSurviveOverlap) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> place(-30, 50);
  std::uniform_int_distribution<int> extent(-5, 60);
  for (int round = 0; round < 200; ++round) {
    // Even rounds copy dest onto itself, so source and destination overlap; the model reads the
    // snapshots taken before the copy, so the result must not depend on the order in which the
    // copy walks the rows.
    const bool oneBitmap = round % 2 == 0;
    TBitmap dest, other;
    FillRandom(dest, 41, 37, pf24bit, round);
    FillRandom(other, 29, 45, pf24bit, round + 1000);
    TBitmap& source = oneBitmap ? dest : other;
    const auto destBefore = Rows(dest);
    const auto sourceBefore = Rows(source);
    // place reaches past both bitmaps (41x37 and 29x45), and extent includes zero and negative
    // sizes, for which px < x + w or py < y + h never holds, so the model expects no pixel to
    // change.
    const int x = place(random), y = place(random), w = extent(random), h = extent(random);
    const int sx = place(random), sy = place(random);
    BitBlt(*dest.GetCanvas(), x, y, w, h, *source.GetCanvas(), sx, sy);
    for (int py = 0; py < dest.GetHeight(); ++py)
      for (int px = 0; px < dest.GetWidth(); ++px) {
        // Source pixel for destination pixel (px, py); with x = 10 and sx = -4, px = 12 maps to qx
        // = -2, which lies off the source, so that pixel keeps its old bytes.
        const int qx = px - x + sx, qy = py - y + sy;
        const bool copied = px >= x && px < x + w && py >= y && py < y + h && qx >= 0 &&
                            qy >= 0 && qx < source.GetWidth() && qy < source.GetHeight();
        for (int c = 0; c < 3; ++c) {
          // 24-bit rows hold three bytes a pixel, so channel c of pixel qx is byte 3 * qx + c.
          const uint8_t expected = copied ? sourceBefore[qy][3 * qx + c] : destBefore[py][3 * px + c];
          ASSERT_EQ(dest.GetScanLine(py)[3 * px + c], expected) << round << " " << px << "," << py;
        }
      }
  }
}

// Copies between formats give, pixel for pixel, the source's colour as the destination format
// stores it.
TEST(CanvasBlitTest, BlockCopiesBetweenFormatsStoreTheSourceColours) {
  // Each pair is (destination, source); they include the device format and the 15- and 16-bit
  // formats.
  const std::pair<TPixelFormat, TPixelFormat> pairs[] = {
      {pf32bit, pf24bit}, {pf24bit, pf32bit}, {pfDevice, pf24bit}, {pf24bit, pfDevice},
      {pf32bit, pfDevice}, {pf16bit, pf24bit}, {pf24bit, pf15bit}};
  for (const auto& [destFormat, sourceFormat] : pairs) {
    SCOPED_TRACE(std::to_string(destFormat) + " from " + std::to_string(sourceFormat));
    TBitmap dest, source;
    FillRandom(dest, 37, 23, destFormat, 7);
    FillRandom(source, 31, 29, sourceFormat, 8);
    const auto sourceBefore = Rows(source);
    // The block starts three rows above the destination and runs past its right edge, so
    // destination row y reads source row y + 3 and column x reads column x - 3.
    BitBlt(*dest.GetCanvas(), 5, -3, 40, 30, *source.GetCanvas(), 2, 0);
    TBitmap expected;
    FillRandom(expected, 37, 23, destFormat, 7);
    for (int y = 0; y < 23; ++y) {
      for (int x = 0; x < 37; ++x) {
        // Worked case: x = 5 gives sx = 4 and y = 0 gives sy = 3; columns 34 to 36 map to sx 31 to
        // 33, past the 31-wide source, so they keep their bytes, while y up to 22 only reaches sy
        // = 25, so no row is skipped.
        const int sx = x - 5 + 2, sy = y + 3;
        if (x < 5 || sx >= 31 || sy >= 29) continue;
        // The expected pixel is the source pixel passed through ReadColor in the source format and
        // then WriteColor in the destination format, so whatever the destination format cannot
        // hold is lost in the model as well.
        WriteColor(expected.GetScanLine(y), x, destFormat, nullptr,
                   ReadColor(sourceBefore[sy].data(), sx, sourceFormat, nullptr));
      }
      // Comparing whole rows covers every byte GetRowLength counts, so bytes outside the block
      // must stay unchanged too.
      ASSERT_EQ(Rows(dest)[y], Rows(expected)[y]) << "row " << y;
    }
  }
}

// 24-bit rows widened to 32 bits go four pixels at a time and the last few one by one: every
// width and start column gives each pixel its colour with a zero fourth byte, and leaves the
// pixels beside the block alone.
TEST(CanvasBlitTest, WideningEveryWidthAndStartKeepsEachPixel) {
  // Widths 1 to 26 give every count of pixels left over after groups of four, and starts 0 to 2
  // shift where the 3-byte source pixels begin.
  for (int width = 1; width <= 26; ++width)
    for (int start = 0; start < 3; ++start) {
      SCOPED_TRACE("width " + std::to_string(width) + " from " + std::to_string(start));
      TBitmap dest, source;
      // The model indexes the device-format destination at four bytes a pixel.
      FillRandom(dest, 32, 2, pfDevice, static_cast<uint32_t>(width));
      FillRandom(source, 30, 2, pf24bit, static_cast<uint32_t>(100 + width));
      const auto destBefore = Rows(dest);
      // With width 5 and start 1, destination columns 3 to 7 take source columns 1 to 5, and
      // columns 0 to 2 and 8 to 31 keep their old bytes.
      BitBlt(*dest.GetCanvas(), 3, 0, width, 2, *source.GetCanvas(), start, 0);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 32; ++x) {
          const uint8_t* to = dest.GetScanLine(y) + 4 * x;
          const bool copied = x >= 3 && x < 3 + width && x - 3 + start < 30;
          for (int c = 0; c < 4; ++c) {
            const uint8_t expected =
                !copied ? destBefore[y][4 * x + c]
                : c == 3 ? 0
                         : source.GetScanLine(y)[3 * (x - 3 + start) + c];
            ASSERT_EQ(to[c], expected) << x << "," << y << " byte " << c;
          }
        }
    }
}

// One axis of the smoothing stretch as its definition says, in floating point: weights of the
// source positions 0 .. sourceLength - 1 for destination position k.
std::vector<double> AxisModel(int k, int destLength, int sourceLength) {
  // Each branch gives weights that add up to 1, so a uniform source yields that same value.
  std::vector<double> weights(sourceLength, 0.0);
  if (destLength == sourceLength) {
    weights[k] = 1;
  } else if (destLength < sourceLength) {
    // Shrinking is a box filter: destination pixel k covers the source interval [k * scale, (k +
    // 1) * scale), and each source pixel weighs its overlap with it divided by scale; for 40 onto
    // 13, scale is about 3.08, so pixels 0 to 2 weigh about 0.325 each and pixel 3 about 0.025.
    const double scale = double(sourceLength) / destLength;
    const double begin = k * scale, end = (k + 1) * scale;
    for (int j = 0; j < sourceLength; ++j) {
      const double overlap = std::min(end, j + 1.0) - std::max(begin, double(j));
      if (overlap > 0) weights[j] = overlap / scale;
    }
  } else {
    // Enlarging interpolates between the two source pixels around the mapped centre; for 13 onto
    // 40 and k = 0, the centre is 0.5 * 13 / 40 - 0.5 = -0.3375, clamped to 0, so source pixel 0
    // takes all the weight and edges repeat rather than blend with anything outside.
    double position = (k + 0.5) * sourceLength / destLength - 0.5;
    position = std::clamp(position, 0.0, sourceLength - 1.0);
    const int j = static_cast<int>(std::floor(position));
    const double fraction = position - j;
    weights[j] += 1 - fraction;
    // At the clamped right end, j is sourceLength - 1 and fraction is 0, so this check only skips
    // a zero weight past the end.
    if (j + 1 < sourceLength) weights[j + 1] += fraction;
  }
  return weights;
}

// The cases mix shrinking and enlarging on separate axes, mirror either axis, keep an equal size,
// and shrink to or enlarge from a single pixel.
TEST(CanvasBlitTest, SmoothStretchAveragesWhenShrinkingAndInterpolatesWhenEnlarging) {
  struct Case {
    int DestWidth, DestHeight, SourceWidth, SourceHeight;
    bool MirrorX, MirrorY;
    TPixelFormat Format;
  };
  const Case cases[] = {{13, 9, 40, 31, false, false, pf24bit}, {40, 31, 13, 9, false, false, pf24bit},
                        {40, 9, 13, 31, true, false, pf32bit},  {7, 50, 50, 7, false, true, pf24bit},
                        {25, 25, 25, 25, true, true, pf24bit},  {1, 1, 30, 20, false, false, pf24bit},
                        {33, 3, 1, 1, false, false, pf32bit},   {20, 16, 20, 5, true, false, pf24bit}};
  for (const Case& c : cases) {
    TBitmap source, dest;
    // The bitmaps are wider than the rectangles: pixels around the source rectangle carry no
    // weight in the model, and the destination's border must keep its bytes.
    FillRandom(source, c.SourceWidth + 4, c.SourceHeight + 4, c.Format, 5);
    FillRandom(dest, c.DestWidth + 6, c.DestHeight + 6, c.Format, 6);
    const auto before = Rows(dest);
    // Only pf24bit and pf32bit occur here; in 32-bit the fourth byte is checked like the colours.
    const int channels = c.Format == pf24bit ? 3 : 4;
    // Drawn at (3, 2) from (2, 1); a mirrored axis gives its rectangle from the far edge.
    const int x = c.MirrorX ? 3 + c.DestWidth : 3;
    const int y = c.MirrorY ? 2 + c.DestHeight : 2;
    ASSERT_TRUE(SmoothStretchBlt(*dest.GetCanvas(), x, y, c.MirrorX ? -c.DestWidth : c.DestWidth,
                                 c.MirrorY ? -c.DestHeight : c.DestHeight, *source.GetCanvas(), 2,
                                 1, c.SourceWidth, c.SourceHeight));
    int worst = 0;
    for (int py = 0; py < dest.GetHeight(); ++py)
      for (int px = 0; px < dest.GetWidth(); ++px) {
        const int i = px - 3, j = py - 2;
        const bool inside = i >= 0 && i < c.DestWidth && j >= 0 && j < c.DestHeight;
        for (int ch = 0; ch < channels; ++ch) {
          const int actual = dest.GetScanLine(py)[channels * px + ch];
          if (!inside) {
            ASSERT_EQ(actual, before[py][channels * px + ch]);
            continue;
          }
          // On a mirrored axis, destination column i takes the weights of model column DestWidth -
          // 1 - i, so i = 0 gets those of the last one.
          const auto wx = AxisModel(c.MirrorX ? c.DestWidth - 1 - i : i, c.DestWidth, c.SourceWidth);
          const auto wy = AxisModel(c.MirrorY ? c.DestHeight - 1 - j : j, c.DestHeight, c.SourceHeight);
          double value = 0;
          for (int sy = 0; sy < c.SourceHeight; ++sy)
            for (int sx = 0; sx < c.SourceWidth; ++sx)
              value += wx[sx] * wy[sy] * source.GetScanLine(1 + sy)[channels * (2 + sx) + ch];
          // Each channel may differ from the rounded model by 1 at most, which leaves room for the
          // rounding of integer arithmetic.
          worst = std::max(worst, std::abs(actual - static_cast<int>(std::lround(value))));
        }
      }
    EXPECT_LE(worst, 1) << c.DestWidth << "x" << c.DestHeight << " from " << c.SourceWidth
                        << "x" << c.SourceHeight;
  }
}

// The source is a uniform 4x4 of value 200, so each destination byte shows only the share of
// weight that falls on the source.
TEST(CanvasBlitTest, SmoothStretchTakesBlackOutsideTheSourceAndServesOnlyWholeByteFormats) {
  TBitmap source, dest;
  ASSERT_TRUE(source.SetPixelFormat(pf24bit));
  ASSERT_TRUE(source.SetSize(4, 4));
  for (int y = 0; y < 4; ++y) std::fill_n(source.GetScanLine(y), 12, uint8_t{200});
  FillRandom(dest, 8, 8, pf24bit, 9);
  // Source columns -4 .. 3 on 8 destination columns: the left half reads outside.
  ASSERT_TRUE(SmoothStretchBlt(*dest.GetCanvas(), 0, 0, 8, 8, *source.GetCanvas(), -4, 0, 8, 4));
  EXPECT_EQ(dest.GetScanLine(4)[0], 0);
  EXPECT_EQ(dest.GetScanLine(4)[3 * 7], 200);
  // Past the right and bottom edges: whole destination columns and rows take nothing.
  for (const int extent : {8, 40}) {
    FillRandom(dest, extent, extent, pf24bit, 10);
    // Only source columns and rows 2 and 3 of the 8x8 rectangle lie on the 4x4 source; at extent 8
    // the copy is one to one, so destination column 7 reads source column 9 and gets 0.
    ASSERT_TRUE(SmoothStretchBlt(*dest.GetCanvas(), 0, 0, extent, extent, *source.GetCanvas(), 2,
                                 2, 8, 8));
    EXPECT_EQ(dest.GetScanLine(0)[0], 200);
    EXPECT_EQ(dest.GetScanLine(extent - 1)[3 * (extent - 1)], 0);
    EXPECT_EQ(dest.GetScanLine(0)[3 * (extent - 1)], 0);
  }
  TBitmap indexed;
  ASSERT_TRUE(indexed.SetPixelFormat(pf8bit));
  ASSERT_TRUE(indexed.SetSize(4, 4));
  // An 8-bit source is refused and the call returns false.
  EXPECT_FALSE(SmoothStretchBlt(*dest.GetCanvas(), 0, 0, 8, 8, *indexed.GetCanvas(), 0, 0, 4, 4));
}

TEST(CanvasBlitTest, CopyRectStretchesSmoothlyOnlyInTheHalftoneMode) {
  TBitmap source, nearest, smooth;
  ASSERT_TRUE(source.SetPixelFormat(pf24bit));
  ASSERT_TRUE(source.SetSize(2, 1));
  uint8_t* row = source.GetScanLine(0);
  std::fill_n(row, 3, uint8_t{0});
  std::fill_n(row + 3, 3, uint8_t{240});
  for (TBitmap* dest : {&nearest, &smooth}) {
    ASSERT_TRUE(dest->SetPixelFormat(pf24bit));
    ASSERT_TRUE(dest->SetSize(8, 1));
  }
  // Only smooth's canvas gets HALFTONE; nearest keeps its default stretch mode.
  smooth.GetCanvas()->StretchMode = HALFTONE;
  nearest.GetCanvas()->CopyRect(0, 0, 8, 1, *source.GetCanvas(), 0, 0, 2, 1);
  smooth.GetCanvas()->CopyRect(0, 0, 8, 1, *source.GetCanvas(), 0, 0, 2, 1);
  // Without smoothing each of the 2 source pixels covers 4 destination pixels, so pixel 3 is still
  // the black one.
  EXPECT_EQ(nearest.GetScanLine(0)[3 * 3], 0);
  // Pixel 3 has its centre at (3 + 1/2) x 2 / 8 - 1/2 = 3/8 of the way between the two.
  EXPECT_EQ(smooth.GetScanLine(0)[3 * 3], 90);
}

TEST(CanvasBlitTest, RegionsCopyTheirPixelsOnly) {
  TBitmap picture, canvasBitmap;
  FillRandom(picture, 30, 20, pf24bit, 1);
  FillRandom(canvasBitmap, 40, 40, pf24bit, 2);
  const auto before = Rows(canvasBitmap);
  // The XOR adds the parts of the strip outside the round rectangle and removes the part inside
  // it, so the region is not a single shape; both shapes reach past the canvas.
  TRegion region = TRegion::FromRoundRect(-5, 3, 33, 39, 20, 14);
  region.Combine(TRegion::FromRect(20, 0, 45, 5), RGN_XOR);
  // The picture covers columns 4 to 33 and rows 6 to 25; a pixel in the region but off the
  // picture, or on the picture but outside the region, keeps its old bytes.
  DrawThroughRegion(*canvasBitmap.GetCanvas(), 4, 6, picture, region);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool onPicture = x >= 4 && x < 34 && y >= 6 && y < 26;
      // The model tests the region in canvas coordinates, not the picture's.
      const bool drawn = onPicture && region.Contains(x, y);
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(canvasBitmap.GetScanLine(y)[3 * x + c],
                  drawn ? picture.GetScanLine(y - 6)[3 * (x - 4) + c] : before[y][3 * x + c]);
    }
}

}  // namespace
}  // namespace calmora::platform

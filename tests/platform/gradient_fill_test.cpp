// The two-vertex gradient against its 16-bit interpolation written out here and against
// ImageMagick's gradient, in both directions and clipped; the sunken edge's two rings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/draw_edge.h"
#include "platform/gradient_fill.h"
#include "tests/support/outside_tool.h"
#include "tests/support/qt_test_app.h"

namespace calmora::platform {
namespace {

// The channel at Step of Span: both ends as 16-bit values, linear between them, upper byte.
int Model(int from, int to, int step, int span) {
  const long long a = from * 256LL, b = to * 256LL;
  return static_cast<int>((a + (b - a) * step / span) / 256);
}

int Channel(uint32_t color, int shift) { return static_cast<int>((color >> shift) & 0xFF); }

struct GradientCase {
  bool Vertical;
  int Left, Top, Right, Bottom;
  uint32_t From, To;
};

TEST(GradientFillTest, FollowsTheVertexInterpolationInBothDirections) {
  const GradientCase cases[] = {
      {true, 0, 0, 40, 64, 0x102030, 0xF0E0D0},
      {false, 0, 0, 64, 40, 0xFF0000, 0x0000FF},
      {true, 5, -10, 30, 50, 0x000000, 0xFFFFFF},  // starts above the bitmap
      {false, -20, 3, 70, 20, 0x808080, 0x204060},
  };
  for (const GradientCase& c : cases) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(64, 64);
    TCanvas& canvas = *bitmap.GetCanvas();
    canvas.Brush.Color = 0x123456;
    canvas.FillRect(0, 0, 64, 64);
    EXPECT_TRUE(GradientFillRect(canvas, c.Left, c.Top, c.Right, c.Bottom, c.From, c.Vertical,
                                 c.To));
    EXPECT_EQ(canvas.Brush.Color, 0x123456u);  // the brush is kept
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint32_t got = canvas.GetPixel(x, y);
        const bool inside = x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom;
        if (!inside) {
          ASSERT_EQ(got, 0x123456u) << x << "," << y;
          continue;
        }
        const int step = c.Vertical ? y - c.Top : x - c.Left;
        const int span = c.Vertical ? c.Bottom - c.Top : c.Right - c.Left;
        for (int shift = 0; shift < 24; shift += 8)
          ASSERT_EQ(Channel(got, shift),
                    Model(Channel(c.From, shift), Channel(c.To, shift), step, span))
              << x << "," << y;
      }
  }
}

TEST(GradientFillTest, TopRowExactAndWithinOneOfImageMagick) {
  CALMORA_REQUIRE_TOOL("convert");
  const int height = 256;
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(1, height);
  TCanvas& canvas = *bitmap.GetCanvas();
  // 0x00BBGGRR: red 10, green 200, blue 90 down to red 250, green 20, blue 140.
  GradientFillRect(canvas, 0, 0, 1, height, 0x5AC80A, true, 0x8C14FA);
  EXPECT_EQ(canvas.GetPixel(0, 0), 0x5AC80Au);
  const test::ToolResult tool = test::RunTool(
      "convert -size 1x" + std::to_string(height) +
          " 'gradient:rgb(10,200,90)-rgb(250,20,140)' -depth 8 rgb:-",
      false);
  ASSERT_EQ(tool.Status, 0);
  // The raw samples, one byte each.
  const std::vector<uint8_t> values(tool.Output.begin(), tool.Output.end());
  ASSERT_EQ(values.size(), static_cast<size_t>(3 * height));
  for (int y = 0; y < height; ++y) {
    const uint32_t got = canvas.GetPixel(0, y);
    EXPECT_NEAR(Channel(got, 0), values[3 * y], 1) << y;
    EXPECT_NEAR(Channel(got, 8), values[3 * y + 1], 1) << y;
    EXPECT_NEAR(Channel(got, 16), values[3 * y + 2], 1) << y;
  }
}

TEST(DrawEdgeTest, SunkenEdgeIsTwoRingsInTheFrameColours) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(20, 20);
  TCanvas& canvas = *bitmap.GetCanvas();
  canvas.Brush.Color = 0x00FF00;
  canvas.FillRect(0, 0, 20, 20);
  DrawSunkenEdge(canvas, 2, 3, 12, 15);
  EXPECT_EQ(canvas.GetPixel(2, 3), kEdgeOuterShadow);
  EXPECT_EQ(canvas.GetPixel(6, 3), kEdgeOuterShadow);
  EXPECT_EQ(canvas.GetPixel(2, 9), kEdgeOuterShadow);
  EXPECT_EQ(canvas.GetPixel(6, 14), kEdgeOuterLight);
  EXPECT_EQ(canvas.GetPixel(11, 9), kEdgeOuterLight);
  EXPECT_EQ(canvas.GetPixel(3, 4), kEdgeInnerShadow);
  EXPECT_EQ(canvas.GetPixel(6, 13), kEdgeInnerLight);
  EXPECT_EQ(canvas.GetPixel(10, 9), kEdgeInnerLight);
  EXPECT_EQ(canvas.GetPixel(6, 8), 0x00FF00u);   // inside untouched
  EXPECT_EQ(canvas.GetPixel(12, 9), 0x00FF00u);  // right of the box untouched
  EXPECT_EQ(canvas.Brush.Color, 0x00FF00u);
}

}  // namespace
}  // namespace calmora::platform

// The line walker: the pixels a one-pixel LineTo sets, in walking order, end point left out.
#include "platform/line_dda.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/device_bitmap.h"

namespace calmora::platform {
namespace {

using Pixel = std::pair<int32_t, int32_t>;

std::vector<Pixel> Walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  std::vector<Pixel> points;
  LineDDA(x0, y0, x1, y1, [&](int32_t x, int32_t y) { points.emplace_back(x, y); });
  return points;
}

// Segments that may start or end outside the 40 x 40 bitmap: the drawn pixels are the walked
// ones that fall inside it.
TEST(LineDdaTest, WalksExactlyTheCanvasLinePixelsInOrder) {
  std::mt19937 random(40);
  std::uniform_int_distribution<int32_t> coordinate(-12, 51);
  constexpr int32_t kSize = 40;
  for (int round = 0; round < 600; ++round) {
    const int32_t x0 = coordinate(random), y0 = coordinate(random);
    const int32_t x1 = coordinate(random), y1 = coordinate(random);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(kSize, kSize);
    TCanvas& canvas = *bitmap.GetCanvas();
    canvas.Brush.Color = 0xFFFFFF;
    canvas.FillRect(0, 0, kSize, kSize);
    canvas.Pen.Color = 0;
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
    std::set<Pixel> drawn;
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x)
        if (canvas.GetPixel(x, y) != 0xFFFFFF) drawn.emplace(x, y);

    const std::vector<Pixel> walked = Walk(x0, y0, x1, y1);
    std::set<Pixel> walkedInside;
    for (const Pixel& p : walked)
      if (p.first >= 0 && p.first < kSize && p.second >= 0 && p.second < kSize)
        walkedInside.insert(p);
    const std::string where = std::to_string(x0) + "," + std::to_string(y0) + " -> " +
                              std::to_string(x1) + "," + std::to_string(y1);
    ASSERT_EQ(walkedInside, drawn) << where;

    // In order: from the start, one 8-connected step at a time, each pixel once, never the end.
    const size_t steps = static_cast<size_t>(std::max(std::abs(x1 - x0), std::abs(y1 - y0)));
    ASSERT_EQ(walked.size(), steps) << where;
    if (steps == 0) continue;
    EXPECT_EQ(walked.front(), Pixel(x0, y0)) << where;
    EXPECT_EQ(std::set<Pixel>(walked.begin(), walked.end()).size(), walked.size()) << where;
    EXPECT_EQ(std::set<Pixel>(walked.begin(), walked.end()).count({x1, y1}), 0u) << where;
    for (size_t i = 1; i < walked.size(); ++i) {
      EXPECT_LE(std::abs(walked[i].first - walked[i - 1].first), 1) << where;
      EXPECT_LE(std::abs(walked[i].second - walked[i - 1].second), 1) << where;
    }
    const Pixel last = walked.back();
    EXPECT_LE(std::abs(last.first - x1), 1) << where;
    EXPECT_LE(std::abs(last.second - y1), 1) << where;
  }
}

TEST(LineDdaTest, ASinglePointLineWalksNothing) {
  EXPECT_TRUE(Walk(7, -3, 7, -3).empty());
}

TEST(CanvasLockTest, LocksNestAndNeverGoBelowZero) {
  TBitmap bitmap;
  TCanvas& canvas = *bitmap.GetCanvas();
  EXPECT_EQ(canvas.LockCount(), 0);
  canvas.Lock();
  canvas.Lock();
  EXPECT_EQ(canvas.LockCount(), 2);
  canvas.Unlock();
  EXPECT_EQ(canvas.LockCount(), 1);
  canvas.Unlock();
  canvas.Unlock();
  EXPECT_EQ(canvas.LockCount(), 0);
}

}  // namespace
}  // namespace calmora::platform

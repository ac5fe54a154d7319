// Drawing far off the bitmap, as a hostile file can ask for: one-pixel lines against the plain
// walk of every step (and, for lines billions of pixels long, against that walk's closed form),
// and rectangle copies whose corners lie near the int32 limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/line_dda.h"
#include "tests/support/qt_test_app.h"

namespace calmora::platform {
namespace {

using Pixels = std::set<std::pair<int64_t, int64_t>>;

struct TLine {
  int64_t X0, Y0, X1, Y1;
};

bool OnBitmap(int64_t x, int64_t y, int width, int height) {
  return x >= 0 && y >= 0 && x < width && y < height;
}

// The platform's plain walk of every step (LineDDA), kept where it falls on a width x height
// bitmap; the canvas walks only the steps over the bitmap.
Pixels WalkEveryStep(const TLine& line, int width, int height) {
  Pixels pixels;
  LineDDA(static_cast<int32_t>(line.X0), static_cast<int32_t>(line.Y0),
          static_cast<int32_t>(line.X1), static_cast<int32_t>(line.Y1), [&](int32_t x, int32_t y) {
            if (OnBitmap(x, y, width, height)) pixels.emplace(x, y);
          });
  return pixels;
}

// The same walk in closed form: it takes max(|dx|, |dy|) steps, the major coordinate moving on
// each, and after k steps the minor one has moved (2 * minor * k + major) div (2 * major). Only
// the major coordinates on the bitmap are tried, so a line of any length costs one row.
Pixels WalkClosedForm(const TLine& line, int width, int height) {
  Pixels pixels;
  const int64_t ax = std::llabs(line.X1 - line.X0), ay = std::llabs(line.Y1 - line.Y0);
  const bool xMajor = ax >= ay;
  const int64_t major = std::max(ax, ay), minor = std::min(ax, ay);
  const int64_t majorFrom = xMajor ? line.X0 : line.Y0, minorFrom = xMajor ? line.Y0 : line.X0;
  const int64_t majorTo = xMajor ? line.X1 : line.Y1, minorTo = xMajor ? line.Y1 : line.X1;
  const int64_t majorStep = majorFrom < majorTo ? 1 : -1, minorStep = minorFrom < minorTo ? 1 : -1;
  for (int64_t at = 0; at < (xMajor ? width : height); ++at) {
    const int64_t k = (at - majorFrom) * majorStep;
    if (k < 0 || k >= major) continue;
    const auto moved = static_cast<int64_t>((__int128{2} * minor * k + major) / (2 * major));
    const int64_t other = minorFrom + minorStep * moved;
    const int64_t x = xMajor ? at : other, y = xMajor ? other : at;
    if (OnBitmap(x, y, width, height)) pixels.emplace(x, y);
  }
  return pixels;
}

// The pixels a one-pixel white line turns from black in the mode: in XOR or NOT mode a pixel
// walked twice would turn back.
Pixels Drawn(const TLine& line, TPenMode mode, int width, int height) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, height);
  TCanvas& canvas = *bitmap.GetCanvas();
  canvas.Pen.Color = 0xFFFFFF;
  canvas.Pen.Mode = mode;
  canvas.MoveTo(static_cast<int32_t>(line.X0), static_cast<int32_t>(line.Y0));
  canvas.LineTo(static_cast<int32_t>(line.X1), static_cast<int32_t>(line.Y1));
  EXPECT_EQ(canvas.GetPenPos(), (TCanvasPoint{static_cast<int32_t>(line.X1),
                                              static_cast<int32_t>(line.Y1)}));
  Pixels pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (canvas.GetPixel(x, y) != 0) pixels.emplace(x, y);
  return pixels;
}

std::string Describe(const TLine& line) {
  return std::to_string(line.X0) + "," + std::to_string(line.Y0) + " to " +
         std::to_string(line.X1) + "," + std::to_string(line.Y1);
}

// The closed form the long lines are checked against is the plain walk, shown here on every
// short line round a point and on random lines thousands of steps long.
TEST(CanvasHostileTest, ClosedFormWalksThePixelsOfThePlainWalk) {
  for (int64_t x1 = -6; x1 <= 56; ++x1)
    for (int64_t y1 = -6; y1 <= 56; ++y1)
      for (const TLine& line : {TLine{25, 20, x1, y1}, TLine{-3, 44, x1, y1}}) {
        ASSERT_EQ(WalkClosedForm(line, 50, 40), WalkEveryStep(line, 50, 40)) << Describe(line);
      }
  std::mt19937 random(7);
  std::uniform_int_distribution<int64_t> coordinate(-4000, 4000);
  for (int round = 0; round < 400; ++round) {
    const TLine line{coordinate(random), coordinate(random) / (round % 3 + 1), coordinate(random),
                     coordinate(random)};
    ASSERT_EQ(WalkClosedForm(line, 40, 30), WalkEveryStep(line, 40, 30)) << Describe(line);
  }
}

// Each pixel of the plain walk once (so XOR and NOT modes show it), for lines on, across and
// beside the bitmap in every octant, and the degenerate ones.
TEST(CanvasHostileTest, OnePixelLinesWalkThePlainWalksPixelsOnce) {
  std::vector<TLine> lines = {{5, 5, 5, 5},       {-10, -10, -10, -10}, {-100, 7, 140, 7},
                              {139, 29, -99, 29}, {12, -100, 12, 140},  {0, 140, 0, -100},
                              {-50, -50, 80, 80}, {80, -50, -50, 80},   {39, 0, 0, 39},
                              {-1, -1, 40, 30},   {40, 30, -1, -1},     {-100, 0, 140, 1},
                              {0, -100, 1, 140},  {-100, 140, 140, -100}};
  std::mt19937 random(23);
  std::uniform_int_distribution<int64_t> coordinate(-100, 140);
  for (int round = 0; round < 3000; ++round)
    lines.push_back({coordinate(random), coordinate(random), coordinate(random), coordinate(random)});
  for (size_t i = 0; i < lines.size(); ++i) {
    const TPenMode mode = i % 3 == 0 ? pmCopy : i % 3 == 1 ? pmXor : pmNot;
    ASSERT_EQ(Drawn(lines[i], mode, 40, 30), WalkEveryStep(lines[i], 40, 30))
        << Describe(lines[i]) << " mode " << mode;
  }
}

// Lines billions of pixels long draw the pixels of their steps on the bitmap, once each. A walk
// of every step takes billions of steps a line: these lines together keep such a walk busy
// for far longer than the test's time limit.
TEST(CanvasHostileTest, LinesBillionsOfPixelsLongDrawOnlyTheirVisibleSteps) {
  const int64_t lo = INT32_MIN, hi = INT32_MAX;
  std::vector<TLine> lines = {
      {-2000000000, 5, 2000000000, 17},   {2000000000, 17, -2000000000, 5},
      {5, -2000000000, 17, 2000000000},   {17, 2000000000, 5, -2000000000},
      {lo, lo, hi, hi},                   {hi, hi, lo, lo},
      {lo, hi, hi, lo},                   {hi, lo, lo, hi},
      {lo, 0, hi, 29},                    {hi, 29, lo, 0},
      {0, lo, 39, hi},                    {39, hi, 0, lo},
      {lo, 15, hi, 15},                   {20, lo, 20, hi},
      {lo, lo + 1, hi, hi},               {lo + 1, lo, hi, hi},
      {-1999999990, -2000000000, 2000000010, 2000000000},
      {-2000000000, -1999999990, 2000000000, 2000000010},
      {lo, -7, 20, 12},                   {20, 12, hi, 40},
      {10, 10, hi, 11},                   {10, 10, lo, 9},
      {hi, 3, hi - 5, 3},                 {lo, lo, lo + 3, lo + 3},
  };
  for (int64_t slope = 1; slope <= 48; ++slope)  // steep lines reaching the bitmap's columns
    lines.push_back({-slope * 5, lo, slope * 5 + 40, hi});
  for (size_t i = 0; i < lines.size(); ++i) {
    const TPenMode mode = i % 2 == 0 ? pmXor : pmCopy;
    ASSERT_EQ(Drawn(lines[i], mode, 40, 30), WalkClosedForm(lines[i], 40, 30))
        << Describe(lines[i]) << " mode " << mode;
  }
}

// A copy between rectangles whose corners lie at the int32 limits maps each pixel without
// overflow: onto the same rectangle it is a plain copy, and from a small one it stretches it.
TEST(CanvasHostileTest, CopiesBetweenRectanglesAtTheInt32LimitsMapEachPixel) {
  constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
  TBitmap sourceBitmap;
  sourceBitmap.SetPixelFormat(pf24bit);
  sourceBitmap.SetSize(4, 4);
  TCanvas& source = *sourceBitmap.GetCanvas();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) source.SetPixel(x, y, static_cast<uint32_t>(0x101010 * (4 * y + x + 1)));
  TBitmap plainBitmap, stretchedBitmap;
  for (TBitmap* bitmap : {&plainBitmap, &stretchedBitmap}) {
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(4, 4);
  }
  TCanvas& plain = *plainBitmap.GetCanvas();
  TCanvas& stretched = *stretchedBitmap.GetCanvas();
  plain.CopyRect(lo, lo, hi, hi, source, lo, lo, hi, hi);
  // (x + 2^31) * 4 div (2^32 - 1) is 2 for each of the bitmap's pixels.
  stretched.CopyRect(lo, lo, hi, hi, source, 0, 0, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(plain.GetPixel(x, y), source.GetPixel(x, y)) << x << "," << y;
      EXPECT_EQ(stretched.GetPixel(x, y), source.GetPixel(2, 2)) << x << "," << y;
    }
}

}  // namespace
}  // namespace calmora::platform

// The canvas's shapes against models of the platform's rules: rectangles (outline on the last
// pixel inside, fill inside it, clear pens and reversed corners), polygon fills by the
// alternate rule at whole-number points, polylines as their lines, NOT-mode outlines undone by
// drawing twice, ellipses, arcs and rounded rectangles inside their boxes, dashed and wide
// pens, and text clipped to its box; shapes with corners near the int32 limits, as a hostile
// file can give them, without overflow and with the pixels of their visible part.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "tests/support/qt_test_app.h"

namespace calmora::platform {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kPen = 0x0000FF;
constexpr uint32_t kBrush = 0x00FF00;

// Sets the 24-bit format that Snapshot's three bytes a pixel assume, whitens the whole bitmap with
// a solid brush, then picks distinct pen and brush colours so PixelsOf can tell outline, fill and
// background apart; the returned canvas belongs to the bitmap, which must outlive it.
TCanvas& Fresh(TBitmap& bitmap, int width = 40, int height = 40) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, height);
  TCanvas& canvas = *bitmap.GetCanvas();
  canvas.Brush.Color = kWhite;
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(0, 0, width, height);
  canvas.Pen.Color = kPen;
  canvas.Brush.Color = kBrush;
  return canvas;
}

// Reads every pixel through GetPixel and keeps those of exactly this colour; a set makes
// comparisons with a model independent of drawing order.
std::set<std::pair<int, int>> PixelsOf(TCanvas& canvas, uint32_t color) {
  std::set<std::pair<int, int>> pixels;
  for (int y = 0; y < canvas.GetBitmap().GetHeight(); ++y)
    for (int x = 0; x < canvas.GetBitmap().GetWidth(); ++x)
      if (canvas.GetPixel(x, y) == color) pixels.emplace(x, y);
  return pixels;
}

// Copies only width times three bytes of each row, so any row padding past the last pixel never
// enters a comparison.
std::vector<uint8_t> Snapshot(TBitmap& bitmap) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* row = bitmap.GetScanLine(y);
    bytes.insert(bytes.end(), row, row + bitmap.GetWidth() * 3);
  }
  return bytes;
}

TEST(CanvasShapesTest, RectanglesFollowThePlatformRules) {
  // A fixed seed makes every failing rectangle come back on the next run; corners from -5 to 44
  // fall on both sides of the 40 by 40 bitmap, so clipped, reversed and empty rectangles all
  // occur.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-5, 44);
  for (int round = 0; round < 300; ++round) {
    TBitmap bitmap;
    TCanvas& canvas = Fresh(bitmap);
    int x1 = coordinate(random), y1 = coordinate(random);
    int x2 = coordinate(random), y2 = coordinate(random);
    // Every third round has a clear pen, which changes the model below.
    const bool clearPen = round % 3 == 0;
    canvas.Pen.Style = clearPen ? psClear : psSolid;
    // Rectangle must leave the pen position where MoveTo put it, as the next check shows.
    canvas.MoveTo(3, 4);
    canvas.Rectangle(x1, y1, x2, y2);
    EXPECT_EQ(canvas.GetPenPos(), (TCanvasPoint{3, 4}));
    // Corners are put in order first, so Rectangle(30, 4, 10, 2) is modelled as left 10, right 30,
    // top 2, bottom 4.
    const int l = std::min(x1, x2), r = std::max(x1, x2);
    const int t = std::min(y1, y2), b = std::max(y1, y2);
    std::set<std::pair<int, int>> outline, fill;
    // The model, clipped to the bitmap: with a pen, the outline takes columns l and r - 1 and rows
    // t and b - 1 and the fill the rest; with a clear pen the fill loses the last column and row
    // instead, so Rectangle(2, 2, 6, 5) fills x 2..4 on rows 2..3, while with a pen it outlines x
    // 2..5 on rows 2 and 4 and fills x 3..4 on row 3.
    for (int y = std::max(t, 0); y < std::min(b, 40); ++y)
      for (int x = std::max(l, 0); x < std::min(r, 40); ++x) {
        if (clearPen) {
          // A rectangle with l equal to r or t equal to b gives empty sets here, so the canvas
          // must then draw nothing.
          if (x < r - 1 && y < b - 1) fill.emplace(x, y);
        } else if (x == l || x == r - 1 || y == t || y == b - 1) {
          outline.emplace(x, y);
        } else {
          fill.emplace(x, y);
        }
      }
    SCOPED_TRACE(testing::Message() << x1 << "," << y1 << " " << x2 << "," << y2);
    ASSERT_EQ(PixelsOf(canvas, kPen), outline);
    ASSERT_EQ(PixelsOf(canvas, kBrush), fill);
  }
}

TEST(CanvasShapesTest, NotModeOutlinesUndoThemselves) {
  TBitmap bitmap;
  TCanvas& canvas = Fresh(bitmap);
  canvas.Brush.Style = bsClear;
  // With a clear brush only outlines are drawn, and in NOT mode each drawn pixel is inverted, so
  // drawing the same shapes a second time must restore every byte.
  canvas.Pen.Mode = pmNot;
  const std::vector<uint8_t> before = Snapshot(bitmap);
  // The last point repeats the first, closing the polyline into a triangle.
  const TCanvasPoint points[] = {{2, 2}, {30, 5}, {20, 33}, {2, 2}};
  canvas.Rectangle(5, 5, 30, 20);
  canvas.Polyline(points, 4);
  EXPECT_NE(Snapshot(bitmap), before);
  canvas.Polyline(points, 4);
  canvas.Rectangle(5, 5, 30, 20);
  EXPECT_EQ(Snapshot(bitmap), before);
  // A box one pixel wide visits each pixel once.
  canvas.Rectangle(10, 10, 11, 30);
  // White inverts to black; the box covers rows 10 to 29 of column 10, and a pixel visited twice
  // would turn white again and drop the count below 20.
  EXPECT_EQ(PixelsOf(canvas, 0x000000).size(), 20u);
}

// The alternate rule at whole-number points: the crossings of the row through (x, y) to its
// left, each edge holding its upper end only.
bool InsideAlternate(const std::vector<TCanvasPoint>& poly, int x, int y) {
  bool inside = false;
  for (size_t i = 0; i < poly.size(); ++i) {
    const TCanvasPoint& a = poly[i];
    const TCanvasPoint& b = poly[(i + 1) % poly.size()];
    // Skips edges that do not cross the row, horizontal ones included; the half-open test counts a
    // vertex lying on the row for one of its two edges only.
    if ((a.Y <= y) == (b.Y <= y)) continue;
    // Differences are taken in int64 and divided in double, so corners at the int32 limits neither
    // overflow nor lose the crossing.
    const double cross = a.X + static_cast<double>(int64_t{y} - a.Y) *
                                   static_cast<double>(int64_t{b.X} - a.X) /
                                   static_cast<double>(int64_t{b.Y} - a.Y);
    // A crossing at or left of the pixel flips the state; for the square (0,0), (4,0), (4,4),
    // (0,4), row 0 crosses at 0 and 4, so pixels 0 to 3 are inside and 4 is not, and row 4 crosses
    // nothing, giving a 4 by 4 fill.
    if (cross <= x) inside = !inside;
  }
  return inside;
}

TEST(CanvasShapesTest, PolygonFillsByTheAlternateRule) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> coordinate(-4, 43);
  for (int round = 0; round < 200; ++round) {
    TBitmap bitmap;
    TCanvas& canvas = Fresh(bitmap);
    // A clear pen leaves only brush pixels, which the model predicts exactly.
    canvas.Pen.Style = psClear;
    // Three to six random corners, so self-crossing polygons occur, where the alternate rule
    // leaves overlapping parts unfilled.
    std::vector<TCanvasPoint> poly(3 + round % 4);
    for (TCanvasPoint& p : poly) p = TCanvasPoint{coordinate(random), coordinate(random)};
    canvas.Polygon(poly.data(), static_cast<int32_t>(poly.size()));
    std::set<std::pair<int, int>> expected;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (InsideAlternate(poly, x, y)) expected.emplace(x, y);
    ASSERT_EQ(PixelsOf(canvas, kBrush), expected) << "round " << round;
  }
}

TEST(CanvasShapesTest, PolygonsWithCornersNearTheInt32LimitsFillByTheAlternateRule) {
  // The model handles these corners in wide arithmetic, so it stays the reference where the
  // canvas's own arithmetic could overflow.
  constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
  const std::vector<std::vector<TCanvasPoint>> polygons = {
      {{-2000000000, -2000000000}, {2000000000, 10}, {5, 2000000000}},
      {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}},
      {{-2000000000, -1999999990}, {2000000000, 2000000030}, {-2000000000, 2000000000}},
      {{lo, 20}, {hi, 5}, {hi, 35}},
      {{3, lo}, {37, hi}, {20, hi}, {hi, 0}},
  };
  for (const auto& poly : polygons) {
    TBitmap bitmap;
    TCanvas& canvas = Fresh(bitmap);
    canvas.Pen.Style = psClear;
    canvas.Polygon(poly.data(), static_cast<int32_t>(poly.size()));
    std::set<std::pair<int, int>> expected;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (InsideAlternate(poly, x, y)) expected.emplace(x, y);
    ASSERT_EQ(PixelsOf(canvas, kBrush), expected) << poly[0].X << "," << poly[0].Y;
  }
}

TEST(CanvasShapesTest, PolygonOutlineClosesThroughEveryPoint) {
  TBitmap bitmap;
  TCanvas& canvas = Fresh(bitmap);
  canvas.Brush.Style = bsClear;
  const TCanvasPoint square[] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
  // With a clear brush only the outline shows, and it must be the lines from each corner to the
  // next and back to the first.
  canvas.Polygon(square, 4);
  TBitmap lines;
  TCanvas& expected = Fresh(lines);
  expected.MoveTo(5, 5);
  for (const TCanvasPoint& p : {TCanvasPoint{15, 5}, TCanvasPoint{15, 15}, TCanvasPoint{5, 15},
                                TCanvasPoint{5, 5}})
    expected.LineTo(p.X, p.Y);
  EXPECT_EQ(Snapshot(bitmap), Snapshot(lines));
  // Four sides of ten pixels each give 40, so no corner is drawn twice or left out.
  EXPECT_EQ(PixelsOf(canvas, kPen).size(), 40u);
}

TEST(CanvasShapesTest, EllipseFillsItsBoxSymmetrically) {
  // The second box is the first reversed and the third is one pixel wide.
  for (const auto& box : {std::vector<int>{2, 3, 30, 20}, {30, 20, 2, 3}, {5, 5, 6, 25}}) {
    TBitmap bitmap;
    TCanvas& canvas = Fresh(bitmap);
    canvas.Ellipse(box[0], box[1], box[2], box[3]);
    const int l = std::min(box[0], box[2]), r = std::max(box[0], box[2]);
    const int t = std::min(box[1], box[3]), b = std::max(box[1], box[3]);
    std::set<std::pair<int, int>> drawn = PixelsOf(canvas, kPen);
    for (auto p : PixelsOf(canvas, kBrush)) drawn.insert(p);
    ASSERT_FALSE(drawn.empty());
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (auto [x, y] : drawn) {
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
      // Mirrors across the box's centre: in the box from 2 to 30, column 2 pairs with column 29,
      // its last column inside.
      EXPECT_TRUE(drawn.count({l + r - 1 - x, y})) << "mirror of " << x << "," << y;
      EXPECT_TRUE(drawn.count({x, t + b - 1 - y}));
    }
    // The drawn shape must reach, and not pass, the first and last columns and rows inside the
    // box.
    EXPECT_EQ(minX, l);
    EXPECT_EQ(maxX, r - 1);
    EXPECT_EQ(minY, t);
    EXPECT_EQ(maxY, b - 1);
  }
}

TEST(CanvasShapesTest, ArcRunsCounterClockwiseBetweenItsRays) {
  TBitmap bitmap;
  TCanvas& canvas = Fresh(bitmap);
  // From the ray to the right round to the ray upward: the upper-right quarter.
  canvas.Arc(0, 0, 40, 40, 39, 20, 20, 0);
  const auto drawn = PixelsOf(canvas, kPen);
  ASSERT_FALSE(drawn.empty());
  for (auto [x, y] : drawn) {
    // One pixel of slack at the centre lines allows for where the pen meets the rays.
    EXPECT_GE(x, 19);
    EXPECT_LE(y, 20);
  }
}

TEST(CanvasShapesTest, RoundRectStaysInItsBoxAndRoundsItsCorners) {
  TBitmap bitmap;
  TCanvas& canvas = Fresh(bitmap);
  canvas.RoundRect(4, 4, 36, 30, 10, 10);
  // A corner ellipse 10 wide leaves the box's corner pixel white.
  EXPECT_EQ(canvas.GetPixel(4, 4), kWhite);  // the corner is cut
  EXPECT_EQ(canvas.GetPixel(20, 4), kPen);
  // Row 29 is the last row inside the box, which ends at 30, so it carries the outline and row 30
  // stays white.
  EXPECT_EQ(canvas.GetPixel(20, 29), kPen);
  EXPECT_EQ(canvas.GetPixel(20, 15), kBrush);
  EXPECT_EQ(canvas.GetPixel(20, 30), kWhite);
  EXPECT_EQ(canvas.GetPixel(36, 15), kWhite);
}

TEST(CanvasShapesTest, DashedAndWidePens) {
  TBitmap bitmap;
  TCanvas& canvas = Fresh(bitmap);
  canvas.Brush.Style = bsClear;
  canvas.Pen.Style = psDash;
  canvas.Rectangle(2, 2, 38, 38);
  int onTop = 0;
  for (int x = 2; x < 38; ++x) onTop += canvas.GetPixel(x, 2) == kPen;
  // On the 36 pixels of the top edge, dashes and gaps must both appear.
  EXPECT_GT(onTop, 10);
  EXPECT_LT(onTop, 34);  // gaps
  TBitmap wide;
  TCanvas& thick = Fresh(wide);
  thick.Brush.Style = bsClear;
  thick.Pen.Width = 3;
  thick.Rectangle(10, 10, 30, 30);
  // Three pixels centred on the outline's row.
  for (int y : {9, 10, 11}) EXPECT_EQ(thick.GetPixel(20, y), kPen) << y;
  EXPECT_EQ(thick.GetPixel(20, 8), kWhite);
  EXPECT_EQ(thick.GetPixel(20, 12), kWhite);
}

// A wide pen's outline has square corners and ends; a pen made with round ones rounds both:
// the box's corner pixel and the first column of a two-point polygon's end lose coverage.
TEST(CanvasShapesTest, RoundEndedPensRoundCornersAndEnds) {
  for (bool round : {false, true}) {
    SCOPED_TRACE(round);
    TBitmap bitmap;
    TCanvas& canvas = Fresh(bitmap);
    canvas.Brush.Style = bsClear;
    canvas.Pen.Width = 9;
    canvas.Pen.RoundEnds = round;
    canvas.Rectangle(10, 10, 30, 30);
    EXPECT_EQ(canvas.GetPixel(20, 6), kPen);
    EXPECT_EQ(canvas.GetPixel(6, 20), kPen);
    EXPECT_EQ(canvas.GetPixel(6, 6) == kPen, !round);
    TBitmap lineBitmap;
    TCanvas& line = Fresh(lineBitmap);
    line.Pen.Width = 5;
    line.Pen.RoundEnds = round;
    const TCanvasPoint points[] = {{10, 20}, {30, 20}};
    // Two points make a line from (10, 20) to (30, 20) and back; column 8 lies two pixels before
    // its start, inside a square end of half width 2.
    line.Polygon(points, 2);
    int first = 0;
    int middle = 0;
    for (int y = 18; y <= 22; ++y) {
      first += line.GetPixel(8, y) == kPen;
      middle += line.GetPixel(20, y) == kPen;
    }
    EXPECT_EQ(middle, 5);
    if (round) {
      EXPECT_GT(first, 0);
      EXPECT_LT(first, 5);
    } else {
      EXPECT_EQ(first, 5);
    }
  }
}

TEST(CanvasShapesTest, TextRectStaysInItsBox) {
  TBitmap bitmap;
  TCanvas& canvas = Fresh(bitmap, 60, 30);
  canvas.Font.Color = 0x000000;
  canvas.Font.Size = 14;
  // The text runs far past the box from (10, 5) to (30, 25), so every pixel outside it tests the
  // clip.
  canvas.TextRect(10, 5, 30, 25, 12, 6, "WWWWWWWW");
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 5 && y < 25;
      if (!inside) {
        ASSERT_EQ(canvas.GetPixel(x, y), kWhite) << x << "," << y;
      }
    }
  EXPECT_FALSE(PixelsOf(canvas, 0x000000).empty());
  // The text starts at (12, 6), so the box's corner pixel shows the brush that TextRect fills the
  // box with.
  EXPECT_EQ(canvas.GetPixel(10, 5), kBrush);
}

// A rectangle whose far edges lie billions of pixels off the bitmap shows the pixels of the same
// rectangle with those edges just off it, for walked, painted and clear pens.
TEST(CanvasShapesTest, HugeRectanglesShowThePixelsOfTheirVisiblePart) {
  constexpr int64_t lo = INT32_MIN, hi = INT32_MAX;
  const std::vector<std::vector<int64_t>> boxes = {
      {lo, lo, hi, hi},       {hi, hi, lo, lo},
      {-2000000000, 5, 2000000000, 20},       {5, -2000000000, 30, 2000000000},
      {-1500000000, -1500000000, 10, 12},     {20, 15, hi, hi},
      {-1000000000, 3, 1000000000, 30},       {lo, 10, lo + 2, 20},
  };
  struct Pen {
    TPenStyle style;
    int32_t width;
    TPenMode mode;
  };
  const Pen pens[] = {{psSolid, 1, pmCopy}, {psSolid, 1, pmNot}, {psSolid, 3, pmCopy},
                      {psInsideFrame, 7, pmCopy}, {psClear, 1, pmCopy}};
  // Just off the bitmap: further out than half the widest pen and two pixels.
  const auto near = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -9, 49)); };
  for (const auto& box : boxes)
    for (const Pen& pen : pens)
      for (TBrushStyle brush : {bsSolid, bsClear}) {
        SCOPED_TRACE(testing::Message() << box[0] << "," << box[1] << " " << box[2] << ","
                                        << box[3] << " pen " << pen.style << "/" << pen.width
                                        << "/" << pen.mode << " brush " << brush);
        // One bitmap gets the true corners and the other the clamped ones; the pen, mode and brush
        // are the same for both.
        TBitmap huge, near_;
        for (TBitmap* bitmap : {&huge, &near_}) {
          TCanvas& canvas = Fresh(*bitmap);
          canvas.Pen.Style = pen.style;
          canvas.Pen.Width = pen.width;
          canvas.Pen.Mode = pen.mode;
          canvas.Brush.Style = brush;
          if (bitmap == &huge)
            canvas.Rectangle(static_cast<int32_t>(box[0]), static_cast<int32_t>(box[1]),
                             static_cast<int32_t>(box[2]), static_cast<int32_t>(box[3]));
          else
            canvas.Rectangle(near(box[0]), near(box[1]), near(box[2]), near(box[3]));
        }
        // Byte equality covers outline, fill, inversion and clipping at once.
        ASSERT_EQ(Snapshot(huge), Snapshot(near_));
      }
}

// Every shape with corners near the int32 limits, and pens up to two billion pixels wide,
// draws without overflowing; those round the bitmap fill it with the brush.
TEST(CanvasShapesTest, ShapesWithCornersNearTheInt32LimitsDrawWithoutOverflow) {
  constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
  const std::vector<std::vector<int32_t>> boxes = {
      {lo, lo, hi, hi},          {hi, hi, lo, lo},           {-2000000000, -2000000000, 2000000000, 2000000000},
      {-1500000000, 5, 1500000000, 30}, {5, -1100000000, 35, 1100000000}, {lo, lo, lo + 5, hi},
  };
  for (const auto& box : boxes)
    for (int32_t width : {1, 3, 2000000000, hi}) {
      SCOPED_TRACE(testing::Message() << box[0] << "," << box[1] << " " << box[2] << ","
                                      << box[3] << " pen " << width);
      // Only boxes reaching beyond a billion on every side, with a thin pen, surround the whole
      // bitmap with their interior.
      const bool aroundBitmap = box[0] < -1000000000 && box[1] < -1000000000 &&
                                box[2] > 1000000000 && box[3] > 1000000000 && width < 10;
      const TCanvasPoint corners[] = {
          {box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
      const std::function<void(TCanvas&)> shapes[] = {
          [&](TCanvas& c) { c.Rectangle(box[0], box[1], box[2], box[3]); },
          [&](TCanvas& c) { c.Ellipse(box[0], box[1], box[2], box[3]); },
          [&](TCanvas& c) { c.RoundRect(box[0], box[1], box[2], box[3], hi, lo); },
          [&](TCanvas& c) { c.RoundRect(box[0], box[1], box[2], box[3], 20, 20); },
          [&](TCanvas& c) { c.Polygon(corners, 4); },
          [&](TCanvas& c) {
            // The rays point at two opposite corners of the box.
            c.Arc(box[0], box[1], box[2], box[3], box[2], box[1], box[0], box[3]);
          },
          [&](TCanvas& c) { c.Polyline(corners, 4); },
      };
      for (size_t i = 0; i < std::size(shapes); ++i) {
        TBitmap bitmap;
        TCanvas& canvas = Fresh(bitmap);
        canvas.Pen.Width = width;
        shapes[i](canvas);
        // The first five shapes are filled and must cover all 1600 pixels with the brush; the arc
        // and the polyline are not filled, and for them, as for every other box and pen, drawing
        // only has to finish.
        if (aroundBitmap && i < 5) {
          EXPECT_EQ(PixelsOf(canvas, kBrush).size(), 1600u) << i;
        }
      }
    }
}

}  // namespace
}  // namespace calmora::platform

// Drawing one vector object on the plain path: per kind and zoom the destination pixels, the
// drawn extent and the pen width against models worked out here from what each kind draws;
// line end shapes, zoomed bitmaps and their frames, highlighter boxes on 24- and 8-bit
// destinations, polyline points, the drawing events and the objects they skip.
#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_unit.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "tests/support/qt_test_app.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/support/scoped_override.h"

namespace calmora {
namespace {

using namespace test;

constexpr uint32_t kBackground = 0x336699;
constexpr uint32_t kPen = 0x0000FF;    // red
constexpr uint32_t kBrush = 0x00FF00;  // green
constexpr TRect kNothingDrawn{2000000000, 2000000000, -2000000000, -2000000000};

// The plain drawing path (no antialiased layer), from before the view is made.
struct PlainPath {
  test::ScopedOverride<bool> plain_{GdiPlusEnabled, false};
};

// A vector view in a shown parent over an image larger than its client area (bitmap (0, 0) is
// client (0, 0) at every zoom), on the plain path, without antialiasing.
class VectDraw : public ::testing::Test, protected PlainPath, public VectInParentView {
 protected:
  VectDraw() { view->ObjAntialias = false; }
  static TPVVObject Object(TPVVObjKind Kind, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    return MakeObject(Kind, X1, Y1, X2, Y2, kPen, kBrush);
  }
  bool Draw(TPVVObject& Obj, platform::TBitmap& Dest, int32_t Scale = 1, bool UseZoom = true,
            TPVBitmap* Buffer = nullptr, bool DrawingAlpha = false) {
    return view->DrawObjects(Obj, 0, Dest, false, UseZoom, Buffer, Scale, DrawingAlpha);
  }
};

TEST_F(VectDraw, ZoomedCornersStartAtTheImageOrigin) {
  // The models below take the view's own mapping; this pins it where the examples with known
  // pixels need it.
  Zoom(200);
  EXPECT_EQ(MapX(10), 20);
  EXPECT_EQ(MapY(19), 38);
  EXPECT_EQ(view->ObjToScrX(10, true, 2), 40);
  EXPECT_EQ(view->ObjToScrY(7, false, 2), 14);
  EXPECT_EQ(view->ObjToScrX(7, false, 1), 7);
}


// ---- Per kind and zoom ----

constexpr double kZooms[] = {25, 50, 100, 200, 400};

TEST_F(VectDraw, BoxOutlineAndFillPerZoom) {
  for (double zoom : kZooms) {
    SCOPED_TRACE(zoom);
    Zoom(zoom);
    view->ZoomObjectsWidth = false;  // a one-pixel pen at every zoom: walked, not painted
    TPVVObject box = Object(pvvkBox, 10, 12, 40, 33);
    box.BrushStyle = platform::bsSolid;
    auto dest = Destination(200, 160, [](int, int) { return kBackground; });
    EXPECT_TRUE(Draw(box, *dest));
    const int32_t l = MapX(10), t = MapY(12), r = MapX(40), b = MapY(33);
    ExpectPixels(*dest, [&](int x, int y) {
      if (!Within(x, l, r) || !Within(y, t, b)) return kBackground;
      return (x == l || x == r || y == t || y == b) ? kPen : kBrush;
    }, "box");
    EXPECT_EQ(box.DrawnRect, (TRect{l, t, r, b}));
    EXPECT_EQ(box.DrawnPenWidth, 1);
  }
}

TEST_F(VectDraw, OnePixelLinesCoverBothEndsPerZoom) {
  struct Case {
    int32_t x1, y1, x2, y2;
  };
  // Right, up, and a diagonal drawn from its far end: the direction is kept.
  const Case cases[] = {{5, 7, 30, 7}, {12, 30, 12, 3}, {30, 30, 6, 6}};
  for (double zoom : kZooms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << zoom << "% " << c.x1 << "," << c.y1);
      Zoom(zoom);
      view->ZoomObjectsWidth = false;
      TPVVObject line = Object(pvvkLine, c.x1, c.y1, c.x2, c.y2);
      auto dest = Destination(140, 140, [](int, int) { return kBackground; });
      EXPECT_TRUE(Draw(line, *dest));
      const int32_t x1 = MapX(c.x1), y1 = MapY(c.y1), x2 = MapX(c.x2), y2 = MapY(c.y2);
      // Horizontal, vertical or at 45 degrees (both axes map alike): every pixel between
      // the ends, both ends included.
      ExpectPixels(*dest, [&](int x, int y) {
        if (!Within(x, x1, x2) || !Within(y, y1, y2)) return kBackground;
        if (x1 == x2 || y1 == y2) return kPen;
        return (x - x1) * (y2 - y1) == (y - y1) * (x2 - x1) ? kPen : kBackground;
      }, "line");
      EXPECT_EQ(line.DrawnRect, (TRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                                       std::max(y1, y2)}));
    }
  }
}

// The shared bitmap stretched into the object covers every destination pixel from its first
// corner's up to (not including) the one where the pixel after its last corner starts.
TEST_F(VectDraw, BitmapCoversItsLastPixelPerZoom) {
  TPVBitmap picture(10, 10, pv24RGB);
  picture.Fill(0x2040C0);
  view->SetObjectBitmap(PVV_TEMPLATE, &picture);
  for (double zoom : kZooms) {
    SCOPED_TRACE(zoom);
    Zoom(zoom);
    TPVVObject obj = Object(pvvkBitmap, 10, 10, 19, 19);
    obj.BitmapIndex = view->NewObject.BitmapIndex;
    auto dest = Destination(120, 120, [](int, int) { return kBackground; });
    EXPECT_TRUE(Draw(obj, *dest));
    const int32_t l = MapX(10), t = MapY(10);
    const int32_t r = zoom == 100 ? MapX(19) : MapX(20) - 1;
    const int32_t b = zoom == 100 ? MapY(19) : MapY(20) - 1;
    ExpectPixels(*dest, [&](int x, int y) {
      return Within(x, l, r) && Within(y, t, b) ? uint32_t{0x2040C0} : kBackground;
    }, "bitmap");
    EXPECT_EQ(obj.DrawnRect, (TRect{l, t, r, b}));
  }
}

TEST_F(VectDraw, BitmapAtTwiceTheSizeCoversPixels20To39) {
  TPVBitmap picture(10, 10, pv24RGB);
  picture.Fill(0x2040C0);
  view->SetObjectBitmap(PVV_TEMPLATE, &picture);
  Zoom(200);
  TPVVObject obj = Object(pvvkBitmap, 10, 10, 19, 19);
  obj.BitmapIndex = view->NewObject.BitmapIndex;
  auto dest = Destination(60, 60, [](int, int) { return kBackground; });
  Draw(obj, *dest);
  for (int32_t i = 0; i < 60; ++i) {
    const uint32_t want = i >= 20 && i <= 39 ? 0x2040C0 : kBackground;
    EXPECT_EQ(PixelAt(*dest, i, 30), want) << "x " << i;
    EXPECT_EQ(PixelAt(*dest, 30, i), want) << "y " << i;
  }
  EXPECT_EQ(obj.DrawnRect, (TRect{20, 20, 39, 39}));
}

// A frame in the pen colour, as thick as the zoomed pen, along the inside of the rectangle;
// the bitmap fills what is left.
TEST_F(VectDraw, BitmapFrameAsThickAsTheZoomedPen) {
  TPVBitmap picture(7, 5, pv24RGB);
  picture.Fill(0x2040C0);
  view->SetObjectBitmap(PVV_TEMPLATE, &picture);
  for (double zoom : kZooms) {
    SCOPED_TRACE(zoom);
    Zoom(zoom);
    TPVVObject obj = Object(pvvkBitmap, 4, 6, 23, 20);
    obj.BitmapIndex = view->NewObject.BitmapIndex;
    obj.BitmapBorder = true;
    obj.PenWidth = 2;
    const int32_t w = static_cast<int32_t>(std::ceil(std::max(zoom / 100 * 2, 1.0)));
    auto dest = Destination(120, 120, [](int, int) { return kBackground; });
    Draw(obj, *dest);
    EXPECT_EQ(obj.DrawnPenWidth, w);
    const int32_t l = MapX(4), t = MapY(6);
    const int32_t r = zoom == 100 ? MapX(23) : MapX(24) - 1;
    const int32_t b = zoom == 100 ? MapY(20) : MapY(21) - 1;
    ExpectPixels(*dest, [&](int x, int y) {
      if (!Within(x, l, r) || !Within(y, t, b)) return kBackground;
      const bool frame = x < l + w || x > r - w || y < t + w || y > b - w;
      return frame ? kPen : uint32_t{0x2040C0};
    }, "framed bitmap");
  }
}

// Without a bitmap: both diagonals, then the outline, in the pen (the brush is clear).
TEST_F(VectDraw, BitmapObjectWithoutBitmapShowsACrossedBox) {
  TPVVObject obj = Object(pvvkBitmap, 10, 10, 19, 19);
  obj.BitmapIndex = -1;
  auto dest = Destination(40, 40, [](int, int) { return kBackground; });
  EXPECT_TRUE(Draw(obj, *dest));
  ExpectPixels(*dest, [](int x, int y) {
    if (!Within(x, 10, 19) || !Within(y, 10, 19)) return kBackground;
    const bool edge = x == 10 || x == 19 || y == 10 || y == 19;
    return edge || x == y || x + y == 29 ? kPen : kBackground;
  }, "placeholder");
}

// Ellipses and arcs keep inside their box and touch it; an arc from angle 0 to pi runs
// counter-clockwise on the screen from the right end to the left, over the top.
TEST_F(VectDraw, EllipseAndArcStayInTheirBoxPerZoom) {
  for (double zoom : kZooms) {
    for (bool arc : {false, true}) {
      SCOPED_TRACE(testing::Message() << zoom << (arc ? "% arc" : "% ellipse"));
      Zoom(zoom);
      view->ZoomObjectsWidth = false;
      TPVVObject obj = Object(arc ? pvvkArc : pvvkEllipse, 8, 8, 88, 60);
      obj.ArcStart = 0;
      obj.ArcEnd = std::numbers::pi;
      auto dest = Destination(360, 250, [](int, int) { return kBackground; });
      Draw(obj, *dest);
      const int32_t l = MapX(8), t = MapY(8), r = MapX(88), b = MapY(60);
      const int32_t middle = (t + b) / 2;
      bool top = false, bottom = false, left = false;
      int32_t rightmost = l;
      for (int32_t y = 0; y < dest->GetHeight(); ++y)
        for (int32_t x = 0; x < dest->GetWidth(); ++x) {
          if (PixelAt(*dest, x, y) == kBackground) continue;
          ASSERT_TRUE(Within(x, l, r) && Within(y, t, b)) << x << "," << y;
          if (arc) {
            ASSERT_LE(y, middle + 1) << x << "," << y;
          }
          top |= y == t;
          bottom |= y == b;
          left |= x == l;
          rightmost = std::max(rightmost, x);
        }
      EXPECT_TRUE(top && left);
      // The platform's curve may stop a pixel short of the box's right edge.
      EXPECT_GE(rightmost, r - 1);
      EXPECT_EQ(bottom, !arc);
      EXPECT_EQ(obj.DrawnRect, (TRect{l, t, r, b}));
    }
  }
}

// ---- Pen widths ----

TEST_F(VectDraw, PenWidthFollowsTheZoom) {
  struct Case {
    bool zoomWidths;
    double zoom;
    int32_t penWidth;
    int32_t scale;
    int32_t want;
  };
  const Case cases[] = {
      {true, 50, 3, 1, 2},   {true, 10, 3, 1, 1},   {false, 50, 3, 1, 3}, {false, 400, 3, 1, 3},
      {true, 200, 3, 1, 6},  {true, 25, 1, 1, 1},   {true, 400, 2, 1, 8}, {true, 100, 1, 1, 1},
      {true, 150, 1, 1, 2},  {true, 50, 3, 2, 3},   {false, 50, 3, 2, 3}, {true, 33, 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << "% width " << c.penWidth << " scale "
                                    << c.scale);
    Zoom(c.zoom);
    view->ZoomObjectsWidth = c.zoomWidths;
    TPVVObject box = Object(pvvkBox, 2, 2, 9, 9);
    box.PenWidth = c.penWidth;
    auto dest = Destination(100, 100, [](int, int) { return kBackground; });
    Draw(box, *dest, c.scale);
    EXPECT_EQ(box.DrawnPenWidth, c.want);
    EXPECT_EQ(box.PenWidth, c.penWidth);
  }
  // Without the zoom the bitmap coordinates are destination pixels: only the scale counts.
  Zoom(400);
  TPVVObject box = Object(pvvkBox, 2, 2, 9, 9);
  box.PenWidth = 3;
  auto dest = Destination(100, 100, [](int, int) { return kBackground; });
  Draw(box, *dest, 1, false);
  EXPECT_EQ(box.DrawnPenWidth, 3);
  EXPECT_EQ(box.DrawnRect, (TRect{2, 2, 9, 9}));
}

// A wide line gets round ends on the plain path: the end reaches half the pen before the
// start, but its first column is not covered over the pen's whole height as in the middle (a
// square end would cover it). The canvas's own pen comes back afterwards.
TEST_F(VectDraw, WideLinesHaveRoundEnds) {
  view->ZoomObjectsWidth = false;
  for (int32_t width : {3, 5, 9}) {
    SCOPED_TRACE(width);
    TPVVObject line = Object(pvvkLine, 20, 30, 60, 30);
    line.PenWidth = width;
    auto dest = Destination(80, 60, [](int, int) { return kBackground; });
    dest->GetCanvas()->Pen.Color = 0x123456;
    const int32_t reach = (width - 1) / 2;
    Draw(line, *dest);
    auto covered = [&](int32_t x) {
      int32_t n = 0;
      for (int32_t y = 30 - reach; y <= 30 + reach; ++y) n += PixelAt(*dest, x, y) == kPen;
      return n;
    };
    EXPECT_EQ(covered(40), width);
    EXPECT_EQ(PixelAt(*dest, 20 - reach, 30), kPen);
    EXPECT_GT(covered(20 - reach), 0);
    EXPECT_LT(covered(20 - reach), width);
    EXPECT_LT(covered(60 + reach), width);
    EXPECT_EQ(covered(20 - reach - 1), 0);
    EXPECT_EQ(PixelAt(*dest, 40, 30 - reach - 1), kBackground);
    EXPECT_FALSE(dest->GetCanvas()->Pen.RoundEnds);
    EXPECT_EQ(dest->GetCanvas()->Pen.Width, width);
    EXPECT_EQ(line.DrawnPenWidth, width);
  }
}

// ---- Line end shapes ----

struct ShapeCase {
  int32_t tipX, tipY, otherX, otherY;
  uint8_t shape;
  int32_t width, length;
  TPoint corners[3];  // the triangle as the shape defines it; none for a shape that draws none
  bool drawn;
};

// The triangle's three points: B +- (W/2)n (truncated per coordinate), T for the arrowhead;
// T +- (W/2)n, B for the reversed one; B = T + trunc(L u), u from the tip towards the other
// end, n = u turned so that a line to the right has its first corner above.
const ShapeCase kShapes[] = {
    {100, 100, 200, 100, 2, 10, 20, {{120, 95}, {120, 105}, {100, 100}}, true},
    {100, 100, 200, 100, 1, 10, 20, {{100, 95}, {100, 105}, {120, 100}}, true},
    // A zero-length line: the base straight above the tip, the triangle pointing down.
    {100, 100, 100, 100, 2, 10, 20, {{95, 80}, {105, 80}, {100, 100}}, true},
    // u = (0.6, 0.8), (W/2)n = (3.6, -2.7) truncated to (3, -2); B = T + (12, 16).
    {100, 100, 130, 140, 2, 9, 20, {{115, 114}, {109, 118}, {100, 100}}, true},
    {100, 100, 60, 100, 2, 10, 20, {{80, 105}, {80, 95}, {100, 100}}, true},
    {100, 100, 200, 100, 0, 10, 20, {}, false},
    {100, 100, 200, 100, 3, 10, 20, {}, false},
};

TEST_F(VectDraw, LineEndShapes) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(testing::Message() << "shape " << int{c.shape} << " to " << c.otherX << ","
                                    << c.otherY);
    auto dest = Destination(200, 200, [](int, int) { return kBackground; });
    TPVCanvas canvas(*dest->GetCanvas(), false, false);
    canvas.Pen->SetColor(kPen);
    canvas.Brush->SetColor(kBrush);
    canvas.Brush->SetStyle(platform::bsSolid);
    TPVVObject obj;
    TRect drawn = kNothingDrawn;
    view->DrawLineEndShape(obj, canvas, c.tipX, c.tipY, c.otherX, c.otherY, c.shape, c.width,
                           c.length, drawn);
    if (!c.drawn) {
      EXPECT_EQ(drawn, kNothingDrawn);
      ExpectPixels(*dest, [](int, int) { return kBackground; }, "no shape");
      continue;
    }
    TRect want = kNothingDrawn;
    for (const TPoint& p : c.corners) {
      want.Left = std::min(want.Left, p.x);
      want.Top = std::min(want.Top, p.y);
      want.Right = std::max(want.Right, p.x);
      want.Bottom = std::max(want.Bottom, p.y);
      EXPECT_EQ(PixelAt(*dest, p.x, p.y), kPen) << p.x << "," << p.y;
    }
    EXPECT_EQ(drawn, want);
    // Inside the triangle by more than a pixel: the brush; outside by more: untouched.
    const TPoint* v = c.corners;
    auto side = [&](int i, double x, double y) {
      const TPoint a = v[i], b = v[(i + 1) % 3];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      return ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / len;
    };
    const double orientation = side(0, v[2].x, v[2].y) > 0 ? 1 : -1;
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 200; ++x) {
        double inside = 1e9;
        for (int i = 0; i < 3; ++i) inside = std::min(inside, orientation * side(i, x, y));
        if (inside > 1.5) {
          ASSERT_EQ(PixelAt(*dest, x, y), kBrush) << x << "," << y;
        } else if (inside < -1.5) {
          ASSERT_EQ(PixelAt(*dest, x, y), kBackground) << x << "," << y;
        }
      }
  }
}

// The line from (0, 0) to (100, 0) with an arrowhead 10 wide and 20 long at its start gets
// the triangle (20, -5), (20, 5), (0, 0); here moved by (20, 30).
TEST_F(VectDraw, ArrowheadAtTheStartOfALine) {
  view->ZoomObjectsWidth = false;
  TPVVObject line = Object(pvvkLine, 20, 30, 120, 30);
  line.LineStartShape = 2;
  line.BrushStyle = platform::bsSolid;
  auto dest = Destination(140, 60, [](int, int) { return kBackground; });
  Draw(line, *dest);
  EXPECT_EQ(line.DrawnRect, (TRect{20, 25, 120, 35}));
  for (int32_t y = 25; y <= 35; ++y) EXPECT_EQ(PixelAt(*dest, 40, y), kPen) << y;
  EXPECT_EQ(PixelAt(*dest, 34, 28), kBrush);
  EXPECT_EQ(PixelAt(*dest, 34, 32), kBrush);
  EXPECT_EQ(PixelAt(*dest, 34, 24), kBackground);
  EXPECT_EQ(PixelAt(*dest, 41, 26), kBackground);
  // At 200 % the shape grows with the zoom: 20 wide, 40 long.
  Zoom(200);
  auto zoomed = Destination(280, 120, [](int, int) { return kBackground; });
  Draw(line, *zoomed);
  EXPECT_EQ(line.DrawnRect, (TRect{40, 50, 240, 70}));
  EXPECT_EQ(PixelAt(*zoomed, 80, 50), kPen);
  EXPECT_EQ(PixelAt(*zoomed, 80, 70), kPen);
}

// ---- Highlighter boxes ----

TEST_F(VectDraw, HighlightAndsTheColourOnA24BitDestination) {
  constexpr uint32_t colour = 0x3CF00F;
  for (double zoom : kZooms) {
    SCOPED_TRACE(zoom);
    Zoom(zoom);
    TPVVObject box = Object(pvvkBox, 6, 4, 30, 22);
    box.Highlight = true;
    box.PenWidth = 4;
    box.BrushColor = colour;
    auto dest = Destination(140, 100, Pattern);
    EXPECT_TRUE(Draw(box, *dest));
    const int32_t l = MapX(6), t = MapY(4), r = MapX(30), b = MapY(22);
    ExpectPixels(*dest, [&](int x, int y) {
      return Within(x, l, r) && Within(y, t, b) ? Pattern(x, y) & colour : Pattern(x, y);
    }, "highlight");
    EXPECT_EQ(box.PenWidth, 1);
    EXPECT_EQ(box.DrawnRect, (TRect{l, t, r, b}));
  }
}

TEST_F(VectDraw, HighlightWritesTheRedLevelOnAn8BitDestination) {
  for (double zoom : kZooms) {
    SCOPED_TRACE(zoom);
    Zoom(zoom);
    TPVVObject box = Object(pvvkBox, 6, 4, 30, 22);
    box.Highlight = true;
    box.BrushColor = 0x5A3C77;
    platform::TBitmap dest;
    dest.SetPixelFormat(platform::pf8bit);
    dest.SetGrayColorTable();
    dest.SetSize(130, 100);
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 130; ++x) dest.GetScanLine(y)[x] = static_cast<uint8_t>(x + y);
    EXPECT_TRUE(Draw(box, dest));
    const int32_t l = MapX(6), t = MapY(4), r = MapX(30), b = MapY(22);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 130; ++x) {
        const int want = Within(x, l, r) && Within(y, t, b) ? 0x77 : (x + y) & 0xFF;
        if (dest.GetScanLine(y)[x] != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(VectDraw, HighlightRectKeepsToTheBitmap) {
  auto dest = Destination(20, 10, Pattern);
  // Corners in any order, partly outside: the part inside.
  HighlightRect(*dest, 25, 6, 15, -3, 0x000000);
  // Wholly outside: nothing (kept to the bitmap it would darken its edge).
  HighlightRect(*dest, -9, 2, -2, 4, 0x000000);
  HighlightRect(*dest, 3, 10, 5, 30, 0x000000);
  ExpectPixels(*dest, [](int x, int y) {
    return x >= 15 && y <= 6 ? 0u : Pattern(x, y);
  }, "kept to the bitmap");
  // Other formats are left alone.
  platform::TBitmap wide;
  wide.SetPixelFormat(platform::pf32bit);
  wide.SetSize(4, 4);
  HighlightRect(wide, 0, 0, 3, 3, 0xFFFFFF);
  EXPECT_EQ(wide.GetScanLine(1)[4], 0);
}

// ---- Frames ----

TEST(VectDrawBorder, RingsFromTheOutsideInWithAlpha) {
  TPVBitmap bitmap(12, 10, pv24RGB);
  bitmap.Fill(0x000000);
  bitmap.GetAlphaChannel()->Fill(0);
  int32_t x1 = -1, y1 = 2, x2 = 8, y2 = 12;  // left and bottom edges outside the bitmap
  DrawBitmapBorder(x1, y1, x2, y2, 2, bitmap, 0x0000FF);
  EXPECT_EQ((TRect{x1, y1, x2, y2}), (TRect{1, 4, 6, 10}));
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      const bool ring1 = Within(x, -1, 8) && Within(y, 2, 12) &&
                         (x == -1 || x == 8 || y == 2 || y == 12);
      const bool ring2 = Within(x, 0, 7) && Within(y, 3, 11) &&
                         (x == 0 || x == 7 || y == 3 || y == 11);
      const bool painted = ring1 || ring2;
      const TPVRGB px = reinterpret_cast<const TPVRGB*>(bitmap.GetScanline(y))[x];
      EXPECT_EQ(px.r, painted ? 255 : 0) << x << "," << y;
      EXPECT_EQ(bitmap.GetAlphaChannel()->GetScanline(y)[x], painted ? 255 : 0) << x << ","
                                                                                 << y;
    }
  // On a device bitmap: the same frame through a wrapper that leaves the bitmap to its owner.
  auto dest = Destination(12, 10, [](int, int) { return 0u; });
  x1 = 2, y1 = 2, x2 = 9, y2 = 7;
  DrawBitmapBorderOnTBitmap(x1, y1, x2, y2, 1, *dest, 0x00FF00);
  EXPECT_EQ((TRect{x1, y1, x2, y2}), (TRect{3, 3, 8, 6}));
  EXPECT_EQ(PixelAt(*dest, 2, 5), 0x00FF00u);
  EXPECT_EQ(PixelAt(*dest, 3, 5), 0u);
}

// ---- Polylines ----

// Points recorded in the box (0, 0)-(4, 4), drawn into (10, 20)-(20, 30): each coordinate is
// scaled by 2.5 and rounded with halves to even (2.5 -> 2, 7.5 -> 8).
std::unique_ptr<std::vector<TPoint>> RecordedPoints() {
  return std::make_unique<std::vector<TPoint>>(
      std::vector<TPoint>{{0, 0}, {1, 3}, {3, 4}, {4, 1}});
}
const TPoint kMappedPoints[] = {{10, 20}, {12, 28}, {18, 30}, {20, 22}};

TEST_F(VectDraw, PolylinePointsPerZoom) {
  for (double zoom : kZooms) {
    SCOPED_TRACE(zoom);
    Zoom(zoom);
    view->ZoomObjectsWidth = false;
    TPVVObject poly = Object(pvvkPolyline, 10, 20, 20, 30);
    poly.PolyPoints.reset(RecordedPoints());
    poly.PolyBaseRect = TRect{0, 0, 4, 4};
    auto dest = Destination(120, 140, [](int, int) { return kBackground; });
    EXPECT_TRUE(Draw(poly, *dest));
    ASSERT_EQ(poly.PolyScreenPointCount(), 4);
    for (int i = 0; i < 4; ++i) {
      const TPoint want{MapX(kMappedPoints[i].x), MapY(kMappedPoints[i].y)};
      EXPECT_EQ((*poly.PolyScreenPoints)[i], want) << i;
    }
    // An open polyline leaves its last point out; the others are drawn.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(PixelAt(*dest, (*poly.PolyScreenPoints)[i].x, (*poly.PolyScreenPoints)[i].y),
                kPen)
          << i;
    EXPECT_EQ(PixelAt(*dest, (*poly.PolyScreenPoints)[3].x, (*poly.PolyScreenPoints)[3].y),
              kBackground);
    EXPECT_EQ(poly.DrawnRect, (TRect{MapX(10), MapY(20), MapX(20), MapY(30)}));
  }
}

TEST_F(VectDraw, PolylineCacheKeepsClientPointsAndIsReusedWhileTheCountStays) {
  TPVVObject poly = Object(pvvkPolyline, 10, 20, 20, 30);
  poly.PolyPoints.reset(RecordedPoints());
  poly.PolyBaseRect = TRect{0, 0, 4, 4};
  poly.PolyClosed = true;
  auto dest = Destination(80, 80, [](int, int) { return kBackground; });
  // Twice the size, then divided back: the cache holds the unscaled points.
  Draw(poly, *dest, 2, false);
  ASSERT_EQ(poly.PolyScreenPointCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ((*poly.PolyScreenPoints)[i], kMappedPoints[i]) << i;
  EXPECT_EQ(poly.DrawnRect, (TRect{20, 40, 40, 60}));
  // A closed polygon draws its last point too (the closing edge leaves it).
  EXPECT_EQ(PixelAt(*dest, 40, 44), kPen);
  const std::vector<TPoint>* cache = poly.PolyScreenPoints.get();
  Draw(poly, *dest);
  EXPECT_EQ(poly.PolyScreenPoints.get(), cache);
  poly.PolyPoints->push_back(TPoint{2, 2});
  Draw(poly, *dest);
  EXPECT_EQ(poly.PolyScreenPointCount(), 5);
}

TEST_F(VectDraw, PolylineWithoutExtentOrPointsDrawsNothing) {
  TPVVObject single = Object(pvvkPolyline, 10, 10, 10, 10);
  single.PolyPoints.reset(std::make_unique<std::vector<TPoint>>(std::vector<TPoint>{{5, 5}}));
  single.PolyBaseRect = TRect{5, 5, 5, 5};
  TPVVObject empty = Object(pvvkPolyline, 10, 10, 30, 30);
  empty.PolyBaseRect = TRect{0, 0, 4, 4};
  for (TPVVObject* obj : {&single, &empty}) {
    auto dest = Destination(40, 40, [](int, int) { return kBackground; });
    EXPECT_TRUE(Draw(*obj, *dest));
    ExpectPixels(*dest, [](int, int) { return kBackground; }, "no polyline");
    EXPECT_EQ(obj->PolyScreenPointCount(), 0);
  }
}

TEST_F(VectDraw, PolylineScaleAndNormalisation) {
  TPVVObject poly = Object(pvvkPolyline, 10, 20, 20, 30);
  poly.PolyPoints.reset(RecordedPoints());
  poly.PolyBaseRect = TRect{0, 0, 4, 4};
  double sx = 0, sy = 0;
  view->GetPolylineScale(poly, sx, sy);
  EXPECT_EQ(sx, 2.5);
  EXPECT_EQ(sy, 2.5);
  // Points moved by editing: the corners become the box of the mapped points, the base the
  // box of the stored ones.
  (*poly.PolyPoints)[0] = TPoint{1, 1};
  (*poly.PolyPoints)[2] = TPoint{3, 3};
  view->NormalizePolyline(poly);
  EXPECT_EQ((TRect{poly.X1, poly.Y1, poly.X2, poly.Y2}), (TRect{12, 22, 20, 28}));
  EXPECT_EQ(poly.PolyBaseRect, (TRect{1, 1, 4, 3}));
  // A base without width or height maps with factor 1.
  poly.PolyBaseRect = TRect{3, 0, 3, 0};
  view->GetPolylineScale(poly, sx, sy);
  EXPECT_EQ(sx, 1.0);
  EXPECT_EQ(sy, 1.0);
}

TEST(VectDrawAngles, CountAnglePoints) {
  constexpr int32_t unset = -1000000;
  struct Case {
    TPoint points[3];
    int32_t highest;
    int32_t want;
  };
  const Case cases[] = {
      {{{1, 1}, {2, 2}, {3, 3}}, 2, 3},      {{{1, 1}, {2, 2}, {unset, 0}}, 2, 2},
      {{{1, 1}, {unset, 2}, {3, 3}}, 2, 1},  {{{unset, 1}, {2, 2}, {3, 3}}, 2, 0},
      {{{1, 1}, {2, 2}, {3, 3}}, 1, 2},      {{{1, 1}, {2, 2}, {3, 3}}, 0, 1},
      {{{1, unset}, {2, 2}, {3, 3}}, 5, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(CountAnglePoints(c.points, c.highest), c.want);
}

// ---- Events, hidden and culled objects ----

struct EventLog {
  std::vector<std::string> calls;
  std::vector<TRect> rects;
  bool handle = false;
  void Attach(TPictavoVect& View) {
    View.OnBeforeDrawObject = [this](TObject*, int32_t hobj, platform::TBitmap&,
                                     const TRect& R, bool Alpha, bool& Handled) {
      calls.push_back("before " + std::to_string(hobj) + (Alpha ? " alpha" : ""));
      rects.push_back(R);
      EXPECT_FALSE(Handled);
      Handled = handle;
    };
    View.OnAfterDrawObject = [this](TObject*, int32_t hobj, platform::TBitmap&, const TRect& R,
                                    bool, bool& Handled) {
      calls.push_back("after " + std::to_string(hobj) + (Handled ? " handled" : ""));
      rects.push_back(R);
    };
  }
};

TEST_F(VectDraw, HiddenAndCulledObjectsFireNoEvent) {
  EventLog log;
  log.Attach(*view);
  Zoom(100);
  auto dest = Destination(60, 60, [](int, int) { return kBackground; });
  TPVVObject hidden = Object(pvvkBox, 2, 2, 9, 9);
  hidden.Style = PVV_SELECTABLE | PVV_MOVABLE | PVV_SIZEABLE;
  EXPECT_FALSE(view->DrawObjects(hidden, 3, *dest, false, true, nullptr, 1, false));
  // Far right of the drawn area: culled only when asked to skip what lies outside.
  TPVVObject far = Object(pvvkBox, 5000, 2, 5010, 9);
  EXPECT_FALSE(view->DrawObjects(far, 4, *dest, true, true, nullptr, 1, false));
  EXPECT_TRUE(log.calls.empty());
  ExpectPixels(*dest, [](int, int) { return kBackground; }, "nothing drawn");
  EXPECT_TRUE(view->DrawObjects(far, 4, *dest, false, true, nullptr, 1, false));
  // An edge touching the drawn area counts as inside.
  const int32_t right = view->OffsetX + view->ExtentWidth;
  TPVVObject touching = Object(pvvkBox, right, 2, right + 10, 9);
  EXPECT_TRUE(view->DrawObjects(touching, 5, *dest, true, true, nullptr, 1, false));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"before 4", "after 4", "before 5", "after 5"}));
}

TEST_F(VectDraw, EventsSeeTheCornersAndHandledSkipsTheDrawing) {
  EventLog log;
  log.Attach(*view);
  Zoom(200);
  TPVVObject box = Object(pvvkBox, 3, 4, 12, 14);
  box.BrushStyle = platform::bsSolid;
  auto dest = Destination(60, 60, [](int, int) { return kBackground; });
  log.handle = true;
  EXPECT_TRUE(view->DrawObjects(box, 7, *dest, true, true, nullptr, 1, true));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"before 7 alpha", "after 7 handled"}));
  EXPECT_EQ(log.rects, (std::vector<TRect>(2, TRect{6, 8, 24, 28})));
  EXPECT_EQ(box.DrawnRect, (TRect{6, 8, 24, 28}));
  ExpectPixels(*dest, [](int, int) { return kBackground; }, "handled");
  log.handle = false;
  EXPECT_TRUE(view->DrawObjects(box, 7, *dest, true, true, nullptr, 1, false));
  EXPECT_EQ(PixelAt(*dest, 6, 8), kPen);
}

// Every event goes through a virtual a descendant can take over, handler or not.
class InterceptingVect : public TPictavoVect {
 public:
  using TPictavoVect::TPictavoVect;
  std::vector<std::string> calls;

 protected:
  bool DoBeforeDrawObject(int32_t hobj, platform::TBitmap&, const TRect&, bool,
                          bool& Handled) override {
    calls.push_back("before " + std::to_string(hobj));
    Handled = true;
    return false;
  }
  bool DoAfterDrawObject(int32_t hobj, platform::TBitmap&, const TRect&, bool,
                         bool& Handled) override {
    calls.push_back("after " + std::to_string(hobj) + (Handled ? " handled" : ""));
    return false;
  }
  void DrawTextObject(TPVCanvas&, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                      TPVVObject& Obj, int32_t hobj, double zx, double zy, bool Alpha,
                      TRect&) override {
    calls.push_back("text " + std::to_string(hobj) + " kind " + std::to_string(Obj.Kind) +
                    " " + std::to_string(X1) + "," + std::to_string(Y1) + "-" +
                    std::to_string(X2) + "," + std::to_string(Y2) + " zoom " +
                    std::to_string(zx) + "/" + std::to_string(zy) + (Alpha ? " alpha" : ""));
  }
};

TEST(VectDrawVirtuals, DescendantsInterceptEventsAndTextDrawing) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  InterceptingVect view(nullptr);
  auto dest = Destination(40, 40, [](int, int) { return kBackground; });
  TPVVObject box;
  box.Kind = pvvkBox;
  box.X1 = box.Y1 = 2;
  box.X2 = box.Y2 = 8;
  EXPECT_TRUE(view.DrawObjects(box, 1, *dest, false, false, nullptr, 1, false));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"before 1", "after 1 handled"}));
  // A descendant's handler that fired no event leaves the corners out of the drawn extent.
  EXPECT_EQ(box.DrawnRect, kNothingDrawn);
  ExpectPixels(*dest, [](int, int) { return kBackground; }, "intercepted");
}

TEST(VectDrawVirtuals, TextAndMemoObjectsDrawTheirTextOverTheMemoBitmap) {
  test::ScopedOverride<bool> plain(GdiPlusEnabled, false);
  struct TextVect : InterceptingVect {
    using InterceptingVect::InterceptingVect;
    bool DoBeforeDrawObject(int32_t, platform::TBitmap&, const TRect&, bool, bool&) override {
      return false;
    }
    bool DoAfterDrawObject(int32_t, platform::TBitmap&, const TRect&, bool, bool&) override {
      return false;
    }
  } view(nullptr);
  TPVBitmap picture(4, 4, pv24RGB);
  picture.Fill(0x2040C0);
  view.SetObjectBitmap(PVV_TEMPLATE, &picture);
  TPVVObject memo;
  memo.Kind = pvvkMemo;
  memo.X1 = 3;
  memo.Y1 = 4;
  memo.X2 = 10;
  memo.Y2 = 12;
  memo.MemoBitmap = true;
  memo.BitmapIndex = view.NewObject.BitmapIndex;
  auto dest = Destination(20, 20, [](int, int) { return kBackground; });
  EXPECT_TRUE(view.DrawObjects(memo, 2, *dest, false, false, nullptr, 2, false));
  EXPECT_EQ(view.calls.back(), "text 2 kind 10 6,8-20,24 zoom 2.000000/2.000000");
  EXPECT_EQ(PixelAt(*dest, 6, 8), 0x2040C0u);
  EXPECT_EQ(PixelAt(*dest, 19, 19), 0x2040C0u);
  // The coverage pass draws the text only.
  auto alpha = Destination(20, 20, [](int, int) { return kBackground; });
  view.DrawObjects(memo, 2, *alpha, false, false, nullptr, 1, true);
  EXPECT_EQ(view.calls.back(), "text 2 kind 10 3,4-10,12 zoom 1.000000/1.000000 alpha");
  ExpectPixels(*alpha, [](int, int) { return kBackground; }, "coverage of a memo's bitmap");
  memo.Kind = pvvkText;
  view.DrawObjects(memo, 5, *alpha, false, false, nullptr, 1, false);
  EXPECT_EQ(view.calls.back(), "text 5 kind 6 3,4-10,12 zoom 1.000000/1.000000");
  ExpectPixels(*alpha, [](int, int) { return kBackground; }, "a text object has no bitmap");
}

// ---- Kinds drawn by others, and kinds that draw nothing ----

class RecordingUserObject : public TPVVUserObject {
 public:
  explicit RecordingUserObject(std::vector<std::string>& Log) : log_(Log) {}
  void Draw(platform::TBitmap&, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Alpha,
            double zx, double zy) override {
    log_.push_back(std::to_string(X1) + "," + std::to_string(Y1) + "-" + std::to_string(X2) +
                   "," + std::to_string(Y2) + " " + std::to_string(zx) + "/" +
                   std::to_string(zy) + (Alpha ? " alpha" : ""));
  }

 private:
  std::vector<std::string>& log_;
};

TEST_F(VectDraw, UserObjectsDrawThemselves) {
  std::vector<std::string> log;
  Zoom(50);
  TPVVObject obj = Object(pvvkUser, 10, 20, 30, 40);
  obj.UserObject.reset(std::make_unique<RecordingUserObject>(log));
  auto dest = Destination(30, 30, [](int, int) { return kBackground; });
  EXPECT_TRUE(Draw(obj, *dest, 1, true, nullptr, true));
  EXPECT_EQ(log, (std::vector<std::string>{"5,10-15,20 0.500000/0.500000 alpha"}));
  EXPECT_EQ(obj.DrawnRect, (TRect{5, 10, 15, 20}));
  // Without an instance nothing is drawn, but the object counts as drawn.
  TPVVObject bare = Object(pvvkUser, 10, 20, 30, 40);
  EXPECT_TRUE(Draw(bare, *dest));
}

TEST_F(VectDraw, KindsThatDrawNothingStillCount) {
  for (uint8_t kind : {uint8_t{pvvkNone}, uint8_t{13}, uint8_t{200}}) {
    SCOPED_TRACE(int{kind});
    TPVVObject obj = Object(static_cast<TPVVObjKind>(kind), 4, 5, 14, 15);
    obj.BrushStyle = platform::bsSolid;
    auto dest = Destination(30, 30, [](int, int) { return kBackground; });
    EXPECT_TRUE(Draw(obj, *dest));
    ExpectPixels(*dest, [](int, int) { return kBackground; }, "nothing");
    EXPECT_EQ(obj.DrawnRect, (TRect{4, 5, 14, 15}));
  }
  // Rulers and angles measure their own extent: a ruler without length and an angle without
  // its first point draw nothing and leave it empty.
  TPVVObject ruler = Object(pvvkRuler, 7, 7, 7, 7);
  TPVVObject angle = Object(pvvkAngle, 0, 0, 20, 20);
  angle.AnglePoints[0] = TPoint{-1000000, 0};
  for (TPVVObject* obj : {&ruler, &angle}) {
    auto dest = Destination(30, 30, [](int, int) { return kBackground; });
    EXPECT_TRUE(Draw(*obj, *dest));
    EXPECT_EQ(obj->DrawnRect, kNothingDrawn);
  }
}

// ---- The antialiased layer ----

// Antialiased boxes agree with the plain render away from their edges.
TEST(VectDrawSmooth, AntialiasedBoxMatchesThePlainRenderInsideAndOutside) {
  test::ScopedOverride<bool> enabled(GdiPlusEnabled, true);
  TPictavoVect view(nullptr);
  ASSERT_TRUE(GdiPlusAvailable());
  TPVVObject box;
  box.Kind = pvvkBox;
  box.X1 = 10;
  box.Y1 = 10;
  box.X2 = 40;
  box.Y2 = 30;
  box.PenColor = kPen;
  box.PenWidth = 3;
  box.BrushColor = kBrush;
  box.BrushStyle = platform::bsSolid;
  auto dest = Destination(60, 50, [](int, int) { return kBackground; });
  EXPECT_TRUE(view.DrawObjects(box, 0, *dest, false, false, nullptr, 1, false));
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      if (x <= 6 || x >= 44 || y <= 6 || y >= 34) {
        EXPECT_EQ(PixelAt(*dest, x, y), kBackground) << x << "," << y;
      } else if (x >= 14 && x <= 36 && y >= 14 && y <= 26) {
        EXPECT_EQ(PixelAt(*dest, x, y), kBrush) << x << "," << y;
      }
    }
  EXPECT_EQ(PixelAt(*dest, 25, 10), kPen);
}

// ---- Registry and units ----

TEST(VectObjectClasses, TheFirstClassRegisteredUnderANameMakesItsObjects) {
  struct First : TPVVUserObject {};
  struct Second : TPVVUserObject {};
  RegisterVectObjectClass("DrawTestGauge", [] { return std::make_unique<First>(); });
  RegisterVectObjectClass("DrawTestGauge", [] { return std::make_unique<Second>(); });
  const auto made = CreateVectObjectByClassName("DrawTestGauge");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<First*>(made.get()), nullptr);
  EXPECT_EQ(CreateVectObjectByClassName("drawtestgauge"), nullptr);
}

TEST_F(VectDraw, UnitScales) {
  struct Case {
    TPVUnits unit;
    double perInch;
  };
  const Case cases[] = {{pvuINCHES, 1},          {pvuKM, 2.54 / 100000}, {pvuMT, 2.54 / 100},
                        {pvuCM, 2.54},           {pvuMM, 25.4},          {pvuMICRONS, 25400},
                        {pvuNANOMETERS, 25400000}};
  view->DpiX = 300;
  view->DpiY = 150;
  view->MeasureScale = 2;
  for (const Case& c : cases) {
    double ux = 0, uy = 0;
    view->ComputeUnitScale(c.unit, ux, uy);
    EXPECT_DOUBLE_EQ(ux, c.perInch / 300 * 2) << int{c.unit};
    EXPECT_DOUBLE_EQ(uy, c.perInch / 150 * 2) << int{c.unit};
  }
  double ux = 0, uy = 0;
  view->ComputeUnitScale(pvuPIXELS, ux, uy);
  EXPECT_EQ(ux, 1.0);
  EXPECT_EQ(uy, 1.0);
}

}  // namespace
}  // namespace calmora

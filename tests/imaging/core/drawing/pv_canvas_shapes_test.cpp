// The drawing surface's shapes: with the antialiased layer switched off every primitive is the
// canvas's own, byte for byte; the ellipse box adjustment against its nine steps; the pen
// settings split between the two pens; hatches over a transparent background; and the
// antialiased shapes against ImageMagick's drawing of the same shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "imaging/base/geometry/geometry.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "platform/device_bitmap.h"
#include "tests/support/outside_tool.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

// Turns the GdiPlusEnabled flag on for the scope's lifetime and loads the antialiased layer. The
// member override is built before the constructor body, so the flag is already on when LoadGdiPlus
// runs. On destruction UnloadGdiPlus runs first, and only then does the member restore the flag.
class LayerStarted {
 public:
  LayerStarted() : enabled_(GdiPlusEnabled, true) { LoadGdiPlus(); }
  ~LayerStarted() { UnloadGdiPlus(); }

 private:
  test::ScopedOverride<bool> enabled_;
};

// Makes a 24-bit bitmap, paints it white, and returns its canvas with the pen and brush set to the
// colours drawn afterwards. With the low byte as red (as WritePPM reads it), these are red and
// green, the same as the ImageMagick stroke and fill. The fill has to come before the brush
// switches to green, or the background would be green.
platform::TCanvas& White(platform::TBitmap& bitmap, int width = 48, int height = 48) {
  bitmap.SetPixelFormat(platform::pf24bit);
  bitmap.SetSize(width, height);
  platform::TCanvas& canvas = *bitmap.GetCanvas();
  canvas.Brush.Color = 0xFFFFFF;
  canvas.Brush.Style = platform::bsSolid;
  canvas.FillRect(0, 0, width, height);
  canvas.Pen.Color = 0x0000FF;
  canvas.Brush.Color = 0x00FF00;
  return canvas;
}

// Joins only width × 3 bytes of each scanline. This relies on the pf24bit format set by White, and
// it leaves out any row padding, so two bitmaps compare by their pixels alone.
std::vector<uint8_t> Bytes(platform::TBitmap& bitmap) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* row = bitmap.GetScanLine(y);
    bytes.insert(bytes.end(), row, row + bitmap.GetWidth() * 3);
  }
  return bytes;
}

// One shape, drawn once through the surface and once directly on the plain canvas; the two results
// must match.
struct Primitive {
  const char* name;
  std::function<void(TPVCanvas&)> surface;
  std::function<void(platform::TCanvas&)> canvas;
};

TEST(PVCanvasShapesTest, SwitchedOffEveryPrimitiveIsTheCanvasOwn) {
  // With the flag off, the surface must fall back to the canvas for every primitive; the assertion
  // on UseGdiPlus below confirms it did.
  test::ScopedOverride<bool> off(GdiPlusEnabled, false);
  const std::vector<TPoint> points{{3, 3}, {40, 10}, {20, 44}, {8, 30}};
  const std::vector<platform::TCanvasPoint> canvasPoints{{3, 3}, {40, 10}, {20, 44}, {8, 30}};
  const Primitive primitives[] = {
      {"line", [](TPVCanvas& c) { c.Line(2, 3, 40, 30); },
       [](platform::TCanvas& c) {
         // The expected output of a surface line is a two-point polygon on the plain canvas, byte
         // for byte.
         const platform::TCanvasPoint two[] = {{2, 3}, {40, 30}};
         c.Polygon(two, 2);
       }},
      {"rectangle", [](TPVCanvas& c) { c.RectangleCoords(30, 40, 4, 5); },
       [](platform::TCanvas& c) { c.Rectangle(30, 40, 4, 5); }},
      {"ellipse", [](TPVCanvas& c) { c.EllipseCoords(4, 5, 40, 30); },
       [](platform::TCanvas& c) { c.Ellipse(4, 5, 40, 30); }},
      {"polygon", [&](TPVCanvas& c) { c.Polygon(points); },
       [&](platform::TCanvas& c) { c.Polygon(canvasPoints.data(), 4); }},
      {"polyline", [&](TPVCanvas& c) { c.Polyline(points); },
       [&](platform::TCanvas& c) { c.Polyline(canvasPoints.data(), 4); }},
      {"arc", [](TPVCanvas& c) { c.Arc(2, 2, 44, 40, 44, 20, 2, 2); },
       [](platform::TCanvas& c) { c.Arc(2, 2, 44, 40, 44, 20, 2, 2); }},
      {"round rectangle", [](TPVCanvas& c) { c.RoundRect(3, 4, 40, 44, 12, 80); },
       [](platform::TCanvas& c) { c.RoundRect(3, 4, 40, 44, 12, 80); }},
      {"fill", [](TPVCanvas& c) { c.FillRect(TRect{5, 5, 20, 30}); },
       [](platform::TCanvas& c) { c.FillRect(5, 5, 20, 30); }},
      {"text", [](TPVCanvas& c) { c.TextRect(TRect{2, 2, 30, 20}, 4, 3, "Abc"); },
       [](platform::TCanvas& c) { c.TextRect(2, 2, 30, 20, 4, 3, "Abc"); }},
  };
  for (const Primitive& p : primitives) {
    // Width 1 is a one-pixel pen and 3 is a wide one; the surface pen's float width has to reach
    // the canvas pen as the same whole number.
    for (int width : {1, 3}) {
      platform::TBitmap ours;
      platform::TCanvas& canvas = White(ours);
      TPVCanvas surface(canvas, true, true);
      ASSERT_FALSE(surface.UseGdiPlus);
      surface.Pen->SetWidth(static_cast<float>(width));
      p.surface(surface);
      platform::TBitmap theirs;
      platform::TCanvas& plain = White(theirs);
      plain.Pen.Width = width;
      p.canvas(plain);
      EXPECT_EQ(Bytes(ours), Bytes(theirs)) << p.name << " width " << width;
    }
  }
}

struct BoxCase {
  int l, t, r, b;
  float width;
  int el, et, er, eb;
};

TEST(PVCanvasShapesTest, EllipseBoxAdjustment) {
  const BoxCase cases[] = {
      {10, 10, 50, 40, 1.0f, 10, 10, 50, 40},  // a one-pixel pen: unchanged
      {10, 10, 50, 40, 3.0f, 10, 10, 50, 40},  // wide enough: unchanged
      {10, 10, 11, 40, 4.0f, 8, 10, 12, 40},   // narrower than the pen: steps 2 and 7
      {10, 10, 12, 13, 6.0f, 7, 7, 13, 13},    // e = 3 on both axes
      {20, 10, 10, 40, 4.0f, 20, 10, 9, 40},   // reversed: steps 1 and 9
      {10, 10, 10, 10, 2.0f, 9, 9, 11, 11},    // a point: e = 1 (halves to even)
      {10, 10, 10, 10, 5.0f, 8, 8, 12, 12},    // e = Round(2.5) = 2
  };
  for (const BoxCase& c : cases) {
    // AdjustEllipseBox rewrites the four values through references, so it works on copies; the
    // case keeps the inputs for the failure message.
    int l = c.l, t = c.t, r = c.r, b = c.b;
    // The case index is found by pointer subtraction within the array.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    AdjustEllipseBox(l, t, r, b, c.width);
    EXPECT_EQ(l, c.el) << c.l << "," << c.t << "," << c.r << "," << c.b << " w " << c.width;
    EXPECT_EQ(t, c.et);
    EXPECT_EQ(r, c.er);
    EXPECT_EQ(b, c.eb);
  }
}

TEST(PVCanvasShapesTest, PenSettingsReachTheirPens) {
  LayerStarted layer;
  platform::TBitmap bitmap;
  platform::TCanvas& canvas = White(bitmap);
  TPVCanvas surface(canvas, true, true);
  TPVPen& pen = *surface.Pen;
  pen.SetWidth(2.5f);
  // The antialiased pen keeps the fractional width exactly, while the canvas pen gets the
  // whole-pixel width 2.
  EXPECT_FLOAT_EQ(pen.GetSmoothPen().Width, 2.5f);
  EXPECT_EQ(canvas.Pen.Width, 2);
  pen.SetAlpha(128);
  // Alpha lives in the top byte of the Argb value.
  EXPECT_EQ(pen.GetSmoothPen().Argb >> 24, 128u);
  pen.SetStyle(platform::psClear);
  // psClear zeroes the alpha, and psSolid brings back the 128 set earlier, so the pen holds the
  // alpha apart from the style.
  EXPECT_EQ(pen.GetSmoothPen().Argb >> 24, 0u);
  pen.SetStyle(platform::psSolid);
  EXPECT_EQ(pen.GetSmoothPen().Argb >> 24, 128u);
  pen.SetLineJoin(1);
  EXPECT_EQ(pen.GetSmoothPen().LineJoin, 1);
  pen.SetMode(platform::pmXor);
  EXPECT_EQ(canvas.Pen.Mode, platform::pmXor);
  platform::TPen geometric;
  geometric.Width = 7;
  geometric.Color = 0x123456;
  // SetHandle copies a plain pen into the canvas pen only; the line below checks that the smooth
  // pen's 2.5 survives.
  pen.SetHandle(geometric);
  EXPECT_EQ(canvas.Pen.Width, 7);
  EXPECT_FLOAT_EQ(pen.GetSmoothPen().Width, 2.5f);  // the antialiased pen is not touched
  // GetHandle gives back the very canvas the surface was built on.
  EXPECT_EQ(surface.GetHandle(), &canvas);
}

TEST(PVCanvasShapesTest, HatchesLeaveTheBackgroundThrough) {
  LayerStarted layer;
  platform::TBitmap bitmap;
  platform::TCanvas& canvas = White(bitmap);
  TPVCanvas surface(canvas, true, true);
  surface.Brush->SetStyle(platform::bsCross);
  surface.Brush->SetColor(0x000000);
  surface.Pen->SetStyle(platform::psClear);
  surface.RectangleCoords(4, 4, 44, 44);
  int white = 0;
  int dark = 0;
  // It samples the 32 × 32 = 1024 interior pixels, at least four pixels from the rectangle's
  // edges. More than 500 exact whites means the background shows between the hatch lines, and more
  // than 100 with a dark low byte means the lines were drawn.
  for (int y = 8; y < 40; ++y)
    for (int x = 8; x < 40; ++x) {
      const uint32_t c = canvas.GetPixel(x, y);
      white += c == 0xFFFFFF;
      dark += (c & 0xFF) < 0x80;
    }
  EXPECT_GT(white, 500);
  EXPECT_GT(dark, 100);
}

TEST(PVCanvasShapesTest, RoundRectCornerLimitedToTheBox) {
  LayerStarted layer;
  platform::TBitmap a;
  platform::TBitmap b;
  TPVCanvas big(White(a), true, true);
  TPVCanvas limited(White(b), true, true);
  // The box is 36 × 26, so corner sizes of 500 must be cut to 36 and 26 and draw the same bytes as
  // the second call.
  big.RoundRect(4, 4, 40, 30, 500, 500);
  limited.RoundRect(4, 4, 40, 30, 36, 26);
  EXPECT_EQ(Bytes(a), Bytes(b));
}

// The arc starts at the ray to the end point and sweeps the vertex angle, both in degrees.
TEST(PVCanvasShapesTest, ArcAnglesInDegrees) {
  LayerStarted layer;
  platform::TBitmap a;
  platform::TBitmap b;
  TPVCanvas surface(White(a), true, true);
  // In the box 4..44 the centre is (24, 24). The start point (44, 24) lies to the right and the
  // end point (24, 4) lies straight up.
  surface.Arc(4, 4, 44, 44, 44, 24, 24, 4);
  platform::TCanvas& plain = White(b);
  // The expected arc is drawn directly with the smooth graphics on the second bitmap, using the
  // surface's own smooth pen.
  platform::TSmoothGraphics graphics(plain, true);
  // Centre (24, 24): the end point lies straight up (90 degrees), the vertex angle between the
  // ray right and the ray up is a quarter turn.
  const long double up = CalcLineAngle(24, 24, 24, 4);
  const long double sweep = CalcVertexAngle(44, 24, 24, 24, 24, 4);
  ASSERT_NEAR(static_cast<double>(up), 3.14159265 / 2, 1e-6);
  const double degrees = static_cast<double>(sweep) * 180 / 3.14159265358979;
  // Either orientation of the quarter turn is accepted: 90 or 270 degrees.
  ASSERT_TRUE(std::abs(degrees - 90) < 1e-6 || std::abs(degrees - 270) < 1e-6) << degrees;
  // With y growing downward, the ray straight up is −90 degrees.
  graphics.DrawArc(surface.Pen->GetSmoothPen(), 4, 4, 41, 41, -90, static_cast<float>(degrees));
  EXPECT_EQ(Bytes(a), Bytes(b));
  platform::TBitmap blank;
  White(blank);
  EXPECT_NE(Bytes(a), Bytes(blank));  // something was drawn
}

TEST(PVCanvasShapesTest, DegenerateEllipseDrawsNothing) {
  LayerStarted layer;
  platform::TBitmap bitmap;
  platform::TCanvas& canvas = White(bitmap);
  // The bytes are taken before the surface exists, so anything the surface draws would show up as
  // a difference.
  const std::vector<uint8_t> before = Bytes(bitmap);
  TPVCanvas surface(canvas, true, true);
  surface.EllipseCoords(10, 10, 11, 30);  // width R - L - 1 = 0
  EXPECT_EQ(Bytes(bitmap), before);
}

// Writes the bitmap as a binary PPM.
void WritePPM(platform::TBitmap& bitmap, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  // A binary PPM header: P6, the width and height, and the maximum sample 255. Then come three
  // bytes per pixel, low byte first as red.
  out << "P6\n" << bitmap.GetWidth() << " " << bitmap.GetHeight() << "\n255\n";
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const uint32_t c = bitmap.GetCanvas()->GetPixel(x, y);
      const char rgb[] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                          static_cast<char>((c >> 16) & 0xFF)};
      out.write(rgb, 3);
    }
}

// The normalised RMSE compare reports, or 1 when it cannot tell.
double Rmse(const std::string& a, const std::string& b) {
  const test::ToolResult result = test::RunTool("compare -metric RMSE " + test::ShellQuoted(a) +
                                                " " + test::ShellQuoted(b) + " null: 2>&1");
  // compare prints the absolute error followed by the normalised one in parentheses; stderr is
  // merged into Output by 2>&1. With no parenthesis the result is 1.0, which fails the 0.06 bound.
  const size_t open = result.Output.find('(');
  return open == std::string::npos ? 1.0 : std::stod(result.Output.substr(open + 1));
}

TEST(PVCanvasShapesTest, AntialiasedShapesMatchImageMagick) {
  // The test is skipped when either ImageMagick tool is missing.
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("compare");
  LayerStarted layer;
  test::ScratchFolder folder("calmora-shapes");
  // A stroke width of 2 matches the SetWidth(2.0f) below, and the colours match the pen and brush
  // that White sets.
  const std::string stroke = "-stroke '#ff0000' -strokewidth 2 ";
  const std::string fill = "-fill '#00ff00' ";
  const struct {
    const char* name;
    std::function<void(TPVCanvas&)> draw;
    // The ellipse's centre 31,28 and radii 23,16 lie within half a pixel of the box 8,12 to 55,45
    // (centre 31.5,28.5, half-sizes 23.5,16.5). The rectangle ends at 49,44, one less than the
    // surface's right and bottom coordinates 50,45.
    std::string magick;  // what convert draws on a white 64 x 64 picture
  } shapes[] = {
      {"ellipse", [](TPVCanvas& c) { c.EllipseCoords(8, 12, 55, 45); },
       fill + stroke + "-draw 'ellipse 31,28 23,16 0,360'"},
      // The outline first, then the fill over its inner half.
      {"polygon", [](TPVCanvas& c) { c.Polygon({{6, 6}, {58, 14}, {30, 58}}); },
       "-fill none " + stroke + "-draw 'polygon 6,6 58,14 30,58' " + fill +
           "-stroke none -draw 'polygon 6,6 58,14 30,58'"},
      {"rectangle", [](TPVCanvas& c) { c.RectangleCoords(8, 10, 50, 45); },
       fill + stroke + "-draw 'rectangle 8,10 49,44'"},
      {"polyline",
       [](TPVCanvas& c) {
         // With the brush cleared the surface draws only the outline, matching -fill none on the
         // ImageMagick side.
         c.Brush->SetStyle(platform::bsClear);
         c.Polyline({{4, 60}, {30, 4}, {60, 50}});
       },
       "-fill none " + stroke + "-draw 'polyline 4,60 30,4 60,50'"},
  };
  for (const auto& shape : shapes) {
    platform::TBitmap bitmap;
    platform::TCanvas& canvas = White(bitmap, 64, 64);
    TPVCanvas surface(canvas, true, true);
    // Without the layer in use, this would only compare the plain canvas against ImageMagick.
    ASSERT_TRUE(surface.UseGdiPlus);
    surface.Pen->SetWidth(2.0f);
    shape.draw(surface);
    const std::string ours = folder.File(std::string(shape.name) + "-ours.ppm");
    const std::string theirs = folder.File(std::string(shape.name) + "-theirs.ppm");
    WritePPM(bitmap, ours);
    const test::ToolResult made = test::RunTool("convert -size 64x64 xc:white " + shape.magick +
                                                " " + test::ShellQuoted(theirs));
    ASSERT_EQ(made.Status, 0) << made.Output;
    // The pass mark is a normalised RMSE under 0.06 per shape.
    EXPECT_LT(Rmse(ours, theirs), 0.06) << shape.name;
  }
}

}  // namespace
}  // namespace calmora

// The background styles in a 64 x 64 device bitmap against per-pixel models written here: the
// brushes, hatches that leave their gaps, the chessboard on both paths, the diagonals, the
// sunken and shadowed frames (equal to the shadow routines called directly), the gradient,
// the photo-like frame and the wallpapers; DrawBackgroundTo over the control; a paint lock
// stops the composition but not OnPaint.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "imaging/base/color_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/drawing/drawing_helpers.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/view_background.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/draw_edge.h"
#include "platform/gradient_fill.h"
#include "tests/imaging/view/view_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

// Every buffer and every model in this file covers the square 0..kSize-1 on both axes, and
// PaintInto passes that square as the whole area, so each model can be written as a function of x
// and y alone.
constexpr int kSize = 64;
// The starting fill of a Buffer: any pixel that still holds it after painting was not drawn by the
// style under test.
constexpr uint32_t kUntouched = 0x5A3C1E;
constexpr TColor kColor = 0x336699;
// The bitwise complement kept to 24 bits, e.g. 0x336699 becomes 0xCC9966; the chessboard, diagonal
// and photo-like models expect it as the second colour.
constexpr TColor kComplement = ~kColor & 0xFFFFFFu;

// A 64 x 64 device bitmap in a known colour.
struct Buffer {
  // Allocates at the device-bitmap location so that device() has a bitmap for the paint routine,
  // then fills every pixel with fill through a solid brush so each test starts from a known state.
  explicit Buffer(uint32_t fill = kUntouched) {
    bitmap.SetLocation(pvTBitmap);
    bitmap.Allocate(kSize, kSize, pv24RGB);
    canvas().Brush.Color = fill;
    canvas().Brush.Style = platform::bsSolid;
    canvas().FillRect(0, 0, kSize, kSize);
  }
  platform::TCanvas& canvas() { return *bitmap.GetCanvas(); }
  platform::TBitmap* device() { return bitmap.GetTBitmap(); }
  uint32_t at(int x, int y) { return canvas().GetPixel(x, y); }
  TPVBitmap bitmap;
};

// The arguments of PaintViewBackground that a test varies; the defaults are the solid style on the
// bitmap path, 8-pixel chess cells, the image rectangle (16, 20)-(48, 44) and no wallpaper.
struct Paint {
  TPVBackgroundStyle style = pvbsSolid;
  bool withBitmap = true;
  int cell = 8;
  platform::TBrushStyle chessBrush = platform::bsSolid;
  // At 32 x 24 the image rectangle leaves a margin on every side, so frames, edges and shadows
  // drawn around it stay inside the buffer.
  int L = 16, T = 20, R = 48, B = 44;
  platform::TBitmap* wallpaper = nullptr;
  TPVWallPaperStyle wallStyle = pvwoNormal;
  // Empty by default, so not designing; DesignTimeShadowsAreSolid adds csDesigning.
  platform::TComponentState state{};
};

// With withBitmap false the device bitmap is passed as nullptr, which puts the routine on its
// canvas-only path; the end colour 0x0000FF is the one the gradient model uses.
void PaintInto(Buffer& b, const Paint& p) {
  PaintViewBackground(p.state, b.canvas(), p.withBitmap ? b.device() : nullptr, p.style, kColor,
                      0, 0, kSize, kSize, p.L, p.T, p.R, p.B, p.cell, p.chessBrush, 0x0000FF,
                      p.wallpaper, p.wallStyle);
}

// ASSERT_EQ returns from this helper at the first pixel that differs and reports its coordinates,
// instead of failing on up to 4096 pixels.
void ExpectEveryPixel(Buffer& b, const std::function<uint32_t(int, int)>& model) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) ASSERT_EQ(b.at(x, y), model(x, y)) << x << "," << y;
}

TEST(ViewBackgroundTest, SolidFillsTheArea) {
  Buffer b;
  PaintInto(b, Paint{});
  ExpectEveryPixel(b, [](int, int) { return kColor; });
}

TEST(ViewBackgroundTest, HatchesDrawLinesAndLeaveTheirGaps) {
  const TPVBackgroundStyle hatches[] = {pvbsHorizontal, pvbsVertical, pvbsFDiagonal,
                                        pvbsBDiagonal,  pvbsCross,    pvbsDiagCross};
  // For each hatch every pixel must be the colour or the untouched fill, so the hatch paints no
  // background between its lines; more than kSize coloured pixels prove lines were drawn, and gaps
  // outnumbering lines prove it is not a fill.
  for (TPVBackgroundStyle style : hatches) {
    Buffer b;
    Paint p;
    p.style = style;
    PaintInto(b, p);
    int lines = 0, gaps = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const uint32_t c = b.at(x, y);
        ASSERT_TRUE(c == kColor || c == kUntouched) << int(style) << " " << x << "," << y;
        (c == kColor ? lines : gaps)++;
      }
    EXPECT_GT(lines, kSize) << int(style);
    EXPECT_GT(gaps, lines) << int(style);
  }
  // A horizontal hatch has whole rows of colour and whole rows left alone.
  Buffer b;
  Paint p;
  p.style = pvbsHorizontal;
  PaintInto(b, p);
  // Each pixel is compared with column 0 of its row, so every row must be all colour or all
  // untouched.
  for (int y = 0; y < kSize; ++y)
    for (int x = 1; x < kSize; ++x) ASSERT_EQ(b.at(x, y), b.at(0, y)) << y;
}

TEST(ViewBackgroundTest, ChessboardOnBothPaths) {
  struct Case {
    bool withBitmap;
    int cell;
    uint32_t first;  // the top-left cell
  };
  // Cells of 16 divide 64 evenly, 5 leaves a partial last cell, and 0 and -3 test the clamp; the
  // bitmap path starts the top-left cell in the colour, the canvas path in the complement.
  const Case cases[] = {{true, 16, kColor},    {false, 16, kComplement}, {true, 5, kColor},
                        {false, 5, kComplement}, {true, 0, kColor},      {false, -3, kComplement}};
  for (const Case& c : cases) {
    Buffer b;
    Paint p;
    p.style = pvbsChessboard;
    p.withBitmap = c.withBitmap;
    p.cell = c.cell;
    PaintInto(b, p);
    const int n = c.cell < 1 ? 1 : c.cell;  // below 1: one-pixel cells
    const uint32_t other = c.first == kColor ? kComplement : kColor;
    // E.g. with 5-pixel cells pixel (7, 3) lies in cell (1, 0), whose sum is odd, so it takes
    // other.
    ExpectEveryPixel(b, [&](int x, int y) { return ((x / n + y / n) & 1) == 0 ? c.first : other; });
  }
}

TEST(ViewBackgroundTest, ChessboardWithAHatchedBrushGoesThroughTheCanvas) {
  Buffer b;
  Paint p;
  p.style = pvbsChessboard;
  p.chessBrush = platform::bsCross;
  PaintInto(b, p);
  int untouched = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint32_t c = b.at(x, y);
      ASSERT_TRUE(c == kColor || c == kComplement || c == kUntouched);
      untouched += c == kUntouched;
    }
  // A hatched chess brush leaves gaps, so some pixels must keep the starting fill.
  EXPECT_GT(untouched, 0);
}

TEST(ViewBackgroundTest, DiagonalsCrossTheArea) {
  Buffer b;
  Paint p;
  p.style = pvbsDiagonals;
  PaintInto(b, p);
  // Corner-to-corner lines end outside the area, so every diagonal pixel is drawn.
  ExpectEveryPixel(b, [](int x, int y) {
    // The anti-diagonal runs along x + y == kSize, so in the buffer it covers (1, 63) to (63, 1);
    // pixel (0, 0) lies only on the main diagonal.
    return x == y || x + y == kSize ? kComplement : kColor;
  });
}

TEST(ViewBackgroundTest, CroppedDrawsTheSunkenEdgeAroundTheImage) {
  Buffer b;
  Paint p;
  p.style = pvbsCropped;
  PaintInto(b, p);
  // The model starts all button face, converted to RGB, and gets the sunken edge around the image
  // grown by 2 pixels a side, (14, 18)-(50, 46).
  Buffer model(ColorToRGB(clBtnFace));
  platform::DrawSunkenEdge(model.canvas(), p.L - 2, p.T - 2, p.R + 2, p.B + 2);
  ExpectEveryPixel(b, [&](int x, int y) { return model.at(x, y); });
  // An image narrower than 2 pixels gets no edge.
  Buffer narrow;
  p.R = p.L + 1;
  PaintInto(narrow, p);
  // The area is still filled with button face; only the edge is left out.
  ExpectEveryPixel(narrow, [](int, int) { return ColorToRGB(clBtnFace); });
}

TEST(ViewBackgroundTest, CropShadowAndSoftShadowEqualTheShadowRoutines) {
  Paint p;
  p.style = pvbsCropShadow;
  Buffer b;
  PaintInto(b, p);
  Buffer model(kColor);
  // The crop shadow is expected to equal a right shadow beside the image and a bottom shadow below
  // it, drawn over the colour with these bounds.
  DrawRightShadow(model.canvas(), model.device(), p.R, p.T, p.R + 5, p.B + 3, 2, 0);
  DrawBottomShadow(model.canvas(), model.device(), p.L, p.B, p.R + 4, p.B + 5, 2, 0);
  ExpectEveryPixel(b, [&](int x, int y) { return model.at(x, y); });
  // (R + 2, T + 10) = (50, 30) lies in the right shadow strip, so this rules out both buffers
  // being equally unpainted.
  EXPECT_NE(b.at(p.R + 2, p.T + 10), kColor);  // the shadow is there

  p.style = pvbsSoftShadow;
  Buffer soft;
  PaintInto(soft, p);
  Buffer softModel(kColor);
  DrawSoftShadow(*softModel.device(), p.L, p.T, p.R, p.B, 0);
  ExpectEveryPixel(soft, [&](int x, int y) { return softModel.at(x, y); });
  // Without the bitmap a soft shadow paints nothing.
  Buffer none;
  p.withBitmap = false;
  PaintInto(none, p);
  ExpectEveryPixel(none, [](int, int) { return kUntouched; });
}

TEST(ViewBackgroundTest, DesignTimeShadowsAreSolid) {
  // With csDesigning each of the three styles fills the area with the colour and draws no edge or
  // shadow.
  for (TPVBackgroundStyle style : {pvbsCropped, pvbsCropShadow, pvbsSoftShadow}) {
    Buffer b;
    Paint p;
    p.style = style;
    p.state.Include(platform::csDesigning);
    PaintInto(b, p);
    ExpectEveryPixel(b, [](int, int) { return kColor; });
  }
}

TEST(ViewBackgroundTest, GradientRunsFromTheColourDownToTheEndColour) {
  Buffer b;
  Paint p;
  p.style = pvbsGradient;
  PaintInto(b, p);
  const TColor end = 0x0000FF;
  // Each channel is interpolated by GradientChannel for row y of kSize rows and shifted back into
  // place, so the model varies only with y.
  ExpectEveryPixel(b, [&](int, int y) {
    uint32_t c = 0;
    for (int shift = 0; shift < 24; shift += 8)
      c |= uint32_t{platform::GradientChannel(static_cast<uint8_t>(kColor >> shift),
                                              static_cast<uint8_t>(end >> shift), y, kSize)}
           << shift;
    return c;
  });
  EXPECT_EQ(b.at(0, 0), kColor);  // the top row exact
}

TEST(ViewBackgroundTest, PhotoLikeFramesAChessboardInTheImage) {
  Buffer b;
  Paint p;
  p.style = pvbsPhotoLike;
  PaintInto(b, p);
  // Inside the image: a chessboard of 8-pixel cells counted from the image's corner; a 1-pixel
  // black frame from L-1 to R and T-1 to B inclusive; grey elsewhere. E.g. (15, 20) is on the
  // frame and (16, 20) is the image's first cell, in the colour.
  ExpectEveryPixel(b, [&](int x, int y) -> uint32_t {
    const bool inImage = x >= p.L && x < p.R && y >= p.T && y < p.B;
    if (inImage) return (((x - p.L) / 8 + (y - p.T) / 8) & 1) == 0 ? kColor : kComplement;
    const bool onFrame = (x >= p.L - 1 && x <= p.R && (y == p.T - 1 || y == p.B)) ||
                         (y >= p.T - 1 && y <= p.B && (x == p.L - 1 || x == p.R));
    return onFrame ? 0u : 0xB0B0B0u;
  });
}

TEST(ViewBackgroundTest, WallpapersLieFromTheCanvasOrigin) {
  platform::TBitmap tile;
  tile.SetPixelFormat(platform::pf24bit);
  tile.SetSize(10, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) tile.GetCanvas()->SetPixel(x, y, uint32_t(x * 20 + y * 0x1000));
  struct Case {
    TPVWallPaperStyle style;
    std::function<uint32_t(int, int)> model;
  };
  // Normal: one copy at (0, 0), the rest in the colour; tile: repeats every 10 columns and 6 rows;
  // stretch: x * 10 / 64, so x = 63 reads tile column 9.
  const Case cases[] = {
      {pvwoNormal,
       [&](int x, int y) { return x < 10 && y < 6 ? tile.GetCanvas()->GetPixel(x, y) : kColor; }},
      {pvwoTile, [&](int x, int y) { return tile.GetCanvas()->GetPixel(x % 10, y % 6); }},
      {pvwoStretch,
       [&](int x, int y) { return tile.GetCanvas()->GetPixel(x * 10 / kSize, y * 6 / kSize); }},
  };
  for (const Case& c : cases) {
    Buffer b;
    Paint p;
    p.wallpaper = &tile;
    p.wallStyle = c.style;
    PaintInto(b, p);
    ExpectEveryPixel(b, c.model);
  }
  // A graphic without area is drawn once and shows nothing.
  platform::TBitmap empty;
  Buffer b;
  Paint p;
  p.wallpaper = &empty;
  p.wallStyle = pvwoTile;
  PaintInto(b, p);
  ExpectEveryPixel(b, [](int, int) { return kColor; });
}

TEST(ViewBackgroundTest, DrawBackgroundToCoversTheControlWithoutTheBitmap) {
  // The control is 40 x 30 inside the 64 x 64 buffer, so the pixels past its size must keep the
  // starting fill.
  test::ViewInParent host(40, 30);
  host.view->BackgroundStyle = pvbsChessboard;
  host.view->SetChessboardStyle(4, platform::bsSolid);
  host.view->SetBackground(kColor);
  Buffer b;
  host.view->DrawBackgroundTo(b.canvas());
  // The canvas path: the complement first, and only the control's 40 x 30.
  ExpectEveryPixel(b, [](int x, int y) -> uint32_t {
    if (x >= 40 || y >= 30) return kUntouched;
    return ((x / 4 + y / 4) & 1) == 0 ? kComplement : kColor;
  });
  // On this canvas path a soft shadow draws nothing, as PaintInto without the bitmap showed.
  host.view->BackgroundStyle = pvbsSoftShadow;
  Buffer none;
  host.view->DrawBackgroundTo(none.canvas());
  ExpectEveryPixel(none, [](int, int) { return kUntouched; });
}

TEST(ViewBackgroundTest, PaintLockStopsComposingButNotOnPaint) {
  test::ViewInParent host(80, 60);
  host.view->SetBackground(0x00FF00);
  host.SetImage(20, 20);
  int painted = 0;
  host.view->OnPaint = [&](TObject*) { ++painted; };
  platform::TCanvas& client = *host.view->GetCanvas();
  client.Brush.Color = 0x0000FF;
  // The client is filled with a colour other than the background, so a composition would show at
  // (2, 2).
  client.FillRect(0, 0, 80, 60);
  // Under the lock Paint still fires OnPaint, but leaves the client as it was and the back buffer
  // still dirty.
  host.view->LockPaint();
  host.view->BackBufferDirty = true;
  host.view->Paint();
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(client.GetPixel(2, 2), 0x0000FFu);  // nothing copied
  EXPECT_TRUE(host.view->BackBufferDirty);
  // The lock is lifted without the layout pass UnlockPaint runs, so the next explicit Paint is
  // what composes.
  host.view->UnlockPaintSilently();
  host.view->Paint();
  EXPECT_EQ(painted, 2);
  // (2, 2) lies outside the 20 x 20 image centred in 80 x 60, so it shows the background colour.
  EXPECT_EQ(client.GetPixel(2, 2), 0x00FF00u);
  EXPECT_FALSE(host.view->BackBufferDirty);
}

}  // namespace
}  // namespace calmora

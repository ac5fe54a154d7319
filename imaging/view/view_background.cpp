// The background styles. The chessboard has two paths: written pixel by pixel into a 24-bit
// device bitmap (starting with the colour) or filled cell by cell through the canvas (starting
// with the complement), as the screen and other canvases get it.
#include "imaging/view/view_background.h"

#include <algorithm>

#include "imaging/base/color_helpers.h"
#include "imaging/core/drawing/drawing_helpers.h"
#include "imaging/proc/transition/transition_effects.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/view_unit.h"
#include "platform/draw_edge.h"
#include "platform/gradient_fill.h"

namespace calmora {

namespace {

// The surround of the photo-like style: the whole area is filled with it before the image
// rectangle gets its frame and chessboard.
constexpr TColor kPhotoLikeGrey = 0xB0B0B0;

// A solid area goes straight into the rows of a 24-bit device bitmap; anything else through
// the canvas's brush.
void FillArea(platform::TCanvas& canvas, platform::TBitmap* bitmap, platform::TBrushStyle style,
              TColor rgb, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Set on both paths, so the canvas is left with this brush whichever way the area is filled.
  canvas.Brush.Color = rgb;
  canvas.Brush.Style = style;
  if (bitmap == nullptr || style != platform::bsSolid ||
      bitmap->GetPixelFormat() != platform::pf24bit) {
    // Hatched brushes, other pixel formats and a missing bitmap go through the canvas, whose
    // rectangle ends at x + w and y + h exclusive.
    canvas.FillRect(x, y, x + w, y + h);
    return;
  }
  // The area is clipped to the bitmap: for x = -5 and w = 20 on a bitmap 10 pixels wide, the
  // columns run from 0 up to 10.
  const int32_t left = std::max(x, 0), right = std::min(x + w, bitmap->GetWidth());
  const int32_t top = std::max(y, 0), bottom = std::min(y + h, bitmap->GetHeight());
  // Nothing lies on the bitmap, so nothing is written and OnChange is not raised.
  if (left >= right || top >= bottom) return;
  // The colour's bytes are stored from the highest down, the same order ChessboardPixels writes a
  // pixel in.
  const uint8_t pixel[3] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                            static_cast<uint8_t>(rgb)};
  // Only the first clipped row is built pixel by pixel; every later row is a copy of it.
  uint8_t* first = bitmap->GetScanLine(top) + 3 * static_cast<size_t>(left);
  for (int32_t col = 0; col < right - left; ++col) std::copy_n(pixel, 3, first + 3 * col);
  for (int32_t row = top + 1; row < bottom; ++row)
    std::copy_n(first, 3 * static_cast<size_t>(right - left),
                bitmap->GetScanLine(row) + 3 * static_cast<size_t>(left));
  // The rows were written behind the canvas, so its change handler is called here.
  if (canvas.OnChange) canvas.OnChange();
}

// Pixels of a 24-bit device bitmap: cells of n x n from (x, y), the first one in the colour.
void ChessboardPixels(platform::TBitmap& bitmap, TColor rgb, int32_t x, int32_t y, int32_t w,
                      int32_t h, int32_t n) {
  const int32_t width = bitmap.GetWidth();
  const int32_t height = bitmap.GetHeight();
  // A bitmap without area has no scan line to write.
  if (width <= 0 || height <= 0) return;
  // The second colour is the complement within 24 bits, so the top byte of rgb never reaches it.
  const TColor colors[2] = {rgb, ~rgb & 0xFFFFFFu};
  // Only the columns are clipped; the row loop runs over the whole area and counts bands on every
  // row.
  const int32_t left = std::max(x, 0);
  const int32_t right = std::min(x + w, width);
  int32_t bandPhase = 0;
  int32_t inBand = 0;
  for (int32_t row = y; row < y + h; ++row) {
    uint8_t* line = bitmap.GetScanLine(std::clamp(row, 0, height - 1));
    // The pattern starts partway through when the area begins left of the bitmap: for x = -7 and n
    // = 4, the first column is 7 pixels in, in cell 1 (colour flipped) with 3 of its 4 pixels
    // used, so the colour flips again after one pixel.
    int32_t index = (bandPhase + (left - x) / n) & 1;
    int32_t inCell = (left - x) % n;
    for (int32_t col = left; col < right; ++col) {
      const TColor c = colors[index];
      uint8_t* p = line + 3 * static_cast<size_t>(col);
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
      // After n pixels the cell ends and the colour swaps.
      if (++inCell == n) {
        inCell = 0;
        index ^= 1;
      }
    }
    // After n rows the band ends and the next rows start with the other colour.
    if (++inBand == n) {
      inBand = 0;
      bandPhase ^= 1;
    }
  }
}

// Cells through the canvas: the first row starts with the complement colour.
void ChessboardCells(platform::TCanvas& canvas, platform::TBrushStyle style, TColor rgb,
                     int32_t x, int32_t y, int32_t w, int32_t h, int32_t n) {
  // The reverse of ChessboardPixels: here the top-left cell gets the complement.
  const TColor colors[2] = {~rgb & 0xFFFFFFu, rgb};
  canvas.Brush.Style = style;
  int32_t rowFirst = 0;
  // Coordinates run in 64 bits, so stepping by n past y + h or x + w cannot overflow when the area
  // ends near the int32 limit.
  for (int64_t cy = y; cy < int64_t{y} + h; cy += n) {
    int32_t index = rowFirst;
    for (int64_t cx = x; cx < int64_t{x} + w; cx += n) {
      canvas.Brush.Color = colors[index];
      // Edge cells are cut at the area's end: x = 0, w = 10 and n = 4 give cells [0,4), [4,8) and
      // [8,10).
      canvas.FillRect(static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                      static_cast<int32_t>(std::min<int64_t>(cx + n, int64_t{x} + w)),
                      static_cast<int32_t>(std::min<int64_t>(cy + n, int64_t{y} + h)));
      index ^= 1;
    }
    rowFirst ^= 1;
  }
}

void Chessboard(platform::TCanvas& canvas, platform::TBitmap* bitmap, TColor rgb, int32_t x,
                int32_t y, int32_t w, int32_t h, int32_t size, platform::TBrushStyle style) {
  // A size below 1 would never leave its first cell.
  const int32_t n = std::max(size, 1);
  // An empty or negative area paints nothing and raises no change.
  if (w <= 0 || h <= 0) return;
  // The same test as FillArea: only a solid brush on a 24-bit bitmap is written pixel by pixel.
  if (bitmap != nullptr && style == platform::bsSolid &&
      bitmap->GetPixelFormat() == platform::pf24bit) {
    ChessboardPixels(*bitmap, rgb, x, y, w, h, n);
    // ChessboardPixels writes behind the canvas, so the change is signalled here.
    if (canvas.OnChange) canvas.OnChange();
  } else {
    ChessboardCells(canvas, style, rgb, x, y, w, h, n);
  }
}

void DrawWallPaper(platform::TCanvas& canvas, platform::TBitmap& graphic,
                   TPVWallPaperStyle style, int32_t w, int32_t h) {
  const int32_t gw = graphic.GetWidth();
  const int32_t gh = graphic.GetHeight();
  // A graphic without area is drawn once, which shows nothing.
  if (gw <= 0 || gh <= 0) return;
  const platform::TCanvas& source = *graphic.GetCanvas();
  switch (style) {
    case pvwoStretch:
      // Stretch scales the whole graphic to the w x h area from the origin.
      canvas.CopyRect(0, 0, w, h, source, 0, 0, gw, gh);
      break;
    case pvwoTile:
      // Tiles start at the origin in steps of the graphic's size; the last column and row of tiles
      // may reach past w and h.
      for (int32_t ty = 0; ty < h; ty += gh)
        for (int32_t tx = 0; tx < w; tx += gw)
          canvas.CopyRect(tx, ty, tx + gw, ty + gh, source, 0, 0, gw, gh);
      break;
    default:
      // Any other style draws the graphic once at its own size in the top-left corner.
      canvas.CopyRect(0, 0, gw, gh, source, 0, 0, gw, gh);
      break;
  }
}

platform::TBrushStyle BrushOf(TPVBackgroundStyle style) {
  switch (style) {
    case pvbsHorizontal: return platform::bsHorizontal;
    case pvbsVertical: return platform::bsVertical;
    case pvbsFDiagonal: return platform::bsFDiagonal;
    case pvbsBDiagonal: return platform::bsBDiagonal;
    case pvbsCross: return platform::bsCross;
    case pvbsDiagCross: return platform::bsDiagCross;
    // Styles without a hatch of their own fill solid.
    default: return platform::bsSolid;
  }
}

}  // namespace

void PaintViewBackground(platform::TComponentState State, platform::TCanvas& Canvas,
                         platform::TBitmap* Bitmap, TPVBackgroundStyle Style, TColor Color,
                         int32_t X, int32_t Y, int32_t W, int32_t H, int32_t L, int32_t T,
                         int32_t R, int32_t B, int32_t ChessboardSize,
                         platform::TBrushStyle ChessboardBrushStyle, TColor GradientEndColor,
                         platform::TBitmap* WallPaper, TPVWallPaperStyle WallPaperStyle) {
  const TColor rgb = ColorToRGB(Color);
  // The frames and shadows need an image rectangle of at least 2 x 2; DrawBackgroundTo passes an
  // empty one, so they are skipped there.
  const bool imageUsable = R - L >= 2 && B - T >= 2;
  // At design time the styles that frame or shadow the image are painted as solid.
  if (State.Contains(platform::csDesigning) &&
      (Style == pvbsCropped || Style == pvbsCropShadow || Style == pvbsSoftShadow))
    Style = pvbsSolid;
  switch (Style) {
    case pvbsSolid:
    case pvbsHorizontal:
    case pvbsVertical:
    case pvbsFDiagonal:
    case pvbsBDiagonal:
    case pvbsCross:
    case pvbsDiagCross:
      FillArea(Canvas, Bitmap, BrushOf(Style), rgb, X, Y, W, H);
      break;
    case pvbsDiagonals:
      FillArea(Canvas, Bitmap, platform::bsSolid, rgb, X, Y, W, H);
      // The diagonals are drawn in the complement of the fill colour.
      Canvas.Pen.Color = ~rgb & 0xFFFFFFu;
      Canvas.Pen.Style = platform::psSolid;
      Canvas.Pen.Mode = platform::pmCopy;
      Canvas.Pen.Width = 1;
      Canvas.MoveTo(X, Y);
      Canvas.LineTo(X + W, Y + H);
      Canvas.MoveTo(X + W, Y);
      Canvas.LineTo(X, Y + H);
      break;
    case pvbsCropped:
      // The fill ignores Color, and the sunken edge lies outside the image by the system edge
      // size.
      FillArea(Canvas, Bitmap, platform::bsSolid, ColorToRGB(clBtnFace), X, Y, W, H);
      if (imageUsable)
        platform::DrawSunkenEdge(Canvas, L - ViewGlobals.EdgeX, T - ViewGlobals.EdgeY,
                                 R + ViewGlobals.EdgeX, B + ViewGlobals.EdgeY);
      break;
    case pvbsCropShadow:
      FillArea(Canvas, Bitmap, platform::bsSolid, rgb, X, Y, W, H);
      if (imageUsable) {
        // A strip along the right of the image, 5 pixels wide and reaching 3 below it, and one
        // along the bottom, 5 high and reaching 4 past the right edge.
        DrawRightShadow(Canvas, Bitmap, R, T, R + 5, B + 3, 2, static_cast<int32_t>(rgb));
        DrawBottomShadow(Canvas, Bitmap, L, B, R + 4, B + 5, 2, static_cast<int32_t>(rgb));
      }
      break;
    case pvbsGradient:
      // The gradient goes through the canvas even when a bitmap is given.
      platform::GradientFillRect(Canvas, X, Y, X + W, Y + H, rgb, true,
                                 ColorToRGB(GradientEndColor));
      break;
    case pvbsSoftShadow:
      // The blur needs the pixels: without the bitmap nothing is painted.
      if (Bitmap == nullptr) break;
      FillArea(Canvas, Bitmap, platform::bsSolid, rgb, X, Y, W, H);
      if (imageUsable) DrawSoftShadow(*Bitmap, L, T, R, B, static_cast<int32_t>(rgb));
      break;
    case pvbsPhotoLike:
      // The whole area is first filled with solid grey through this same function, so it takes the
      // bitmap path when it can.
      PaintViewBackground(State, Canvas, Bitmap, pvbsSolid, kPhotoLikeGrey, X, Y, W, H, L, T, R,
                          B, ChessboardSize, ChessboardBrushStyle, GradientEndColor, WallPaper,
                          WallPaperStyle);
      Canvas.Pen.Color = 0;
      Canvas.Pen.Mode = platform::pmCopy;
      Canvas.Pen.Width = 1;
      Canvas.Pen.Style = platform::psSolid;
      // With a clear brush only the outline is drawn: a 1-pixel frame just outside the image.
      Canvas.Brush.Style = platform::bsClear;
      Canvas.Rectangle(L - 1, T - 1, R + 1, B + 1);
      // The area is narrowed to the image rectangle, so the chessboard fills only the image and
      // the wallpaper below is drawn at the image's size.
      X = L;
      Y = T;
      W = R - L;
      H = B - T;
      Chessboard(Canvas, Bitmap, rgb, X, Y, W, H, ChessboardSize, ChessboardBrushStyle);
      break;
    case pvbsChessboard:
      Chessboard(Canvas, Bitmap, rgb, X, Y, W, H, ChessboardSize, ChessboardBrushStyle);
      break;
  }
  // The wallpaper is drawn from the canvas origin, not from (X, Y), over whatever the style
  // painted.
  if (WallPaper != nullptr) DrawWallPaper(Canvas, *WallPaper, WallPaperStyle, W, H);
}

void TPictavoView::DrawBackgroundTo(platform::TCanvas& Canvas) {
  // With no device bitmap and an empty image rectangle, every style goes through the canvas over
  // the whole client area and nothing frames the image.
  PaintViewBackground(GetComponentState(), Canvas, nullptr, BackgroundStyle, GetBackground(), 0,
                      0, width(), height(), 0, 0, 0, 0, ChessboardSize, ChessboardBrushStyle,
                      GradientEndColor, WallPaper.get(), WallPaperStyle);
}

}  // namespace calmora

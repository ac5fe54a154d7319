// Bitmap objects and highlighter boxes: the shared bitmap stretched into its rectangle inside an
// optional frame, or a placeholder; boxes combined with the pixels beneath them.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "imaging/base/color_helpers.h"
#include "imaging/base/numeric_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_draw_work.h"
#include "imaging/view/view_math.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"

namespace calmora {

namespace {

using view_math::Saturate;

// The stretches take int32 sizes. A rectangle too large for them is kept to a window almost as
// large around every destination: a source pixel then spans more than a destination holds,
// and the window shows the same source pixels the whole would.
void KeepToStretchSize(int32_t& A1, int32_t& A2) {
  constexpr int32_t reach = 1 << 30;
  if (int64_t{A2} - A1 < std::numeric_limits<int32_t>::max()) return;
  A1 = std::max(A1, -reach);
  A2 = std::min(A2, reach - 2);
}

}  // namespace

int64_t& vect_draw_work::FrameRings() {
  static int64_t rings = 0;
  return rings;
}

void HighlightRect(platform::TBitmap& Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                   TColor Color) {
  const bool grey = Bitmap.GetPixelFormat() == platform::pf8bit;
  if (!grey && Bitmap.GetPixelFormat() != platform::pf24bit) return;
  const int32_t width = Bitmap.GetWidth();
  const int32_t height = Bitmap.GetHeight();
  OrderCorners(X1, Y1, X2, Y2);
  // A box wholly outside the bitmap changes nothing (kept to the bitmap it would take its
  // edge pixels).
  if (X2 < 0 || Y2 < 0 || X1 >= width || Y1 >= height) return;
  X1 = std::max(X1, 0);
  Y1 = std::max(Y1, 0);
  X2 = std::min(X2, width - 1);
  Y2 = std::min(Y2, height - 1);
  const TColor rgb = ColorToRGB(Color);
  const auto red = static_cast<uint8_t>(rgb);
  const auto green = static_cast<uint8_t>(rgb >> 8);
  const auto blue = static_cast<uint8_t>(rgb >> 16);
  platform::TCanvasClipGuard clip(*Bitmap.GetCanvas(), X1, Y1, int64_t{X2} + 1, int64_t{Y2} + 1);
  for (int32_t y = Y1; y <= Y2; ++y) {
    uint8_t* row = Bitmap.GetScanLine(y);
    for (int32_t x = X1; x <= X2; ++x) {
      if (grey) {
        // An 8-bit bitmap is a coverage plane: the colour's red is its level.
        row[x] = red;
      } else {
        uint8_t* px = row + static_cast<size_t>(x) * 3;
        px[0] &= blue;
        px[1] &= green;
        px[2] &= red;
      }
    }
  }
}

void DrawBitmapBorder(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2, int32_t Thickness,
                      TPVBitmap& Bitmap, TColor Color) {
  const int64_t width = Bitmap.GetWidth();
  const int64_t height = Bitmap.GetHeight();
  const int64_t left = X1, top = Y1, right = X2, bottom = Y2;
  const int64_t thickness = std::max(Thickness, 0);
  // The caller gets the inside of the frame, inverted when the frame filled the rectangle.
  X1 = Saturate(static_cast<double>(left + thickness));
  Y1 = Saturate(static_cast<double>(top + thickness));
  X2 = Saturate(static_cast<double>(right - thickness));
  Y2 = Saturate(static_cast<double>(bottom - thickness));
  if (Bitmap.GetPixelFormat() != pv24RGB || right < left || bottom < top) return;
  const TPVRGB colour = ColorToRGBRecord(Color);
  TPVBitmap* alpha = Bitmap.HasAlphaChannel() ? Bitmap.GetAlphaChannel() : nullptr;
  auto put = [&](int64_t x, int64_t y) {
    reinterpret_cast<TPVRGB*>(Bitmap.GetScanline(static_cast<int32_t>(y)))[x] = colour;
    if (alpha) alpha->GetScanline(static_cast<int32_t>(y))[x] = 255;
  };
  // Ring i runs along left + i, top + i, right - i and bottom - i. A pen can be far thicker
  // than the bitmap, so only the rings that can paint are walked: the ones before `first`
  // surround the bitmap with all four sides beyond its edges, and from `end` on a ring is empty
  // (the frame has filled the rectangle) or lies wholly beside the bitmap. That leaves at most
  // one ring per row or column of the bitmap.
  const int64_t first =
      std::max<int64_t>(0, std::min({-left, -top, right - (width - 1), bottom - (height - 1)}));
  const int64_t end = std::min({thickness, std::min(right - left, bottom - top) / 2 + 1,
                                width - left, right + 1, height - top, bottom + 1});
  for (int64_t ring = first; ring < end; ++ring) {
    ++vect_draw_work::FrameRings();
    const int64_t x1 = left + ring, y1 = top + ring, x2 = right - ring, y2 = bottom - ring;
    const int64_t fromX = std::max<int64_t>(x1, 0), toX = std::min(x2, width - 1);
    const int64_t fromY = std::max<int64_t>(y1, 0), toY = std::min(y2, height - 1);
    for (const int64_t y : {y1, y2})
      if (y >= 0 && y < height)
        for (int64_t x = fromX; x <= toX; ++x) put(x, y);
    for (const int64_t x : {x1, x2})
      if (x >= 0 && x < width)
        for (int64_t y = fromY; y <= toY; ++y) put(x, y);
  }
}

void DrawBitmapBorderOnTBitmap(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2,
                               int32_t Thickness, platform::TBitmap& Bitmap, TColor Color) {
  // The wrapper paints the caller's pixels in place and leaves the bitmap to the caller.
  TPVBitmap wrapper;
  wrapper.EncapsulateTBitmap(&Bitmap, false);
  DrawBitmapBorder(X1, Y1, X2, Y2, Thickness, wrapper, Color);
}

void TPictavoVect::DrawBitmapObject(platform::TBitmap& Dest, TPVVObject& Obj, int32_t PenWidth,
                                    TPVBitmap* Buffer, int32_t X1, int32_t Y1, int32_t X2,
                                    int32_t Y2) {
  TPVBitmap* bitmap = GetSharedBitmap(Obj.BitmapIndex);
  if (Obj.BitmapIndex < 0 || bitmap == nullptr) {
    // A bitmap object without its bitmap: a crossed box in the canvas's pen and brush.
    platform::TCanvas& canvas = *Dest.GetCanvas();
    canvas.MoveTo(X1, Y1);
    canvas.LineTo(X2, Y2);
    canvas.MoveTo(X2, Y1);
    canvas.LineTo(X1, Y2);
    canvas.Rectangle(X1, Y1, static_cast<int32_t>(std::min<int64_t>(int64_t{X2} + 1, INT32_MAX)),
                     static_cast<int32_t>(std::min<int64_t>(int64_t{Y2} + 1, INT32_MAX)));
    return;
  }
  OrderCorners(X1, Y1, X2, Y2);
  // A stretch while dragging must keep up with the mouse.
  const TResampleFilter filter = DragInProgress > 0 ? rfNone : BitmapResampleFilter;
  if (Buffer) {
    if (Obj.BitmapBorder) DrawBitmapBorder(X1, Y1, X2, Y2, PenWidth, *Buffer, Obj.PenColor);
    if (X2 < X1 || Y2 < Y1) return;  // the frame filled the whole rectangle
    KeepToStretchSize(X1, X2);
    KeepToStretchSize(Y1, Y2);
    bitmap->StretchRectTo(*Buffer, X1, Y1, X2 - X1 + 1, Y2 - Y1 + 1, 0, 0, bitmap->GetWidth(),
                          bitmap->GetHeight(), filter, Obj.Transparency);
    return;
  }
  if (Obj.BitmapBorder) DrawBitmapBorderOnTBitmap(X1, Y1, X2, Y2, PenWidth, Dest, Obj.PenColor);
  if (X2 < X1 || Y2 < Y1) return;
  KeepToStretchSize(X1, X2);
  KeepToStretchSize(Y1, Y2);
  bitmap->DrawToTBitmap(&Dest, X1, Y1, X2 - X1 + 1, Y2 - Y1 + 1, 0, 0, bitmap->GetWidth(),
                        bitmap->GetHeight(), Obj.Transparency, filter, pvboNormal);
}

}  // namespace calmora

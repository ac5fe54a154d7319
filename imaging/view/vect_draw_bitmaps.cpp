// Bitmap objects and highlighter boxes: the shared bitmap stretched into its rectangle inside an
// optional frame, or a placeholder; boxes combined with the pixels beneath them.
#include <algorithm>
#include <cstdint>

#include "imaging/base/color_helpers.h"
#include "imaging/base/numeric_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"

namespace calmora {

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
  const bool paint = Bitmap.GetPixelFormat() == pv24RGB;
  const int32_t width = Bitmap.GetWidth();
  const int32_t height = Bitmap.GetHeight();
  const TPVRGB colour = ColorToRGBRecord(Color);
  TPVBitmap* alpha = Bitmap.HasAlphaChannel() ? Bitmap.GetAlphaChannel() : nullptr;
  auto put = [&](int32_t x, int32_t y) {
    auto* row = reinterpret_cast<TPVRGB*>(Bitmap.GetScanline(y));
    row[x] = colour;
    if (alpha) alpha->GetScanline(y)[x] = 255;
  };
  auto row = [&](int32_t y) {
    if (y < 0 || y >= height) return;
    for (int32_t x = std::max(X1, 0), last = std::min(X2, width - 1); x <= last; ++x) put(x, y);
  };
  auto column = [&](int32_t x) {
    if (x < 0 || x >= width) return;
    for (int32_t y = std::max(Y1, 0), last = std::min(Y2, height - 1); y <= last; ++y) put(x, y);
  };
  for (int32_t ring = 0; ring < Thickness; ++ring) {
    if (paint) {
      row(Y1);
      row(Y2);
      column(X1);
      column(X2);
    }
    ++X1;
    ++Y1;
    --X2;
    --Y2;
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
    bitmap->StretchRectTo(*Buffer, X1, Y1, X2 - X1 + 1, Y2 - Y1 + 1, 0, 0, bitmap->GetWidth(),
                          bitmap->GetHeight(), filter, Obj.Transparency);
    return;
  }
  if (Obj.BitmapBorder) DrawBitmapBorderOnTBitmap(X1, Y1, X2, Y2, PenWidth, Dest, Obj.PenColor);
  if (X2 < X1 || Y2 < Y1) return;
  bitmap->DrawToTBitmap(&Dest, X1, Y1, X2 - X1 + 1, Y2 - Y1 + 1, 0, 0, bitmap->GetWidth(),
                        bitmap->GetHeight(), Obj.Transparency, filter, pvboNormal);
}

}  // namespace calmora

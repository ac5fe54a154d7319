// Resizing the current layer by one of its eight grips: the dragged corner or side follows the
// pointer in image pixels, optionally keeping the bitmap's proportions, and no side shrinks
// below one pixel.
#include <algorithm>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/view_math.h"

namespace calmora {

using view_math::Trunc;

void TPictavoView::ResizeLayerByGrip(int32_t X, int32_t Y, bool KeepRatio) {
  TPVLayer& layer = *GetCurrentLayerObject();
  const int32_t w = layer.GetWidth(), h = layer.GetHeight();
  int32_t px = layer.PosX, py = layer.PosY;
  int32_t f = XScr2Bmp(X), g = YScr2Bmp(Y);
  const int32_t fp = XScr2Bmp(PrevMouseX), gp = YScr2Bmp(PrevMouseY);
  const int32_t l = LayerRectAtGrab.Left, t = LayerRectAtGrab.Top;
  const int32_t r = LayerRectAtGrab.Right, b = LayerRectAtGrab.Bottom;
  int32_t grip = LayerGrip;
  const int32_t bitmapWidth = layer.Bitmap->GetWidth();
  const int32_t bitmapHeight = layer.Bitmap->GetHeight();
  // A bitmap without width or height has no proportions to keep: the grip then resizes freely.
  if (KeepRatio && bitmapWidth > 0 && bitmapHeight > 0) {
    const double q = static_cast<double>(bitmapHeight) / bitmapWidth;
    switch (grip) {
      case 2:
        g = YScr2Bmp(Trunc(q * (r - X)) + t);
        break;
      case 4:
      case 5:
        grip = 4;
        g = YScr2Bmp(Trunc(q * (l - X)) + b);
        break;
      case 1:
      case 3:
      case 6:
        if (grip == 6) grip = 3;
        g = YScr2Bmp(Trunc(q * (X - l)) + t);
        break;
      case 7:
      case 8:
        grip = grip == 7 ? 1 : 3;
        f = XScr2Bmp(Trunc((Y - t) / q) + l);
        break;
      default:
        break;
    }
  }
  int32_t width = w, height = h;
  switch (grip) {
    case 1:
      width = std::max(1, px + w - f);
      height = std::max(1, py + h - g);
      if (width > 1) px = f;
      if (height > 1) py = g;
      break;
    case 2:
      width = std::max(1, f - px);
      height = std::max(1, py + h - g);
      if (height > 1) py = g;
      break;
    case 3:
      width = std::max(1, f - XScr2Bmp(l));
      height = std::max(1, g - YScr2Bmp(t));
      break;
    case 4:
      width = std::max(1, px + w - f);
      height = std::max(1, g - YScr2Bmp(t));
      if (width > 1) px = f;
      break;
    case 5:
      width = std::max(1, w + fp - f);
      if (width > 1) px = px + f - fp;
      break;
    case 6:
      width = std::max(1, f - XScr2Bmp(l));
      break;
    case 7:
      height = std::max(1, py + h - g);
      if (height > 1) py = g;
      break;
    case 8:
      height = std::max(1, h + g - gp);
      break;
    default:
      return;
  }
  layer.Width = width;
  layer.Height = height;
  layer.PosX = px;
  layer.PosY = py;
}

}  // namespace calmora

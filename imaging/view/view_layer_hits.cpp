// Which layer, and which of its grips, lies under a client point.
#include <algorithm>
#include <cmath>

#include "imaging/base/geometry/geometry.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"

namespace calmora {

namespace {

// Hit-testing for layers and their grips. A point is tested against a layer's client rectangle, or
// against its drawn corners when the layer is rotated, and LayerAt also checks the alpha pixel
// under the point unless SelectionOptions has this bit set. LayerGripRects builds nine grip
// squares: four corners, four side middles and the rotation centre. LayerGripAt numbers them 1 to
// 9, with 0 meaning no grip.
constexpr uint16_t kSelectTransparentLayers = 1u << 7;

// All four edges count as inside, so Right and Bottom are included.
bool Inside(const TRect& r, int32_t x, int32_t y) {
  return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

TRect GripAround(int32_t x, int32_t y, int32_t r) { return TRect{x - r, y - r, x + r, y + r}; }

}  // namespace

bool TPictavoView::IsPointInLayer(int32_t X, int32_t Y, int32_t Index) {
  if (Index < 0 || Index >= GetLayersCount()) return false;
  const TPVLayer& layer = *Layers[static_cast<size_t>(Index)];
  if (!layer.Visible) return false;
  // A rotated layer is tested against the polygon of its drawn corners rather than its unrotated
  // rectangle.
  if (layer.Rotate != 0) return IsPointInPolygon(X, Y, layer.DrawnCorners, 3);
  return Inside(layer.ClientRect, X, Y);
}

int32_t TPictavoView::LayerAt(int32_t X, int32_t Y, bool OnlySelectable) {
  // The search starts from the end of the list, so a later layer wins over an earlier one at the
  // same point.
  for (int32_t i = GetLayersCount() - 1; i >= 0; --i) {
    TPVLayer& layer = *Layers[static_cast<size_t>(i)];
    if (RespectSelectable && OnlySelectable && !layer.Selectable) continue;
    if (!layer.Visible || !Inside(layer.ClientRect, X, Y)) continue;
    TPVBitmap* bitmap = layer.Bitmap;
    if (!bitmap->HasAlphaChannel() || (SelectionOptions & kSelectTransparentLayers) != 0) return i;
    // An empty bitmap is skipped because clamping against a bound of -1 would be invalid.
    if (bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) continue;
    // Clamping keeps points on the inclusive right or bottom edge inside the bitmap.
    const int32_t bx = std::clamp(layer.ConvXScr2Bmp(X), 0, bitmap->GetWidth() - 1);
    const int32_t by = std::clamp(layer.ConvYScr2Bmp(Y), 0, bitmap->GetHeight() - 1);
    // Only a nonzero alpha counts as a hit; fully transparent pixels fall through to the layers
    // below.
    if (bitmap->GetAlphaChannel()->GetScanline(by)[bx] != 0) return i;
  }
  return -1;
}

void TPictavoView::LayerGripRects(int32_t Index, TRect (&Rects)[9]) {
  const TPVLayer& layer = *Layers[static_cast<size_t>(Index)];
  const int32_t r = LayerGripSize;
  TPoint corners[4];
  if (layer.Rotate != 0) {
    std::copy(std::begin(layer.DrawnCorners), std::end(layer.DrawnCorners), corners);
  } else {
    const TRect& c = layer.ClientRect;
    corners[0] = {c.Left, c.Top};
    corners[1] = {c.Right, c.Top};
    corners[2] = {c.Right, c.Bottom};
    corners[3] = {c.Left, c.Bottom};
  }
  for (int i = 0; i < 4; ++i) Rects[i] = GripAround(corners[i].x, corners[i].y, r);
  // Middles of the left, right, top and bottom sides.
  const int sides[4][2] = {{0, 3}, {1, 2}, {0, 1}, {3, 2}};
  for (int i = 0; i < 4; ++i) {
    const TPoint& a = corners[sides[i][0]];
    const TPoint& b = corners[sides[i][1]];
    Rects[4 + i] = GripAround((a.x + b.x) / 2, (a.y + b.y) / 2, r);
  }
  // The centre is a fraction of the bitmap size: 0.5 of width 101 rounds 50.5 up to 51.
  const auto cx = static_cast<int32_t>(std::round(layer.Bitmap->GetWidth() * layer.RotateCenterX));
  const auto cy = static_cast<int32_t>(std::round(layer.Bitmap->GetHeight() * layer.RotateCenterY));
  Rects[8] = GripAround(layer.ConvXBmp2Scr(cx), layer.ConvYBmp2Scr(cy), r);
}

int32_t TPictavoView::LayerGripAt(int32_t X, int32_t Y) {
  if (CurrentLayer < 0 || CurrentLayer >= GetLayersCount()) return 0;
  TRect rects[9];
  LayerGripRects(CurrentLayer, rects);
  for (int32_t i = 0; i < 9; ++i)
    if (Inside(rects[i], X, Y)) return i + 1;
  return 0;
}

}  // namespace calmora

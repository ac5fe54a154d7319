// Layer composition: every visible layer placed, scaled, rotated, masked and blended into a
// 24-bit target over the view's background, then the crop shading and the overlays (layer
// boxes, grips, dimming, the filled selection). The back buffer and LayersDrawTo use it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/base/color_helpers.h"
#include "imaging/base/geometry/geometry.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/core/mask/mask.h"
#include "imaging/proc/resample/resample_kernels.h"
#include "imaging/proc/rotate/rotation.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/view_background.h"
#include "imaging/view/view_math.h"

namespace calmora {

using view_math::Round;
using view_math::Trunc;

namespace {

// Bits of MouseInteract that decide which overlays the current layer gets.
constexpr uint16_t kMoveLayers = 1u << 8;
constexpr uint16_t kResizeLayers = 1u << 9;
constexpr uint16_t kRotateLayers = 1u << 10;
// Bits of SelectionOptions: draw the selection filled, and shade what lies outside it.
constexpr uint16_t kSelectionFilled = 1u << 3;
constexpr uint16_t kSelectionMarkOuter = 1u << 5;
// The grey that DimOutsideLayer sets on every other pixel outside the current layer.
constexpr uint8_t kDimGrey = 97;
// The grey of crop style 2's checkered shading outside layer 0.
constexpr uint8_t kCropGrey = 128;

// The bitmap that holds every uncropped layer at its position: its size and where the image
// origin lies in it. Positions and display sizes may come from a file, so the edges are summed
// in 64 bits; false when the bitmap would be wider or higher than a bitmap can be.
struct TComposedArea {
  // Width and Height are those of the whole composed bitmap; OverLeft and OverTop are how far
  // layers reach left of and above the image origin.
  int32_t Width = 0, Height = 0, OverLeft = 0, OverTop = 0;
};
// Layers must hold at least layer 0, whose extent counts even when it is cropped; other cropped
// layers are left out. For example, layer 0 at 100 x 80 at (0,0) and a layer 50 wide at PosX -20
// give right 100, OverLeft 20 and Width 120.
bool ComposedArea(const std::vector<std::unique_ptr<TPVLayer>>& layers, TComposedArea& area) {
  const TPVLayer& base = *layers[0];
  int64_t right = int64_t{base.PosX} + base.GetWidth();
  int64_t bottom = int64_t{base.PosY} + base.GetHeight();
  int64_t overLeft = 0, overTop = 0;
  for (const auto& layer : layers) {
    if (layer->Cropped) continue;
    right = std::max(right, int64_t{layer->PosX} + layer->GetWidth());
    bottom = std::max(bottom, int64_t{layer->PosY} + layer->GetHeight());
    overLeft = std::max(overLeft, -int64_t{layer->PosX});
    overTop = std::max(overTop, -int64_t{layer->PosY});
  }
  const int64_t width = right + overLeft, height = bottom + overTop;
  // Sizes summed in 64 bits are refused when they exceed int32.
  if (width > INT32_MAX || height > INT32_MAX) return false;
  area = {static_cast<int32_t>(width), static_cast<int32_t>(height),
          static_cast<int32_t>(overLeft), static_cast<int32_t>(overTop)};
  return true;
}

// The target's row table for the renderer, rebuilt when the target's rows moved.
void KeepRowTable(TPVBitmap& target, TPVRenderRowTable& rows) {
  const auto height = static_cast<size_t>(std::max(target.GetHeight(), 0));
  // The table is kept when it has one entry per row and row 0 is still at the same address; the
  // other rows are not checked.
  if (rows.size() == height && (height == 0 || rows[0] == target.GetScanline(0))) return;
  rows.resize(height);
  for (size_t r = 0; r < height; ++r) rows[r] = target.GetScanline(static_cast<int32_t>(r));
}

// There is no bounds test: callers pass only points inside the target.
void SetGrey(TPVBitmap& target, int32_t x, int32_t y, uint8_t grey) {
  uint8_t* p = target.GetScanline(y) + 3 * static_cast<size_t>(x);
  p[0] = p[1] = p[2] = grey;
}

// A dotted line of inverted pixels from (x0, y0) up to, not including, (x1, y1); Phase carries
// the dot pattern from line to line, so a closed outline inverts each of its pixels once. Only
// its parity counts, and a layer's outline may run to billions of pixels: unsigned, it wraps
// after 2^32, an even count, and the pattern goes on unbroken.
void InvertDottedLine(TPVBitmap& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      uint32_t& phase) {
  const int32_t width = target.GetWidth();
  const int32_t height = target.GetHeight();
  // Bresenham's line with 64-bit error terms, so spans across the whole int32 range cannot
  // overflow.
  const int64_t dx = std::llabs(int64_t{x1} - x0);
  const int64_t dy = -std::llabs(int64_t{y1} - y0);
  const int32_t sx = x0 < x1 ? 1 : -1;
  const int32_t sy = y0 < y1 ? 1 : -1;
  int64_t error = dx + dy;
  int32_t x = x0, y = y0;
  // The end point is left out, so two sides that share a corner invert it only once.
  while (x != x1 || y != y1) {
    // The phase advances on every step, even off the target, so the dots stay evenly spaced where
    // the line leaves the bitmap.
    if ((phase++ & 1) == 0 && x >= 0 && y >= 0 && x < width && y < height) {
      uint8_t* p = target.GetScanline(y) + 3 * static_cast<size_t>(x);
      p[0] = static_cast<uint8_t>(~p[0]);
      p[1] = static_cast<uint8_t>(~p[1]);
      p[2] = static_cast<uint8_t>(~p[2]);
    }
    // Each step moves in x, in y or in both, depending on which error bound the doubled error
    // passes.
    const int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

// True when the alpha channel is not in use, is absent, or is flagged opaque.
bool AlphaOpaque(const TPVBitmap& bitmap, bool useAlpha) {
  return !useAlpha || bitmap.AlphaBitmap == nullptr || bitmap.AlphaBitmap->Opaque;
}

// The grips' solid one-pixel pen in copy mode and their brush.
void SetGripTools(TPVCanvas& canvas, TColor pen, TColor brush, platform::TBrushStyle style) {
  canvas.Pen->SetColor(pen);
  canvas.Pen->SetStyle(platform::psSolid);
  canvas.Pen->SetMode(platform::pmCopy);
  canvas.Pen->SetWidth(1);
  canvas.Brush->SetColor(brush);
  canvas.Brush->SetStyle(style);
}

// The layer's own alpha, set aside while a masked one is attached.
struct TMaskedAlpha {
  // Active marks that Own holds the layer's own alpha, possibly null, until RestoreLayerAlpha puts
  // it back.
  bool Active = false;
  std::unique_ptr<TPVBitmap> Own;
};

}  // namespace

// Nudges a screen x by one pixel so it maps back to Pos: when X converts to Pos - 1, it becomes X
// + 1. Only one step is tried.
int32_t TPictavoView::SnapClientX(int32_t X, int32_t Pos) {
  const int32_t back = XScr2Bmp(X);
  if (back < Pos) return X + 1;
  if (back > Pos) return X - 1;
  return X;
}

// The same one-pixel nudge for rows.
int32_t TPictavoView::SnapClientY(int32_t Y, int32_t Pos) {
  const int32_t back = YScr2Bmp(Y);
  if (back < Pos) return Y + 1;
  if (back > Pos) return Y - 1;
  return Y;
}

namespace {

// The masked alpha of Layer under Mask (or its display cache), attached in place of its own.
void ApplyLayerMask(TPictavoView& view, TPVLayer& layer, TPVLayer& mask, TMaskedAlpha& saved) {
  TPVBitmap& bitmap = *layer.Bitmap;
  // The own alpha is moved out, and the layer carries a computed or cached alpha until
  // RestoreLayerAlpha.
  saved.Active = true;
  saved.Own = std::move(bitmap.AlphaBitmap);
  // A cache left by the last RestoreLayerAlpha is attached as it is, skipping the whole
  // computation.
  if (layer.DisplayCache) {
    bitmap.AlphaBitmap = std::move(layer.DisplayCache);
    return;
  }
  TPVBitmap& m = *mask.Bitmap;
  // The mask layer's own bitmap is turned into 8-bit grey in place and loses any alpha channel.
  if (m.GetPixelFormat() != pv8g && !m.IsEmpty()) m.ConvertPixelFormat(pv8g);
  if (m.HasAlphaChannel()) m.RemoveAlphaChannel(false, 0);
  const int32_t lw = bitmap.GetWidth();
  const int32_t lh = bitmap.GetHeight();
  auto alpha = TPVBitmap::CreateAlpha(lw, lh, pvMemory);
  alpha->Opaque = false;
  // A mask that is not 8-bit grey counts as 0 x 0: every lookup misses and the layer turns fully
  // transparent, apart from crop values.
  const int32_t mw = m.GetPixelFormat() == pv8g ? m.GetWidth() : 0;
  const int32_t mh = m.GetPixelFormat() == pv8g ? m.GetHeight() : 0;
  // Effective sizes: a layer or mask without a display size shows its bitmap's.
  const double sx = mw > 0 ? static_cast<double>(mask.GetWidth()) / mw : 0;
  const double sy = mh > 0 ? static_cast<double>(mask.GetHeight()) / mh : 0;
  const double lx = lw > 0 ? static_cast<double>(layer.GetWidth()) / lw : 0;
  const double ly = lh > 0 ? static_cast<double>(layer.GetHeight()) / lh : 0;
  const bool crop = view.LayersCropStyle == 1;
  const int32_t baseWidth = view.Layers[0]->Bitmap->GetWidth();
  const int32_t baseHeight = view.Layers[0]->Bitmap->GetHeight();
  // Crop style 1 sets the cropped parts to this alpha, clamped to a byte.
  const auto cropValue = static_cast<uint8_t>(std::clamp(view.LayersCropValue, 0, 255));
  // Per column and per row: the mask's column (-1 outside it) and whether the image position
  // lies outside layer 0.
  std::vector<int32_t> columns(static_cast<size_t>(lw), -1);
  std::vector<bool> columnOut(static_cast<size_t>(lw), false);
  for (int32_t i = 0; i < lw; ++i) {
    if (sx > 0) {
      // Layer pixel i lies at image x = lx * i + layer.PosX; subtracting mask.PosX and dividing by
      // sx gives the mask's column. With lx 1, layer.PosX 10, mask.PosX 0 and a 50-pixel mask
      // shown 100 wide (sx 2), pixel 0 reads mask column 5.
      const int32_t c = Round(lx * i / sx - mask.PosX / sx + layer.PosX / sx);
      if (c >= 0 && c < mw) columns[static_cast<size_t>(i)] = c;
    }
    // Compared with layer 0's bitmap width, not its display width.
    const int64_t at = int64_t{Round(lx * i)} + layer.PosX;
    columnOut[static_cast<size_t>(i)] = at < 0 || at >= baseWidth;
  }
  const TPVBitmap* own = saved.Own.get();
  for (int32_t j = 0; j < lh; ++j) {
    uint8_t* out = alpha->GetScanline(j);
    const int64_t imageRow = int64_t{Round(ly * j)} + layer.PosY;
    // A whole row outside layer 0 takes the crop value.
    if (crop && (imageRow < 0 || imageRow >= baseHeight)) {
      std::fill(out, out + lw, cropValue);
      continue;
    }
    int32_t r = -1;
    if (sy > 0) {
      r = Round(ly * j / sy - mask.PosY / sy + layer.PosY / sy);
      // Negative rows need no test here, since the mask is read only when r >= 0.
      if (r >= mh) r = -1;
    }
    const uint8_t* maskRow = r >= 0 ? m.GetScanline(r) : nullptr;
    const uint8_t* ownRow = own != nullptr ? own->GetScanline(j) : nullptr;
    for (int32_t i = 0; i < lw; ++i) {
      const int32_t c = columns[static_cast<size_t>(i)];
      // Pixels off the mask are transparent.
      uint8_t value = maskRow != nullptr && c >= 0 ? maskRow[c] : 0;
      if (crop && columnOut[static_cast<size_t>(i)]) value = cropValue;
      const uint8_t mine = ownRow != nullptr ? ownRow[i] : 255;
      // The result never shows more than the layer's own alpha; a layer without one counts as
      // opaque.
      out[i] = std::min(mine, value);
    }
  }
  bitmap.AlphaBitmap = std::move(alpha);
}

// The layer's own alpha back; the masked one becomes its display cache.
void RestoreLayerAlpha(TPVLayer& layer, TMaskedAlpha& saved) {
  if (!saved.Active) return;
  // The masked alpha is kept as the display cache, which the next ApplyLayerMask attaches instead
  // of recomputing.
  layer.DisplayCache = std::move(layer.Bitmap->AlphaBitmap);
  layer.Bitmap->AlphaBitmap = std::move(saved.Own);
  saved.Active = false;
}

}  // namespace

void TPictavoView::PaintBackgroundForLayers(TPVBitmap& Target, const TRect* Clip, bool Final,
                                            const TPVLayer* FirstLayer) {
  const int32_t tw = Target.GetWidth();
  const int32_t th = Target.GetHeight();
  // The background is skipped when the first layer covers the whole target fully opaque: offset at
  // or left of 0, extent reaching the far edges, no transparency and an opaque alpha. A final call
  // always paints.
  if (!Final && FirstLayer != nullptr && OffsetX < 1 && OffsetY < 1 &&
      OffsetX + ExtentWidth >= tw && OffsetY + ExtentHeight >= th &&
      FirstLayer->Transparency >= 255 && AlphaOpaque(*FirstLayer->Bitmap, EnableAlphaChannel))
    return;
  // The canvas has no clip region: a clipped background is painted into a scratch bitmap and
  // only the clip rectangle (edges included) is copied over.
  const bool clipped = Clip != nullptr && (Clip->Left > 0 || Clip->Top > 0 ||
                                           Clip->Right < tw - 1 || Clip->Bottom < th - 1);
  TPVBitmap scratch;
  TPVBitmap* paintOn = &Target;
  if (clipped) {
    scratch.SetLocation(pvTBitmap);
    // If the scratch bitmap cannot be allocated, no background is painted.
    if (!scratch.Allocate(tw, th, pv24RGB)) return;
    paintOn = &scratch;
  }
  platform::TCanvas* canvas = paintOn->GetCanvas();
  if (canvas == nullptr) return;
  bool handled = false;
  // A handler that sets handled replaces the built-in styles; either way it receives the whole
  // target rectangle.
  if (OnDrawBackground) OnDrawBackground(this, *canvas, TRect{0, 0, tw, th}, handled);
  // The image rectangle used for frames and shadows is where the image extent lies on screen.
  if (!handled)
    PaintViewBackground(GetComponentState(), *canvas, paintOn->GetTBitmap(), BackgroundStyle,
                        GetBackground(), 0, 0, tw, th, OffsetX, OffsetY, OffsetX + ExtentWidth,
                        OffsetY + ExtentHeight, ChessboardSize, ChessboardBrushStyle,
                        GradientEndColor, WallPaper.get(), WallPaperStyle);
  if (clipped) {
    const int32_t left = std::max(Clip->Left, 0);
    const int32_t top = std::max(Clip->Top, 0);
    const int32_t right = std::min(Clip->Right, tw - 1);
    // The clip rectangle is copied with its right and bottom edges, right - left + 1 pixels per
    // row.
    for (int32_t y = top; y <= std::min(Clip->Bottom, th - 1) && left <= right; ++y)
      std::copy_n(scratch.GetScanline(y) + 3 * static_cast<size_t>(left),
                  3 * static_cast<size_t>(right - left + 1),
                  Target.GetScanline(y) + 3 * static_cast<size_t>(left));
  }
}

void TPictavoView::PaintLayersTo(TPVBitmap& Target, TPVRenderRowTable* RowTable,
                                 bool PaintBackground, bool DrawOverlays, const TRect* Clip) {
  // The layers, the visible rectangle and the zoom tables are updated even when nothing is painted
  // below.
  LayersSync();
  ComputeVisibleRect();
  UpdateZoomTables();
  if (GetComponentState().Contains(platform::csDesigning)) return;
  if (CurrentBitmap->GetWidth() == 0 || CurrentBitmap->GetHeight() == 0) return;
  // An alpha channel that differs in size from the image means nothing is painted.
  if (const TPVBitmap* alpha = CurrentBitmap->AlphaBitmap.get())
    if (alpha->GetWidth() != CurrentBitmap->GetWidth() ||
        alpha->GetHeight() != CurrentBitmap->GetHeight())
      return;
  if (Target.GetPixelFormat() != pv24RGB) return;
  TPVRenderRowTable localRows;
  // A caller's table survives between calls, so it is rebuilt only when the target's rows move.
  TPVRenderRowTable& rows = RowTable != nullptr ? *RowTable : localRows;
  KeepRowTable(Target, rows);
  const int32_t count = GetLayersCount();
  bool drawnAny = false;
  for (int32_t i = 0; i < count; ++i) {
    TPVLayer& layer = *Layers[static_cast<size_t>(i)];
    TPVBitmap* bitmap = layer.Bitmap;
    // A zero extent skips every layer, so only the final background call can paint.
    if (!layer.Visible || ExtentWidth == 0 || ExtentHeight == 0) continue;
    // Only layers with both sides below 2 pixels are skipped; a 1 x N layer is still drawn.
    if (bitmap->GetWidth() < 2 && bitmap->GetHeight() < 2) continue;
    // Mask: the mask layer above an unrotated layer, or a temporary one that crops to layer 0.
    TPVLayer* mask = nullptr;
    std::unique_ptr<TPVLayer> cropMask;
    // A mask layer directly above applies only to an unrotated layer that is not itself a mask.
    if (i + 1 < count && Layers[static_cast<size_t>(i) + 1]->IsMask && !layer.IsMask &&
        layer.Rotate == 0) {
      mask = Layers[static_cast<size_t>(i) + 1].get();
    } else if (i > 0 && LayersCropStyle == 1) {
      // The temporary mask is opaque and matches the layer's position and display size, so it
      // passes the layer's own alpha through and only the crop outside layer 0 takes effect.
      cropMask = std::make_unique<TPVLayer>(this, nullptr, false);
      cropMask->Bitmap->Allocate(bitmap->GetWidth(), bitmap->GetHeight(), pv8g);
      cropMask->Bitmap->Fill(255);
      cropMask->PosX = layer.PosX;
      cropMask->PosY = layer.PosY;
      cropMask->Width = layer.Width;
      cropMask->Height = layer.Height;
      mask = cropMask.get();
    }
    TMaskedAlpha saved;
    if (mask != nullptr) ApplyLayerMask(*this, layer, *mask, saved);
    // Synchronized layers, or a single layer at the origin without a display size, are drawn with
    // the view's own source and destination rectangles.
    const bool wholeView = LayersSynchronized || (count == 1 && layer.Width == 0 &&
                                                  layer.Height == 0 && layer.PosX == 0 &&
                                                  layer.PosY == 0);
    // The background is painted once, just before the first layer drawn; the layer is passed only
    // when it fills the view, which lets the opaque-cover test apply.
    if (!drawnAny && PaintBackground)
      PaintBackgroundForLayers(Target, Clip, false, wholeView ? &layer : nullptr);
    TResampleFilter filter = ZoomFilter;
    // No filter is used while filtering is delayed or for an unsized layer at 100 percent;
    // otherwise the layer's own filter is used when it asks for one, else the view's.
    if (FilterDelayCount > 0 ||
        (layer.Width == 0 && layer.Height == 0 && ZoomX == 100 && ZoomY == 100))
      filter = rfNone;
    else if (layer.UseResampleFilter)
      filter = layer.ResampleFilter;
    // True only while the target holds nothing but a solid background.
    const bool rowReuse = BackgroundStyle == pvbsSolid && !drawnAny;
    const auto operation = static_cast<TPVBlendOperation>(layer.Operation);
    TPVRenderMap xMap, yMap;
    if (wholeView) {
      bitmap->RenderToBitmap(Target, rows, xMap, yMap, Clip, OffsetX, OffsetY, ExtentWidth,
                             ExtentHeight, SrcX, SrcY, SrcWidth, SrcHeight, EnableAlphaChannel,
                             rowReuse, layer.Transparency, filter, true, operation);
      // The placement is recorded for the layer box, the grips and the selection overlay.
      layer.ClientRect = TRect{OffsetX, OffsetY, OffsetX + ExtentWidth, OffsetY + ExtentHeight};
      layer.DrawnDestX = OffsetX;
      layer.DrawnDestY = OffsetY;
      layer.DrawnDestWidth = ExtentWidth;
      layer.DrawnDestHeight = ExtentHeight;
      layer.DrawnSrcX = SrcX;
      layer.DrawnSrcY = SrcY;
      layer.DrawnSrcWidth = SrcWidth;
      layer.DrawnSrcHeight = SrcHeight;
    } else {
      // Rotation changes position and size only temporarily; these values are put back after the
      // layer is drawn.
      const int32_t keptWidth = layer.Width, keptHeight = layer.Height;
      const int32_t keptX = layer.PosX, keptY = layer.PosY;
      std::unique_ptr<TPVBitmap> rotated;
      TPVBitmap* drawn = bitmap;
      if (layer.Rotate != 0) {
        // The bitmap and its alpha (opaque if there is none) are first resized to the display size
        // by nearest pixel, then each is rotated by the same angle.
        const int32_t w = std::max(layer.GetWidth(), 1), h = std::max(layer.GetHeight(), 1);
        TPVBitmap sized(w, h, bitmap->GetPixelFormat());
        ResampleNearest(*bitmap, sized, nullptr, {});
        TPVBitmap sizedAlpha(w, h, pv8g);
        if (bitmap->AlphaBitmap)
          ResampleNearest(*bitmap->AlphaBitmap, sizedAlpha, nullptr, {});
        else
          sizedAlpha.Fill(255);
        rotated = std::make_unique<TPVBitmap>();
        auto rotatedAlpha = std::make_unique<TPVBitmap>();
        RotateIntoCanvas(sized, *rotated, 0, nullptr, {}, layer.Rotate);
        RotateIntoCanvas(sizedAlpha, *rotatedAlpha, 0, nullptr, {}, layer.Rotate);
        rotatedAlpha->Opaque = false;
        rotated->AttachAlphaChannel(std::move(rotatedAlpha));
        TPoint corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        RotatePoints(corners, 3, Trunc(w * layer.RotateCenterX), Trunc(h * layer.RotateCenterY),
                     layer.Rotate);
        // The layer is shifted by its smallest rotated corner coordinates, so the rotated bitmap's
        // top-left lands at the leftmost and topmost point the rotated corners reach.
        int32_t minX = corners[0].x, minY = corners[0].y;
        for (const TPoint& p : corners) {
          minX = std::min(minX, p.x);
          minY = std::min(minY, p.y);
        }
        // Screen corners of the rotated outline, which DrawLayerBox uses in place of ClientRect.
        for (int k = 0; k < 4; ++k) {
          layer.DrawnCorners[k].x =
              Trunc((corners[k].x + keptX) * ZoomFactorX) + OffsetX - ViewX;
          layer.DrawnCorners[k].y =
              Trunc((corners[k].y + keptY) * ZoomFactorY) + OffsetY - ViewY;
        }
        layer.PosX = keptX + minX;
        layer.PosY = keptY + minY;
        layer.Width = rotated->GetWidth();
        layer.Height = rotated->GetHeight();
        drawn = rotated.get();
      } else if (i > 0 && layer.Magnify && layer.MagnifyRate >= 1) {
        // Unless a grip is being dragged, the magnifier's bitmap takes the layer's display size.
        if (LayerGrip == 0 && (layer.Width > 0 || layer.Height > 0)) {
          bitmap->SetWidth(layer.GetWidth());
          bitmap->SetHeight(layer.GetHeight());
        }
        const int32_t bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
        // The screen area looked at is the bitmap's size scaled by the zoom and divided by the
        // rate: 200 pixels at rate 2 and zoom 1 look at 100.
        const int32_t lookW = Trunc(bw / (layer.MagnifyRate / ZoomFactorX));
        const int32_t lookH = Trunc(bh / (layer.MagnifyRate / ZoomFactorY));
        // The look area is centred on the layer's centre on screen.
        const int32_t cx = XBmp2Scr(layer.PosX) + Trunc(bw * ZoomFactorX / 2);
        const int32_t cy = YBmp2Scr(layer.PosY) + Trunc(bh * ZoomFactorY / 2);
        const int32_t lx = cx - lookW / 2, ly = cy - lookH / 2;
        if (layer.MagnifySource == 0) {
          TPVLayer& base = *Layers[0];
          const int32_t x1 = base.ConvXScr2Bmp(lx), y1 = base.ConvYScr2Bmp(ly);
          const int32_t x2 = base.ConvXScr2Bmp(lx + lookW), y2 = base.ConvYScr2Bmp(ly + lookH);
          // The source is read from layer 0 only when the look area lies wholly inside its bitmap;
          // otherwise the magnifier keeps its last contents.
          if (x1 >= 0 && y1 >= 0 && x2 <= base.Bitmap->GetWidth() &&
              y2 <= base.Bitmap->GetHeight() && x2 > x1 && y2 > y1) {
            bitmap->SetPixelFormat(pv24RGB);
            bitmap->Fill(0);
            base.Bitmap->DrawToBitmap(*bitmap, 0, 0, bw, bh, x1, y1, x2 - x1, y2 - y1, 255,
                                      filter, pvboNormal);
          }
        } else if (lookW > 0 && lookH > 0) {
          // Other sources copy from what is already in Target, so the magnifier shows the layers
          // painted below it.
          bitmap->SetLocation(pvTBitmap);
          bitmap->SetPixelFormat(pv24RGB);
          if (platform::TCanvas* to = bitmap->GetCanvas())
            if (platform::TCanvas* from = Target.GetCanvas())
              to->CopyRect(0, 0, bw, bh, *from, lx, ly, lx + lookW, ly + lookH);
        }
        TPVBitmap* alpha = bitmap->GetAlphaChannel();
        // Shape 1 starts transparent and opens an ellipse; any other shape is opaque.
        alpha->Fill(layer.MagnifyShape == 1 ? 0 : 255);
        if (layer.MagnifyShape == 1) {
          // An opaque ellipse filling the bitmap.
          const double rx = bw / 2.0, ry = bh / 2.0;
          for (int32_t y = 0; y < bh; ++y) {
            uint8_t* row = alpha->GetScanline(y);
            // Pixel centres are normalized to the radii: for bw 4, x 0 gives nx = -0.75.
            const double ny = (y + 0.5 - ry) / ry;
            for (int32_t x = 0; x < bw; ++x) {
              const double nx = (x + 0.5 - rx) / rx;
              if (nx * nx + ny * ny <= 1) row[x] = 255;
            }
          }
        }
        alpha->Opaque = layer.MagnifyShape == 0;
      }
      // Without a display size, the drawn bitmap's own size is shown, which for a rotated layer is
      // its enlarged size.
      const int32_t shownW = layer.Width > 0 ? layer.Width : drawn->GetWidth();
      const int32_t shownH = layer.Height > 0 ? layer.Height : drawn->GetHeight();
      const int32_t x0 = SnapClientX(XBmp2Scr(layer.PosX), layer.PosX);
      const int32_t y0 = SnapClientY(YBmp2Scr(layer.PosY), layer.PosY);
      const int32_t x1 = SnapClientX(XBmp2Scr(layer.PosX + shownW), layer.PosX + shownW);
      const int32_t y1 = SnapClientY(YBmp2Scr(layer.PosY + shownH), layer.PosY + shownH);
      int32_t dx = x0, dy = y0, dw = x1 - x0, dh = y1 - y0;
      int32_t sx = 0, sy = 0, sw = drawn->GetWidth(), sh = drawn->GetHeight();
      // ClientRect covers the full layer before cropping; the crop below uses its width and height
      // as the scale.
      layer.ClientRect = TRect{x0, y0, x0 + dw, y0 + dh};
      // A cropped layer is trimmed to layer 0 in both source and destination.
      if (layer.Cropped && shownW > 0 && shownH > 0) {
        const TPVBitmap& base = *Layers[0]->Bitmap;
        if (XScr2Bmp(x0) < 0) {
          // Source pixels per image pixel, times the overhang: a 100-pixel bitmap shown 200 wide
          // at PosX -40 skips 20 source columns.
          sx = -Trunc(static_cast<double>(drawn->GetWidth()) / shownW * layer.PosX);
          dx = XBmp2Scr(0);
          dw = x1 - dx;
          sw -= sx;
        }
        if (YScr2Bmp(y0) < 0) {
          sy = -Trunc(static_cast<double>(drawn->GetHeight()) / shownH * layer.PosY);
          dy = YBmp2Scr(0);
          dh = y1 - dy;
          sh -= sy;
        }
        if (layer.PosX + shownW > base.GetWidth()) {
          const int32_t end = XBmp2Scr(base.GetWidth());
          dw = end - dx;
          const int32_t fullW = layer.ClientRect.Right - layer.ClientRect.Left;
          // The source width keeps the ratio of the full drawn width: when half the width is on
          // screen, half the source is used.
          if (fullW > 0) sw = Trunc(static_cast<double>(drawn->GetWidth()) / fullW * dw);
        }
        if (layer.PosY + shownH > base.GetHeight()) {
          const int32_t end = YBmp2Scr(base.GetHeight());
          dh = end - dy;
          const int32_t fullH = layer.ClientRect.Bottom - layer.ClientRect.Top;
          if (fullH > 0) sh = Trunc(static_cast<double>(drawn->GetHeight()) / fullH * dh);
        }
      }
      // An empty rectangle after cropping draws nothing, but the placement below is still
      // recorded.
      if (dw > 0 && dh > 0 && sw > 0 && sh > 0)
        drawn->RenderToBitmap(Target, rows, xMap, yMap, Clip, dx, dy, dw, dh, sx, sy, sw, sh,
                              EnableAlphaChannel, rowReuse, layer.Transparency, filter, true,
                              operation);
      layer.DrawnDestX = dx;
      layer.DrawnDestY = dy;
      layer.DrawnDestWidth = dw;
      layer.DrawnDestHeight = dh;
      layer.DrawnSrcX = sx;
      layer.DrawnSrcY = sy;
      layer.DrawnSrcWidth = sw;
      layer.DrawnSrcHeight = sh;
      // Only rotation changed the layer's fields, so only then are they restored.
      if (rotated) {
        layer.Width = keptWidth;
        layer.Height = keptHeight;
        layer.PosX = keptX;
        layer.PosY = keptY;
      }
    }
    drawnAny = true;
    // Overlays go on right after their layer, so layers above cover them.
    if (DrawOverlays && layer.VisibleBox) {
      if (i == CurrentLayer) {
        if ((MouseInteract & (kMoveLayers | kResizeLayers)) != 0) DrawLayerBox(Target, i);
        if ((MouseInteract & kResizeLayers) != 0 && !layer.Locked) DrawLayerGrips(Target, i);
        if ((MouseInteract & kRotateLayers) != 0) DrawRotationCentre(Target, i);
      } else if (ShowAllLayerBoxes) {
        DrawLayerBox(Target, i);
      }
    }
    // Dimming follows the current layer's drawing, so layers above it are not dimmed.
    if (DrawOverlays && i == CurrentLayer && layer.DimOutside) DimOutsideLayer(Target, i);
    // The own alpha is restored only after the overlays are drawn.
    RestoreLayerAlpha(layer, saved);
  }
  // Crop shading of what lies outside layer 0.
  const TPVLayer& base = *Layers[0];
  // Shading uses where layer 0 was drawn in this pass.
  const int32_t left = base.DrawnDestX, top = base.DrawnDestY;
  const int32_t right = left + base.DrawnDestWidth, bottom = top + base.DrawnDestHeight;
  if (LayersCropStyle == 2 || LayersCropStyle == 3) {
    const int32_t add = LayersCropValue;
    for (int32_t y = 0; y < Target.GetHeight(); ++y) {
      uint8_t* row = Target.GetScanline(y);
      for (int32_t x = 0; x < Target.GetWidth(); ++x) {
        if (LayersCropStyle == 2) {
          const bool inside = x >= left && x <= right && y >= top && y <= bottom;
          // Style 2 greys every other pixel outside layer 0 in a checker pattern.
          if (!inside && ((x + y) & 1) == 0) SetGrey(Target, x, y, kCropGrey);
        } else {
          const bool inside = x >= left && x < right && y >= top && y < bottom;
          if (inside) continue;
          // Style 3 adds the crop value to each channel, clamped: with -50, a channel of 30
          // becomes 0.
          for (int c = 0; c < 3; ++c)
            row[3 * x + c] = static_cast<uint8_t>(std::clamp(row[3 * x + c] + add, 0, 255));
        }
      }
    }
  }
  // With no layer drawn, the background is painted without the cover test.
  if (!drawnAny && PaintBackground) PaintBackgroundForLayers(Target, Clip, true, nullptr);
  // The selection goes on top of everything.
  if (DrawOverlays) DrawSelectionOverlay(Target);
}

// ---- Overlays ----

void TPictavoView::DrawLayerBox(TPVBitmap& Target, int32_t Index) {
  // A handler replaces the built-in dotted box.
  if (OnDrawLayerBox) {
    OnDrawLayerBox(this, Target, Index);
    return;
  }
  const TPVLayer& layer = *Layers[static_cast<size_t>(Index)];
  TPoint corners[4];
  if (layer.Rotate != 0) {
    // Rotated layers use the corners recorded when they were last drawn.
    std::copy(std::begin(layer.DrawnCorners), std::end(layer.DrawnCorners), corners);
  } else {
    // The outline of a box whose right and bottom lie outside it.
    const TRect& r = layer.ClientRect;
    // ClientRect's right and bottom are exclusive, so the outline runs along the last pixels
    // inside it.
    corners[0] = {r.Left, r.Top};
    corners[1] = {r.Right - 1, r.Top};
    corners[2] = {r.Right - 1, r.Bottom - 1};
    corners[3] = {r.Left, r.Bottom - 1};
  }
  // One phase over all four sides keeps the dots even around the corners.
  uint32_t phase = 0;
  for (int k = 0; k < 4; ++k) {
    const TPoint& a = corners[k];
    const TPoint& b = corners[(k + 1) % 4];
    InvertDottedLine(Target, a.x, a.y, b.x, b.y, phase);
  }
  // Pixels were inverted directly, so the canvas's change handler is called here.
  if (platform::TCanvas* canvas = Target.GetCanvas())
    if (canvas->OnChange) canvas->OnChange();
}

void TPictavoView::DrawLayerGrips(TPVBitmap& Target, int32_t Index) {
  TRect rects[9];
  // Rectangles 0 to 7 are the resize grips and rectangle 8 is the rotation centre.
  LayerGripRects(Index, rects);
  if (OnDrawLayerGrip) {
    // A handler gets all nine rectangles; the built-in drawing shows only the eight resize grips.
    for (int32_t g = 0; g < 9; ++g) OnDrawLayerGrip(this, Target, Index, g, rects[g]);
    return;
  }
  platform::TCanvas* canvas = Target.GetCanvas();
  if (canvas == nullptr) return;
  TPVCanvas pv(*canvas, true, GdiPlusAvailable());
  SetGripTools(pv, LayerGripPenColor, LayerGripBrushColor, LayerGripBrushStyle);
  for (int32_t g = 0; g < 8; ++g) {
    if (LayerGripShape == 0)
      pv.Rectangle(rects[g]);
    else
      pv.Ellipse(rects[g]);
  }
}

void TPictavoView::DrawRotationCentre(TPVBitmap& Target, int32_t Index) {
  TRect rects[9];
  LayerGripRects(Index, rects);
  platform::TCanvas* canvas = Target.GetCanvas();
  if (canvas == nullptr) return;
  TPVCanvas pv(*canvas, true, GdiPlusAvailable());
  SetGripTools(pv, LayerGripPenColor, LayerGripBrushColor, LayerGripBrushStyle);
  // The rotation centre is drawn with the grips' pen and brush.
  pv.Ellipse(rects[8]);
}

void TPictavoView::DimOutsideLayer(TPVBitmap& Target, int32_t Index) {
  const TRect& r = Layers[static_cast<size_t>(Index)]->ClientRect;
  for (int32_t y = 0; y < Target.GetHeight(); ++y)
    for (int32_t x = 0; x < Target.GetWidth(); ++x) {
      // The bounds here include the right and bottom edges.
      const bool inside = x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
      if (!inside && ((x ^ y) & 1) == 0) SetGrey(Target, x, y, kDimGrey);
    }
}

void TPictavoView::DrawSelectionOverlay(TPVBitmap& Target) {
  // Uses the current layer's placement from the last PaintLayersTo, so it follows wherever that
  // layer was drawn.
  if (!Selected || CurrentPolygon == nullptr || !CurrentPolygon->Visible) return;
  const TPVLayer& layer = *GetCurrentLayerObject();
  // Each part needs the target's canvas or device bitmap and is skipped without it.
  if ((SelectionOptions & kSelectionFilled) != 0)
    if (platform::TCanvas* canvas = Target.GetCanvas())
      SelectionMask->DrawInverted(*canvas, layer.DrawnDestX, layer.DrawnDestY,
                                  layer.DrawnDestWidth, layer.DrawnDestHeight, layer.DrawnSrcX,
                                  layer.DrawnSrcY, layer.DrawnSrcWidth, layer.DrawnSrcHeight);
  if ((SelectionOptions & kSelectionMarkOuter) != 0)
    if (platform::TBitmap* bitmap = Target.GetTBitmap())
      SelectionMask->ShadeOutside(*bitmap, layer.DrawnDestX, layer.DrawnDestY,
                                  layer.DrawnDestWidth, layer.DrawnDestHeight, layer.DrawnSrcX,
                                  layer.DrawnSrcY, layer.DrawnSrcWidth, layer.DrawnSrcHeight);
}

// ---- Rendering all layers into one bitmap ----

void TPictavoView::LayersDrawTo(TPVBitmap& Bitmap) {
  // The current layer's bitmap is reset to the view's current bitmap before composing.
  GetCurrentLayerObject()->Bitmap = CurrentBitmap;
  // Layers that no bitmap can hold together leave the bitmap as it was.
  TComposedArea area;
  if (!ComposedArea(Layers, area)) return;
  const int32_t overLeft = area.OverLeft, overTop = area.OverTop;
  // A bitmap that is empty or in another format is allocated anew; a 24-bit one is resized with
  // the background colour.
  if (Bitmap.IsEmpty() || Bitmap.GetPixelFormat() != pv24RGB) {
    Bitmap.Allocate(area.Width, area.Height, pv24RGB);
    Bitmap.Fill(static_cast<double>(ColorToRGB(GetBackground())));
  } else {
    Bitmap.ResizeCanvas(area.Width, area.Height,
                        static_cast<double>(ColorToRGB(GetBackground())), 255, 0, 0);
  }
  // If the allocation or resize fails, the layers are not drawn.
  if (Bitmap.GetWidth() != area.Width || Bitmap.GetHeight() != area.Height) return;
  // The image origin at the overhangs.
  DrawLayersAtFullSize(Bitmap, overLeft, overTop);
}

void TPictavoView::LayersDrawImageTo(TPVBitmap& Bitmap, TColor Background) {
  GetCurrentLayerObject()->Bitmap = CurrentBitmap;
  const TPVBitmap& image = *Layers[0]->Bitmap;
  // An empty image or a failed allocation leaves the layers undrawn.
  if (image.IsEmpty() || !Bitmap.Allocate(image.GetWidth(), image.GetHeight(), pv24RGB)) return;
  Bitmap.Fill(static_cast<double>(ColorToRGB(Background)));
  // Layers reaching past the image are cut at its edges.
  DrawLayersAtFullSize(Bitmap, 0, 0);
}

void TPictavoView::DrawLayersAtFullSize(TPVBitmap& Bitmap, int32_t OriginX, int32_t OriginY) {
  const TPVLayer& base = *Layers[0];
  // The view's geometry is saved, set to 100 percent with no scroll, and restored after painting.
  const double zoomX = ZoomX, zoomY = ZoomY;
  const int32_t viewX = ViewX, viewY = ViewY, offsetX = OffsetX, offsetY = OffsetY;
  const int32_t extentW = ExtentWidth, extentH = ExtentHeight;
  const int32_t zoomedW = ZoomedWidth, zoomedH = ZoomedHeight;
  const int32_t imageW = ImageWidth, imageH = ImageHeight;
  ZoomX = ZoomY = 100;
  ZoomFactorX = ZoomFactorY = InvZoomX = InvZoomY = 1;
  ViewX = ViewY = 0;
  // Layer 0 lands at the given origin.
  OffsetX = OriginX;
  OffsetY = OriginY;
  ImageWidth = ExtentWidth = ZoomedWidth = base.Bitmap->GetWidth();
  ImageHeight = ExtentHeight = ZoomedHeight = base.Bitmap->GetHeight();
  // No background and no overlays: the layers go onto whatever the caller filled.
  PaintLayersTo(Bitmap, nullptr, false, false, nullptr);
  ZoomX = zoomX;
  ZoomY = zoomY;
  ViewX = viewX;
  ViewY = viewY;
  OffsetX = offsetX;
  OffsetY = offsetY;
  ExtentWidth = extentW;
  ExtentHeight = extentH;
  ZoomedWidth = zoomedW;
  ZoomedHeight = zoomedH;
  ImageWidth = imageW;
  ImageHeight = imageH;
  // The zoom factors are recomputed from the restored zoom rather than saved.
  ZoomFactorX = ZoomX / 100;
  InvZoomX = 100 / ZoomX;
  ZoomFactorY = ZoomY / 100;
  InvZoomY = 100 / ZoomY;
  const bool invalidate = InvalidateOnUpdate;
  // Update runs with InvalidateOnUpdate cleared, and the caller's setting is put back afterward.
  InvalidateOnUpdate = false;
  Update();
  InvalidateOnUpdate = invalidate;
}

void TPictavoView::LayersMergeAll() {
  GetCurrentLayerObject()->Bitmap = CurrentBitmap;
  // Without a bitmap that holds them all the layers stay, rather than give way to a part.
  TComposedArea area;
  if (!ComposedArea(Layers, area)) return;
  // Its starting size does not matter, because LayersDrawTo resizes it to the composed area.
  TPVBitmap merged(CurrentBitmap->GetWidth(), CurrentBitmap->GetHeight(), pv24RGB);
  merged.Fill(static_cast<double>(ColorToRGB(GetBackground())));
  LayersDrawTo(merged);
  // If the resize failed, the layers stay untouched.
  if (merged.GetWidth() != area.Width || merged.GetHeight() != area.Height) return;
  // Only after composing are the layers cleared and the result made the image.
  LayersClear();
  CurrentBitmap->Assign(&merged);
  Update();
}

}  // namespace calmora

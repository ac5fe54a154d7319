// Baking display sizes and rotations into the layers' bitmaps, and cropping them to their opaque
// part, through a processing component working on each bitmap in turn.
#include <algorithm>
#include <cmath>

#include "imaging/base/color_helpers.h"
#include "imaging/base/geometry/geometry.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/proc/component/pictavo_proc.h"
#include "imaging/proc/component/pictavo_proc_tools.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"

namespace calmora {

namespace {

// The layers an operation with an index or -1 (all) works on.
std::pair<int32_t, int32_t> LayerRange(int32_t Index, int32_t Count) {
  if (Index < 0) return {0, Count};
  return {Index, std::min(Index + 1, Count)};
}

// Keeps the user's selection whole while an operation makes layers current in turn and then the
// former one again: each switch carries the selection by its image position, and on the way it
// would lose what the layers passed through do not cover. Kept aside at the first switch, it is
// put back on the former layer at the end.
class TSelectionKeeper {
 public:
  explicit TSelectionKeeper(TPictavoView& View) : view_(View) {}
  ~TSelectionKeeper() {
    if (kept_) view_.SavedSelections.pop_back();
  }
  TSelectionKeeper(const TSelectionKeeper&) = delete;
  TSelectionKeeper& operator=(const TSelectionKeeper&) = delete;
  void BeforeSwitch() {
    if (kept_ || !view_.Selected) return;
    view_.SaveSelection();
    kept_ = true;
  }
  void PutBack() {
    if (!kept_) return;
    kept_ = false;
    view_.RestoreSelection(true, 2);
  }

 private:
  TPictavoView& view_;
  bool kept_ = false;
};

}  // namespace

void TPictavoView::LayersFixSizes(int32_t Index) {
  TSelectionKeeper selection(*this);
  const int32_t saved = CurrentLayer;
  const bool respect = RespectSelectable;
  RespectSelectable = false;  // every layer must be able to become current
  const auto [first, last] = LayerRange(Index, GetLayersCount());
  for (int32_t i = first; i < last; ++i) {
    TPVLayer& layer = *Layers[static_cast<size_t>(i)];
    if (layer.Width == 0 && layer.Height == 0) continue;
    selection.BeforeSwitch();
    SetLayersCurrent(i);
    TPictavoProc proc(nullptr);
    proc.AttachBitmap(CurrentBitmap);
    proc.Resample(layer.GetWidth(), layer.GetHeight(),
                  layer.UseResampleFilter ? layer.ResampleFilter : ZoomFilter);
    layer.Width = 0;
    layer.Height = 0;
  }
  SetLayersCurrent(saved);
  RespectSelectable = respect;
  selection.PutBack();
}

void TPictavoView::LayersCropToOpaque(int32_t Index) {
  GetCurrentLayerObject()->Bitmap = CurrentBitmap;
  const auto [first, last] = LayerRange(Index, GetLayersCount());
  for (int32_t i = first; i < last; ++i) {
    TPictavoProc proc(nullptr);
    proc.AutoUndo = false;
    proc.AttachBitmap(Layers[static_cast<size_t>(i)]->Bitmap);
    proc.CropToOpaque();
  }
  Update();
}

void TPictavoView::LayersFixRotations(int32_t Index) {
  TSelectionKeeper selection(*this);
  const int32_t saved = CurrentLayer;
  const bool respect = RespectSelectable;
  RespectSelectable = false;
  const auto [first, last] = LayerRange(Index, GetLayersCount());
  for (int32_t i = first; i < last; ++i) {
    TPVLayer& layer = *Layers[static_cast<size_t>(i)];
    if (layer.Rotate == 0) continue;
    selection.BeforeSwitch();
    LayersFixSizes(i);
    SetLayersCurrent(i);
    const int32_t w = layer.GetWidth(), h = layer.GetHeight();
    const int32_t posX = layer.PosX, posY = layer.PosY;
    TPictavoProc proc(nullptr);
    proc.SetBackground(GetBackground());
    proc.AttachBitmap(CurrentBitmap);
    proc.Rotate(layer.Rotate, LayerRotateAntialias, LayerRotateAntialiasMode,
                kUseComponentBackground);
    TPoint corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    RotatePoints(corners, 3, static_cast<int32_t>(std::trunc(w * layer.RotateCenterX)),
                 static_cast<int32_t>(std::trunc(h * layer.RotateCenterY)), layer.Rotate);
    int32_t minX = corners[0].x, minY = corners[0].y;
    for (const TPoint& p : corners) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
    }
    layer.PosX = posX + minX;
    layer.PosY = posY + minY;
    layer.Width = 0;
    layer.Height = 0;
    layer.Rotate = 0;
    const TRect box = GetOpaqueBounds(*CurrentBitmap);
    if (box.Right >= box.Left && box.Bottom >= box.Top) {
      proc.Crop(box.Left, box.Top, box.Right, box.Bottom);
      layer.PosX += box.Left;
      layer.PosY += box.Top;
    }
  }
  SetLayersCurrent(saved);
  RespectSelectable = respect;
  selection.PutBack();
}

}  // namespace calmora

// The view's layer list: the current layer, adding, removing and clearing layers, and keeping their
// sizes in step.
#include <algorithm>

#include "imaging/base/color_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"

namespace calmora {

TPVLayer* TPictavoView::GetCurrentLayerObject() {
  return Layers[static_cast<size_t>(CurrentLayer)].get();
}

void TPictavoView::LayersSync() {
  if (Layers.empty()) return;
  // The current layer holds the current bitmap, which keeps using the device bitmap in place.
  GetCurrentLayerObject()->Bitmap = CurrentBitmap;
  ImageWidth = Layers[0]->GetWidth();
  ImageHeight = Layers[0]->GetHeight();
  if (!LayersSynchronized || Layers.size() == 1) return;
  for (size_t i = 1; i < Layers.size(); ++i) {
    if (Layers[i]->GetWidth() > ImageWidth) ImageWidth = Layers[i]->Bitmap->GetWidth();
    if (Layers[i]->GetHeight() > ImageHeight) ImageHeight = Layers[i]->Bitmap->GetHeight();
  }
  const double background = static_cast<double>(ColorToRGB(GetBackground()));
  for (auto& layer : Layers) {
    TPVBitmap* bitmap = layer->Bitmap;
    if (layer->GetWidth() != ImageWidth || layer->GetHeight() != ImageHeight) {
      bitmap->GetAlphaChannel();  // made opaque on demand, so the new area alone
                                  // is clear
      bitmap->ResizeCanvas(ImageWidth, ImageHeight, background, 0, 0, 0);
    }
    if (bitmap->HasAlphaChannel()) {
      TPVBitmap* alpha = bitmap->GetAlphaChannel();
      if (alpha->GetWidth() != ImageWidth || alpha->GetHeight() != ImageHeight)
        alpha->ResizeCanvas(ImageWidth, ImageHeight, 0, 0, 0, 0);
    }
  }
}

void TPictavoView::SetLayersCurrent(int32_t Index) {
  if (Index < 0 || Index >= GetLayersCount() || Index == CurrentLayer) return;
  GetCurrentLayerObject()->Bitmap = CurrentBitmap;
  // The mask is in the old layer's bitmap pixels: it goes by way of the image's to the new one,
  // so that it keeps covering the pixels the user selected.
  const bool selected = Selected;
  if (selected) SaveSelection();
  CurrentLayer = Index;
  while (RespectSelectable && CurrentLayer > 0 && !GetCurrentLayerObject()->Selectable)
    --CurrentLayer;
  // The device bitmap handed out (GetTBitmap) is always the current bitmap's own.
  CurrentBitmap = GetCurrentLayerObject()->Bitmap;
  RelinkNavigator(CurrentBitmap);
  if (selected) RestoreSelection(true, 2);
  NotifyBitmapChanged();
  Update();
}

int32_t TPictavoView::LayersAdd() {
  Layers.push_back(std::make_unique<TPVLayer>(this, CurrentBitmap, false));
  const auto index = static_cast<int32_t>(Layers.size()) - 1;
  SetLayersCurrent(index);
  Clear();
  return index;
}

void TPictavoView::LayersRemove(int32_t Index) {
  const int32_t count = GetLayersCount();
  if (count <= 1 || Index < 0 || Index >= count) return;
  GetCurrentLayerObject()->Bitmap = CurrentBitmap;
  const int32_t oldCurrent = CurrentLayer;
  const int32_t removed =
      Index + 1 < count && Layers[static_cast<size_t>(Index) + 1]->IsMask ? 2 : 1;
  const int32_t left = count - removed;
  int32_t next;
  if (oldCurrent >= Index && oldCurrent < Index + removed)
    next = std::min(Index, left - 1);
  else if (oldCurrent > Index)
    next = oldCurrent - removed;
  else
    next = oldCurrent;
  // The navigator shows the bitmap that will be current before the removed ones are freed.
  RelinkNavigator(Layers[static_cast<size_t>(next < Index ? next : next + removed)]->Bitmap);
  Layers.erase(Layers.begin() + Index, Layers.begin() + Index + removed);
  // The list changed under CurrentLayer: take the layer without the unchanged-index shortcut.
  CurrentLayer = next;
  CurrentBitmap = GetCurrentLayerObject()->Bitmap;
  NotifyBitmapChanged();
  Update();
}

// The current bitmap moves between plain memory and a device bitmap, pixels kept.
void TPictavoView::SetLegacyBitmap(bool Value) {
  if (Value == LegacyBitmap) return;
  LegacyBitmap = Value;
  CurrentBitmap->SetLocation(Value ? pvTBitmap : pvMemory);
  NotifyBitmapChanged();
  Update();
}

void TPictavoView::LayersClear() {
  if (Layers.size() > 1) GetCurrentLayerObject()->Bitmap = CurrentBitmap;
  if (Layers.size() > 1) RelinkNavigator(Layers[0]->Bitmap);
  while (Layers.size() > 1) {
    Layers.pop_back();
    CurrentLayer = 0;
    CurrentBitmap = Layers[0]->Bitmap;
    Layers[0]->Reset();
  }
  NotifyBitmapChanged();
  Clear();
}

}  // namespace calmora

// The layer steps of Photoshop document loads and saves, over the image view's services.
#include "imaging/io/load_save/load_save_psd.h"

#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/view/view_base.h"
#include "imaging/core/view/view_services.h"
#include "imaging/io/load_save/pictavo_io_codecs.h"
#include "imaging/params/io_params.h"

namespace calmora {

void ClearLayersBeforePSDLoad(TPVView* Attached, const TIOParamsVals& Params) {
  if (!Params.PSD_LoadLayers || !Params.PSD_ReplaceLayers) return;
  if (auto* view = dynamic_cast<TPictavoViewServices*>(Attached)) view->LayersClear();
}

std::unique_ptr<TPVBitmap> PSDSaveComposite(TPictavoViewServices& View) {
  auto composite = std::make_unique<TPVBitmap>();
  View.LayersDrawTo(*composite);
  if (composite->IsEmpty() || !composite->SetLocation(pvMemory)) return nullptr;
  TPVLayerServices* bottom = View.GetLayer(0);
  const TPVBitmap* bottomBitmap = bottom != nullptr ? bottom->GetBitmap() : nullptr;
  if (bottomBitmap != nullptr && !bottomBitmap->IsEmpty() &&
      !composite->SetPixelFormat(bottomBitmap->GetPixelFormat()))
    return nullptr;
  return composite;
}

namespace {

// The single layer's alpha as the image's alpha: at the layer's place, transparent around it.
void TakeLayerAlpha(TPVLayerServices& Layer, TPVBitmap& Work) {
  TPVBitmap* layerBitmap = Layer.GetBitmap();
  if (layerBitmap == nullptr || layerBitmap->IsEmpty() || Work.IsEmpty()) return;
  TPVBitmap* source = layerBitmap->GetAlphaChannel();
  TPVBitmap* target = Work.GetAlphaChannel();
  if (source == nullptr || target == nullptr) return;
  const int32_t x0 = Layer.GetPosX();
  const int32_t y0 = Layer.GetPosY();
  const bool covers = x0 == 0 && y0 == 0 && source->GetWidth() == target->GetWidth() &&
                      source->GetHeight() == target->GetHeight();
  if (!covers) target->Fill(0);
  for (int32_t y = 0; y < source->GetHeight(); ++y) {
    const int64_t ty = int64_t{y0} + y;
    if (ty < 0 || ty >= target->GetHeight()) continue;
    const uint8_t* from = source->GetScanline(y);
    uint8_t* to = target->GetScanline(static_cast<int32_t>(ty));
    for (int32_t x = 0; x < source->GetWidth(); ++x) {
      const int64_t tx = int64_t{x0} + x;
      if (tx >= 0 && tx < target->GetWidth()) to[tx] = from[x];
    }
  }
}

void LayersIntoView(TPictavoViewServices& View, const TIOParamsVals& Params,
                    std::vector<std::unique_ptr<TPVLayerServices>>& Layers) {
  int32_t target = Params.PSD_ReplaceLayers ? 0 : View.LayersAdd();
  TPVLayerServices& first = *Layers.front();
  if (first.GetPosX() != 0 || first.GetPosY() != 0) {
    TPVLayerServices* base = View.GetLayer(target);
    if (base != nullptr) {
      base->Reset();
      base->SetLocked(true);
      TPVBitmap* bitmap = base->GetBitmap();
      if (bitmap != nullptr && bitmap->Allocate(Params.Width, Params.Height, pv24RGB)) {
        bitmap->Fill(0);
        if (TPVBitmap* alpha = bitmap->GetAlphaChannel()) alpha->Fill(0);
      }
    }
    target = View.LayersAdd();
  }
  for (size_t i = 0; i < Layers.size(); ++i) {
    if (i > 0) target = View.LayersAdd();
    if (TPVLayerServices* layer = View.GetLayer(target)) layer->Assign(*Layers[i]);
  }
}

}  // namespace

int32_t LoadPSDWithLayers(TPVView* Attached, TIOParamsVals& Params, TPVBitmap& Work,
                          TStream& Stream, TPVProgressRecord& Progress) {
  if (PSDCodecs.Read == nullptr) {
    if (Progress.Aborting != nullptr) *Progress.Aborting = true;
    return 0;
  }
  std::vector<std::unique_ptr<TPVLayerServices>> layers;
  PSDCodecs.Read(&Stream, &Work, Params, Progress, Params.PSD_LoadLayers, &layers);
  const bool failed = Progress.Aborting != nullptr && *Progress.Aborting;
  auto* view = dynamic_cast<TPictavoViewServices*>(Attached);
  if (Params.PSD_LoadLayers && view != nullptr && !layers.empty())
    LayersIntoView(*view, Params, layers);
  else if (layers.size() == 1 && !Params.LoadThumbnail && !failed)
    TakeLayerAlpha(*layers.front(), Work);  // a failed load leaves the picture it kept whole
  return failed ? 0 : 1;
}

void SavePSDWithLayers(TPVView* Attached, TIOParamsVals& Params, TPVBitmap& Picture,
                       TStream& Stream, TPVProgressRecord& Progress) {
  if (PSDCodecs.Write == nullptr) {
    if (Progress.Aborting != nullptr) *Progress.Aborting = true;
    return;
  }
  std::vector<TPVLayerServices*> layers;
  if (auto* view = dynamic_cast<TPictavoViewServices*>(Attached)) {
    const int32_t count = view->GetLayersCount();
    for (int32_t i = 0; i < count; ++i)
      if (TPVLayerServices* layer = view->GetLayer(i)) layers.push_back(layer);
  }
  PSDCodecs.Write(&Stream, Params, Progress, layers, Picture);
}

}  // namespace calmora

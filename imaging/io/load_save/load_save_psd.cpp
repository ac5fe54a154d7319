// The layer steps of Photoshop document loads and saves, over the image view's services.
#include "imaging/io/load_save/load_save_psd.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "imaging/codecs/psd/psd_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/view/view_base.h"
#include "imaging/core/view/view_services.h"
#include "imaging/io/load_save/pictavo_io_codecs.h"
#include "imaging/params/io_params.h"
#include "imaging/proc/colors/color_reduction.h"

namespace calmora {

void ClearLayersBeforePSDLoad(TPVView* Attached, const TIOParamsVals& Params) {
  if (!Params.PSD_LoadLayers || !Params.PSD_ReplaceLayers) return;
  if (auto* view = dynamic_cast<TPictavoViewServices*>(Attached)) view->LayersClear();
}

namespace {

constexpr TColor kWhite = 0xFFFFFF;

// The locked, wholly transparent bottom layer a load puts under layers that leave canvas
// uncovered: it stands for the document's canvas and is not one of its layers.
bool IsCanvasBase(TPictavoViewServices& View, int32_t Index) {
  TPVLayerServices* layer = View.GetLayer(Index);
  if (Index != 0 || View.GetLayersCount() < 2 || layer == nullptr || !layer->GetLocked() ||
      layer->GetIsMask() || layer->GetPosX() != 0 || layer->GetPosY() != 0)
    return false;
  TPVBitmap* bitmap = layer->GetBitmap();
  if (bitmap == nullptr || bitmap->IsEmpty() || !bitmap->HasAlphaChannel()) return false;
  TPVBitmap* alpha = bitmap->GetAlphaChannel();
  return alpha != nullptr && alpha->IsAllZero();
}

// The composite in the palette of Source rather than in one of its own, so that the indexes
// of layers in that palette mean the colours they show: each pixel takes the nearest entry.
bool IndexOnPalette(TPVBitmap& Composite, const TPVBitmap& Source) {
  std::array<TPVRGB, 256> palette;
  for (int32_t i = 0; i < 256; ++i) palette[i] = Source.GetPaletteColor(i);
  TPVBitmap indexed;
  if (!indexed.Allocate(Composite.GetWidth(), Composite.GetHeight(), pv8p)) return false;
  for (int32_t i = 0; i < 256; ++i) indexed.SetPaletteColor(i, palette[i]);
  // A picture has few colours compared with its pixels: each is looked up once.
  std::unordered_map<uint32_t, uint8_t> found;
  for (int32_t y = 0; y < Composite.GetHeight(); ++y) {
    uint8_t* row = indexed.GetScanline(y);
    for (int32_t x = 0; x < Composite.GetWidth(); ++x) {
      const TPVRGB color = Composite.GetPixelAsRGB(x, y);
      const uint32_t key = uint32_t{color.r} << 16 | uint32_t{color.g} << 8 | color.b;
      auto at = found.find(key);
      if (at == found.end())
        at = found.emplace(key, static_cast<uint8_t>(NearestPaletteIndex(palette.data(), 256,
                                                                         color)))
                 .first;
      row[x] = at->second;
    }
  }
  return Composite.Assign(&indexed);
}

}  // namespace

std::vector<TPVLayerServices*> PSDLayersOfView(TPictavoViewServices& View) {
  std::vector<TPVLayerServices*> layers;
  const int32_t count = View.GetLayersCount();
  for (int32_t i = 0; i < count; ++i)
    if (TPVLayerServices* layer = View.GetLayer(i); layer != nullptr && !IsCanvasBase(View, i))
      layers.push_back(layer);
  return layers;
}

std::unique_ptr<TPVBitmap> PSDSaveComposite(TPictavoViewServices& View) {
  auto composite = std::make_unique<TPVBitmap>();
  View.LayersDrawImageTo(*composite, kWhite);
  if (composite->IsEmpty() || !composite->SetLocation(pvMemory)) return nullptr;
  const std::vector<TPVLayerServices*> layers = PSDLayersOfView(View);
  const auto bottom = std::find_if(layers.begin(), layers.end(), [](TPVLayerServices* layer) {
    const TPVBitmap* bitmap = layer->GetBitmap();
    return !layer->GetIsMask() && bitmap != nullptr && !bitmap->IsEmpty();
  });
  if (bottom == layers.end()) return composite;
  const TPVBitmap& reference = *(*bottom)->GetBitmap();
  const TPVPixelFormat format = PSDDocumentFormat(reference, layers);
  const bool converted = format == pv8p ? IndexOnPalette(*composite, reference)
                                        : composite->SetPixelFormat(format);
  return converted ? std::move(composite) : nullptr;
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
  // The view's bottom layer is the document's canvas: a first layer that is not the whole
  // canvas (off the origin, or of another size) goes above a base that is.
  const TPVBitmap* firstBitmap = first.GetBitmap();
  const bool coversCanvas = first.GetPosX() == 0 && first.GetPosY() == 0 &&
                            firstBitmap != nullptr && firstBitmap->GetWidth() == Params.Width &&
                            firstBitmap->GetHeight() == Params.Height;
  if (!coversCanvas) {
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
  if (auto* view = dynamic_cast<TPictavoViewServices*>(Attached)) layers = PSDLayersOfView(*view);
  PSDCodecs.Write(&Stream, Params, Progress, layers, Picture);
}

}  // namespace calmora

// The colour mode a layered document is written in: the composite's, unless a layer has
// colours that mode cannot hold.
#include <vector>

#include "imaging/codecs/psd/psd_codec.h"

namespace calmora {

namespace {

bool IsGrey(TPVPixelFormat Format) { return Format == pv1g || Format == pv8g || Format == pv16g; }

bool IsSixteenBit(TPVPixelFormat Format) { return Format == pv16g || Format == pvRGB48; }

// The deeper of two grey formats (the order of the pixel formats is not their depth).
TPVPixelFormat DeeperGrey(TPVPixelFormat A, TPVPixelFormat B) {
  const auto rank = [](TPVPixelFormat f) { return f == pv1g ? 0 : f == pv8g ? 1 : 2; };
  return rank(A) >= rank(B) ? A : B;
}

}  // namespace

bool SamePSDPalette(const TPVBitmap& A, const TPVBitmap& B) {
  for (int32_t i = 0; i < 256; ++i) {
    const TPVRGB a = A.GetPaletteColor(i);
    const TPVRGB b = B.GetPaletteColor(i);
    if (a.r != b.r || a.g != b.g || a.b != b.b) return false;
  }
  return true;
}

TPVPixelFormat PSDDocumentFormat(const TPVBitmap& Reference,
                                 const std::vector<TPVLayerServices*>& Layers) {
  const TPVPixelFormat own = Reference.GetPixelFormat();
  if (own != pv8p && !IsGrey(own)) return own;
  TPVPixelFormat grey = own;
  bool fits = true;
  bool sixteen = IsSixteenBit(own);
  for (TPVLayerServices* layer : Layers) {
    const TPVBitmap* bitmap = layer->GetBitmap();
    // A mask is written as a grey mask channel whatever the mode.
    if (layer->GetIsMask() || bitmap == nullptr || bitmap->IsEmpty()) continue;
    const TPVPixelFormat format = bitmap->GetPixelFormat();
    sixteen = sixteen || IsSixteenBit(format);
    if (own == pv8p)
      fits = fits && format == pv8p && SamePSDPalette(*bitmap, Reference);
    else if (IsGrey(format))
      grey = DeeperGrey(grey, format);
    else
      fits = false;
  }
  if (!fits) return sixteen ? pvRGB48 : pv24RGB;
  return grey;
}

}  // namespace calmora

// The record of a loaded bitmap's alpha, applied once after every reader the component runs, so
// that each reader need only deliver the plane (or the mask the component turns into one).
#include "imaging/io/load_save/load_save_alpha_record.h"

#include <algorithm>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace calmora {

void RecordLoadedAlpha(TPVBitmap& Bitmap, TIOParamsVals& Params) {
  if (!Bitmap.HasAlphaChannel()) return;
  TPVBitmap* alpha = Bitmap.GetAlphaChannel();
  // A reader may hand over a mask that hides nothing (the cursor reader does), and an animated
  // picture's canvas has a plane whatever its frames hold: only the pixels tell.
  if (alpha == nullptr || alpha->IsOpaqueScan()) return;
  if (Params.SamplesPerPixel != 1) return;
  const TPVPixelFormat format = Bitmap.GetPixelFormat();
  const bool grey = format == pv1g || format == pv8g || format == pv16g;
  Params.SamplesPerPixel = grey ? 2 : 4;
  Params.BitsPerSample = std::max(Params.BitsPerSample, 8);
}

}  // namespace calmora

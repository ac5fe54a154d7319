// libFuzzer target of the Photoshop document reader: any input is read for its parameters,
// for its composite, and with layers (loaded and not). Nothing may crash, leak, read out of
// bounds or allocate more than the input can fill; a decoded composite has the announced size.
// Fuzz budget in CI: 30 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "imaging/base/defs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/psd/psd_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
#include "imaging/view/pv_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Images above 4 KiB go to temporary files, so the file rows are fuzzed too.
  calmora::BitmapFileThreshold = 4096;
  calmora::CreateLayerHook = [] {
    return std::unique_ptr<calmora::TPVLayerServices>(
        new calmora::TPVLayer(nullptr, nullptr, false));
  };
  const auto length = static_cast<int64_t>(size);
  for (const int pass : {0, 1, 2, 3}) {
    calmora::TPVMemStream stream(data, length);
    bool aborting = false;
    calmora::TPVProgressRecord progress;
    progress.Aborting = &aborting;
    calmora::TIOParamsVals params(nullptr);
    params.NativePixelFormat = pass == 3;
    calmora::TPVBitmap bitmap;
    calmora::TPVLayerList layers;
    calmora::ReadPSDStream(&stream, pass == 0 ? nullptr : &bitmap, params, progress, pass >= 2,
                           pass == 0 ? nullptr : &layers);
    if (pass == 0 || bitmap.IsEmpty() || aborting) continue;
    if (params.LoadThumbnail) continue;
    if (bitmap.GetWidth() != params.Width || bitmap.GetHeight() != params.Height) std::abort();
  }
  return 0;
}

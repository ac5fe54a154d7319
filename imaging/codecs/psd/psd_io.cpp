// The I/O component's adapters of the Photoshop document codec, without layers.
#include <vector>

#include "imaging/codecs/psd/psd_codec.h"

namespace calmora {

int32_t ReadPSDForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TPVProgressRecord& Progress, std::unique_ptr<TPVMask>&) {
  ReadPSDStream(&Stream, ParamsOnly ? nullptr : &Bitmap, Params, Progress, false, nullptr);
  return Progress.Aborting != nullptr && *Progress.Aborting ? 0 : 1;
}

void WritePSDForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask*) {
  WritePSDStream(&Stream, Params, Progress, {}, Bitmap);
}

}  // namespace calmora

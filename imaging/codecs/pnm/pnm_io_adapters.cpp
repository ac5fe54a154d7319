// The family's entries in the I/O component's codec table: each runs its reader or writer
// inside the reader boundary; a reader answers 1 for an image and 0 for a failed read.
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/codecs/pnm/pnm_codec.h"

namespace calmora {

namespace {

template <class Read>
int32_t AnswerOf(TPVProgressRecord& progress, Read read) {
  bool failed = false;
  RunInReaderBoundary(progress, [&] {
    read();
    failed = *progress.Aborting;
  });
  return failed ? 0 : 1;
}

}  // namespace

int32_t ReadPXMForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& /*Mask*/) {
  return AnswerOf(Progress, [&] { ReadPXMStream(&Stream, Bitmap, Params, Progress, ParamsOnly); });
}

void WritePXMForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* /*Mask*/) {
  WritePXMStream(&Stream, Bitmap, Params, Progress);
}

int32_t ReadWBMPForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                      TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& /*Mask*/) {
  return AnswerOf(Progress,
                  [&] { ReadWBMPStream(&Stream, Bitmap, Params, Progress, ParamsOnly); });
}

void WriteWBMPForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, const TPVMask* /*Mask*/) {
  WriteWBMPStream(&Stream, Bitmap, Params, Progress);
}

int32_t ReadRawPixelsForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                           bool ParamsOnly, TPVProgressRecord& Progress,
                           std::unique_ptr<TPVMask>& /*Mask*/) {
  if (ParamsOnly) return 1;
  return AnswerOf(Progress, [&] { ReadRawPixelStream(&Stream, Bitmap, Params, Progress); });
}

}  // namespace calmora

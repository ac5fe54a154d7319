// The icon and cursor entries of the I/O component's codec table: reads answer the directory's
// image count, the save writes the leading sizes of the parameter record.
#include <array>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/stream_peek.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/ico/ico_codec.h"

namespace calmora {

namespace {

// The count word of the header at the position (1 for a "BM" bitmap); the position stays.
int32_t DirectoryCount(TStream& Stream) {
  TStreamPositionKeeper keeper(&Stream);
  TPVByteReader reader(&Stream);
  uint8_t head[6];
  if (!reader.Read(head, sizeof head)) return 0;
  if (head[0] == 'B' && head[1] == 'M') return 1;
  return head[4] | head[5] << 8;
}

using TIconReader = void (*)(TStream*, TPVBitmap&, TIOParamsVals&, bool, TPVProgressRecord&,
                             std::unique_ptr<TPVMask>&, bool);

int32_t ReadForIO(TIconReader read, TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                  bool ParamsOnly, TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask) {
  bool local = false;
  if (!Progress.Aborting) Progress.Aborting = &local;
  const int32_t count = DirectoryCount(Stream);
  read(&Stream, Bitmap, Params, ParamsOnly, Progress, Mask, ParamsOnly);
  const bool aborted = *Progress.Aborting;
  if (Progress.Aborting == &local) Progress.Aborting = nullptr;
  return aborted ? 0 : count;
}

}  // namespace

int32_t ReadICOForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask) {
  return ReadForIO(ReadICOStream, Stream, Bitmap, Params, ParamsOnly, Progress, Mask);
}

int32_t ReadCURForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask) {
  return ReadForIO(ReadCURStream, Stream, Bitmap, Params, ParamsOnly, Progress, Mask);
}

void WriteICOForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* /*Mask*/) {
  // The alpha comes from the bitmap's own channel.
  size_t leading = 0;
  while (leading < Params.ICO_Sizes.size() && Params.ICO_Sizes[leading].Width > 0) ++leading;
  const TICOSizes sizes = Params.ICO_Sizes;
  const TICOBitCounts bitCounts = Params.ICO_BitCounts;
  WriteICOStream(&Stream, Bitmap, Params, Progress, std::span(sizes.data(), leading),
                 std::span(bitCounts.data(), leading));
}

}  // namespace calmora

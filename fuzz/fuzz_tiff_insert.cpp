// libFuzzer target of the TIFF writer's insert mode: any stream is either refused with nothing
// written (result 0) or gets one more page without an error; a second insertion into the result
// is again either refused untouched or done. (Directories of a hostile file may overlap the link
// that is rewritten, so the page count after it is not predictable.)
// Fuzz budget in CI: 15 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace {

using namespace calmora;

int32_t Insert(TMemoryStream& stream, int32_t index, bool& aborting) {
  TPVBitmap page(3, 2, pv24RGB);
  TIOParamsVals params(nullptr);
  params.TIFF_ImageIndex = index;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  stream.SetPosition(0);
  return WriteTIFFStream(&stream, true, &page, params, progress);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  // The last byte picks the index (some of them negative: append).
  const int32_t index = static_cast<int8_t>(data[size - 1]) / 16;
  TMemoryStream stream;
  stream.Write(data, static_cast<int32_t>(size));
  bool aborting = false;
  const int32_t pages = Insert(stream, index, aborting);
  if (pages == 0) {
    // Refused: not one byte changed.
    if (!aborting || stream.GetSize() != static_cast<int64_t>(size) ||
        std::memcmp(stream.GetMemory(), data, size) != 0)
      std::abort();
    return 0;
  }
  if (aborting) std::abort();  // memory streams never write short
  const std::string first(static_cast<const char*>(stream.GetMemory()), size_t(stream.GetSize()));
  bool again = false;
  const int32_t more = Insert(stream, -1, again);
  if (more == 0 && (!again || stream.GetSize() != static_cast<int64_t>(first.size()) ||
                    std::memcmp(stream.GetMemory(), first.data(), first.size()) != 0))
    std::abort();
  if (more != 0 && again) std::abort();
  return 0;
}

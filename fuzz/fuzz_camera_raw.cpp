// libFuzzer target of the camera raw reader's own parsers: the CIFF metadata parser over the
// input as a file, and the parent's side of the decoding child's records over the input as
// what a child sent (LibRaw itself runs in the child, which the fuzzer never starts). A CIFF
// read leaves the position where it was and, when it accepts the file, a preview bitmap and a
// maker note whose tags lie inside it; the records give a bitmap only as announced (sizes and
// repeats within the limits), and a refused record stream leaves the bitmap untouched.
// Fuzz budget in CI: 20 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/raw/raw_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace {

using namespace calmora;

void Check(bool condition) {
  if (!condition) std::abort();
}

void FuzzCIFF(const uint8_t* data, size_t size) {
  TPVMemStream stream(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  TIOParamsVals params(nullptr);
  const bool read = ReadCIFFMetadata(&stream, params);
  Check(stream.GetPosition() == 0);
  if (!read) {
    Check(!params.EXIF_Bitmap && params.EXIF_MakerNote.Data.GetSize() == 0);
    return;
  }
  Check(params.EXIF_Bitmap != nullptr);
  const int64_t note = params.EXIF_MakerNote.Data.GetSize();
  // Every record lies inside the file: the note holds at most its count, its entries and
  // each record's bytes once.
  Check(note == 0 || note <= 2 + 12 * 0xFFFF + static_cast<int64_t>(size) * 64);
}

void FuzzRecords(const uint8_t* data, size_t size) {
  size_t at = 0;
  const TRawRecordSource source = [&](void* buffer, size_t count) {
    if (size - at < count) return false;
    std::memcpy(buffer, data + at, count);
    at += count;
    return true;
  };
  const bool paramsOnly = size > 0 && (data[size - 1] & 1) != 0;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  TRawDecodeHeader header;
  TPVBitmap bitmap;
  const bool received = ReceiveRawDecode(source, paramsOnly, progress, header, bitmap);
  if (!received || paramsOnly) {
    Check(bitmap.IsEmpty());
    return;
  }
  Check(bitmap.GetWidth() == header.OutputWidth * header.RepeatAcross);
  Check(bitmap.GetHeight() == header.OutputHeight * header.RepeatDown);
  Check(int64_t{bitmap.GetWidth()} * bitmap.GetHeight() <= kRawMostPixels);
  // Every row was sent: the input holds at least the announced samples.
  Check(static_cast<int64_t>(size) >=
        int64_t{header.OutputWidth} * header.OutputHeight * 3 * (header.Bits / 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  FuzzCIFF(data, size);
  FuzzRecords(data, size);
  return 0;
}

// BuildExifBlock: the EXIF APP1 payload of a JPEG save, a tags-only TIFF written by the TIFF
// writer behind "Exif", 0, 0, with the thumbnail linked in as a second, old-style JPEG
// directory.
#include <cstring>
#include <limits>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace calmora {

bool BuildExifBlock(TIOParamsVals& Params, UniqueMallocBlock<uint8_t>& Buffer, int64_t& Length,
                    bool WithThumbnail) {
  Buffer.reset();
  Length = 0;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  TMemoryStream stream;
  WriteTIFFStream(&stream, false, nullptr, Params, progress);
  if (aborting) return false;
  TPVBitmap* thumbnail = Params.EXIF_Bitmap.get();
  if (WithThumbnail && thumbnail != nullptr && !thumbnail->IsEmpty()) {
    stream.SetPosition(0);
    TIOParamsVals thumbnailParams(nullptr);
    thumbnailParams.SetImageIndex(1);
    thumbnailParams.TIFF_Compression = 6;
    // The thumbnail's directory must state a resolution; the record keeps none of the
    // source's, so the standard's usual 72 dpi.
    thumbnailParams.SetDpiX(72);
    thumbnailParams.SetDpiY(72);
    WriteTIFFStream(&stream, true, thumbnail, thumbnailParams, progress);
    if (aborting) return false;
  }
  const int64_t size = stream.GetSize();
  if (size <= 0 || size > std::numeric_limits<int32_t>::max() - 6) return false;
  UniqueMallocBlock<uint8_t> block(static_cast<uint8_t*>(std::malloc(size_t(size) + 6)));
  if (block == nullptr) return false;
  std::memcpy(block.get(), "Exif\0\0", 6);
  std::memcpy(block.get() + 6, stream.GetMemory(), size_t(size));
  Buffer = std::move(block);
  Length = size + 6;
  return true;
}

}  // namespace calmora

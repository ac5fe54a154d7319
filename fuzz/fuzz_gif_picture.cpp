// libFuzzer target of the GIF picture class: any input is read as a GIF file (without
// decoding, then with the first frame decoded), every frame within a pixel budget is decoded,
// and what was read is written and read again. Only the class's own errors may come out;
// nothing may crash, leak or ask for more memory than the frames' sizes need (a frame cut
// short still decodes at its full size).
// Fuzz budget in CI: 20 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gif/gif_image.h"
#include "platform/streams.h"

namespace {

constexpr int64_t kDecodePixels = int64_t{1} << 22;

bool Load(calmora::gif::TGIFImage& image, const uint8_t* data, size_t size, bool decodeFirst) {
  calmora::TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<int32_t>(size));
  stream.SetPosition(0);
  try {
    image.ReadGif(static_cast<int32_t>(size), stream, decodeFirst);
    return true;
  } catch (const calmora::EReadError&) {
  } catch (const calmora::platform::EInvalidGraphicOperation&) {
  }
  return false;
}

bool Small(calmora::gif::TGIFFrame& frame) {
  return int64_t{frame.FrameData->ItemWidth} * frame.FrameData->ItemHeight <= kDecodePixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  calmora::gif::TGIFImage image;
  if (!Load(image, data, size, false)) return 0;
  bool allSmall = true;
  for (int32_t k = 0; k < image.FrameCount(); ++k) {
    calmora::gif::TGIFFrame& frame = *image.Frame(k);
    if (!Small(frame)) {
      allSmall = false;
      continue;
    }
    try {
      calmora::platform::TBitmap* bitmap = frame.FrameBitmapOf();
      if (!bitmap->GetEmpty() && (bitmap->GetWidth() != frame.FrameData->ItemWidth ||
                                  bitmap->GetHeight() != frame.FrameData->ItemHeight)) {
        std::abort();
      }
    } catch (const calmora::platform::EInvalidGraphicOperation&) {
      allSmall = false;  // no colour table: the writer would need the bitmap
    }
  }
  if (allSmall && image.FrameCount() > 0) {
    try {
      calmora::TMemoryStream out;
      image.SaveToStream(out);
      calmora::gif::TGIFImage again;
      if (!Load(again, static_cast<const uint8_t*>(out.GetMemory()),
                static_cast<size_t>(out.GetSize()), true)) {
        std::abort();
      }
      if (again.FrameCount() != image.FrameCount()) std::abort();
    } catch (const calmora::platform::EInvalidGraphicOperation&) {
      // A frame that decodes to nothing has no bitmap to encode.
    }
  }
  calmora::gif::TGIFImage decoded;
  if (image.FrameCount() > 0 && Small(*image.Frame(0))) Load(decoded, data, size, true);
  return 0;
}

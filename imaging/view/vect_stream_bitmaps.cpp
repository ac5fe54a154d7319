// The shared bitmap entries of the vector-object stream: PNG images (BMP in the first two
// versions) and, for versions '7' to '<', the alpha rows that followed each image. Each image is
// measured out of the stream by its own structure and decoded from that copy, so a decoder can
// neither read into the next entry nor leave the stream anywhere but after the image.
#include <cstring>
#include <stdexcept>
#include <vector>

#include "imaging/base/row_bits.h"
#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "imaging/view/vect_stream.h"
#include "imaging/zlib/z_streams.h"

namespace calmora {

namespace {

constexpr uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int64_t kBMPFileHeaderBytes = 14;
constexpr int64_t kBMPInfoHeaderBytes = 40;

// The length of the PNG that starts at the reader's position: the signature and the chunks
// up to and with IEND. 0 when it is not a complete PNG.
int64_t MeasurePNG(TPVByteReader& in) {
  const int64_t start = in.Position();
  uint8_t signature[8];
  if (!in.Read(signature, 8) || std::memcmp(signature, kPNGSignature, 8) != 0) return 0;
  for (;;) {
    const uint32_t length = in.ReadBE<uint32_t>();
    uint8_t type[4];
    in.Read(type, 4);
    if (in.Failed() || length > INT32_MAX) return 0;
    if (!in.Skip(int64_t{length} + 4)) return 0;  // data and CRC
    if (std::memcmp(type, "IEND", 4) == 0) break;
  }
  const int64_t end = in.Position();
  in.SeekTo(start);
  return end - start;
}

// The length of the BMP file at the reader's position, from its file header.
int64_t MeasureBMP(TPVByteReader& in) {
  const int64_t start = in.Position();
  uint8_t magic[2];
  in.Read(magic, 2);
  const uint32_t size = in.ReadLE<uint32_t>();
  if (in.Failed() || magic[0] != 'B' || magic[1] != 'M') return 0;
  if (size < kBMPFileHeaderBytes + kBMPInfoHeaderBytes || size > INT32_MAX) return 0;
  in.SeekTo(start);
  return size;
}

// Alpha rows of a version that kept them apart: an int32 length and a zlib block of exactly
// one 8-bit plane of the image's size in rows aligned to 4 bytes, the bottom row first.
bool ReadAlphaRows(TPVByteReader& in, TPVBitmap* image) {
  const int32_t length = in.ReadLE<int32_t>();
  if (length < 0 || !in.CheckCount(length)) return false;
  std::vector<uint8_t> packed(static_cast<size_t>(length));
  if (!in.Read(packed.data(), length)) return false;
  if (image == nullptr) return length == 0;  // no image: nothing to give rows to
  const int32_t width = image->GetWidth();
  const int32_t height = image->GetHeight();
  const int64_t rowLength = CalcRowLength(width, 8, 32);
  const int64_t planeBytes = rowLength * height;
  if (planeBytes > INT32_MAX) return false;
  std::vector<uint8_t> plane(static_cast<size_t>(planeBytes));
  TPVMemStream source(packed.data(), length);
  TZDecompressionStream inflater(&source);
  int64_t got = 0;
  while (got < planeBytes) {
    const int32_t n = inflater.Read(plane.data() + got, static_cast<int32_t>(planeBytes - got));
    if (n <= 0) return false;  // fewer rows than the image has
    got += n;
  }
  uint8_t extra = 0;
  if (inflater.Read(&extra, 1) != 0) return false;  // more than one plane
  TPVBitmap* alpha = image->GetAlphaChannel();
  if (alpha == nullptr) return false;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = alpha->GetScanline(height - 1 - y);
    if (row == nullptr) return false;
    std::memcpy(row, plane.data() + y * rowLength, static_cast<size_t>(width));
  }
  return true;
}

}  // namespace

bool ReadPVVBitmapEntries(TStream* Stream, uint8_t Version, TPictavoIO& IO,
                          std::vector<std::unique_ptr<TPVBitmap>>& Bitmaps) {
  const int64_t start = Stream->GetPosition();
  TPVByteReader in(Stream);
  const int32_t count = in.ReadLE<int32_t>();
  // Every entry takes at least its use count.
  if (count < 0 || !in.CheckCount(count, 4)) return false;
  const bool png = Version >= pvv_since::kPNGImages;
  const bool alphaRows = Version >= pvv_since::kAlphaRows && Version <= pvv_since::kAlphaRowsLast;
  Bitmaps.clear();
  Bitmaps.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t uses = in.ReadLE<int32_t>();
    if (in.Failed()) return false;
    if (uses <= 0) continue;
    const int64_t imageBytes = png ? MeasurePNG(in) : MeasureBMP(in);
    if (imageBytes <= 0 || !in.CheckCount(imageBytes)) return false;
    std::vector<uint8_t> image(static_cast<size_t>(imageBytes));
    if (!in.Read(image.data(), imageBytes)) return false;
    auto bitmap = std::make_unique<TPVBitmap>();
    TPVMemStream source(image.data(), imageBytes);
    IO.SetAttachedBitmap(bitmap.get());
    IO.SetNativePixelFormat(false);
    if (png)
      IO.LoadFromStreamPNG(&source);
    else
      IO.LoadFromStreamBMP(&source);
    IO.SetAttachedBitmap(nullptr);
    if (IO.Aborting || bitmap->IsEmpty()) return false;
    if (alphaRows && !ReadAlphaRows(in, bitmap.get())) return false;
    Bitmaps[static_cast<size_t>(i)] = std::move(bitmap);
  }
  if (in.Failed()) return false;
  Stream->SetPosition(start + in.Position());
  return true;
}

void WritePVVBitmap(TStream* Stream, TPVBitmap& Bitmap, TPictavoIO& IO) {
  IO.SetAttachedBitmap(&Bitmap);
  const TPVPixelFormat format = Bitmap.GetPixelFormat();
  IO.Params->BitsPerSample = format == pv1g ? 1 : 8;
  IO.Params->SamplesPerPixel = format == pv1g || format == pv8g ? 1 : 3;
  IO.SaveToStreamPNG(Stream);
  IO.SetAttachedBitmap(nullptr);
  if (IO.Aborting) throw std::runtime_error("a bitmap of the vector objects could not be written");
}

}  // namespace calmora

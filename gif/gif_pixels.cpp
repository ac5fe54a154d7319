// Decoding a frame into a BMP in memory and encoding a frame bitmap from one.
#include "gif/gif_pixels.h"

#include <algorithm>
#include <cstring>

#include "gif/dib_reduce.h"
#include "gif/gif_support.h"
#include "platform/bmp_headers.h"

namespace calmora::gif {

namespace {

constexpr char kWrongColors[] = "Wrong number of colors; must be a power of 2";
constexpr char kEncodingError[] = "GIF image encoding error";

using platform::GetLe32;

// 256 quads of grey 128 with the map's entries over them (blue, green, red, 0).
void MapToQuads(const GifColorMap& map, uint8_t quads[256][4]) {
  std::memset(quads, 128, 256 * 4);
  for (int32_t i = 0; i < std::clamp(map.Count, 0, 256); ++i) {
    quads[i][0] = map.Colors[i][2];
    quads[i][1] = map.Colors[i][1];
    quads[i][2] = map.Colors[i][0];
    quads[i][3] = 0;
  }
}

void WriteLarge(TStream& stream, const uint8_t* data, int64_t size) {
  constexpr int64_t kPiece = int64_t{1} << 30;
  for (int64_t done = 0; done < size; done += kPiece) {
    stream.WriteBuffer(data + done, static_cast<int32_t>(std::min(size - done, kPiece)));
  }
}

}  // namespace

int64_t MostPixelsFromCodes(int64_t size) {
  // At least three bits a code; the filler that completes the last one adds one more code.
  int64_t codes = size * 8 / 3 + 1;
  constexpr int64_t kLongest = 4097;
  if (codes <= kLongest) return codes * (codes + 1) / 2;
  return kLongest * (kLongest + 1) / 2 + (codes - kLongest) * kLongest;
}

void DecodeToDib(TGIFFrame& frame, TMemoryStream& stream) {
  TGIFItem& item = *frame.FrameData;
  int32_t bits;
  if (item.ItemBits == 1) {
    bits = 1;
  } else if (item.ItemBits >= 2 && item.ItemBits <= 4) {
    bits = 4;
  } else if (item.ItemBits >= 5 && item.ItemBits <= 8) {
    bits = 8;
  } else {
    throw EInvalidGraphicOperation(kWrongColors);
  }
  stream.Clear();
  frame.KeyMask_.clear();
  const int64_t width = item.ItemWidth;
  const int64_t height = item.ItemHeight;
  const int64_t stride = DibStride(width, bits);
  const int64_t codeSize = item.CodeStream ? item.CodeStream->GetSize() : 0;
  if (width <= 0 || height <= 0 || width * height > MostPixelsFromCodes(codeSize)) {
    frame.DataCorrupt = true;
    return;
  }
  const int64_t imageSize = stride * height;
  const int64_t tableSize = int64_t{4} << bits;
  uint8_t* pixels = AllocZeroedBlock(imageSize);
  if (pixels == nullptr) {
    frame.DataCorrupt = true;
    return;
  }
  struct Free {
    uint8_t*& block;
    ~Free() { FreeZeroedBlock(block); }
  } release{pixels};
  uint8_t header[platform::kBmpHeadersSize];
  platform::FillBmpHeaders(header, static_cast<int32_t>(width), static_cast<int32_t>(height), bits,
                           1 << bits, imageSize, 0);
  uint8_t quads[256][4];
  MapToQuads(item.ItemColors, quads);
  item.CodeStream->SetPosition(0);
  bool corrupt = false;
  DecodeFrameLzw(static_cast<const uint8_t*>(item.CodeStream->GetMemory()), codeSize,
                 static_cast<int32_t>(width), static_cast<int32_t>(height), bits,
                 frame.InterlacedRows, ReportCoderProgress(frame.OwnerImage), corrupt, pixels,
                 item.ItemBits);
  frame.DataCorrupt = frame.DataCorrupt || corrupt;
  // The frame is drawn leaving out its key index, not every pixel of the key's colour: other
  // entries of the table may have that colour too.
  int32_t key = frame.KeyIndex;
  if (key >= 0 && key < item.ItemColors.Count) {
    {
      frame.KeyMask_.assign(static_cast<size_t>(width * height), 0);
      for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + (height - 1 - y) * stride;
        for (int64_t x = 0; x < width; ++x) {
          int32_t v = bits == 8   ? row[x]
                      : bits == 4 ? (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F)
                                  : (row[x / 8] >> (7 - x % 8)) & 1;
          frame.KeyMask_[static_cast<size_t>(y * width + x)] = v == key ? 1 : 0;
        }
      }
    }
  }
  stream.WriteBuffer(header, 54);
  stream.WriteBuffer(quads, static_cast<int32_t>(tableSize));
  WriteLarge(stream, pixels, imageSize);
  stream.SetPosition(0);
}

void EncodeFrame(TGIFFrame& frame) {
  TBitmap* bitmap = frame.FrameBitmap.get();
  if (bitmap == nullptr || bitmap->GetEmpty()) {
    throw EInvalidGraphicOperation("No GIF Data to write");
  }
  platform::TPixelFormat format = bitmap->GetPixelFormat();
  std::unique_ptr<TMemoryStream> dib;
  if (format == platform::pf1bit || format == platform::pf4bit || format == platform::pf8bit) {
    dib = std::make_unique<TMemoryStream>();
    bitmap->SaveToStream(*dib);
    dib->SetPosition(0);
  } else {
    dib = ReduceBitmap(*bitmap, platform::pf8bit,
                       frame.GrayOnly ? kReduceGrey : kReducePopular);
  }
  EncodeFromDib(frame, *dib);
}

void EncodeFromDib(TGIFFrame& frame, TMemoryStream& stream) {
  const auto* data = static_cast<const uint8_t*>(stream.GetMemory());
  const int64_t size = stream.GetSize();
  if (size < 54) throw EInvalidGraphicOperation(kEncodingError);
  const int64_t pixelOffset = GetLe32(data + 10);
  const uint32_t infoSize = GetLe32(data + 14);
  const auto width = static_cast<int32_t>(GetLe32(data + 18));
  const auto height = static_cast<int32_t>(GetLe32(data + 22));
  const int32_t bits = data[28] | data[29] << 8;
  const uint32_t colorsUsed = GetLe32(data + 46);
  int32_t count;
  switch (bits) {
    case 1:
      count = 2;
      break;
    case 4:
      count = 16;
      break;
    case 8:
      count = 256;
      break;
    default:
      throw EInvalidGraphicOperation(kEncodingError);
  }
  const int64_t stride = DibStride(width, bits);
  if (width <= 0 || height <= 0 || infoSize < 40 || pixelOffset < 14 + int64_t{infoSize} ||
      pixelOffset > size || size - pixelOffset < stride * height) {
    throw EInvalidGraphicOperation(kEncodingError);
  }
  frame.InterlacedRows = false;
  TGIFItem& item = *frame.FrameData;
  // The colour table: the entries the header says are used, the rest black.
  int32_t present = colorsUsed != 0 && colorsUsed < static_cast<uint32_t>(count)
                        ? static_cast<int32_t>(colorsUsed)
                        : count;
  int64_t tableAt = 14 + int64_t{infoSize};
  present = static_cast<int32_t>(std::min<int64_t>(present, (pixelOffset - tableAt) / 4));
  item.ItemColors = GifColorMap{};
  item.ItemColors.Count = count;
  for (int32_t i = 0; i < present; ++i) {
    const uint8_t* quad = data + tableAt + 4 * i;
    item.ItemColors.Colors[i][0] = quad[2];
    item.ItemColors.Colors[i][1] = quad[1];
    item.ItemColors.Colors[i][2] = quad[0];
  }
  if (!item.CodeStream) item.CodeStream = std::make_unique<TMemoryStream>();
  item.CodeStream->Clear();
  try {
    EncodeFrameLzw(*item.CodeStream, width, height, bits, false,
                   ReportCoderProgress(frame.OwnerImage), data + pixelOffset);
  } catch (const platform::EAbort&) {
    frame.ResetFrameData();
    throw;
  }
  item.CodeStream->SetPosition(0);
  uint8_t itemBits = 1;
  while ((1 << itemBits) < count) ++itemBits;
  item.ItemBits = itemBits;
  frame.KeyIndex = -1;  // coded anew: the key colour picks the index
  item.ItemWidth = width;
  item.ItemHeight = height;
  // A frame of no image has no global table to share: it keeps its colours with it.
  TGIFImage* image = frame.OwnerImage;
  if (image == nullptr) {
    frame.OwnColors = true;
    return;
  }
  if (image->GlobalData->ScreenColors.Count > 0) {
    frame.OwnColors = true;
  } else {
    image->GlobalData->ScreenColors = item.ItemColors;
    image->GlobalData->ScreenBits = item.ItemBits;
    frame.OwnColors = false;
  }
  image->LogicalWidth = static_cast<uint16_t>(
      std::clamp<int64_t>(std::max<int64_t>(image->LogicalWidth, int64_t{width} + frame.FrameLeft),
                          0, 65535));
  image->LogicalHeight = static_cast<uint16_t>(std::clamp<int64_t>(
      std::max<int64_t>(image->LogicalHeight, int64_t{height} + frame.FrameTop), 0, 65535));
}

TCoderProgress ReportCoderProgress(TGIFImage* image) {
  if (image == nullptr || !image->OnProgress) return nullptr;
  return [image](platform::TProgressStage stage, int32_t percent, const std::string& message) {
    image->Progress(image, stage, static_cast<uint8_t>(std::clamp(percent, 0, 100)), false,
                    TRect{}, message);
  };
}

}  // namespace calmora::gif

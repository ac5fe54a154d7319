// Decoding a frame into a BMP in memory and encoding a frame bitmap from one.
#include "gif/gif_pixels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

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

// The DIB bits a frame of colorBits is decoded at; others fail before anything is changed.
int32_t DibBitsOf(int32_t colorBits) {
  if (colorBits == 1) return 1;
  if (colorBits >= 2 && colorBits <= 4) return 4;
  if (colorBits >= 5 && colorBits <= 8) return 8;
  throw EInvalidGraphicOperation(kWrongColors);
}

// Whether the frame has pixels and no more than kMostFramePixels of them. The bound does not
// look at the coded bytes: a frame cut short keeps its size, the rows its codes never reach
// staying index 0.
bool CanDecode(const TGIFItem& item) {
  const int64_t width = item.ItemWidth;
  const int64_t height = item.ItemHeight;
  return width > 0 && height > 0 && width * height <= kMostFramePixels;
}

// Decodes the frame's indices into its zero-filled pixel block of DIB rows at bits per pixel.
void DecodeRows(TGIFFrame& frame, int32_t bits, uint8_t* pixels, bool topDown) {
  TGIFItem& item = *frame.FrameData;
  const uint8_t* data = nullptr;
  int64_t size = 0;
  if (item.CodeStream) {
    item.CodeStream->SetPosition(0);
    data = static_cast<const uint8_t*>(item.CodeStream->GetMemory());
    size = item.CodeStream->GetSize();
  }
  bool corrupt = false;
  DecodeFrameLzw(data, size, item.ItemWidth, item.ItemHeight, bits, frame.InterlacedRows,
                 ReportCoderProgress(frame.OwnerImage), corrupt, pixels, item.ItemBits, topDown);
  frame.DataCorrupt = frame.DataCorrupt || corrupt;
}

// The frame's indices in the bitmap, made an indexed bitmap of the frame's colours. The
// pixels are decoded into the bitmap's own buffer, in its top-down row order, so a frame costs
// its memory once and is written once. False, with the bitmap left empty and the frame marked
// DataCorrupt, for a frame that is empty, larger than kMostFramePixels, or that memory cannot
// hold.
bool DecodeIndices(TGIFFrame& frame, TBitmap& bitmap, int32_t bits) {
  TGIFItem& item = *frame.FrameData;
  const int64_t width = item.ItemWidth;
  const int64_t height = item.ItemHeight;
  const platform::TPixelFormat format = bits == 1   ? platform::pf1bit
                                        : bits == 4 ? platform::pf4bit
                                                    : platform::pf8bit;
  bitmap.SetSize(0, 0);
  if (!CanDecode(item) || !bitmap.SetPixelFormat(format) ||
      !bitmap.SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height)) ||
      bitmap.GetRowLength() != DibStride(width, bits)) {
    bitmap.SetSize(0, 0);
    frame.DataCorrupt = true;
    return false;
  }
  uint8_t quads[256][4];
  MapToQuads(item.ItemColors, quads);
  platform::TRGBQuad table[256];
  for (int32_t i = 0; i < 256; ++i) table[i] = {quads[i][0], quads[i][1], quads[i][2], 0};
  bitmap.SetColorTable(0, 1 << bits, table);
  if (bits == 1) {
    bitmap.SetMonochrome(table[0] == platform::TRGBQuad{0, 0, 0, 0} &&
                         table[1] == platform::TRGBQuad{255, 255, 255, 0});
  }
  DecodeRows(frame, bits, bitmap.GetScanLine(0), true);
  return true;
}

}  // namespace

void DecodeToBitmap(TGIFFrame& frame, TBitmap& bitmap) {
  const int32_t bits = DibBitsOf(frame.FrameData->ItemBits);
  frame.KeyMask_.reset();
  if (!DecodeIndices(frame, bitmap, bits)) return;
  const int32_t width = bitmap.GetWidth();
  const int32_t height = bitmap.GetHeight();
  // The frame is drawn leaving out its key index, not every pixel of the key's colour: other
  // entries of the table may have that colour too.
  const int32_t key = frame.KeyIndex;
  std::shared_ptr<TKeyMask> mask;
  if (key >= 0 && key < frame.FrameData->ItemColors.Count) {
    mask = std::make_shared<TKeyMask>();
    // As large as the frame: its lack is a frame that cannot be shown, never an exception.
    mask->Pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(int64_t{width} * height)]);
    if (!mask->Pixels) {
      bitmap.SetSize(0, 0);
      frame.DataCorrupt = true;
      return;
    }
    mask->Width = width;
    mask->Height = height;
    mask->Index = key;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = bitmap.GetScanLine(y);
      uint8_t* out = mask->Pixels.get() + int64_t{y} * width;
      for (int32_t x = 0; x < width; ++x) {
        int32_t v = bits == 8   ? row[x]
                    : bits == 4 ? (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F)
                                : (row[x / 8] >> (7 - x % 8)) & 1;
        out[x] = v == key ? 1 : 0;
      }
    }
  }
  // Without memory for the device copy the indexed pixels, which show the same colours, stay.
  if (!bitmap.GetMonochrome()) bitmap.SetPixelFormat(platform::pfDevice);
  if (mask) {
    mask->BitmapStamp = BitmapStampOf(bitmap);
    frame.KeyMask_ = std::move(mask);
  }
}

void DecodeToDib(TGIFFrame& frame, TMemoryStream& stream) {
  const int32_t bits = DibBitsOf(frame.FrameData->ItemBits);
  stream.Clear();
  const TGIFItem& item = *frame.FrameData;
  if (!CanDecode(item)) {
    frame.DataCorrupt = true;
    return;
  }
  const int32_t width = item.ItemWidth;
  const int32_t height = item.ItemHeight;
  const int64_t imageSize = DibStride(width, bits) * height;
  const int64_t tableSize = int64_t{4} << bits;
  const int64_t pixelOffset = platform::kBmpHeadersSize + tableSize;
  // The BMP's bottom-up rows are the coder's own order: it decodes straight into the stream.
  try {
    stream.SetSize(pixelOffset + imageSize);
  } catch (const EStreamError&) {
    stream.Clear();
    frame.DataCorrupt = true;
    return;
  }
  auto* bytes = static_cast<uint8_t*>(stream.GetMemory());
  platform::FillBmpHeaders(bytes, width, height, bits, 1 << bits, imageSize, 0);
  uint8_t quads[256][4];
  MapToQuads(item.ItemColors, quads);
  std::memcpy(bytes + platform::kBmpHeadersSize, quads, static_cast<size_t>(tableSize));
  std::memset(bytes + pixelOffset, 0, static_cast<size_t>(imageSize));
  try {
    DecodeRows(frame, bits, bytes + pixelOffset, false);
  } catch (...) {
    stream.Clear();
    throw;
  }
  stream.SetPosition(0);
}

void EncodeFrame(TGIFFrame& frame) {
  TBitmap* bitmap = frame.FrameBitmap.get();
  if (bitmap == nullptr || bitmap->GetEmpty()) {
    throw EInvalidGraphicOperation("No GIF Data to write");
  }
  platform::TPixelFormat format = bitmap->GetPixelFormat();
  std::unique_ptr<TMemoryStream> dib;
  // The entry a reduction kept for the key colour, so that only its pixels are transparent.
  int32_t keyIndex = -1;
  if (format == platform::pf1bit || format == platform::pf4bit || format == platform::pf8bit) {
    dib = std::make_unique<TMemoryStream>();
    bitmap->SaveToStream(*dib);
    dib->SetPosition(0);
  } else {
    dib = ReduceBitmap(*bitmap, platform::pf8bit, frame.GrayOnly ? kReduceGrey : kReducePopular,
                       frame.KeyColor, &keyIndex);
  }
  EncodeFromDib(frame, *dib);
  if (keyIndex >= 0) frame.KeyIndex = keyIndex;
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

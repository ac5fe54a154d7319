// The Photoshop document writer: header, palette, image resources, one layer record per layer
// (a mask layer becomes the mask channel of the layer before it) with PackBits channels, then
// the composite. The caller's layers are never changed: what a layer needs converted,
// resampled or given alpha is done on a copy.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "imaging/base/malloc_block.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/codecs/psd/psd_codec.h"
#include "imaging/core/color/icc.h"
#include "imaging/core/color/icc_space.h"
#include "imaging/core/dpi_globals.h"
#include "imaging/core/metadata/iptc_info_list.h"
#include "imaging/proc/component/pictavo_proc.h"

namespace calmora {

namespace {

// A layer as it is written: a private bitmap (or the caller's, when nothing had to change)
// and the properties read from the caller's layer.
struct TPSDOutLayer {
  std::unique_ptr<TPVBitmap> Copy;
  TPVBitmap* Bitmap = nullptr;
  int32_t PosX = 0;
  int32_t PosY = 0;
  int32_t Transparency = 255;
  bool Visible = true;
  bool IsMask = false;
  std::string Name;
};

struct TPSDWriteContext {
  TStream* Stream = nullptr;
  TIOParamsVals* Params = nullptr;
  TPVProgressRecord Progress;
  bool* Failed = nullptr;
  int32_t Mode = 0;
  int32_t Depth = 0;
  int64_t Start = 0;  // where the document begins in the stream

  void Bytes(const void* Data, int32_t Count) { SafeStreamWrite(Stream, *Failed, Data, Count); }
  void U8(uint8_t Value) { Bytes(&Value, 1); }
  void U16(uint16_t Value) {
    const uint8_t b[2] = {static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value)};
    Bytes(b, 2);
  }
  void U32(uint32_t Value) {
    const uint8_t b[4] = {static_cast<uint8_t>(Value >> 24), static_cast<uint8_t>(Value >> 16),
                          static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value)};
    Bytes(b, 4);
  }
  int64_t Offset() { return Stream->GetPosition() - Start; }
  // An int32 zero whose place is answered, to be patched with the length of what follows.
  int64_t Placeholder() {
    const int64_t at = Stream->GetPosition();
    U32(0);
    return at;
  }
  void PatchLength(int64_t At) {
    const int64_t end = Stream->GetSize();
    Stream->SetPosition(At);
    U32(static_cast<uint32_t>(end - At - 4));
    Stream->SetPosition(end);
  }
};

void Report(TPVProgressRecord& Progress, int32_t Percent) {
  if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, Percent);
}

// The layers as they are written, in the file's colour mode, at their display size, each with
// an alpha plane.
std::vector<TPSDOutLayer> PreparePSDLayers(int32_t Mode, int32_t Depth,
                                           const std::vector<TPVLayerServices*>& Layers) {
  std::vector<TPSDOutLayer> out;
  const TPVPixelFormat target = PSDPixelFormat(Mode, Depth);
  std::unique_ptr<TPictavoProc> proc;
  for (TPVLayerServices* layer : Layers) {
    TPSDOutLayer o;
    o.PosX = layer->GetPosX();
    o.PosY = layer->GetPosY();
    o.Transparency = layer->GetTransparency();
    o.Visible = layer->GetVisible();
    o.IsMask = layer->GetIsMask();
    o.Name = layer->GetName();
    TPVBitmap* source = layer->GetBitmap();
    o.Copy = std::make_unique<TPVBitmap>();
    if (source != nullptr && !source->IsEmpty()) o.Copy->Assign(source);
    o.Bitmap = o.Copy.get();
    if (!o.Bitmap->IsEmpty()) {
      if (!o.IsMask && o.Bitmap->GetPixelFormat() != target) o.Bitmap->SetPixelFormat(target);
      const int32_t width = layer->GetWidth();
      const int32_t height = layer->GetHeight();
      if (width > 0 && height > 0 &&
          (width != o.Bitmap->GetWidth() || height != o.Bitmap->GetHeight())) {
        if (proc == nullptr) proc = std::make_unique<TPictavoProc>(nullptr);
        proc->AttachBitmap(o.Bitmap);
        proc->Resample(width, height,
                       layer->GetUseResampleFilter() ? layer->GetResampleFilter() : rfNone);
        proc->AttachBitmap(nullptr);
      }
      o.Bitmap->GetAlphaChannel();
    }
    out.push_back(std::move(o));
  }
  return out;
}

void WritePSDResourceBlock(TPSDWriteContext& Context, int32_t Id, const void* Data, int32_t Size) {
  if (Context.Offset() % 2 != 0) Context.U8(0);
  Context.Bytes("8BIM", 4);
  Context.U16(static_cast<uint16_t>(Id));
  Context.U16(0);  // empty name
  Context.U32(static_cast<uint32_t>(Size));
  if (Size > 0) Context.Bytes(Data, Size);
}

std::vector<uint8_t> BuildPSDThumbnailResource(TPVBitmap& Thumbnail) {
  TMemoryStream memory;
  const std::array<uint8_t, 28> zeros{};
  memory.WriteBuffer(zeros.data(), 28);
  TIOParamsVals params(nullptr);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  WriteJPEGStream(&memory, Thumbnail, params, progress);
  const int64_t size = memory.GetSize();
  std::vector<uint8_t> data(static_cast<size_t>(size));
  std::memcpy(data.data(), memory.GetMemory(), data.size());
  const uint32_t width = static_cast<uint32_t>(Thumbnail.GetWidth());
  const uint32_t height = static_cast<uint32_t>(Thumbnail.GetHeight());
  const uint32_t fields[6] = {
      1, width, height, width * 3, width * height * 3, static_cast<uint32_t>(size - 28)};
  for (int i = 0; i < 6; ++i)
    for (int b = 0; b < 4; ++b) data[4 * i + b] = static_cast<uint8_t>(fields[i] >> (24 - 8 * b));
  data[24] = 0;
  data[25] = 24;
  data[26] = 0;
  data[27] = 1;
  return data;
}

// True when the bitmap's alpha plane holds a value below 255, whatever its Opaque says.
bool HasSeeThroughPixel(const TPVBitmap& Bitmap) {
  const TPVBitmap* alpha = Bitmap.AlphaBitmap.get();
  if (alpha == nullptr) return false;
  for (int32_t y = 0; y < alpha->GetHeight(); ++y) {
    const uint8_t* a = alpha->GetScanline(y);
    if (a != nullptr && std::any_of(a, a + alpha->GetWidth(), [](uint8_t v) { return v < 255; }))
      return true;
  }
  return false;
}

// The palette index of the first pixel the alpha plane marks transparent; -1 when none is.
int32_t TransparentPaletteIndex(TPVBitmap& Bitmap) {
  if (Bitmap.GetPixelFormat() != pv8p || !Bitmap.HasAlphaChannel()) return -1;
  TPVBitmap* alpha = Bitmap.GetAlphaChannel();
  if (alpha == nullptr) return -1;
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    const uint8_t* a = alpha->GetScanline(y);
    for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
      if (a[x] == 0) return Bitmap.GetScanline(y)[x];
  }
  return -1;
}

// A resolution in dots per inch as the resource's signed 16.16 value: the default for none (0
// or below), and at most 32767, so that it is never wrapped into another resolution.
int32_t ResolutionFixed(int32_t Dpi, int32_t Fallback) {
  return std::clamp(Dpi > 0 ? Dpi : Fallback, 1, 32767) * 65536;
}

// The colour space of the pixels of a colour mode: an indexed document's colours are RGB.
TPVICCSpace PSDModeSpace(int32_t Mode) {
  switch (Mode) {
    case psdBitmap:
    case psdGrayscale: return TPVICCSpace::Grey;
    case psdIndexed:
    case psdRGB: return TPVICCSpace::RGB;
    case psdCMYK: return TPVICCSpace::CMYK;
    case psdLab: return TPVICCSpace::Lab;
    default: return TPVICCSpace::Unknown;
  }
}

void WritePSDImageResources(TPSDWriteContext& Context, TPVBitmap& Composite) {
  TIOParamsVals& params = *Context.Params;
  const int64_t section = Context.Placeholder();
  {
    uint8_t data[16];
    const uint32_t x = static_cast<uint32_t>(ResolutionFixed(params.DpiX, DefaultDpiX));
    const uint32_t y = static_cast<uint32_t>(ResolutionFixed(params.DpiY, DefaultDpiY));
    const uint8_t unit[4] = {0, 1, 0, 1};
    for (int b = 0; b < 4; ++b) {
      data[b] = static_cast<uint8_t>(x >> (24 - 8 * b));
      data[8 + b] = static_cast<uint8_t>(y >> (24 - 8 * b));
    }
    std::memcpy(data + 4, unit, 4);
    std::memcpy(data + 12, unit, 4);
    WritePSDResourceBlock(Context, 1005, data, 16);
  }
  const int32_t transparent = TransparentPaletteIndex(Composite);
  if (transparent >= 0) {
    const uint8_t data[2] = {0, static_cast<uint8_t>(transparent)};
    WritePSDResourceBlock(Context, 1047, data, 2);
  }
  UniqueMallocBlock<uint8_t> iptc;
  int64_t iptcLength = 0;
  params.IPTC_Info.SaveToBuffer(iptc, iptcLength, false);
  if (iptcLength > 0)
    WritePSDResourceBlock(Context, 1028, iptc.get(), static_cast<int32_t>(iptcLength));
  // Only a profile of the document's colour mode, and never one the pixels went through.
  TPVICC* profile = params.GetInputICCProfile();
  if (ICCProfileFitsPixels(profile, PSDModeSpace(Context.Mode)))
    WritePSDResourceBlock(Context, 1039, profile->RawProfile.get(), profile->RawSize);
  if (params.EXIF_Bitmap != nullptr && !params.EXIF_Bitmap->IsEmpty()) {
    const std::vector<uint8_t> thumbnail = BuildPSDThumbnailResource(*params.EXIF_Bitmap);
    WritePSDResourceBlock(Context, 1036, thumbnail.data(), static_cast<int32_t>(thumbnail.size()));
  }
  if (!params.XMP_Info.empty())
    WritePSDResourceBlock(Context, 1060, params.XMP_Info.data(),
                          static_cast<int32_t>(params.XMP_Info.size()));
  if (Context.Offset() % 2 != 0) Context.U8(0);
  Context.PatchLength(section);
}

// One channel's rows, packed; Counts get the packed lengths.
void WriteRows(TPSDWriteContext& Context, int32_t Height,
               const std::function<void(int32_t, std::vector<uint8_t>&)>& RowOf,
               std::vector<uint16_t>& Counts, size_t FirstCount) {
  std::vector<uint8_t> row;
  std::vector<uint8_t> packed;
  for (int32_t y = 0; y < Height; ++y) {
    row.clear();
    RowOf(y, row);
    packed.clear();
    EncodePSDPackBits(row.data(), static_cast<int32_t>(row.size()), packed);
    Counts[FirstCount + static_cast<size_t>(y)] = static_cast<uint16_t>(packed.size());
    if (!packed.empty()) Context.Bytes(packed.data(), static_cast<int32_t>(packed.size()));
  }
}

void WriteCounts(TPSDWriteContext& Context, int64_t At, const std::vector<uint16_t>& Counts) {
  const int64_t end = Context.Stream->GetSize();
  Context.Stream->SetPosition(At);
  std::vector<uint8_t> bytes(Counts.size() * 2);
  for (size_t i = 0; i < Counts.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(Counts[i] >> 8);
    bytes[2 * i + 1] = static_cast<uint8_t>(Counts[i]);
  }
  if (!bytes.empty()) Context.Bytes(bytes.data(), static_cast<int32_t>(bytes.size()));
  Context.Stream->SetPosition(end);
}

// Room for Count row counts; answers where it starts.
int64_t CountRoom(TPSDWriteContext& Context, int64_t Count) {
  const int64_t at = Context.Stream->GetPosition();
  const std::vector<uint8_t> zeros(static_cast<size_t>(Count * 2));
  if (!zeros.empty()) Context.Bytes(zeros.data(), static_cast<int32_t>(zeros.size()));
  return at;
}

// The colour channel K of row Y as the file stores it.
void ColorRow(TPVBitmap& Bitmap, int32_t Depth, int32_t K, int32_t Y, std::vector<uint8_t>& Row) {
  const int32_t width = Bitmap.GetWidth();
  const uint8_t* line = Bitmap.GetScanline(Y);
  const TPVPixelFormat format = Bitmap.GetPixelFormat();
  const int32_t c = Bitmap.GetChannelCount();
  if (Depth == 1) {
    // The file's set bits are black, the bitmap's white.
    const int32_t length = (width + 7) / 8;
    for (int32_t i = 0; i < length; ++i) Row.push_back(static_cast<uint8_t>(~line[i]));
    return;
  }
  if (Depth == 16) {
    for (int32_t x = 0; x < width; ++x) {
      uint16_t v;
      std::memcpy(&v, line + 2 * (static_cast<size_t>(x) * c + K), 2);
      Row.push_back(static_cast<uint8_t>(v >> 8));
      Row.push_back(static_cast<uint8_t>(v));
    }
    return;
  }
  int32_t offset = K;
  if (format == pv24RGB || (format == pv32RGB && K < 3)) offset = 2 - K;
  // Lab's a and b are signed in the bitmap, stored with 128 for zero in the file (the reader
  // takes the 128 off again).
  const uint8_t shift = format == pvCIELab && K > 0 ? 128 : 0;
  for (int32_t x = 0; x < width; ++x)
    Row.push_back(static_cast<uint8_t>(line[static_cast<size_t>(x) * c + offset] + shift));
}

void AlphaRow(TPVBitmap& Alpha, int32_t Depth, int32_t Y, std::vector<uint8_t>& Row) {
  const uint8_t* a = Alpha.GetScanline(Y);
  for (int32_t x = 0; x < Alpha.GetWidth(); ++x) {
    Row.push_back(a[x]);
    if (Depth == 16) Row.push_back(a[x]);  // a x 257, big-endian
  }
}

// With Positions, a layer's channels (alpha, colours, mask), each with its own compression
// word and row counts, their lengths patched at the positions; without, the composite.
void WritePSDChannels(TPSDWriteContext& Context, TPVBitmap& Bitmap, TPVBitmap* Mask,
                      const std::array<int64_t, 6>* Positions, bool ReportProgress) {
  const int32_t height = Bitmap.IsEmpty() ? 0 : Bitmap.GetHeight();
  const int32_t channels = Bitmap.IsEmpty() ? 0 : Bitmap.GetChannelCount();
  const int32_t depth = Context.Depth;
  size_t position = 0;
  const auto channel = [&](int32_t Height,
                           const std::function<void(int32_t, std::vector<uint8_t>&)>& RowOf) {
    const int64_t start = Context.Stream->GetPosition();
    Context.U16(1);
    std::vector<uint16_t> counts(static_cast<size_t>(Height));
    const int64_t room = CountRoom(Context, Height);
    WriteRows(Context, Height, RowOf, counts, 0);
    WriteCounts(Context, room, counts);
    const int64_t end = Context.Stream->GetSize();
    Context.Stream->SetPosition((*Positions)[position++]);
    Context.U32(static_cast<uint32_t>(end - start));
    Context.Stream->SetPosition(end);
  };
  if (Positions != nullptr) {
    if (Bitmap.HasAlphaChannel() && depth != 1) {
      TPVBitmap& alpha = *Bitmap.GetAlphaChannel();
      channel(height,
              [&](int32_t y, std::vector<uint8_t>& row) { AlphaRow(alpha, depth, y, row); });
    }
    for (int32_t k = 0; k < channels; ++k)
      channel(height,
              [&](int32_t y, std::vector<uint8_t>& row) { ColorRow(Bitmap, depth, k, y, row); });
    if (Mask != nullptr) {
      const int32_t maskHeight = Mask->IsEmpty() ? 0 : Mask->GetHeight();
      channel(maskHeight, [&](int32_t y, std::vector<uint8_t>& row) {
        const uint8_t* line = Mask->GetScanline(y);
        row.insert(row.end(), line, line + Mask->GetWidth());
      });
    }
    return;
  }
  Context.U16(1);
  std::vector<uint16_t> counts(static_cast<size_t>(height) * channels);
  const int64_t room = CountRoom(Context, int64_t{height} * channels);
  for (int32_t k = 0; k < channels; ++k) {
    WriteRows(
        Context, height,
        [&](int32_t y, std::vector<uint8_t>& row) { ColorRow(Bitmap, depth, k, y, row); }, counts,
        static_cast<size_t>(k) * height);
    if (ReportProgress)
      Report(Context.Progress, static_cast<int32_t>(static_cast<double>(k) / channels * 100));
  }
  WriteCounts(Context, room, counts);
}

void WritePSDLayerRecords(TPSDWriteContext& Context, std::vector<TPSDOutLayer>& Layers,
                          TPVBitmap& Composite) {
  const int64_t info = Context.Placeholder();
  if (Layers.empty()) {
    // The composite itself as the one layer.
    TPSDOutLayer only;
    only.Bitmap = &Composite;
    Layers.push_back(std::move(only));
  }
  int32_t count = 0;
  for (const TPSDOutLayer& layer : Layers)
    if (!layer.IsMask) ++count;
  Context.U16(static_cast<uint16_t>(count));
  std::vector<std::array<int64_t, 6>> positions(Layers.size());
  for (size_t i = 0; i < Layers.size(); ++i) {
    TPSDOutLayer& layer = Layers[i];
    if (layer.IsMask) continue;
    TPSDOutLayer* mask = i + 1 < Layers.size() && Layers[i + 1].IsMask ? &Layers[i + 1] : nullptr;
    TPVBitmap& bitmap = *layer.Bitmap;
    const bool empty = bitmap.IsEmpty();
    const int32_t w = empty ? 0 : bitmap.GetWidth();
    const int32_t h = empty ? 0 : bitmap.GetHeight();
    Context.U32(static_cast<uint32_t>(layer.PosY));
    Context.U32(static_cast<uint32_t>(layer.PosX));
    Context.U32(static_cast<uint32_t>(layer.PosY + h));
    Context.U32(static_cast<uint32_t>(layer.PosX + w));
    const int32_t colors = empty ? 0 : bitmap.GetChannelCount();
    // A 1-bit layer's transparency would be a channel of empty rows, which readers refuse.
    const bool alpha = !empty && bitmap.HasAlphaChannel() && Context.Depth != 1;
    Context.U16(static_cast<uint16_t>(colors + (alpha ? 1 : 0) + (mask ? 1 : 0)));
    size_t slot = 0;
    const auto entry = [&](int16_t id) {
      Context.U16(static_cast<uint16_t>(id));
      positions[i][slot++] = Context.Stream->GetPosition();
      Context.U32(0);
    };
    if (alpha) entry(-1);
    for (int32_t k = 0; k < colors && k < 4; ++k) entry(static_cast<int16_t>(k));
    if (mask != nullptr) entry(-2);
    Context.Bytes("8BIMnorm", 8);
    Context.U8(static_cast<uint8_t>(layer.Transparency));
    Context.U8(0);
    Context.U8(layer.Visible ? 0 : 2);
    Context.U8(0);
    const int64_t extra = Context.Placeholder();
    if (mask != nullptr) {
      const TPVBitmap& m = *mask->Bitmap;
      Context.U32(20);
      Context.U32(static_cast<uint32_t>(mask->PosY));
      Context.U32(static_cast<uint32_t>(mask->PosX));
      Context.U32(static_cast<uint32_t>(mask->PosY + (m.IsEmpty() ? 0 : m.GetHeight())));
      Context.U32(static_cast<uint32_t>(mask->PosX + (m.IsEmpty() ? 0 : m.GetWidth())));
      Context.U8(0);
      Context.U8(0);
      Context.U16(0);
    } else {
      Context.U32(0);
    }
    Context.U32(0);  // blending ranges
    const std::string name = layer.Name.substr(0, 255);
    Context.U8(static_cast<uint8_t>(name.size()));
    if (!name.empty()) Context.Bytes(name.data(), static_cast<int32_t>(name.size()));
    // The padding is counted once: a stream that refuses bytes does not move, and a loop
    // waiting for its position would never end.
    const int64_t written = Context.Stream->GetPosition() - extra - 4;
    for (int64_t pad = (4 - written % 4) % 4; pad > 0; --pad) Context.U8(1);
    Context.PatchLength(extra);
  }
  for (size_t i = 0; i < Layers.size(); ++i) {
    TPSDOutLayer& layer = Layers[i];
    if (!layer.IsMask) {
      TPVBitmap* mask =
          i + 1 < Layers.size() && Layers[i + 1].IsMask ? Layers[i + 1].Bitmap : nullptr;
      WritePSDChannels(Context, *layer.Bitmap, mask, &positions[i], false);
    }
    Report(Context.Progress, static_cast<int32_t>(static_cast<double>(i) / Layers.size() * 100));
  }
  Context.PatchLength(info);
}

}  // namespace

bool PSDModeOf(TPVPixelFormat Format, int32_t& Mode, int32_t& Depth) {
  switch (Format) {
    case pv1g:
      Mode = psdBitmap, Depth = 1;
      return true;
    case pv8p:
      Mode = psdIndexed, Depth = 8;
      return true;
    case pv8g:
      Mode = psdGrayscale, Depth = 8;
      return true;
    case pv16g:
      Mode = psdGrayscale, Depth = 16;
      return true;
    case pv24RGB:
    case pv32RGB:
      Mode = psdRGB, Depth = 8;
      return true;
    case pvCMYK:
      Mode = psdCMYK, Depth = 8;
      return true;
    case pvRGB48:
      Mode = psdRGB, Depth = 16;
      return true;
    case pvCIELab:
      Mode = psdLab, Depth = 8;
      return true;
    default:
      return false;
  }
}

void EncodePSDPackBits(const uint8_t* Data, int32_t Length, std::vector<uint8_t>& Output) {
  int32_t p = 0;
  int32_t s = 0;
  const auto flush = [&](int32_t end) {
    while (s < end) {
      const int32_t n = std::min(128, end - s);
      Output.push_back(static_cast<uint8_t>(n - 1));
      Output.insert(Output.end(), Data + s, Data + s + n);
      s += n;
    }
  };
  while (p < Length) {
    int32_t r = 1;
    while (r < 128 && p + r < Length && Data[p + r] == Data[p]) ++r;
    if (r >= 4) {
      flush(p);
      Output.push_back(static_cast<uint8_t>(1 - r));
      Output.push_back(Data[p]);
      p += r;
      s = p;
    } else if (p - s >= 128) {
      flush(p);
    } else {
      ++p;
    }
  }
  flush(Length);
}

void WritePSDStream(TStream* Stream, TIOParamsVals& Params, TPVProgressRecord& Progress,
                    const std::vector<TPVLayerServices*>& Layers, TPVBitmap& Bitmap) {
  bool localFailed = false;
  TPSDWriteContext context;
  context.Stream = Stream;
  context.Params = &Params;
  context.Progress = Progress;
  context.Failed = Progress.Aborting != nullptr ? Progress.Aborting : &localFailed;
  // Nothing is converted, resampled or written for a composite the format cannot hold.
  // Sides beyond the format's limit would overflow the row counts.
  const auto tooLarge = [](int64_t Width, int64_t Height) {
    return Width > kPSDMaxSide || Height > kPSDMaxSide;
  };
  bool refused = Bitmap.IsEmpty() ||
                 !PSDModeOf(Bitmap.GetPixelFormat(), context.Mode, context.Depth) ||
                 tooLarge(Bitmap.GetWidth(), Bitmap.GetHeight());
  for (TPVLayerServices* layer : Layers) {
    const TPVBitmap* own = layer->GetBitmap();
    refused = refused || tooLarge(layer->GetWidth(), layer->GetHeight()) ||
              (own != nullptr && tooLarge(own->GetWidth(), own->GetHeight()));
  }
  if (refused) {
    *context.Failed = true;
    return;
  }
  TPVPixelFormat format = PSDDocumentFormat(Bitmap, Layers);
  // A one-bit document holds no transparency (its alpha channel would be rows of nothing), so a
  // black-and-white picture with see-through pixels is written as 8-bit grey with its alpha.
  if (format == pv1g && HasSeeThroughPixel(Bitmap)) format = pv8g;
  TPVBitmap converted;
  const bool convert = format != Bitmap.GetPixelFormat();
  if (convert && (!converted.Assign(&Bitmap) || !converted.SetPixelFormat(format))) {
    *context.Failed = true;
    return;
  }
  if (convert) PSDModeOf(format, context.Mode, context.Depth);
  TPVBitmap& composite = convert ? converted : Bitmap;
  std::vector<TPSDOutLayer> layers = PreparePSDLayers(context.Mode, context.Depth, Layers);
  context.Start = Stream->GetPosition();
  context.Bytes("8BPS", 4);
  context.U16(1);
  const uint8_t reserved[6] = {};
  context.Bytes(reserved, 6);
  context.U16(static_cast<uint16_t>(composite.GetChannelCount()));
  context.U32(static_cast<uint32_t>(composite.GetHeight()));
  context.U32(static_cast<uint32_t>(composite.GetWidth()));
  context.U16(static_cast<uint16_t>(context.Depth));
  context.U16(static_cast<uint16_t>(context.Mode));
  if (composite.GetPixelFormat() == pv8p) {
    context.U32(kPSDPaletteBytes);
    uint8_t palette[kPSDPaletteBytes];
    for (int32_t i = 0; i < 256; ++i) {
      const TPVRGB color = composite.GetPaletteColor(i);
      palette[i] = color.r;
      palette[256 + i] = color.g;
      palette[512 + i] = color.b;
    }
    context.Bytes(palette, kPSDPaletteBytes);
  } else {
    context.U32(0);
  }
  WritePSDImageResources(context, composite);
  const int64_t section = context.Placeholder();
  const bool hadLayers = !layers.empty();
  WritePSDLayerRecords(context, layers, composite);
  context.U32(0);  // global layer-mask info
  context.PatchLength(section);
  WritePSDChannels(context, composite, nullptr, nullptr, hadLayers);
}

}  // namespace calmora

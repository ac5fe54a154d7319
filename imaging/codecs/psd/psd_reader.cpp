// The Photoshop document reader: header, colour-mode data, image resources, the layer records
// with their channels, and the composite image. Every count and length read from the data is
// checked against what the stream still holds before anything is sized from it.
#include <algorithm>
#include <cstring>

#include "imaging/base/row_bits.h"
#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/codecs/psd/psd_codec.h"
#include "imaging/core/color/color_rows.h"
#include "imaging/core/color/icc.h"

namespace calmora {

namespace {

// PackBits gives at most 128 bytes for two of input: a channel announcing more pixels than
// this many times its bytes cannot fill them, and no bitmap is sized for it.
constexpr int64_t kMostUnpackedPerByte = 128;

void Report(TPVProgressRecord& Progress, int32_t Percent) {
  if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, Percent);
}

bool Aborted(const TPVProgressRecord& Progress) {
  return Progress.Aborting != nullptr && *Progress.Aborting;
}

void Abort(TPVProgressRecord& Progress) {
  if (Progress.Aborting != nullptr) *Progress.Aborting = true;
}

// The raw row length of a channel; 0 for sizes the reader refuses.
int32_t RawRowLength(int32_t Width, int32_t Depth) {
  int32_t length = 0;
  if (Width < 1 || Width > kPSDMaxSide || Depth < 1 || Depth > 16) return 0;
  if (!TryCalcRowLength(Width, Depth, 8, length)) return 0;
  return length;
}

// The compression word and the row counts of one layer channel (Height rows), which ends at
// ChannelEnd. A channel too short to hold them is not decoded; the reader stays sound, so the
// channels after it and the composite are still read.
bool ReadChannelRows(TPVByteReader& Reader, int64_t ChannelEnd, int32_t Height, int32_t RowLength,
                     int32_t& Compression, TPSDRows& Rows) {
  Rows.Counts.clear();
  Rows.Index = 0;
  if (ChannelEnd - Reader.Position() < 2) return false;
  Compression = Reader.ReadBE<int16_t>();
  if (Reader.Failed()) return false;
  if (Compression == 1) {
    if (int64_t{Height} * 2 > ChannelEnd - Reader.Position()) return false;
    Rows.Counts.resize(static_cast<size_t>(Height));
    for (int32_t& count : Rows.Counts) count = Reader.ReadBE<uint16_t>();
  } else {
    Rows.Counts.assign(static_cast<size_t>(Height), RowLength);
  }
  return !Reader.Failed();
}

struct TLayerRecord {
  int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
  std::vector<int16_t> ChannelIds;
  std::vector<int64_t> ChannelLengths;
  int32_t MaskTop = 0, MaskLeft = 0, MaskBottom = 0, MaskRight = 0;
  TPVLayerServices* Layer = nullptr;
  TPVLayerServices* Mask = nullptr;
};

// Width and height of a rectangle, 0 x 0 for negative or absurd ones.
void RectSize(int32_t Top, int32_t Left, int32_t Bottom, int32_t Right, int32_t& Width,
              int32_t& Height) {
  const int64_t w = int64_t{Right} - Left;
  const int64_t h = int64_t{Bottom} - Top;
  if (w < 1 || h < 1 || w > kPSDMaxSide || h > kPSDMaxSide) {
    Width = 0;
    Height = 0;
    return;
  }
  Width = static_cast<int32_t>(w);
  Height = static_cast<int32_t>(h);
}

// The rectangle and the channel list of a record, which must lie before SectionEnd.
bool ReadLayerRecord(TPVByteReader& Reader, int64_t SectionEnd, TLayerRecord& Record) {
  constexpr int64_t kRectangleAndCount = 18;
  if (SectionEnd - Reader.Position() < kRectangleAndCount) return false;
  Record.Top = Reader.ReadBE<int32_t>();
  Record.Left = Reader.ReadBE<int32_t>();
  Record.Bottom = Reader.ReadBE<int32_t>();
  Record.Right = Reader.ReadBE<int32_t>();
  const int32_t channels = Reader.ReadBE<int16_t>();
  // A count the section cannot hold ends the layers; the composite after them is still read.
  if (channels < 0 || int64_t{channels} * 6 > SectionEnd - Reader.Position()) return false;
  Record.ChannelIds.resize(static_cast<size_t>(channels));
  Record.ChannelLengths.resize(static_cast<size_t>(channels));
  for (int32_t i = 0; i < channels; ++i) {
    Record.ChannelIds[i] = Reader.ReadBE<int16_t>();
    Record.ChannelLengths[i] = Reader.ReadBE<uint32_t>();
  }
  return !Reader.Failed();
}

// Layers without pixels go, with the mask that belongs to them.
void RemoveEmptyLayers(TPVLayerList& Layers) {
  for (size_t i = 0; i < Layers.size();) {
    const TPVBitmap* bitmap = Layers[i]->GetBitmap();
    if (bitmap != nullptr && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0) {
      ++i;
      continue;
    }
    Layers.erase(Layers.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < Layers.size() && Layers[i]->GetIsMask())
      Layers.erase(Layers.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// However the layer section's reading ends, the reader is left at the section's end (a record
// or channel that lies about its length does not move the composite) and no layer without
// pixels stays in the list.
class TLayerSectionClose {
 public:
  TLayerSectionClose(TPVByteReader& Reader, int64_t End, TPVLayerList& Layers)
      : reader_(Reader), end_(End), layers_(Layers) {}
  ~TLayerSectionClose() {
    reader_.SeekTo(end_);
    RemoveEmptyLayers(layers_);
  }
  TLayerSectionClose(const TLayerSectionClose&) = delete;
  TLayerSectionClose& operator=(const TLayerSectionClose&) = delete;

 private:
  TPVByteReader& reader_;
  int64_t end_;
  TPVLayerList& layers_;
};

}  // namespace

TPVPixelFormat PSDPixelFormat(int32_t Mode, int32_t Depth) {
  switch (Depth) {
    case 1:
      return Mode == psdBitmap ? pv1g : pvNoFormat;
    case 8:
      switch (Mode) {
        case psdGrayscale:
        case psdDuotone:
          return pv8g;
        case psdIndexed:
          return pv8p;
        case psdRGB:
          return pv24RGB;
        case psdCMYK:
          return pvCMYK;
        case psdLab:
          return pvCIELab;
        default:
          return pvNoFormat;
      }
    case 16:
      switch (Mode) {
        case psdGrayscale:
        case psdDuotone:
          return pv16g;
        case psdRGB:
          return pvRGB48;
        case psdCMYK:
          return pvCMYK;
        case psdLab:
          return pvCIELab;
        default:
          return pvNoFormat;
      }
    default:
      return pvNoFormat;
  }
}

void DecodePSDRow(TPVByteReader& Reader, int32_t Compression, uint8_t* Row, int32_t RowLength,
                  TPSDRows& Rows) {
  const size_t index = static_cast<size_t>(Rows.Index++);
  if (index >= Rows.Counts.size()) return;
  const int32_t count = Rows.Counts[index];
  if (Compression == 0) {
    // A raw row longer than the buffer keeps its first RowLength bytes.
    const int32_t kept = std::min(count, RowLength);
    Reader.Read(Row, kept);
    Reader.Skip(count - kept);
    return;
  }
  if (Compression != 1) return;
  std::memset(Row, 0, static_cast<size_t>(RowLength));
  if (!Reader.CheckCount(count)) return;
  std::vector<uint8_t> packed(static_cast<size_t>(count));
  if (!Reader.Read(packed.data(), count)) return;
  int32_t in = 0;
  int32_t out = 0;
  while (in < count && out < RowLength) {
    const uint8_t control = packed[in++];
    if (control < 0x80) {
      const int32_t n = std::min({control + 1, count - in, RowLength - out});
      std::memcpy(Row + out, packed.data() + in, static_cast<size_t>(n));
      in += control + 1;
      out += n;
    } else {
      if (in >= count) break;
      const uint8_t value = packed[in++];
      const int32_t n = std::min(257 - control, RowLength - out);
      std::memset(Row + out, value, static_cast<size_t>(n));
      out += n;
    }
  }
}

bool DecodePSDChannel(TPVByteReader& Reader, TPVBitmap& Bitmap, int32_t Width, int32_t Height,
                      int32_t Depth, int32_t Mode, const std::vector<uint8_t>& Palette,
                      int32_t TransparentIndex, int32_t Compression, TPSDRows& Rows,
                      int32_t Channel) {
  const TPVPixelFormat format = PSDPixelFormat(Mode, Depth);
  if (format == pvNoFormat || Height < 1 || Height > kPSDMaxSide) return true;
  const int32_t rowLength = RawRowLength(Width, Depth);
  if (rowLength == 0) return true;
  const bool gray = Mode == psdGrayscale || Mode == psdDuotone;
  const int32_t colors = gray                                 ? 1
                         : Mode == psdCMYK                    ? 4
                         : (Mode == psdRGB || Mode == psdLab) ? 3
                                                              : 1;
  // An indexed layer's transparency comes as its own channel like any other mode's; an extra
  // channel after the index is not transparency there.
  const bool alpha =
      Mode != psdBitmap && (Channel == -1 || (Channel == colors && Mode != psdIndexed));
  const bool color = Channel >= 0 && Channel < colors;
  if (!alpha && !color) return true;
  if (Compression != 0 && Compression != 1) return true;  // zip data is not decoded
  if (Mode == psdIndexed && Palette.size() != kPSDPaletteBytes) return false;

  // The rows must be able to fill what is allocated for them.
  if (Rows.Index < 0 ||
      static_cast<size_t>(Rows.Index) + static_cast<size_t>(Height) > Rows.Counts.size())
    return false;
  int64_t bytes = 0;
  for (int32_t y = 0; y < Height; ++y) bytes += Rows.Counts[static_cast<size_t>(Rows.Index + y)];
  if (bytes > Reader.Left()) return false;
  const int64_t reach = Compression == 1 ? bytes * kMostUnpackedPerByte : bytes;
  if (reach < int64_t{rowLength} * Height) return false;

  if (!Bitmap.Allocate(Width, Height, format)) return false;
  TPVBitmap* target = &Bitmap;
  if (alpha) {
    target = Bitmap.GetAlphaChannel();
    if (target == nullptr) return false;
  }
  if (Mode == psdIndexed) {
    for (int32_t i = 0; i < 256; ++i)
      Bitmap.SetPaletteColor(i,
                             TPVRGB{.b = Palette[512 + i], .g = Palette[256 + i], .r = Palette[i]});
  }
  TPVBitmap* indexAlpha = nullptr;
  if (Mode == psdIndexed && TransparentIndex >= 0) indexAlpha = Bitmap.GetAlphaChannel();

  std::vector<uint8_t> row(static_cast<size_t>(rowLength));
  for (int32_t y = 0; y < Height; ++y) {
    DecodePSDRow(Reader, Compression, row.data(), rowLength, Rows);
    if (Reader.Failed()) return true;
    uint8_t* line = target->GetScanline(y);
    if (alpha) {
      if (Depth == 8)
        std::memcpy(line, row.data(), static_cast<size_t>(Width));
      else
        for (int32_t x = 0; x < Width; ++x) line[x] = row[static_cast<size_t>(2 * x)];
      // The plane says whether it is see-through: the savers and the renderer read that.
      if (std::any_of(line, line + Width, [](uint8_t a) { return a != 255; }))
        target->Opaque = false;
      continue;
    }
    switch (format) {
      case pv1g: {
        const int32_t n = (Width + 7) / 8;
        for (int32_t i = 0; i < n; ++i) line[i] = static_cast<uint8_t>(~row[i]);
        break;
      }
      case pv8g:
        std::memcpy(line, row.data(), static_cast<size_t>(Width));
        break;
      case pv8p:
        std::memcpy(line, row.data(), static_cast<size_t>(Width));
        if (indexAlpha != nullptr) {
          uint8_t* a = indexAlpha->GetScanline(y);
          for (int32_t x = 0; x < Width; ++x) {
            a[x] = row[x] == TransparentIndex ? 0 : 255;
            if (a[x] == 0) indexAlpha->Opaque = false;
          }
        }
        break;
      case pv24RGB:
        for (int32_t x = 0; x < Width; ++x) line[3 * x + 2 - Channel] = row[x];
        break;
      case pvCMYK:
        for (int32_t x = 0; x < Width; ++x)
          line[4 * x + Channel] = row[static_cast<size_t>(x * (Depth / 8))];
        break;
      case pvCIELab: {
        const uint8_t shift = Channel == 0 ? 0 : 128;
        for (int32_t x = 0; x < Width; ++x)
          line[3 * x + Channel] =
              static_cast<uint8_t>(row[static_cast<size_t>(x * (Depth / 8))] - shift);
        break;
      }
      case pv16g:
        for (int32_t x = 0; x < Width; ++x) {
          const uint16_t v = static_cast<uint16_t>(row[2 * x] << 8 | row[2 * x + 1]);
          std::memcpy(line + 2 * x, &v, 2);
        }
        break;
      case pvRGB48:
        for (int32_t x = 0; x < Width; ++x) {
          const uint16_t v = static_cast<uint16_t>(row[2 * x] << 8 | row[2 * x + 1]);
          std::memcpy(line + 6 * x + 2 * Channel, &v, 2);
        }
        break;
      default:
        break;
    }
  }
  return true;
}

void ReadPSDColorModeData(TPSDReadContext& Context) {
  TPVByteReader& reader = *Context.Reader;
  const uint32_t length = reader.ReadBE<uint32_t>();
  if (length == kPSDPaletteBytes) {
    Context.Palette.resize(kPSDPaletteBytes);
    if (!reader.Read(Context.Palette.data(), kPSDPaletteBytes)) Context.Palette.clear();
    return;
  }
  reader.Skip(length);
}

void HandlePSDImageResource(TPSDReadContext& Context, int32_t Id, const uint8_t* Data,
                            int32_t Size) {
  TIOParamsVals& params = *Context.Params;
  TPVByteReader data(Data, Size);
  switch (Id) {
    case 1005: {
      if (Size < 16) return;
      const int32_t x = data.ReadBE<int32_t>();
      data.Skip(4);
      const int32_t y = data.ReadBE<int32_t>();
      params.SetDpiX(static_cast<int32_t>(x / 65536.0));
      params.SetDpiY(static_cast<int32_t>(y / 65536.0));
      return;
    }
    case 1028:
      params.IPTC_Info.LoadFromBuffer(Data, Size);
      return;
    case 1036: {
      constexpr int32_t kThumbnailHeader = 28;
      if (Size < kThumbnailHeader) return;
      TPVMemStream jpeg(Data + kThumbnailHeader, Size - kThumbnailHeader);
      TIOParamsVals thumbParams(nullptr);
      bool aborting = false;
      TPVProgressRecord progress;
      progress.Aborting = &aborting;
      if (params.EXIF_Bitmap == nullptr) params.EXIF_Bitmap = std::make_unique<TPVBitmap>();
      ReadJPEGStream(&jpeg, nullptr, *params.EXIF_Bitmap, thumbParams, progress, false, false,
                     false, false, true, true, -1, false);
      // A thumbnail that does not decode replaces nothing: the composite is read as it would be
      // without the flag, as a missing EXIF thumbnail leaves a JPEG's own image.
      if (params.LoadThumbnail && Context.Bitmap != nullptr && !aborting &&
          !params.EXIF_Bitmap->IsEmpty()) {
        Context.LoadLayers = false;
        Context.Bitmap->Assign(params.EXIF_Bitmap.get());
        Context.ThumbnailLoaded = true;
      }
      return;
    }
    case 1039:
      params.GetInputICCProfile()->LoadFromBuffer(Data, Size);
      Context.ICCProfileRead = true;
      return;
    case 1047:
      if (Size < 2) return;
      Context.TransparentIndex = data.ReadBE<uint16_t>();
      return;
    case 1060:
      params.XMP_Info.assign(reinterpret_cast<const char*>(Data), static_cast<size_t>(Size));
      return;
    default:
      return;
  }
}

void ReadPSDImageResources(TPSDReadContext& Context) {
  TPVByteReader& reader = *Context.Reader;
  const uint32_t length = reader.ReadBE<uint32_t>();
  const int64_t start = reader.Position();
  const int64_t end = start + length;
  if (reader.Failed() || length > static_cast<uint64_t>(reader.Left())) {
    reader.Fail();
    return;
  }
  std::vector<uint8_t> data;
  while (reader.Position() < end) {
    // Blocks start at even offsets from the section's start (odd-sized data is followed by a pad
    // byte). The colour-mode data before the section has no padding, so the section itself may
    // start at an odd offset in the document.
    if ((reader.Position() - start) % 2 != 0) {
      reader.Skip(1);
      if (reader.Position() >= end) break;
    }
    uint8_t signature[4];
    if (!reader.Read(signature, 4) || std::memcmp(signature, "8BIM", 4) != 0) break;
    const int32_t id = reader.ReadBE<uint16_t>();
    const int32_t nameLength = reader.ReadByte();
    reader.Skip(nameLength + ((nameLength + 1) % 2));
    const int32_t size = reader.ReadBE<int32_t>();
    if (reader.Failed() || size <= 0 || size > end - reader.Position()) break;
    data.resize(static_cast<size_t>(size));
    if (!reader.Read(data.data(), size)) break;
    HandlePSDImageResource(Context, id, data.data(), size);
  }
  reader.SeekTo(end);
}

void ReadPSDLayers(TPSDReadContext& Context) {
  TPVByteReader& reader = *Context.Reader;
  const int32_t sectionLength = reader.ReadBE<int32_t>();
  const int64_t sectionStart = reader.Position();
  if (reader.Failed() || sectionLength <= 0) return;
  const int64_t sectionEnd = sectionStart + sectionLength;
  reader.Skip(4);  // the layer info length: the records and channels tell where they end
  const int32_t count = std::abs(static_cast<int32_t>(reader.ReadBE<int16_t>()));
  if (reader.Failed()) return;
  if ((count > 1 && !Context.LoadLayers) || Context.Layers == nullptr ||
      CreateLayerHook == nullptr) {
    reader.SeekTo(sectionEnd);
    return;
  }
  TPVLayerList& layers = *Context.Layers;
  const TLayerSectionClose closing(reader, sectionEnd, layers);
  // Every length in the section is checked against what is left of the section (or of the
  // record's extra data) before the reader moves by it. One that lies ends the layers without
  // failing the reader, so the closing seek to the section's end, and the composite, still work.
  const auto left = [&](int64_t End) { return End - reader.Position(); };
  // The smallest layer record takes 34 bytes before its extra data and 16 after.
  constexpr int64_t kSmallestRecord = 50;
  if (int64_t{count} * kSmallestRecord > left(sectionEnd)) return;
  std::vector<TLayerRecord> records(static_cast<size_t>(count));
  for (TLayerRecord& record : records) {
    if (!ReadLayerRecord(reader, sectionEnd, record)) return;
    // Signature, blend key, opacity, clipping, flags, filler and the extra data's length.
    constexpr int64_t kBlendFields = 16;
    if (left(sectionEnd) < kBlendFields) return;
    reader.Skip(4);  // "8BIM"
    reader.Skip(4);  // the blend key, not used
    const int32_t opacity = reader.ReadByte();
    const int32_t clipping = reader.ReadByte();
    const int32_t flags = reader.ReadByte();
    reader.Skip(1);
    const uint32_t extraLength = reader.ReadBE<uint32_t>();
    if (extraLength > left(sectionEnd)) return;
    const int64_t extraEnd = reader.Position() + extraLength;
    if (left(extraEnd) < 4) return;
    const uint32_t maskLength = reader.ReadBE<uint32_t>();
    if (maskLength > left(extraEnd)) return;
    const int64_t maskStart = reader.Position();
    // Mask data too short for its rectangle gives the mask none (0 x 0: its channel is skipped).
    if (maskLength >= 16) {
      record.MaskTop = reader.ReadBE<int32_t>();
      record.MaskLeft = reader.ReadBE<int32_t>();
      record.MaskBottom = reader.ReadBE<int32_t>();
      record.MaskRight = reader.ReadBE<int32_t>();
    }
    reader.SeekTo(maskStart + maskLength);
    if (left(extraEnd) < 4) return;
    const uint32_t blendingLength = reader.ReadBE<uint32_t>();
    if (blendingLength > left(extraEnd)) return;
    reader.Skip(blendingLength);
    if (left(extraEnd) < 1) return;
    const int32_t nameLength = reader.ReadByte();
    if (nameLength > left(extraEnd)) return;
    std::string name(static_cast<size_t>(nameLength), '\0');
    reader.Read(name.data(), nameLength);
    // The additional information blocks that may follow are not used.
    reader.SeekTo(extraEnd);
    if (reader.Failed()) return;
    std::unique_ptr<TPVLayerServices> layer = CreateLayerHook();
    layer->SetPosX(record.Left);
    layer->SetPosY(record.Top);
    layer->SetTransparency(opacity);
    layer->SetName(name);
    layer->SetVisible((flags & 2) == 0);
    layer->SetCropped(clipping == 0);
    record.Layer = layer.get();
    layers.push_back(std::move(layer));
  }

  // Channel data, record by record. Every channel goes to its own record's layer or mask and
  // ends where its length says, whether it was decoded or not.
  for (size_t i = 0; i < records.size() && !Aborted(Context.Progress); ++i) {
    TLayerRecord& record = records[i];
    for (size_t c = 0; c < record.ChannelIds.size(); ++c) {
      const int64_t channelStart = reader.Position();
      const int64_t channelLength = record.ChannelLengths[c];
      if (channelLength > left(sectionEnd)) return;
      const int64_t channelEnd = channelStart + channelLength;
      const int32_t id = record.ChannelIds[c];
      int32_t width = 0;
      int32_t height = 0;
      int32_t compression = 0;
      TPSDRows rows;
      if (id == -2) {
        if (record.Mask == nullptr) {
          std::unique_ptr<TPVLayerServices> mask = CreateLayerHook();
          mask->SetPosX(record.MaskLeft);
          mask->SetPosY(record.MaskTop);
          mask->SetIsMask(true);
          mask->SetVisible(false);
          record.Mask = mask.get();
          auto at = std::find_if(layers.begin(), layers.end(),
                                 [&](const auto& l) { return l.get() == record.Layer; });
          layers.insert(at + 1, std::move(mask));
        }
        RectSize(record.MaskTop, record.MaskLeft, record.MaskBottom, record.MaskRight, width,
                 height);
        const int32_t rowLength = RawRowLength(width, 8);
        if (height > 0 && rowLength > 0 &&
            ReadChannelRows(reader, channelEnd, height, rowLength, compression, rows))
          DecodePSDChannel(reader, *record.Mask->GetBitmap(), width, height, 8, psdGrayscale, {}, 0,
                           compression, rows, 0);
      } else {
        RectSize(record.Top, record.Left, record.Bottom, record.Right, width, height);
        const int32_t rowLength = RawRowLength(width, Context.Depth);
        // A layer with its own transparency channel takes its alpha from it, not from the
        // document's transparent index.
        const bool ownAlpha = std::find(record.ChannelIds.begin(), record.ChannelIds.end(),
                                        int16_t{-1}) != record.ChannelIds.end();
        if (height > 0 && rowLength > 0 &&
            ReadChannelRows(reader, channelEnd, height, rowLength, compression, rows))
          DecodePSDChannel(reader, *record.Layer->GetBitmap(), width, height, Context.Depth,
                           Context.Mode, Context.Palette, ownAlpha ? -1 : Context.TransparentIndex,
                           compression, rows, id);
      }
      if (!reader.SeekTo(channelEnd)) return;
    }
    Report(Context.Progress, static_cast<int32_t>(static_cast<double>(i) / count * 100));
  }

  // The global layer-mask info after the layer info is not used: the section's end follows.
}

void ReadPSDStream(TStream* Stream, TPVBitmap* Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, bool LoadLayers, TPVLayerList* Layers) {
  TPSDReadContext context;
  context.Stream = Stream;
  context.Params = &Params;
  context.Layers = Layers;
  context.Progress = Progress;
  context.LoadLayers = false;
  Report(context.Progress, 0);

  TPVByteReader reader(Stream);
  context.Reader = &reader;
  uint8_t signature[4];
  reader.Read(signature, 4);
  const uint16_t version = reader.ReadBE<uint16_t>();
  reader.Skip(6);
  context.Channels = reader.ReadBE<uint16_t>();
  const uint32_t height = reader.ReadBE<uint32_t>();
  const uint32_t width = reader.ReadBE<uint32_t>();
  context.Depth = reader.ReadBE<uint16_t>();
  context.Mode = reader.ReadBE<uint16_t>();
  if (reader.Failed() || std::memcmp(signature, "8BPS", 4) != 0 || version != 1 ||
      context.Channels < 1 || context.Channels > 24 || context.Depth < 1 || context.Depth > 16 ||
      context.Mode > 9 || width < 1 || height < 1 || width > kPSDMaxSide || height > kPSDMaxSide) {
    Abort(Progress);
    return;
  }
  context.LoadLayers = LoadLayers;
  context.Width = static_cast<int32_t>(width);
  context.Height = static_cast<int32_t>(height);

  // A bitmap that wraps a device bitmap cannot hold every format: decode aside.
  std::unique_ptr<TPVBitmap> aside;
  if (Bitmap != nullptr && Bitmap->Location == pvTBitmap) aside = std::make_unique<TPVBitmap>();
  context.Bitmap = aside != nullptr ? aside.get() : Bitmap;

  Params.Width = Params.OriginalWidth = context.Width;
  Params.Height = Params.OriginalHeight = context.Height;
  Params.BitsPerSample = context.Depth;
  Params.SamplesPerPixel = context.Channels;
  Params.SetDpiX(96);
  Params.SetDpiY(96);

  ReadPSDColorModeData(context);
  if (context.Mode == psdIndexed && context.Palette.empty()) {
    Abort(Progress);  // no colours to give the indexes
    return;
  }
  context.TransparentIndex = -1;
  ReadPSDImageResources(context);
  ReadPSDLayers(context);

  const bool layersRead = Layers != nullptr && !Layers->empty();
  const bool readComposite = (!context.LoadLayers || !layersRead) && context.Bitmap != nullptr &&
                             !(Params.LoadThumbnail && context.ThumbnailLoaded);
  // A document cut before its composite has no image to give.
  if (readComposite && reader.Failed()) Abort(Progress);
  bool compositeDecoded = false;  // the bitmap holds (some of) the file's pixels
  if (readComposite && !reader.Failed()) {
    const int32_t compression = reader.ReadBE<int16_t>();
    const int32_t rowLength = RawRowLength(context.Width, context.Depth);
    const int64_t rowCount = int64_t{context.Channels} * context.Height;
    TPSDRows rows;
    if (compression == 1) {
      if (reader.CheckCount(rowCount, 2)) {
        rows.Counts.resize(static_cast<size_t>(rowCount));
        for (int32_t& count : rows.Counts) count = reader.ReadBE<uint16_t>();
      }
    } else if (compression == 0) {
      rows.Counts.assign(static_cast<size_t>(rowCount), rowLength);
    } else {
      Abort(Progress);  // a composite the reader cannot decode
    }
    if (!rows.Counts.empty() && !reader.Failed()) {
      for (int32_t channel = 0; channel < context.Channels && !Aborted(Progress); ++channel) {
        if (!DecodePSDChannel(reader, *context.Bitmap, context.Width, context.Height, context.Depth,
                              context.Mode, context.Palette, context.TransparentIndex, compression,
                              rows, channel)) {
          if (channel == 0) Abort(Progress);
          break;
        }
        compositeDecoded = true;
      }
    }
  }

  // A load that fails before the composite leaves the caller's picture as it was, format and all.
  const bool keepsPicture = Aborted(Progress) && !compositeDecoded;
  if (!Params.NativePixelFormat) {
    TPVICC* input = Params.GetInputICCProfile();
    TPVICC* output = Params.GetOutputICCProfile();
    const bool throughProfiles = context.ICCProfileRead && ICCConversion && input->IsOpen() &&
                                 !input->AlternativeEngine && output->IsOpen();
    // RGB pixels already in the target format still go through the document's profile.
    const auto toRGB = [&](TPVBitmap& bitmap) {
      if (bitmap.IsEmpty() || bitmap.GetPixelFormat() == pv1g) return;
      if (throughProfiles && input->TransformBitmap(&bitmap, pv24RGB, output)) return;
      if (bitmap.GetPixelFormat() != pv24RGB) bitmap.SetPixelFormat(pv24RGB);
    };
    if (Layers != nullptr)
      for (auto& layer : *Layers)
        if (!layer->GetIsMask() && layer->GetBitmap() != nullptr) toRGB(*layer->GetBitmap());
    if (context.Bitmap != nullptr && !keepsPicture) toRGB(*context.Bitmap);
  }
  if (aside != nullptr && !keepsPicture) Bitmap->Assign(aside.get());
}

}  // namespace calmora

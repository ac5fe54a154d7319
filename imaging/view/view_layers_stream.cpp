// The layers stream: every layer's properties and image, as layer files and undo keep them. A
// 25-byte header (signature, version, image codec, layer count), one record per layer with the
// absolute stream position of its image, then the images. Reading goes into scratch layers; the
// view changes only after the whole stream was read.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "imaging/base/row_bits.h"
#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/raw_bitmap_stream.h"
#include "imaging/io/formats/file_formats.h"
#include "imaging/io/formats/format_description.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "imaging/view/le_bytes.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "imaging/zlib/z_streams.h"

namespace calmora {

namespace {

constexpr char kSignature[] = "PICTAVOLAYERS";
constexpr int32_t kSignatureLength = 13;
constexpr int32_t kWrittenVersion = 6;
constexpr int32_t kRawCodec = -1;
constexpr uint8_t kDefaultLevel = 2;

// Fields of one record, in stream order.
void WriteRecord(TLEBytes& out, const TPVLayer& layer) {
  out.PutBool(layer.Visible);
  out.PutBool(layer.VisibleBox);
  out.Put(layer.Transparency);
  out.Put(layer.PosX);
  out.Put(layer.PosY);
  out.PutBool(layer.Cropped);
  out.PutBool(layer.Locked);
  out.PutBool(layer.Magnify);
  out.Put(layer.MagnifyRate);
  out.Put(layer.MagnifyShape);
  out.Put(layer.MagnifySource);
  out.Put(static_cast<uint8_t>(layer.Operation));
  out.Put(layer.Width);
  out.Put(layer.Height);
  out.Put(static_cast<uint8_t>(layer.ResampleFilter));
  out.PutBool(layer.UseResampleFilter);
  out.PutString(layer.Name);
  const int32_t userLength = layer.UserData != nullptr ? std::max(layer.UserDataLen, 0) : 0;
  out.Put(userLength);
  if (userLength > 0) out.PutRaw(layer.UserData, static_cast<size_t>(userLength));
  out.PutBool(layer.IsMask);
  out.PutBool(layer.Selectable);
  out.PutBool(layer.DimOutside);
}

// Writes the bitmap at the stream's position as an int32 length and a raw bitmap stream
// deflated at the default level, straight into the stream: the length is written last.
void WriteCompressedRaw(TStream* stream, const TPVBitmap& bitmap) {
  const int64_t lengthAt = stream->GetPosition();
  TLEBytes length;
  length.Put<int32_t>(0);
  stream->WriteBuffer(length.Bytes.data(), 4);
  {
    TZCompressionStream deflater(stream, kDefaultLevel);
    bitmap.SaveRawToStream(&deflater);
    deflater.Finish();
  }
  const int64_t end = stream->GetPosition();
  const int64_t packed = end - lengthAt - 4;
  if (packed > INT32_MAX) throw std::runtime_error("a layer's image is too large for the stream");
  length.Bytes.clear();
  length.Put(static_cast<int32_t>(packed));
  stream->SetPosition(lengthAt);
  stream->WriteBuffer(length.Bytes.data(), 4);
  stream->SetPosition(end);
}

// A picture format of the I/O component's registry; the view's own files cannot hold layers'
// images.
bool IsKnownFormat(int32_t codec) {
  if (codec == kFormatPVV || codec == kFormatLayers || codec == kFormatLayersAndObjects)
    return false;
  return FormatDescriptionOf(codec) != nullptr;
}

// The layer's bitmap at the stream's position as the I/O component writes it for a file type,
// with the sample layout of its pixel format and the alpha channel where the codec can hold it.
// A save converts the picture it is given for some codecs: it gets a copy, so that the layer
// keeps its own.
void EncodeImage(TStream* stream, TPVBitmap& layerBitmap, int32_t codec) {
  TPVBitmap bitmap;
  if (!bitmap.Assign(&layerBitmap))
    throw std::runtime_error("the layer's image could not be copied");
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&bitmap);
  const TPVPixelFormat format = bitmap.GetPixelFormat();
  io.Params->BitsPerSample = format == pv1g ? 1 : 8;
  io.Params->SamplesPerPixel = format == pv1g || format == pv8g ? 1 : 3;
  io.Params->BMP_AlphaChannel = true;
  io.SaveToStream(stream, codec);
  io.SetAttachedBitmap(nullptr);
  if (io.Aborting) throw std::runtime_error("the layer's image could not be written");
}

// Reads one codec image, the whole of the stream, into Bitmap; false when the codec refused.
bool DecodeImage(TStream* stream, int32_t codec, TPVBitmap& bitmap, bool mask) {
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&bitmap);
  // A mask keeps its grey pixel format.
  io.SetNativePixelFormat(mask);
  io.Params->BMP_AlphaChannel = true;
  io.LoadFromStreamFormat(stream, codec);
  io.SetAttachedBitmap(nullptr);
  return !io.Aborting && !bitmap.IsEmpty();
}

// The most bytes a raw bitmap stream can hold by its header: the header, the rows, the alpha
// flag, the alpha rows and the plane's opaque byte. 0 while Head is too short to tell, -1 for a
// header the bitmap reader refuses anyway.
int64_t DeclaredRawSize(const std::vector<uint8_t>& Head) {
  TPVByteReader in(Head.data(), static_cast<int64_t>(Head.size()));
  char signature[sizeof kRawBitmapSignature];
  in.Read(signature, sizeof signature);
  in.Skip(4);  // version
  const int32_t paletteLength = in.ReadLE<int32_t>();
  if (in.Failed()) return 0;
  if (std::memcmp(signature, kRawBitmapSignature, sizeof signature) != 0 || paletteLength < 0 ||
      paletteLength > kRawBitmapMaxPalette)
    return -1;
  in.Skip(3 * int64_t{paletteLength});
  const int32_t width = in.ReadLE<int32_t>();
  const int32_t height = in.ReadLE<int32_t>();
  const uint8_t format = in.ReadByte();
  in.Skip(42);  // Opaque to DisplayContrast
  const int32_t alignment = in.ReadLE<int32_t>();
  if (in.Failed()) return 0;
  if (width < 0 || height < 0 || format >= PixelFormatCount || !IsValidRowAlignment(alignment))
    return -1;
  const int64_t rowLength = CalcRowLength(width, PixelFormatBits[format], alignment);
  if (rowLength > INT32_MAX) return -1;
  // An alpha row too long for the reader means the plane is refused, not that it is large.
  const int64_t alphaRowLength = std::min<int64_t>(CalcRowLength(width, 8, 32), INT32_MAX);
  // At most 2^31 rows of under 2^32 bytes each: within int64.
  return kRawBitmapHeaderSize + 3 * int64_t{paletteLength} + height * (rowLength + alphaRowLength) +
         2;
}

// Inflates Length bytes at the reader's position into a block; false for damaged data. The
// block never grows past what the raw bitmap's header declares, so a few packed bytes cannot
// ask for gigabytes that no image needs.
bool InflateRaw(TPVByteReader& in, int32_t Length, std::vector<uint8_t>& raw) {
  std::vector<uint8_t> packed(static_cast<size_t>(Length));
  if (!in.Read(packed.data(), Length)) return false;
  TPVMemStream source(packed.data(), Length);
  TZDecompressionStream inflater(&source);
  raw.clear();
  int64_t declared = 0;
  uint8_t chunk[65536];
  for (;;) {
    const int32_t got = inflater.Read(chunk, sizeof(chunk));
    if (got <= 0) break;
    const int64_t size = static_cast<int64_t>(raw.size()) + got;
    if (declared > 0 && size > declared) return false;
    const auto capacity = static_cast<int64_t>(raw.capacity());
    if (size > capacity) {
      // Capacity grows by doubling, but never past the declared size.
      int64_t wanted = std::max(size, 2 * capacity);
      if (declared > 0) wanted = std::min(wanted, declared);
      raw.reserve(static_cast<size_t>(wanted));
    }
    raw.insert(raw.end(), chunk, chunk + got);
    if (declared == 0) {
      // The header lies within the first chunk or two; before it is known the block is small.
      declared = DeclaredRawSize(raw);
      if (declared < 0 || (declared > 0 && size > declared)) return false;
    }
  }
  return declared > 0;
}

// How far from the image origin a layer's edges may lie, in image pixels. No real document
// places a layer half a billion pixels away, while the painters form spans and midpoints of two
// screen coordinates in int32: with every edge within +/- 2^29 (a span of at most 2^30) those
// stay within int32 at 100 % and below, where merging and drawing into a bitmap paint.
constexpr int64_t kLayerReach = int64_t{1} << 29;

// The layer's left, top, right and bottom edges lie within reach; its shown size is the display
// size, or the image's once it has been read.
bool EdgesWithinReach(const TPVLayer& layer) {
  auto within = [](int64_t v) { return v >= -kLayerReach && v <= kLayerReach; };
  return within(layer.PosX) && within(layer.PosY) &&
         within(int64_t{layer.PosX} + layer.GetWidth()) &&
         within(int64_t{layer.PosY} + layer.GetHeight());
}

// The record's fields that the stream's version carries, over what the layer had.
void ReadRecord(TPVByteReader& in, int32_t version, TPVLayer& layer, int64_t& imageAt) {
  layer.Visible = in.ReadByte() != 0;
  layer.VisibleBox = in.ReadByte() != 0;
  layer.Transparency = in.ReadLE<int32_t>();
  layer.PosX = in.ReadLE<int32_t>();
  layer.PosY = in.ReadLE<int32_t>();
  layer.Cropped = in.ReadByte() != 0;
  layer.Locked = in.ReadByte() != 0;
  layer.Magnify = in.ReadByte() != 0;
  layer.MagnifyRate = in.ReadLE<double>();
  layer.MagnifyShape = in.ReadByte();
  if (version >= 3) layer.MagnifySource = in.ReadByte();
  layer.Operation = in.ReadByte();
  layer.Width = in.ReadLE<int32_t>();
  layer.Height = in.ReadLE<int32_t>();
  // A display size below 0 means nothing and would upset the view's layout.
  if (layer.Width < 0 || layer.Height < 0 || !EdgesWithinReach(layer)) in.Fail();
  if (version >= 3) {
    layer.ResampleFilter = static_cast<TResampleFilter>(in.ReadByte());
    layer.UseResampleFilter = in.ReadByte() != 0;
    const int32_t nameLength = in.ReadLE<int32_t>();
    if (!in.CheckCount(nameLength)) return;
    std::string name(static_cast<size_t>(nameLength), '\0');
    in.Read(name.data(), nameLength);
    layer.Name = std::move(name);
    const int32_t userLength = in.ReadLE<int32_t>();
    if (userLength < 0) in.Fail();
    if (userLength > 0 && in.CheckCount(userLength)) {
      std::vector<uint8_t> data(static_cast<size_t>(userLength));
      in.Read(data.data(), userLength);
      layer.SetUserData(data.data(), userLength);
    } else {
      layer.SetUserData(nullptr, 0);
    }
    layer.IsMask = in.ReadByte() != 0;
  }
  if (version >= 4) layer.Selectable = in.ReadByte() != 0;
  if (version >= 6) layer.DimOutside = in.ReadByte() != 0;
  const uint32_t low = in.ReadLE<uint32_t>();
  const uint32_t high = in.ReadLE<uint32_t>();
  imageAt = static_cast<int64_t>(uint64_t{high} << 32 | low);
  layer.ClientRect = TRect{};
}

// The fields that older streams lack keep layer 0's own values.
void TakeNewerFields(TPVLayer& to, const TPVLayer& from) {
  to.MagnifySource = from.MagnifySource;
  to.ResampleFilter = from.ResampleFilter;
  to.UseResampleFilter = from.UseResampleFilter;
  to.Name = from.Name;
  to.SetUserData(from.UserData, from.UserDataLen);
  to.IsMask = from.IsMask;
  to.Selectable = from.Selectable;
  to.DimOutside = from.DimOutside;
}

}  // namespace

void TPictavoView::SaveLayersToStream(TStream* Stream, int32_t Codec) {
  // TIFF images are written as PNG.
  const int32_t codec = Codec == kFormatTIFF ? kFormatPNG : Codec;
  GetCurrentLayerObject()->Bitmap = CurrentBitmap;
  TLEBytes out;
  out.PutRaw(kSignature, kSignatureLength);
  out.Put(kWrittenVersion);
  out.Put(codec);
  out.Put(static_cast<int32_t>(Layers.size()));
  const int64_t start = Stream->GetPosition();
  std::vector<size_t> placeholders;
  for (const auto& layer : Layers) {
    WriteRecord(out, *layer);
    placeholders.push_back(out.Bytes.size());
    out.Put<int64_t>(0);
  }
  Stream->WriteBuffer(out.Bytes.data(), static_cast<int32_t>(out.Bytes.size()));
  // The images follow one another, each written straight into the stream: a compressed raw
  // bitmap with its length before it, or a codec's image as the codec wrote it. Their
  // positions go into the records' placeholders afterwards.
  std::vector<int64_t> positions;
  for (const auto& layer : Layers) {
    positions.push_back(Stream->GetPosition());
    if (codec == kRawCodec)
      WriteCompressedRaw(Stream, *layer->Bitmap);
    else if (!layer->Bitmap->IsEmpty())  // no codec writes a picture of nothing: no bytes
      EncodeImage(Stream, *layer->Bitmap, codec);
  }
  const int64_t end = Stream->GetPosition();
  for (size_t i = 0; i < positions.size(); ++i) {
    TLEBytes at;
    at.Put(positions[i]);
    Stream->SetPosition(start + static_cast<int64_t>(placeholders[i]));
    Stream->WriteBuffer(at.Bytes.data(), 8);
  }
  Stream->SetPosition(end);
}

bool TPictavoView::LoadLayersFromStream(TStream* Stream) {
  return LoadLayersBefore(Stream, Stream != nullptr ? Stream->GetSize() : 0);
}

bool TPictavoView::LoadLayersBefore(TStream* Stream, int64_t End) {
  if (Stream == nullptr) return false;
  std::vector<std::unique_ptr<TPVLayer>> scratch;
  try {
    const int64_t start = Stream->GetPosition();
    TPVByteReader in(Stream);
    char signature[kSignatureLength];
    in.Read(signature, kSignatureLength);
    int32_t version = in.ReadLE<int32_t>();
    const int32_t codec = in.ReadLE<int32_t>();
    const int32_t count = in.ReadLE<int32_t>();
    if (in.Failed() || std::memcmp(signature, kSignature, kSignatureLength) != 0) return false;
    if (version <= 0) return false;
    if (codec != kRawCodec && !IsKnownFormat(codec)) return false;
    version = std::min(version, kWrittenVersion);
    // Every record takes at least 38 bytes.
    if (count < 1 || !in.CheckCount(count, 38)) return false;
    std::vector<int64_t> imageAt(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      auto layer = std::make_unique<TPVLayer>(this, nullptr, false);
      if (i == 0) TakeNewerFields(*layer, *Layers[0]);
      ReadRecord(in, version, *layer, imageAt[static_cast<size_t>(i)]);
      if (in.Failed()) return false;
      scratch.push_back(std::move(layer));
    }
    const int64_t recordsEnd = start + in.Position();
    const int64_t end = std::min(End, Stream->GetSize());
    for (int32_t i = 0; i < count; ++i) {
      const int64_t at = imageAt[static_cast<size_t>(i)];
      TPVBitmap& bitmap = *scratch[static_cast<size_t>(i)]->Bitmap;
      if (codec != kRawCodec) {
        // An image lies after the header and records and inside the stream. The images follow
        // one another, so each ends where the next begins, the last at the end of the layers'
        // bytes; a codec sees its own bytes only (a PCX palette is the last bytes it is given).
        if (at < recordsEnd || at > end) return false;
        const int64_t next = i + 1 < count ? imageAt[static_cast<size_t>(i) + 1] : end;
        const int64_t until = next >= at && next <= end ? next : end;
        std::vector<uint8_t> bytes(static_cast<size_t>(until - at));
        // A layer without a picture has no bytes.
        if (bytes.empty()) continue;
        if (!in.SeekTo(at - start) || !in.Read(bytes.data(), until - at)) return false;
        TPVMemStream image(bytes.data(), until - at);
        if (!DecodeImage(&image, codec, bitmap, scratch[static_cast<size_t>(i)]->IsMask))
          return false;
        continue;
      }
      // A position before the stream's start is refused before it is made relative to it.
      if (at < start || !in.SeekTo(at - start)) return false;
      const int32_t length = in.ReadLE<int32_t>();
      if (length < 0 || !in.CheckCount(length)) return false;
      std::vector<uint8_t> raw;
      if (!InflateRaw(in, length, raw)) return false;
      if (!bitmap.LoadRawFromStream(raw.data(), static_cast<int64_t>(raw.size()))) return false;
    }
    // A layer without a display size reaches as far as its image does.
    for (const auto& layer : scratch)
      if (!EdgesWithinReach(*layer)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // Complete: the view takes the layers. Layer 0 keeps its own bitmap object, which may wrap the
  // device bitmap, and its rotation and id.
  GetCurrentLayerObject()->Bitmap = CurrentBitmap;
  // The navigator moves to the bitmap that will be current before the old layers go.
  RelinkNavigator(scratch.size() > 1 ? scratch.back()->Bitmap : Layers[0]->Bitmap);
  Layers.resize(1);
  Layers[0]->Assign(*scratch[0]);
  for (size_t i = 1; i < scratch.size(); ++i) Layers.push_back(std::move(scratch[i]));
  CurrentLayer = static_cast<int32_t>(Layers.size()) - 1;
  CurrentBitmap = GetCurrentLayerObject()->Bitmap;
  NotifyBitmapChanged();
  // The view's I/O component describes the loaded image: layer 0's size.
  if (IO != nullptr && IO->Params != nullptr) {
    const TPVBitmap& base = *Layers[0]->Bitmap;
    IO->Params->Width = base.GetWidth();
    IO->Params->Height = base.GetHeight();
    IO->Params->OriginalWidth = base.GetWidth();
    IO->Params->OriginalHeight = base.GetHeight();
  }
  Update();
  return true;
}

bool TPictavoView::LoadLayersFromFile(const std::string& FileName) {
  try {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return LoadLayersFromStream(&file);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace calmora

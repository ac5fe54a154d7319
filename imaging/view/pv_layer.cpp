// The layer object: construction with its own or a given bitmap, its defaults, its size, copying
// and the snapshot record that undo keeps.
#include "imaging/view/pv_layer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/le_bytes.h"
#include "imaging/view/pictavo_view.h"

namespace calmora {

namespace {

// A random (version 4) id, straight from the system's random source so that seeding the library's
// own generator never repeats ids.
TGUID NewGUID() {
  std::random_device source;
  const uint64_t high = (uint64_t{source()} << 32) | source();
  const uint64_t low = (uint64_t{source()} << 32) | source();
  TGUID id;
  id.D1 = static_cast<uint32_t>(high >> 32);
  id.D2 = static_cast<uint16_t>(high >> 16);
  id.D3 = static_cast<uint16_t>((high & 0x0FFFu) | 0x4000u);
  for (int i = 0; i < 8; ++i) id.D4[i] = static_cast<uint8_t>(low >> (8 * (7 - i)));
  id.D4[0] = static_cast<uint8_t>((id.D4[0] & 0x3Fu) | 0x80u);
  return id;
}

}  // namespace

TPVLayer::TPVLayer(TPictavoView* AOwner, TPVBitmap* ABitmap, bool UseGivenBitmap)
    : Owner(AOwner), GUID(NewGUID()) {
  if (UseGivenBitmap) {
    Bitmap = ABitmap;
  } else {
    Bitmap = new TPVBitmap();
    if (ABitmap != nullptr) {
      // Shaped like the given one, in the same kind of storage; the pixels are not copied.
      Bitmap->SetLocation(ABitmap->Location);
      Bitmap->Allocate(ABitmap->GetWidth(), ABitmap->GetHeight(), ABitmap->GetPixelFormat());
    }
  }
  OwnsBitmap = true;
  Reset();
}

TPVLayer::~TPVLayer() {
  if (OwnsBitmap) delete Bitmap;
  if (UserDataLen > 0) std::free(UserData);
}

void TPVLayer::Reset() {
  Width = 0;
  Height = 0;
  Rotate = 0;
  Visible = true;
  VisibleBox = true;
  Transparency = 255;
  PosX = 0;
  PosY = 0;
  ClientRect = TRect{};
  Cropped = false;
  Locked = false;
  Selectable = true;
  Magnify = false;
  MagnifyRate = 2.0;
  MagnifyShape = 0;
  MagnifySource = 1;
  Operation = 0;
  // The layer owns its user data (Assign and the stream copy it), so the block goes with it.
  SetUserData(nullptr, 0);
  IsMask = false;
  DimOutside = false;
  RotateCenterX = 0.5;
  RotateCenterY = 0.5;
}

int32_t TPVLayer::GetWidth() const {
  if (Width != 0 || Bitmap == nullptr) return Width;
  return Bitmap->GetWidth();
}

int32_t TPVLayer::GetHeight() const {
  if (Height != 0 || Bitmap == nullptr) return Height;
  return Bitmap->GetHeight();
}

void TPVLayer::SetRotate(double Degrees) {
  const double whole = std::trunc(Degrees);
  Rotate = (whole == Degrees && std::fmod(whole, 360.0) == 0) ? 0 : Degrees;
}

namespace {
// Trunc(V / From x To) in exact integer arithmetic: in floating point 63 / 180 x 180 comes out
// just under 63, and a layer shown at its bitmap's size would map a pixel onto its neighbour.
int32_t ScaleTrunc(int32_t V, int32_t From, int32_t To) {
  return static_cast<int32_t>(static_cast<int64_t>(V) * To / From);
}
}  // namespace

// The display size maps onto the bitmap's; a layer shown at 0 pixels maps nowhere.
int32_t TPVLayer::ConvXScr2Bmp(int32_t X) const {
  const int32_t shown = GetWidth();
  if (shown == 0) return 0;
  const auto offset = static_cast<int32_t>(std::trunc(PosX * Owner->ZoomFactorX));
  return ScaleTrunc(Owner->XScr2Bmp(X - offset), shown, Bitmap->GetWidth());
}

int32_t TPVLayer::ConvYScr2Bmp(int32_t Y) const {
  const int32_t shown = GetHeight();
  if (shown == 0) return 0;
  const auto offset = static_cast<int32_t>(std::trunc(PosY * Owner->ZoomFactorY));
  return ScaleTrunc(Owner->YScr2Bmp(Y - offset), shown, Bitmap->GetHeight());
}

int32_t TPVLayer::ConvXBmp2Scr(int32_t X) const {
  const auto offset = static_cast<int32_t>(std::trunc(PosX * Owner->ZoomFactorX));
  const int32_t width = Bitmap->GetWidth();
  if (width == 0) return offset;
  return Owner->XBmp2Scr(ScaleTrunc(X, width, GetWidth())) + offset;
}

int32_t TPVLayer::ConvYBmp2Scr(int32_t Y) const {
  const auto offset = static_cast<int32_t>(std::trunc(PosY * Owner->ZoomFactorY));
  const int32_t height = Bitmap->GetHeight();
  if (height == 0) return offset;
  return Owner->YBmp2Scr(ScaleTrunc(Y, height, GetHeight())) + offset;
}

void TPVLayer::DropDisplayCache() { DisplayCache.reset(); }

void TPVLayer::Assign(TPVLayerServices& Source) {
  auto* source = dynamic_cast<TPVLayer*>(&Source);
  if (source == nullptr) {
    if (Source.GetBitmap() != nullptr) Bitmap->Assign(Source.GetBitmap());
    PosX = Source.GetPosX();
    PosY = Source.GetPosY();
    Locked = Source.GetLocked();
    return;
  }
  if (source == this) return;
  Width = source->Width;
  Height = source->Height;
  if (source->Bitmap != nullptr) Bitmap->Assign(source->Bitmap);
  Visible = source->Visible;
  VisibleBox = source->VisibleBox;
  Selectable = source->Selectable;
  Transparency = source->Transparency;
  PosX = source->PosX;
  PosY = source->PosY;
  ClientRect = source->ClientRect;
  Cropped = source->Cropped;
  Locked = source->Locked;
  Magnify = source->Magnify;
  MagnifyRate = source->MagnifyRate;
  MagnifyShape = source->MagnifyShape;
  MagnifySource = source->MagnifySource;
  Operation = source->Operation;
  ResampleFilter = source->ResampleFilter;
  UseResampleFilter = source->UseResampleFilter;
  Name = source->Name;
  IsMask = source->IsMask;
  DimOutside = source->DimOutside;
  // The user data is copied with its length, so each layer frees only its own block.
  SetUserData(source->UserData, source->UserDataLen);
}

void TPVLayer::SetUserData(const void* Data, int32_t Length) {
  if (UserDataLen > 0) std::free(UserData);
  UserData = nullptr;
  UserDataLen = 0;
  if (Length <= 0 || Data == nullptr) return;
  UserData = std::malloc(static_cast<size_t>(Length));
  if (UserData == nullptr) return;
  std::memcpy(UserData, Data, static_cast<size_t>(Length));
  UserDataLen = Length;
}

void TPVLayer::SaveToStream(TStream* Stream, bool WithBitmap) {
  TLEBytes out;
  out.Put<int32_t>(0);  // the record's length, patched below
  out.Put(GUID.D1);
  out.Put(GUID.D2);
  out.Put(GUID.D3);
  out.PutRaw(GUID.D4, 8);
  out.Put(Width);
  out.Put(Height);
  out.PutBool(Visible);
  out.PutBool(VisibleBox);
  out.PutBool(Selectable);
  out.Put(Transparency);
  out.Put(PosX);
  out.Put(PosY);
  out.Put(ClientRect.Left);
  out.Put(ClientRect.Top);
  out.Put(ClientRect.Right);
  out.Put(ClientRect.Bottom);
  out.PutBool(Cropped);
  out.PutBool(Locked);
  out.PutBool(Magnify);
  out.PutZeros(7);
  out.Put(MagnifyRate);
  out.Put(MagnifyShape);
  out.Put(MagnifySource);
  out.PutZeros(6);
  out.Put(static_cast<uint8_t>(Operation));
  // The user data stays with its layer: a restore keeps the layer's own block.
  out.Put<int32_t>(0);
  out.Put(static_cast<uint8_t>(ResampleFilter));
  out.PutBool(UseResampleFilter);
  out.PutString(Name);
  out.PutBool(IsMask);
  out.PutBool(DimOutside);
  out.Put(Rotate);
  out.Put(RotateCenterX);
  out.Put(RotateCenterY);
  const bool withBitmap = WithBitmap && Bitmap != nullptr;
  out.PutBool(withBitmap);
  if (withBitmap) {
    TMemoryStream raw;
    Bitmap->SaveRawToStream(&raw);
    out.PutRaw(raw.GetMemory(), static_cast<size_t>(raw.GetSize()));
  }
  out.PatchInt32(0, static_cast<int32_t>(out.Bytes.size()));
  Stream->WriteBuffer(out.Bytes.data(), static_cast<int32_t>(out.Bytes.size()));
}

int32_t TPVLayer::ReadSnapshotLength(TStream* Stream) {
  const int64_t start = Stream->GetPosition();
  uint8_t le[4] = {};
  const bool whole = Stream->Read(le, 4) == 4;
  Stream->SetPosition(start);
  if (!whole) return 0;
  return static_cast<int32_t>(le[0] | le[1] << 8 | le[2] << 16 |
                              static_cast<uint32_t>(le[3]) << 24);
}

void TPVLayer::LoadFromStream(TStream* Stream) {
  const int64_t start = Stream->GetPosition();
  const int64_t left = Stream->GetSize() - start;
  const int32_t length = ReadSnapshotLength(Stream);
  // A record that is shorter than its fixed fields or runs past the stream is not read.
  if (length < kSnapshotFixedBytes || length > left) return;
  std::vector<uint8_t> record(static_cast<size_t>(length));
  Stream->ReadBuffer(record.data(), length);
  TPVByteReader in(record.data(), length);
  in.Skip(4);
  TGUID id;
  id.D1 = in.ReadLE<uint32_t>();
  id.D2 = in.ReadLE<uint16_t>();
  id.D3 = in.ReadLE<uint16_t>();
  in.Read(id.D4, 8);
  const int32_t width = in.ReadLE<int32_t>();
  const int32_t height = in.ReadLE<int32_t>();
  const bool visible = in.ReadByte() != 0;
  const bool visibleBox = in.ReadByte() != 0;
  const bool selectable = in.ReadByte() != 0;
  const int32_t transparency = in.ReadLE<int32_t>();
  const int32_t posX = in.ReadLE<int32_t>();
  const int32_t posY = in.ReadLE<int32_t>();
  TRect clientRect;
  clientRect.Left = in.ReadLE<int32_t>();
  clientRect.Top = in.ReadLE<int32_t>();
  clientRect.Right = in.ReadLE<int32_t>();
  clientRect.Bottom = in.ReadLE<int32_t>();
  const bool cropped = in.ReadByte() != 0;
  const bool locked = in.ReadByte() != 0;
  const bool magnify = in.ReadByte() != 0;
  in.Skip(7);
  const double magnifyRate = in.ReadLE<double>();
  const uint8_t magnifyShape = in.ReadByte();
  const uint8_t magnifySource = in.ReadByte();
  in.Skip(6);
  const uint8_t operation = in.ReadByte();
  in.Skip(4);  // the user data reference: the layer keeps its own block
  const auto filter = static_cast<TResampleFilter>(in.ReadByte());
  const bool useFilter = in.ReadByte() != 0;
  const int32_t nameLength = in.ReadLE<int32_t>();
  // A name longer than the record leaves the layer as it was.
  if (nameLength < 0 || nameLength > in.Left()) return;
  std::string name(static_cast<size_t>(nameLength), '\0');
  in.Read(name.data(), nameLength);
  const bool isMask = in.ReadByte() != 0;
  const bool dimOutside = in.ReadByte() != 0;
  const double rotate = in.ReadLE<double>();
  const double centreX = in.ReadLE<double>();
  const double centreY = in.ReadLE<double>();
  const bool hasBitmap = in.ReadByte() != 0;
  if (in.Failed()) return;
  if (hasBitmap && Bitmap != nullptr) {
    const int64_t at = in.Position();
    if (!Bitmap->LoadRawFromStream(record.data() + at, length - at)) return;
  }
  GUID = id;
  Width = width;
  Height = height;
  Visible = visible;
  VisibleBox = visibleBox;
  Selectable = selectable;
  Transparency = transparency;
  PosX = posX;
  PosY = posY;
  ClientRect = clientRect;
  Cropped = cropped;
  Locked = locked;
  Magnify = magnify;
  MagnifyRate = magnifyRate;
  MagnifyShape = magnifyShape;
  MagnifySource = magnifySource;
  Operation = operation;
  ResampleFilter = filter;
  UseResampleFilter = useFilter;
  Name = std::move(name);
  IsMask = isMask;
  DimOutside = dimOutside;
  Rotate = rotate;
  RotateCenterX = centreX;
  RotateCenterY = centreY;
}

}  // namespace calmora

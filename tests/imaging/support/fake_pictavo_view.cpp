// The view doubles: layers that write and read their records, the selection record, the
// counters, and the vector double's streams.
#include "tests/imaging/support/fake_pictavo_view.h"

#include <atomic>
#include <cstring>

#include "imaging/base/streams/streams.h"

namespace calmora::test {

namespace {

// Writes the value little-endian, low byte first, so 0x01020304 goes out as 04 03 02 01; the shift
// is done on the unsigned copy so negative values keep their bit pattern.
void WriteInt32(TStream* stream, int32_t value) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  stream->WriteBuffer(bytes, 4);
}

void WriteByte(TStream* stream, uint8_t value) { stream->WriteBuffer(&value, 1); }

// Reads four bytes little-endian, the reverse of WriteInt32; when fewer than four remain it
// answers false and leaves the value as it was.
bool ReadInt32(TStream* stream, int32_t& value) {
  uint8_t bytes[4];
  if (stream->Read(bytes, 4) != 4) return false;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  value = static_cast<int32_t>(v);
  return true;
}

bool ReadByte(TStream* stream, uint8_t& value) { return stream->Read(&value, 1) == 1; }

// Writes a placeholder length, then the body, then the body's true length from start.
template <typename Body>
void WriteWithLength(TStream* stream, Body body) {
  // The length is counted from start, so it includes its own four bytes: a 30-byte body is
  // recorded as 34. The stream must allow seeking back, and the position is restored to the end so
  // later writes follow the record.
  const int64_t start = stream->GetPosition();
  WriteInt32(stream, 0);
  body();
  const int64_t end = stream->GetPosition();
  stream->SetPosition(start);
  WriteInt32(stream, static_cast<int32_t>(end - start));
  stream->SetPosition(end);
}

// Seven bytes with no terminator; sizeof gives exactly these seven for both writing and comparing.
constexpr char kPVVSignature[7] = {'F', 'A', 'K', 'E', 'P', 'V', 'V'};

}  // namespace

// ---- FakeLayer ----

FakeLayer::FakeLayer() {
  // The counter is shared by every FakeLayer and starts at 1. D4 is derived from D1, so D1 = 3
  // gives D4 bytes 21 to 28.
  static std::atomic<uint32_t> next{1};
  GUID.D1 = next.fetch_add(1);
  GUID.D2 = 0xFA4E;
  GUID.D3 = 0x1A7E;
  for (int i = 0; i < 8; ++i) GUID.D4[i] = static_cast<uint8_t>(GUID.D1 * 7 + i);
}

// Only position and lock return to their defaults; the bitmap, id, name and other properties stay
// as they are.
void FakeLayer::Reset() {
  PosX = 0;
  PosY = 0;
  Locked = false;
}

void FakeLayer::Assign(TPVLayerServices& Source) {
  PosX = Source.GetPosX();
  PosY = Source.GetPosY();
  Locked = Source.GetLocked();
  // Without a source bitmap the layer keeps its own pixels.
  if (Source.GetBitmap()) Bitmap->Assign(Source.GetBitmap());
}

void FakeLayer::SaveToStream(TStream* Stream, bool WithBitmap) {
  // The field order here must match the reads in LoadFromStream.
  WriteWithLength(Stream, [&] {
    Stream->WriteBuffer(&GUID, sizeof(GUID));
    WriteInt32(Stream, PosX);
    WriteInt32(Stream, PosY);
    WriteByte(Stream, Locked ? 1 : 0);
    WriteByte(Stream, WithBitmap ? 1 : 0);
    if (WithBitmap) Bitmap->SaveRawToStream(Stream);
  });
}

void FakeLayer::LoadFromStream(TStream* Stream) {
  const int64_t start = Stream->GetPosition();
  int32_t length = 0;
  TGUID id;
  int32_t x = 0, y = 0;
  uint8_t locked = 0, hasBitmap = 0;
  // The reads stop at the first short one, so a cut record leaves the later locals at their zero
  // defaults.
  const bool read = ReadInt32(Stream, length) &&
                    Stream->Read(&id, sizeof(id)) == static_cast<int32_t>(sizeof(id)) &&
                    ReadInt32(Stream, x) && ReadInt32(Stream, y) && ReadByte(Stream, locked) &&
                    ReadByte(Stream, hasBitmap);
  if (read) {
    GUID = id;
    PosX = x;
    PosY = y;
    Locked = locked != 0;
    if (hasBitmap) Bitmap->LoadRawFromStream(Stream);
  }
  // A negative length counts as 0 and the end is clamped to the stream size; taking the larger of
  // end and the current position means the stream never moves back. Example: start 100, length 40,
  // size 120 gives 120.
  const int64_t end = std::min(start + std::max(length, 0), Stream->GetSize());
  Stream->SetPosition(std::max(end, Stream->GetPosition()));
}

// ---- FakePictavoView ----

FakePictavoView::FakePictavoView(platform::TComponent* AOwner) : TPVView(AOwner) {
  // With one layer from the start, CurrentLayer 0 always indexes a real layer.
  Layers.push_back(std::make_unique<FakeLayer>());
}

platform::TBitmap* FakePictavoView::GetTBitmap() {
  TPVBitmap* bitmap = GetPVBitmap();
  // Null unless the current bitmap wraps a platform bitmap.
  return bitmap->Location == pvTBitmap ? bitmap->Storage.WrappedTBitmap.get() : nullptr;
}

TPVBitmap* FakePictavoView::GetPVBitmap() {
  return ExternalBitmap ? ExternalBitmap : Layers[static_cast<size_t>(CurrentLayer)]->Bitmap.get();
}

void FakePictavoView::RemoveAlphaChannel(bool Merge) {
  GetPVBitmap()->RemoveAlphaChannel(Merge, GetBackground());
}

int32_t FakePictavoView::UnlockPaint() {
  // Only the unlock that brings the count to 0 updates: after two LockPaint calls, the first
  // unlock answers 1 without updating, the second answers 0 and updates. Unlocking at 0 does
  // nothing.
  if (PaintLock > 0 && --PaintLock == 0) Update();
  return PaintLock;
}

int32_t FakePictavoView::UnlockPaintSilently() {
  if (PaintLock > 0) --PaintLock;
  return PaintLock;
}

void FakePictavoView::Update() {
  if (UpdateLock == 0) ++UpdateCount;
}

TPVLayerServices* FakePictavoView::GetLayer(int32_t Index) {
  if (Index < 0 || Index >= GetLayersCount()) return nullptr;
  return Layers[static_cast<size_t>(Index)].get();
}

void FakePictavoView::SetCurrentLayer(int32_t Index) {
  // Out-of-range indices and the current index change nothing and notify no one.
  if (Index < 0 || Index >= GetLayersCount() || Index == CurrentLayer) return;
  CurrentLayer = Index;
  NotifyBitmapChanged();
  Update();
}

void FakePictavoView::LayersClear() {
  // The first layer object survives, with its id and bitmap; only its position and lock are reset.
  // The bitmap change is notified only when the current layer moved, but Update always runs.
  Layers.resize(1);
  Layers[0]->Reset();
  const bool changed = CurrentLayer != 0;
  CurrentLayer = 0;
  if (changed) NotifyBitmapChanged();
  Update();
}

int32_t FakePictavoView::LayersAdd() {
  auto layer = std::make_unique<FakeLayer>();
  const TPVBitmap* current = GetPVBitmap();
  // An empty current bitmap leaves the new layer's bitmap empty too.
  if (!current->IsEmpty())
    layer->Bitmap->Allocate(current->GetWidth(), current->GetHeight(), current->GetPixelFormat());
  Layers.push_back(std::move(layer));
  CurrentLayer = GetLayersCount() - 1;
  NotifyBitmapChanged();
  Update();
  return CurrentLayer;
}

void FakePictavoView::LayersMergeAll() {
  Calls.push_back("LayersMergeAll");
  LayersClear();
}

// Uses layer 0 even when another layer is current or an external bitmap is set.
void FakePictavoView::LayersDrawTo(TPVBitmap& Bitmap) { Bitmap.Assign(Layers[0]->Bitmap.get()); }

bool FakePictavoView::LoadLayersFromFile(const std::string& FileName) {
  Calls.push_back("LoadLayersFromFile " + FileName);
  return true;
}

bool FakePictavoView::LoadLayersFromStream(TStream*) {
  Calls.push_back("LoadLayersFromStream");
  return true;
}

void FakePictavoView::SaveSelectionToStream(TStream* Stream) {
  WriteByte(Stream, Selected ? 1 : 0);
  WriteInt32(Stream, GetPolySelCount());
  for (const TPoint& point : Polygon) {
    WriteInt32(Stream, point.x);
    WriteInt32(Stream, point.y);
  }
  TPVBitmap bits;
  // A mask with no bits per pixel, or one that fails to copy, is recorded as absent.
  const bool hasMask = SelectionMask.BitsPerPixel != 0 && bits.CopyFromMask(&SelectionMask);
  WriteByte(Stream, hasMask ? 1 : 0);
  if (hasMask) bits.SaveRawToStream(Stream);
}

bool FakePictavoView::LoadSelectionFromStream(TStream* Stream, int32_t Mode) {
  // Recorded even when the load below fails.
  LastSelectionMode = Mode;
  uint8_t selected = 0, hasMask = 0;
  int32_t count = 0;
  // Each point takes 8 bytes, so a count larger than the rest of the stream fails here before the
  // vector is allocated.
  if (!ReadByte(Stream, selected) || !ReadInt32(Stream, count) || count < 0 ||
      int64_t{count} * 8 > Stream->GetSize() - Stream->GetPosition())
    return false;
  std::vector<TPoint> points(static_cast<size_t>(count));
  for (TPoint& point : points)
    if (!ReadInt32(Stream, point.x) || !ReadInt32(Stream, point.y)) return false;
  if (!ReadByte(Stream, hasMask)) return false;
  if (hasMask) {
    TPVBitmap bits;
    if (!bits.LoadRawFromStream(Stream) || !bits.CopyToMask(SelectionMask)) return false;
  }
  // The flag and polygon change only after every read has succeeded.
  Selected = selected != 0;
  Polygon = std::move(points);
  Update();
  return true;
}

void FakePictavoView::UnlockUpdateSilently() {
  if (UpdateLock > 0) --UpdateLock;
}

void FakePictavoView::Blank() {
  TPVBitmap* bitmap = GetPVBitmap();
  // When allocation fails the bitmap is left as Allocate left it, unfilled.
  if (bitmap->Allocate(1, 1, pv24RGB)) bitmap->Fill(GetBackground());
}

void FakePictavoView::SetViewXY(int32_t X, int32_t Y) {
  ViewX = X;
  ViewY = Y;
}

// ---- FakePictavoVect ----

void FakePictavoVect::SaveToStreamPVV(TStream* Stream) {
  Stream->WriteBuffer(kPVVSignature, sizeof(kPVVSignature));
  WriteInt32(Stream, static_cast<int32_t>(Objects.size()));
  // The byte count matches the int32 length written just before it.
  Stream->WriteBuffer(Objects.data(), static_cast<int32_t>(Objects.size()));
}

bool FakePictavoVect::LoadFromStreamPVV(TStream* Stream) {
  char signature[sizeof(kPVVSignature)];
  int32_t length = 0;
  if (Stream->Read(signature, sizeof(signature)) != static_cast<int32_t>(sizeof(signature)) ||
      std::memcmp(signature, kPVVSignature, sizeof(signature)) != 0 || !ReadInt32(Stream, length) ||
      length < 0 || length > Stream->GetSize() - Stream->GetPosition())
    return false;
  std::string objects(static_cast<size_t>(length), '\0');
  if (Stream->Read(objects.data(), length) != length) return false;
  Objects = std::move(objects);
  return true;
}

void FakePictavoVect::SaveAllToStream(TStream* Stream, int32_t Codec) {
  LastCodec = Codec;
  // The offset placeholder is patched after the layers are written and is counted from start,
  // including itself: two 50-byte layer records give 4 + 4 + 100 = 108.
  const int64_t start = Stream->GetPosition();
  WriteInt32(Stream, 0);
  WriteInt32(Stream, GetLayersCount());
  for (auto& layer : Layers) layer->SaveToStream(Stream, true);
  const int64_t vectors = Stream->GetPosition();
  Stream->SetPosition(start);
  WriteInt32(Stream, static_cast<int32_t>(vectors - start));
  Stream->SetPosition(vectors);
  SaveToStreamPVV(Stream);
}

bool FakePictavoVect::LoadAllFromStream(TStream* Stream) {
  const int64_t start = Stream->GetPosition();
  int32_t offset = 0, count = 0;
  // At least one layer is required so CurrentLayer 0 stays valid; the upper bound caps allocation.
  if (!ReadInt32(Stream, offset) || !ReadInt32(Stream, count) || count < 1 || count > 1000)
    return false;
  std::vector<std::unique_ptr<FakeLayer>> layers;
  for (int32_t i = 0; i < count; ++i) {
    layers.push_back(std::make_unique<FakeLayer>());
    // A layer whose record fails to read keeps a fresh layer's defaults and its new id; this does
    // not fail the load.
    layers.back()->LoadFromStream(Stream);
  }
  // The PVV part is located through the offset, not through where the layer records ended.
  Stream->SetPosition(start + offset);
  if (!LoadFromStreamPVV(Stream)) return false;
  // Layers are replaced only after the PVV part has loaded, so a failing load leaves the view's
  // layers unchanged.
  Layers = std::move(layers);
  CurrentLayer = 0;
  NotifyBitmapChanged();
  return true;
}

bool FakePictavoVect::LoadFromFilePVV(const std::string& FileName) {
  Calls.push_back("LoadFromFilePVV " + FileName);
  // No file is opened; the outcome is whatever the test set.
  return FileLoadResult;
}

bool FakePictavoVect::LoadAllFromFile(const std::string& FileName) {
  Calls.push_back("LoadAllFromFile " + FileName);
  return FileLoadResult;
}

}  // namespace calmora::test

// Reading the vector-object (PVV) stream and the combined layers-and-objects stream: the whole
// stream is read aside first, and the view takes it in one step only when every part of it
// was sound. Also the file forms and the load without a vector view.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/load_save/view_page_limits.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/view/le_bytes.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_stream.h"

namespace calmora {

namespace {

// The records' block is inflated whole before it is parsed. No object set comes near this;
// a few packed bytes that claim more are refused, not given the memory.
constexpr int64_t kMaxRecordsBytes = int64_t{512} << 20;
constexpr int64_t kFirstGuess = 65536;

struct TInflateEnd {
  z_stream& z;
  ~TInflateEnd() { inflateEnd(&z); }
};

// The inflated records: filled by zlib, so never cleared first.
struct TRecordsBlock {
  std::unique_ptr<uint8_t[]> Data;
  int64_t Size = 0;
};

// The block from a memory stream's position to its end, when the stream is one of the two
// whose Read only copies from their block (so lending it reads what Read would); null for any
// other stream, which may deliver short or fail.
TCustomMemoryStream* LendingMemory(TStream* stream, const uint8_t*& data, int64_t& size) {
  const std::type_info& type = typeid(*stream);
  if (type != typeid(TPVMemStream) && type != typeid(TMemoryStream)) return nullptr;
  auto* memory = static_cast<TCustomMemoryStream*>(stream);
  const int64_t start = memory->GetPosition();
  size = std::max<int64_t>(0, memory->GetSize() - start);
  data = size > 0 ? static_cast<const uint8_t*>(memory->GetMemory()) + start : nullptr;
  return memory;
}

// The packed bytes from the stream's position to its end: lent by a memory stream, read into
// Copy through any other stream's own Read.
bool PackedRest(TStream* stream, std::vector<uint8_t>& copy, const uint8_t*& data,
                int64_t& size) {
  if (TCustomMemoryStream* memory = LendingMemory(stream, data, size)) {
    if (size > INT32_MAX) return false;
    // Where reading it would have left the stream, for a block that turns out damaged.
    if (size > 0) memory->SetPosition(memory->GetPosition() + size);
    return true;
  }
  TPVByteReader rest(stream);
  if (rest.Left() > INT32_MAX) return false;
  copy.resize(static_cast<size_t>(rest.Left()));
  if (!rest.Read(copy.data(), static_cast<int64_t>(copy.size()))) return false;
  data = copy.data();
  size = static_cast<int64_t>(copy.size());
  return true;
}

// Inflates the zlib block at the stream's position into Block and leaves the stream right
// after the block. The block must end as zlib blocks end (its check value read and right):
// a stream cut short is damaged even where every record happens to be complete. The object
// count that starts the block is checked as soon as it is out, so a block claiming more objects
// than a stream may hold is refused before the rest of it is inflated.
bool InflateRecords(TStream* stream, TRecordsBlock& block) {
  const int64_t start = stream->GetPosition();
  std::vector<uint8_t> copy;
  const uint8_t* packed = nullptr;
  int64_t packedSize = 0;
  if (!PackedRest(stream, copy, packed, packedSize)) return false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  const TInflateEnd end{z};
  z.next_in = const_cast<uint8_t*>(packed);
  z.avail_in = static_cast<uInt>(packedSize);
  // Records pack to a fifth of their size or less: one guess mostly holds them all, and
  // zlib then inflates in one call, without copying its window out between calls.
  int64_t capacity = std::clamp(8 * packedSize, kFirstGuess, kMaxRecordsBytes);
  block.Data = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(capacity));
  block.Size = 0;
  for (;;) {
    if (block.Size == capacity) {
      if (capacity >= kMaxRecordsBytes) return false;
      capacity = std::min(2 * capacity, kMaxRecordsBytes);
      auto larger = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(capacity));
      std::memcpy(larger.get(), block.Data.get(), static_cast<size_t>(block.Size));
      block.Data = std::move(larger);
    }
    z.next_out = block.Data.get() + block.Size;
    z.avail_out = static_cast<uInt>(capacity - block.Size);
    const int result = inflate(&z, Z_NO_FLUSH);
    block.Size = capacity - z.avail_out;
    if (block.Size >= 4) {
      TPVByteReader count(block.Data.get(), 4);
      if (const int32_t objects = count.ReadLE<int32_t>(); objects < 0 || objects > kPVVMaxObjects)
        return false;
    }
    if (result == Z_STREAM_END) break;
    // Z_BUF_ERROR with output room left means the input ran out before the block ended.
    if (result != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) return false;
  }
  stream->SetPosition(start + static_cast<int64_t>(z.total_in));
  return true;
}

}  // namespace

bool TPictavoVect::ReadPVVStream(TStream* Stream, TPVVScratchStream& Scratch) {
  // The signature and version are taken first, so a refused header leaves the stream 4 bytes
  // further on.
  uint8_t head[4] = {};
  if (Stream->Read(head, 4) != 4) return false;
  const uint8_t version = head[3];
  if (std::memcmp(head, kPVVSignature, 3) != 0 || version < kPVVFirstVersion ||
      version > kPVVVersion)
    return false;
  {
    TPVByteReader in(Stream);
    in.Skip(4);  // the length: what follows says where the stream ends
    Scratch.MeasureScale =
        version == kPVVFirstVersion ? in.ReadLE<int32_t>() : in.ReadLE<double>();
    if (in.Failed()) return false;
  }
  // A component of its own: a reader fills the parameters with what it read, and the view's
  // component writes with its parameters.
  TPictavoIO reader(nullptr);
  if (!ReadPVVBitmapEntries(Stream, version, reader, Scratch.Bitmaps)) return false;

  TRecordsBlock block;
  if (!InflateRecords(Stream, block)) return false;
  TPVByteReader in(block.Data.get(), block.Size);
  const int32_t count = in.ReadLE<int32_t>();
  // The count is checked against what the records' bytes can hold and against the cap before
  // room is reserved for that many records.
  if (count < 0 || count > kPVVMaxObjects || !in.CheckCount(count, PVVMinRecordBytes(version)))
    return false;
  TPVVRecordContext context;
  context.Version = version;
  context.Template = &NewObject;
  context.EntryCount = static_cast<int32_t>(Scratch.Bitmaps.size());
  context.Owner = this;
  Scratch.Records.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    if (!ReadPVVRecord(in, block.Data.get(), context, 0, Scratch.Records)) return false;
  return true;
}

int32_t TPictavoVect::AddScratchRecord(TPVVScratchRecord& Record) {
  // The record itself goes into the store: nothing read is copied again.
  const int32_t h = AddObject(std::move(Record.Obj));
  TPVVObject* obj = GetObject(h);
  if (obj->UserObject) obj->UserObject->Owner = this;
  // The block moves to the object, which frees it from now on; the scratch record lets go.
  if (Record.UserData) {
    obj->UserData = Record.UserData.release();
    obj->UserDataLen = Record.UserDataLen;
    Record.UserDataLen = 0;
  }
  return h;
}

void TPictavoVect::TakePVVStream(TPVVScratchStream& Scratch) {
  const bool shareBitmaps = ShareBitmaps;
  ShareBitmaps = true;
  // The template's bitmap is set aside and given back at the end, where it finds its entry
  // again when objects use the same picture. An entry the template alone uses is taken as it
  // stands: releasing it would free it anyway, so a copy would only cost time.
  std::vector<TPVVSharedBitmap>& table = SharedBitmapTable();
  std::unique_ptr<TPVBitmap> templateBitmap;
  if (TPVBitmap* own = GetSharedBitmap(NewObject.BitmapIndex)) {
    TPVVSharedBitmap& entry = table[static_cast<size_t>(NewObject.BitmapIndex)];
    if (entry.UseCount <= 1) {
      templateBitmap = std::move(entry.Bitmap);
      entry.UseCount = 0;
      NewObject.BitmapIndex = -1;
    } else {
      templateBitmap = std::make_unique<TPVBitmap>();
      templateBitmap->Assign(own);
      SetObjectBitmap(PVV_TEMPLATE, nullptr);
    }
  }
  // Loading saves no undo snapshot.
  const bool autoUndo = ObjAutoUndo;
  ObjAutoUndo = false;
  RemoveAllObjects();
  ObjAutoUndo = autoUndo;
  MeasureScale = Scratch.MeasureScale;

  table.clear();
  for (auto& bitmap : Scratch.Bitmaps) table.push_back(TPVVSharedBitmap{std::move(bitmap), 0});
  for (TPVVScratchRecord& record : Scratch.Records) AddScratchRecord(record);
  // The use counts are now the objects' own; an image nobody uses is let go.
  for (TPVVSharedBitmap& entry : table)
    if (entry.UseCount == 0) entry.Bitmap.reset();

  ShareBitmaps = shareBitmaps;
  if (templateBitmap) {
    // As SetObjectBitmap gives it back, but the kept bitmap itself fills a new entry.
    int32_t index = ShareBitmaps ? FindSharedBitmap(*templateBitmap) : -1;
    if (index >= 0) {
      ++table[static_cast<size_t>(index)].UseCount;
    } else {
      index = AllocSharedBitmapSlot();
      table[static_cast<size_t>(index)] = TPVVSharedBitmap{std::move(templateBitmap), 1};
    }
    NewObject.BitmapIndex = index;
  }
  Update();
}

bool TPictavoVect::LoadFromStreamPVV(TStream* Stream) {
  if (Stream == nullptr) return false;
  TPVVScratchStream scratch;
  try {
    if (!ReadPVVStream(Stream, scratch)) return false;
  } catch (const std::exception&) {
    return false;
  }
  TakePVVStream(scratch);
  return true;
}

int32_t TPictavoVect::ReadObject(TStream* Stream, uint8_t Version, bool WithBitmaps) {
  if (Stream == nullptr || Version < kPVVFirstVersion || Version > kPVVVersion) return PVV_NONE;
  std::vector<TPVVScratchRecord> records;
  const int64_t start = Stream->GetPosition();
  bool container = false;
  try {
    TPVVRecordContext context;
    context.Version = Version;
    context.Template = &NewObject;
    context.EntryCount = WithBitmaps ? SharedBitmapCount() : -1;
    context.Owner = this;
    // A memory stream's block is read where it lies; any other stream field by field. Either
    // way only the record's own bytes are taken, however much follows it.
    const uint8_t* block = nullptr;
    int64_t size = 0;
    const bool lent = LendingMemory(Stream, block, size) != nullptr;
    if (!lent) context.Source = Stream;
    TPVByteReader in = lent ? TPVByteReader(block, size) : TPVByteReader(Stream);
    if (!ReadPVVRecord(in, block, context, 0, records)) {
      Stream->SetPosition(start);
      return PVV_NONE;
    }
    // Read once the record proved sound, so its kind byte is there.
    uint8_t kind = 0;
    Stream->SetPosition(start + PVVKindOffset(Version));
    Stream->ReadBuffer(&kind, 1);
    container = kind == pvvkNone;
    Stream->SetPosition(start + in.Position());
  } catch (const std::exception&) {
    Stream->SetPosition(start);
    return PVV_NONE;
  }
  // A container adds nothing for itself, whatever it holds.
  if (!container) return AddScratchRecord(records[0]);
  for (TPVVScratchRecord& record : records) AddScratchRecord(record);
  return PVV_ALL;
}

void TPictavoVect::SaveAllToStream(TStream* Stream, int32_t Codec) {
  const int64_t start = Stream->GetPosition();
  TLEBytes word;
  word.Put<int32_t>(0);
  Stream->WriteBuffer(word.Bytes.data(), 4);
  SaveLayersToStream(Stream, Codec);
  const int64_t pvvStart = Stream->GetPosition();
  if (pvvStart > INT32_MAX) throw Exception("The layers are too large for a combined stream");
  word.Bytes.clear();
  word.Put(static_cast<int32_t>(pvvStart));
  Stream->SetPosition(start);
  Stream->WriteBuffer(word.Bytes.data(), 4);
  Stream->SetPosition(pvvStart);
  SaveToStreamPVV(Stream);
}

bool TPictavoVect::LoadAllFromStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  TPVVScratchStream scratch;
  try {
    const int64_t start = Stream->GetPosition();
    int32_t pvvStart = 0;
    {
      TPVByteReader in(Stream);
      pvvStart = in.ReadLE<int32_t>();
      if (in.Failed()) return false;
    }
    // The objects lie after the layers' header and inside the stream.
    if (pvvStart < start + 4 || pvvStart > Stream->GetSize()) return false;
    // The objects are read first and taken last, so that a refused part leaves both as they
    // were.
    Stream->SetPosition(pvvStart);
    if (!ReadPVVStream(Stream, scratch)) return false;
    const int64_t end = Stream->GetPosition();
    Stream->SetPosition(start + 4);
    if (!LoadLayersBefore(Stream, pvvStart)) return false;
    Stream->SetPosition(end);
  } catch (const std::exception&) {
    return false;
  }
  TakePVVStream(scratch);
  return true;
}

bool TPictavoVect::LoadFromFilePVV(const std::string& FileName) {
  try {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return LoadFromStreamPVV(&file);
  } catch (const std::exception&) {
    return false;
  }
}

bool TPictavoVect::LoadAllFromFile(const std::string& FileName) {
  try {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return LoadAllFromStream(&file);
  } catch (const std::exception&) {
    return false;
  }
}

bool LoadObjectsWithoutView(TStream* Stream, bool Combined, TPVBitmap& Bitmap) {
  TPictavoVect view(nullptr);
  if (Combined) {
    if (!view.LoadAllFromStream(Stream)) return false;
    view.LayersMergeAll();
    // The top layer alone is not the picture.
    if (view.GetLayersCount() != 1) return false;
  } else {
    if (!view.LoadFromStreamPVV(Stream)) return false;
    TRect extent;
    view.GetObjectsExtent(extent);
    TPVBitmap* page = view.GetPVBitmap();
    // Without objects there is no picture to give; a page larger than any image the library
    // reads is refused before it is asked for.
    if (page == nullptr || !ViewPageFits(extent.Right, extent.Bottom)) return false;
    if (!page->Allocate(extent.Right, extent.Bottom, pv24RGB)) return false;
    page->Fill(0xFFFFFF);
  }
  view.CopyObjectsToBack();
  return Bitmap.Assign(view.GetCurrentBitmap());
}

}  // namespace calmora

// CIFF, the heap structure of Canon's first raw files: texts, the image size, the embedded
// JPEGs (the smallest becomes the preview) and two records that make the maker note. Heaps
// nest; every sub-heap and record is taken only when it lies inside its parent, and nesting
// stops at kCIFFMostDepth, so a heap that contains itself ends instead of recursing forever.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/stream_peek.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/codecs/raw/raw_codec.h"

namespace calmora {

namespace {

constexpr int32_t kHeaderBytes = 14;
constexpr int64_t kMostEntriesPerFile = 16384;
constexpr int32_t kMostPreviewCandidates = 16;
constexpr int64_t kMostMakerNoteBytes = 1 << 20;

struct MakerRecord {
  uint16_t Tag = 0;
  uint32_t Length = 0;
  int64_t Position = 0;  // from the file's start
};

struct CIFFContext {
  TStream* Stream = nullptr;
  int64_t Base = 0;  // the stream position of the file's first byte
  int64_t Size = 0;  // the file's bytes from Base
  bool BigEndian = false;
  TIOParamsVals* Params = nullptr;
  std::vector<MakerRecord> Maker;
  int64_t PreviewPosition = -1;
  int32_t PreviewWidth = std::numeric_limits<int32_t>::max() - 1;
  int32_t PreviewHeight = std::numeric_limits<int32_t>::max() - 1;
  // Budgets over the whole file: heaps that point at each other, or at themselves, many
  // times over would otherwise multiply the work by the entries at every level.
  int64_t EntriesLeft = kMostEntriesPerFile;
  int32_t CandidatesLeft = kMostPreviewCandidates;
  int64_t MakerBytesLeft = kMostMakerNoteBytes;
};

// Count bytes at Position of the file; false when they are not all there.
bool ReadAt(CIFFContext& c, int64_t position, void* buffer, int64_t count) {
  if (position < 0 || count < 0 || position > c.Size - count) return false;
  if (c.Stream->Seek(c.Base + position, soBeginning) != c.Base + position) return false;
  TPVByteReader reader(c.Stream);
  return reader.Read(buffer, count);
}

uint32_t Number(const CIFFContext& c, const uint8_t* bytes, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    const int index = c.BigEndian ? i : size - 1 - i;
    value = value << 8 | bytes[index];
  }
  return value;
}

// The text up to the first zero byte, at most Length bytes.
std::string TextOf(const uint8_t* data, size_t length) {
  if (length == 0) return {};  // an empty record's data may be no block at all
  const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, length));
  return std::string(reinterpret_cast<const char*>(data),
                     end != nullptr ? static_cast<size_t>(end - data) : length);
}

// The JPEG's size, read alone; it becomes the candidate when smaller both ways than the best.
void NoteCIFFPreviewCandidate(CIFFContext& c, int64_t position) {
  if (c.Stream->Seek(c.Base + position, soBeginning) != c.Base + position) return;
  TIOParamsVals jpegParams(nullptr);
  TPVBitmap none;
  bool aborting = false;
  TPVProgressRecord quiet;
  quiet.Aborting = &aborting;
  try {
    ReadJPEGStream(c.Stream, nullptr, none, jpegParams, quiet, true, false, false, false, true,
                   false, -1, false);
  } catch (...) {
    return;
  }
  if (aborting || jpegParams.Width <= 0 || jpegParams.Height <= 0) return;
  if (jpegParams.Width < c.PreviewWidth && jpegParams.Height < c.PreviewHeight) {
    c.PreviewWidth = jpegParams.Width;
    c.PreviewHeight = jpegParams.Height;
    c.PreviewPosition = position;
  }
}

bool IsSubHeap(uint16_t type) {
  switch (type) {
    case 0x2800:
    case 0x2807:
    case 0x3000:
    case 0x3002:
    case 0x3003:
    case 0x3004:
    case 0x300A:
    case 0x300B: return true;
    default: return false;
  }
}

// The record's data, bounded by its length (texts are short; a long one is cut).
std::vector<uint8_t> RecordData(CIFFContext& c, int64_t position, uint32_t length) {
  constexpr uint32_t kLongestText = 4096;
  std::vector<uint8_t> data(std::min(length, kLongestText));
  if (!ReadAt(c, position, data.data(), static_cast<int64_t>(data.size()))) data.clear();
  return data;
}

void ParseCIFFHeap(CIFFContext& c, int64_t start, int64_t length, int32_t depth) {
  if (depth > kCIFFMostDepth || length < 6 || start < 0 || start > c.Size - length) return;
  uint8_t bytes[4];
  if (!ReadAt(c, start + length - 4, bytes, 4)) return;
  const int64_t directory = start + Number(c, bytes, 4);
  if (directory < start || directory > start + length - 6) return;
  if (!ReadAt(c, directory, bytes, 2)) return;
  int64_t count = std::min<int64_t>(Number(c, bytes, 2), kCIFFMostEntries);
  // Entries end before the directory offset at the heap's end.
  count = std::min<int64_t>(count, (start + length - 4 - directory - 2) / 10);
  for (int64_t i = 0; i < count && c.EntriesLeft > 0; ++i) {
    --c.EntriesLeft;
    const int64_t entryAt = directory + 2 + 10 * i;
    uint8_t entry[10];
    if (!ReadAt(c, entryAt, entry, 10)) return;
    const uint16_t rawType = static_cast<uint16_t>(Number(c, entry, 2));
    uint32_t dataLength = Number(c, entry + 2, 4);
    int64_t dataAt = start + Number(c, entry + 6, 4);
    if (rawType >= 0x4000) {
      dataAt = entryAt + 2;
      dataLength = 8;
    }
    // Inside the parent heap, or not at all.
    if (dataAt < start || dataLength > length || dataAt > start + length - dataLength) continue;
    const uint16_t type = rawType & 0x3FFF;
    TIOParamsVals& params = *c.Params;
    if (IsSubHeap(type)) {
      ParseCIFFHeap(c, dataAt, dataLength, depth + 1);
      continue;
    }
    switch (type) {
      case 0x0805: {
        const std::vector<uint8_t> data = RecordData(c, dataAt, dataLength);
        params.EXIF_ImageDescription = TextOf(data.data(), data.size());
        break;
      }
      case 0x080B: {
        const std::vector<uint8_t> data = RecordData(c, dataAt, dataLength);
        params.EXIF_Software = TextOf(data.data(), data.size());
        break;
      }
      case 0x080A: {
        const std::vector<uint8_t> data = RecordData(c, dataAt, dataLength);
        params.EXIF_Make = TextOf(data.data(), data.size());
        const size_t modelAt = std::min(data.size(), params.EXIF_Make.size() + 1);
        params.EXIF_Model = TextOf(data.data() + modelAt, data.size() - modelAt);
        break;
      }
      case 0x1810: {
        uint8_t sizes[8];
        if (dataLength >= 8 && ReadAt(c, dataAt, sizes, 8)) {
          params.EXIF_ExifImageWidth = static_cast<int32_t>(Number(c, sizes, 4));
          params.EXIF_ExifImageHeight = static_cast<int32_t>(Number(c, sizes + 4, 4));
        }
        break;
      }
      case 0x102A:
      case 0x102D:
        if (dataLength > c.MakerBytesLeft) break;
        c.MakerBytesLeft -= dataLength;
        c.Maker.push_back({static_cast<uint16_t>(type == 0x102A ? 4 : 1), dataLength, dataAt});
        break;
      case 0x2007:
      case 0x2008:
        if (c.CandidatesLeft-- > 0) NoteCIFFPreviewCandidate(c, dataAt);
        break;
      default: break;
    }
  }
}

void LoadCIFFPreview(CIFFContext& c) {
  TIOParamsVals& params = *c.Params;
  if (!params.EXIF_Bitmap) params.EXIF_Bitmap = std::make_unique<TPVBitmap>();
  params.EXIF_Bitmap->FreeImage(true);
  if (c.PreviewPosition < 0) return;
  if (c.Stream->Seek(c.Base + c.PreviewPosition, soBeginning) != c.Base + c.PreviewPosition) return;
  // The I/O component's own JPEG settings, into a record of the preview's own.
  TIOParamsVals jpegParams(nullptr);
  TPVBitmap preview;
  bool aborting = false;
  TPVProgressRecord quiet;
  quiet.Aborting = &aborting;
  try {
    ReadJPEGStream(c.Stream, nullptr, preview, jpegParams, quiet, false, false, true, false, true,
                   true, -1, false);
  } catch (...) {
    return;
  }
  if (!aborting) params.EXIF_Bitmap->Assign(&preview);
}

// The kept records as a little-endian TIFF directory of SHORT values: the count, the entries,
// then the values too long for an entry. A record of Length bytes holds Length div 2 SHORTs.
void BuildCIFFMakerNote(CIFFContext& c) {
  if (c.Maker.empty()) return;
  const auto count = static_cast<uint16_t>(std::min<size_t>(c.Maker.size(), 0xFFFF));
  std::vector<uint8_t> directory;
  std::vector<uint8_t> values;
  const auto put = [](std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(directory, count, 2);
  const uint32_t valuesStart = 2 + 12u * count;
  for (uint16_t i = 0; i < count; ++i) {
    const MakerRecord& record = c.Maker[i];
    const uint32_t shorts = record.Length / 2;
    std::vector<uint8_t> data(static_cast<size_t>(shorts) * 2);
    if (!ReadAt(c, record.Position, data.data(), static_cast<int64_t>(data.size())))
      std::fill(data.begin(), data.end(), 0);
    // The values follow the file's byte order; the directory is little-endian.
    if (c.BigEndian)
      for (size_t k = 0; k + 1 < data.size(); k += 2) std::swap(data[k], data[k + 1]);
    put(directory, record.Tag, 2);
    put(directory, 3, 2);
    put(directory, shorts, 4);
    if (data.size() <= 4) {
      data.resize(4, 0);
      directory.insert(directory.end(), data.begin(), data.end());
    } else {
      put(directory, valuesStart + static_cast<uint32_t>(values.size()), 4);
      values.insert(values.end(), data.begin(), data.end());
    }
  }
  TPVTagsHandler& note = c.Params->EXIF_MakerNote;
  note.Data.SetSize(0);
  note.Data.Write(directory.data(), static_cast<int32_t>(directory.size()));
  if (!values.empty()) note.Data.Write(values.data(), static_cast<int32_t>(values.size()));
  note.Data.SetPosition(0);
  note.ReadTags();
}

}  // namespace

bool ReadCIFFMetadata(TStream* Stream, TIOParamsVals& Params) {
  if (Stream == nullptr) return false;
  TStreamPositionKeeper keeper(Stream);
  CIFFContext c;
  c.Stream = Stream;
  c.Base = keeper.Start();
  c.Size = Stream->GetSize() - c.Base;
  c.Params = &Params;
  uint8_t header[kHeaderBytes];
  if (!ReadAt(c, 0, header, kHeaderBytes)) return false;
  const bool marked = std::memcmp(header + 6, "HEAPCCDR", 8) == 0;
  if (header[0] == 'I' && header[1] == 'I') {
    c.BigEndian = false;
  } else if (header[0] == 'M' && header[1] == 'M') {
    c.BigEndian = true;
  } else if (!marked) {
    return false;
  }
  const int64_t heapStart = Number(c, header + 2, 4);
  ParseCIFFHeap(c, heapStart, c.Size - heapStart, 0);
  LoadCIFFPreview(c);
  BuildCIFFMakerNote(c);
  return true;
}

}  // namespace calmora

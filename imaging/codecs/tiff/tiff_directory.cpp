// The chain walk and the tag accessors of one TIFF directory. Values of at most 4 bytes sit in
// the entry's value field, which was read as one 32-bit integer in file order: their first byte
// is the low byte for "II" and the high byte for "MM".
#include "imaging/codecs/tiff/tiff_directory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/tiff_tags.h"

namespace calmora {

namespace {

// Texts and blocks longer than this are not read (a count in a hostile file can claim 4 GB).
constexpr int64_t kLongestText = 0xFFFFF;

template <class T>
T ReadOrdered(TPVByteReader& reader, bool littleEndian) {
  return littleEndian ? reader.ReadLE<T>() : reader.ReadBE<T>();
}

// Byte I (0 to 3) of the value field in file order.
uint8_t ValueByte(const TIFFReadContext& Dir, const TTIFFEntry& Entry, int32_t I) {
  const int32_t shift = Dir.LittleEndian ? 8 * I : 24 - 8 * I;
  return static_cast<uint8_t>(Entry.Value >> shift);
}

// Short I (0 or 1) of the value field in file order.
uint16_t ValueShort(const TIFFReadContext& Dir, const TTIFFEntry& Entry, int32_t I) {
  const int32_t shift = Dir.LittleEndian ? 16 * I : 16 - 16 * I;
  return static_cast<uint16_t>(Entry.Value >> shift);
}

const TTIFFEntry* FindEntry(const TIFFReadContext& Dir, uint16_t Tag) {
  const int32_t index = FindTIFFTag(Dir, Tag);
  return index < 0 ? nullptr : &Dir.Tags[index];
}

// Data bytes of the entry: Count x the type's size (64-bit, so no count overflows).
int64_t EntryDataSize(const TTIFFEntry& Entry) {
  return int64_t{Entry.Count} * tiff::FieldTypeSize(Entry.Type);
}

}  // namespace

int64_t TIFFBytesFrom(const TIFFReadContext& Dir, int64_t Offset) {
  const int64_t position = Dir.StreamBase + Offset;
  const int64_t size = Dir.Stream->GetSize();
  return position < 0 || position >= size ? 0 : size - position;
}

bool ReadTIFFBytesAt(const TIFFReadContext& Dir, int64_t Offset, void* Buffer, int64_t Count) {
  if (Count < 0 || Offset < 0 || TIFFBytesFrom(Dir, Offset) < Count) return false;
  if (Count == 0) return true;
  if (Dir.Stream->Seek(Dir.StreamBase + Offset, soBeginning) != Dir.StreamBase + Offset)
    return false;
  TPVByteReader reader(Dir.Stream);
  return reader.Read(Buffer, Count);
}

int32_t FindTIFFTag(const TIFFReadContext& Dir, uint16_t Tag) {
  for (int32_t i = 0; i < Dir.TagCount; ++i)
    if (Dir.Tags[i].Tag == Tag) return i;
  return -1;
}

bool ReadTIFFDirectory(int32_t Index, uint32_t FirstOffset, TIFFReadContext& Dir, int32_t& Count) {
  Count = 0;
  bool loaded = false;
  std::unordered_set<uint32_t> seen;
  uint32_t offset = FirstOffset;
  const int64_t size = Dir.Stream->GetSize();
  while (offset != 0) {
    seen.insert(offset);
    const int64_t position = Dir.StreamBase + offset;
    if (position >= size || Dir.Stream->Seek(position, soBeginning) != position) break;
    TPVByteReader reader(Dir.Stream);
    const uint16_t entryCount = ReadOrdered<uint16_t>(reader, Dir.LittleEndian);
    if (reader.Failed() || entryCount == 0) break;
    // The entries must all be there, and at least one byte after them (the next offset).
    if (reader.Left() <= int64_t{entryCount} * tiff::kEntrySize) break;
    if (Count == Index) {
      Dir.Tags = std::make_unique<TTIFFEntry[]>(entryCount);
      Dir.TagCount = entryCount;
      for (int32_t i = 0; i < entryCount; ++i) {
        TTIFFEntry& entry = Dir.Tags[i];
        entry.Tag = ReadOrdered<uint16_t>(reader, Dir.LittleEndian);
        entry.Type = ReadOrdered<uint16_t>(reader, Dir.LittleEndian);
        entry.Count = ReadOrdered<uint32_t>(reader, Dir.LittleEndian);
        entry.Value = ReadOrdered<uint32_t>(reader, Dir.LittleEndian);
      }
      loaded = true;
    } else {
      reader.Skip(int64_t{entryCount} * tiff::kEntrySize);
    }
    uint32_t next = ReadOrdered<uint32_t>(reader, Dir.LittleEndian);  // 0 when cut short
    if (next < tiff::kHeaderSize || Dir.StreamBase + next >= size || seen.count(next) != 0)
      next = 0;
    ++Count;
    offset = next;
  }
  return loaded;
}

int64_t GetTIFFEntryValue(const TIFFReadContext& Dir, const TTIFFEntry& Entry) {
  if (Entry.Type == tiff::kTypeShort) return ValueShort(Dir, Entry, 0);
  return Entry.Value;
}

int64_t GetTIFFInt(const TIFFReadContext& Dir, uint16_t Tag, int64_t Default) {
  const TTIFFEntry* entry = FindEntry(Dir, Tag);
  if (entry == nullptr) return Default;
  if (entry->Type == tiff::kTypeByte) return ValueByte(Dir, *entry, 0);
  return GetTIFFEntryValue(Dir, *entry);
}

int64_t GetTIFFEntryIntAt(const TIFFReadContext& Dir, const TTIFFEntry& Entry, int32_t Index) {
  if (Index < 0 || static_cast<uint32_t>(Index) >= Entry.Count) return 0;
  if (Entry.Type == tiff::kTypeLong) {
    if (Entry.Count == 1) return Entry.Value;
    uint8_t bytes[4];
    if (!ReadTIFFBytesAt(Dir, int64_t{Entry.Value} + 4 * int64_t{Index}, bytes, 4)) return 0;
    TPVByteReader reader(bytes, 4);
    return ReadOrdered<uint32_t>(reader, Dir.LittleEndian);
  }
  if (Entry.Type == tiff::kTypeShort) {
    if (Entry.Count <= 2) return ValueShort(Dir, Entry, Index);
    uint8_t bytes[2];
    if (!ReadTIFFBytesAt(Dir, int64_t{Entry.Value} + 2 * int64_t{Index}, bytes, 2)) return 0;
    TPVByteReader reader(bytes, 2);
    return ReadOrdered<uint16_t>(reader, Dir.LittleEndian);
  }
  return 0;
}

int64_t GetTIFFIntAt(const TIFFReadContext& Dir, uint16_t Tag, int32_t Index) {
  const TTIFFEntry* entry = FindEntry(Dir, Tag);
  return entry == nullptr ? 0 : GetTIFFEntryIntAt(Dir, *entry, Index);
}

bool GetTIFFEntryBytes(const TIFFReadContext& Dir, const TTIFFEntry& Entry, int64_t MaxBytes,
                       std::vector<uint8_t>& Bytes) {
  const int64_t size = EntryDataSize(Entry);
  Bytes.clear();
  if (size > MaxBytes) return false;
  if (size <= 4) {
    for (int32_t i = 0; i < size; ++i) Bytes.push_back(ValueByte(Dir, Entry, i));
    return true;
  }
  if (TIFFBytesFrom(Dir, Entry.Value) < size) return false;
  Bytes.resize(static_cast<size_t>(size));
  if (ReadTIFFBytesAt(Dir, Entry.Value, Bytes.data(), size)) return true;
  Bytes.clear();
  return false;
}

int32_t GetTIFFIntArray(const TIFFReadContext& Dir, uint16_t Tag, std::vector<uint32_t>& Array) {
  Array.clear();
  const TTIFFEntry* entry = FindEntry(Dir, Tag);
  if (entry == nullptr || entry->Count == 0) return 0;
  if (entry->Type != tiff::kTypeShort && entry->Type != tiff::kTypeLong) return 0;
  if (entry->Count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return 0;
  std::vector<uint8_t> bytes;
  if (!GetTIFFEntryBytes(Dir, *entry, std::numeric_limits<int64_t>::max(), bytes)) return 0;
  TPVByteReader reader(bytes.data(), static_cast<int64_t>(bytes.size()));
  Array.resize(entry->Count);
  for (uint32_t& value : Array)
    value = entry->Type == tiff::kTypeShort ? ReadOrdered<uint16_t>(reader, Dir.LittleEndian)
                                            : ReadOrdered<uint32_t>(reader, Dir.LittleEndian);
  return static_cast<int32_t>(Array.size());
}

double GetTIFFRationalAt(const TIFFReadContext& Dir, uint16_t Tag, int32_t Index) {
  const TTIFFEntry* entry = FindEntry(Dir, Tag);
  if (entry == nullptr || Index < 0 || static_cast<uint32_t>(Index) >= entry->Count) return 0.0;
  // A whole number some writers store as SHORT or LONG is that number; any other type holds no
  // rational, and its value field is no offset to read one from.
  if (entry->Type == tiff::kTypeShort || entry->Type == tiff::kTypeLong)
    return static_cast<double>(GetTIFFEntryIntAt(Dir, *entry, Index));
  if (entry->Type != tiff::kTypeRational && entry->Type != tiff::kTypeSRational) return 0.0;
  uint8_t bytes[8];
  if (!ReadTIFFBytesAt(Dir, int64_t{entry->Value} + 8 * int64_t{Index}, bytes, 8)) return 0.0;
  TPVByteReader reader(bytes, 8);
  const int32_t numerator = ReadOrdered<int32_t>(reader, Dir.LittleEndian);
  int32_t denominator = ReadOrdered<int32_t>(reader, Dir.LittleEndian);
  if (denominator == 0) denominator = 1;
  return static_cast<double>(numerator) / denominator;
}

double GetTIFFRational(const TIFFReadContext& Dir, uint16_t Tag) {
  return GetTIFFRationalAt(Dir, Tag, 0);
}

std::vector<uint8_t> GetTIFFBlock(const TIFFReadContext& Dir, uint16_t Tag) {
  std::vector<uint8_t> bytes;
  const TTIFFEntry* entry = FindEntry(Dir, Tag);
  if (entry == nullptr) return bytes;
  TTIFFEntry asBytes = *entry;
  asBytes.Type = tiff::kTypeByte;  // the count is taken as bytes whatever the type
  GetTIFFEntryBytes(Dir, asBytes, std::numeric_limits<int32_t>::max(), bytes);
  return bytes;
}

std::string GetTIFFInlineText(const TIFFReadContext& Dir, uint16_t Tag) {
  const TTIFFEntry* entry = FindEntry(Dir, Tag);
  if (entry == nullptr || entry->Count == 0 || entry->Count > kLongestText) return {};
  TTIFFEntry asBytes = *entry;
  asBytes.Type = tiff::kTypeByte;
  std::vector<uint8_t> bytes;
  GetTIFFEntryBytes(Dir, asBytes, kLongestText, bytes);
  return std::string(bytes.begin(), bytes.end());
}

std::string GetTIFFText(const TIFFReadContext& Dir, uint16_t Tag) {
  const TTIFFEntry* entry = FindEntry(Dir, Tag);
  if (entry == nullptr || entry->Count == 0 || entry->Count > kLongestText) return {};
  if (entry->Type != tiff::kTypeASCII && entry->Type != tiff::kTypeByte &&
      entry->Type != tiff::kTypeUndefined)
    return {};
  std::string text = GetTIFFInlineText(Dir, Tag);
  if (entry->Count > 4) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
  }
  return text;
}

std::string GetTIFFTrimmedText(const TIFFReadContext& Dir, uint16_t Tag) {
  std::string text = GetTIFFText(Dir, Tag);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::u16string GetTIFFWideText(const TIFFReadContext& Dir, uint16_t Tag) {
  const TTIFFEntry* entry = FindEntry(Dir, Tag);
  // The characters are stored as bytes; an entry of any other type holds no such text.
  if (entry == nullptr || (entry->Type != tiff::kTypeByte && entry->Type != tiff::kTypeUndefined))
    return {};
  // Up to 4 bytes (a character and its zero, or two characters) sit in the value field.
  std::vector<uint8_t> bytes;
  if (!GetTIFFEntryBytes(Dir, *entry, kLongestText, bytes)) return {};
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

std::string FormatVersionBytes(const std::string& Text) {
  std::string result;
  for (const char c : Text) {
    if (!result.empty()) result += '.';
    result += std::to_string(static_cast<uint8_t>(c));
  }
  return result;
}

}  // namespace calmora

// The texts the TIFF reader takes from the main directory, as tables from tag to parameter
// field, and the maker note rebuilt as a little-endian directory of its own.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/codecs/tiff/tiff_directory.h"
#include "imaging/codecs/tiff/tiff_reader.h"
#include "imaging/codecs/tiff/tiff_reader_tags.h"
#include "imaging/codecs/tiff/tiff_tags.h"
#include "imaging/core/dpi_globals.h"

namespace calmora {

namespace {

using namespace tiff;

template <class Field>
struct TTagField {
  uint16_t Tag;
  Field TIOParamsVals::*Member;
};

constexpr TTagField<std::string> kMainTexts[] = {
    {kTagDocumentName, &TIOParamsVals::TIFF_DocumentName},
    {kTagImageDescription, &TIOParamsVals::TIFF_ImageDescription},
    {kTagPageName, &TIOParamsVals::TIFF_PageName},
    {kTagMake, &TIOParamsVals::EXIF_Make},
    {kTagModel, &TIOParamsVals::EXIF_Model},
    {kTagDateTime, &TIOParamsVals::EXIF_DateTime},
    {kTagSoftware, &TIOParamsVals::EXIF_Software},
    {kTagArtist, &TIOParamsVals::EXIF_Artist},
    {kTagCopyright, &TIOParamsVals::EXIF_Copyright},
};

constexpr TTagField<std::u16string> kMainWideTexts[] = {
    {kTagXPTitle, &TIOParamsVals::EXIF_XPTitle},
    {kTagXPComment, &TIOParamsVals::EXIF_XPComment},
    {kTagXPAuthor, &TIOParamsVals::EXIF_XPAuthor},
    {kTagXPKeywords, &TIOParamsVals::EXIF_XPKeywords},
    {kTagXPSubject, &TIOParamsVals::EXIF_XPSubject},
};

// An entry's values put into little-endian order, each number by the width of its type, so
// that the handler holds a little-endian directory whatever the file's order; bytes, texts and
// undefined data stay as they are.
void ValuesToLittleEndian(uint8_t* data, int64_t size, uint16_t type, bool littleEndian) {
  const uint32_t width = FieldNumberWidth(type);
  if (littleEndian || width == 1) return;
  for (int64_t at = 0; at + width <= size; at += width) std::reverse(data + at, data + at + width);
}

// A maker-note entry's value field (in host order as read) with the values it holds inline put
// into little-endian order: the four bytes in the file's order, converted, read back.
uint32_t LittleEndianValueField(uint32_t value, uint16_t type, bool littleEndian) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(value >> (littleEndian ? 8 * i : 8 * (3 - i)));
  ValuesToLittleEndian(bytes, sizeof bytes, type, littleEndian);
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

void PutLE16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

int32_t TruncToInt32(double Value) {
  if (!(Value == Value)) return 0;
  const double t = std::trunc(Value);
  if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

void ReadTIFFTextTags(const TIFFReadContext& Dir, TIOParamsVals& Params) {
  for (const auto& field : kMainTexts) Params.*field.Member = GetTIFFTrimmedText(Dir, field.Tag);
  for (const auto& field : kMainWideTexts) Params.*field.Member = GetTIFFWideText(Dir, field.Tag);
}

void ReadTIFFMakerNote(const TIFFReadContext& Dir, TIOParamsVals& Params) {
  TPVTagsHandler& handler = Params.EXIF_MakerNote;
  handler.Data.Clear();
  struct Rebuild {
    TPVTagsHandler& Handler;
    ~Rebuild() { Handler.ReadTags(); }
  } rebuild{handler};

  const int32_t index = FindTIFFTag(Dir, kTagMakerNote);
  if (index < 0) return;
  const TTIFFEntry& note = Dir.Tags[index];
  const int64_t available = TIFFBytesFrom(Dir, note.Value);
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(note.Count, available)));
  if (buffer.size() < 2 || !ReadTIFFBytesAt(Dir, note.Value, buffer.data(), buffer.size())) return;

  TPVByteReader reader(buffer.data(), static_cast<int64_t>(buffer.size()));
  const auto readU16 = [&] {
    return Dir.LittleEndian ? reader.ReadLE<uint16_t>() : reader.ReadBE<uint16_t>();
  };
  const auto readU32 = [&] {
    return Dir.LittleEndian ? reader.ReadLE<uint32_t>() : reader.ReadBE<uint32_t>();
  };
  const uint16_t n = readU16();
  // The count word and n entries must all be in the note.
  if (n > 256 || !reader.CheckCount(n, kEntrySize)) return;

  const int64_t streamSize = Dir.Stream->GetSize();
  std::vector<uint8_t> out(2 + size_t{kEntrySize} * n, 0);
  uint16_t copied = 0;
  for (uint16_t i = 0; i < n; ++i) {
    TTIFFEntry entry;
    entry.Tag = readU16();
    entry.Type = readU16();
    entry.Count = readU32();
    entry.Value = readU32();
    if (entry.Type > kLastFieldType) return;  // not a directory: no maker note at all
    const int64_t dataSize = int64_t{entry.Count} * FieldTypeSize(entry.Type);
    const bool inEntry = dataSize <= 4;
    const bool fits = inEntry || TIFFBytesFrom(Dir, entry.Value) >= dataSize;
    // Entries may all point at the same bytes; the copies together stay within the file's size.
    const bool room = inEntry || int64_t(out.size()) + dataSize <= streamSize + 2 + 12 * n;
    if (!fits || !room || entry.Count >= streamSize || entry.Value == 0) continue;
    uint32_t value = LittleEndianValueField(entry.Value, entry.Type, Dir.LittleEndian);
    if (!inEntry) {
      const size_t at = out.size();
      out.resize(at + static_cast<size_t>(dataSize));
      if (!ReadTIFFBytesAt(Dir, entry.Value, out.data() + at, dataSize)) {
        out.resize(at);
        continue;
      }
      ValuesToLittleEndian(out.data() + at, dataSize, entry.Type, Dir.LittleEndian);
      value = static_cast<uint32_t>(at);
    }
    const size_t slot = 2 + size_t{kEntrySize} * copied;
    PutLE16(out, slot, entry.Tag);
    PutLE16(out, slot + 2, entry.Type);
    PutLE32(out, slot + 4, entry.Count);
    PutLE32(out, slot + 8, value);
    ++copied;
  }
  PutLE16(out, 0, copied);
  handler.Data.Write(out.data(), static_cast<int32_t>(out.size()));
  handler.Data.Seek(0, soBeginning);
}

}  // namespace calmora

// The EXIF and GPS directories (and the colour tags of the main one) into the record, through
// the table of EXIF fields: each field read only from an entry of a type and count that can
// hold it, with all its data inside the block, and marked in the record as read, so that a
// save writes back what the file held (a 0 included) and nothing else.
#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/codecs/tiff/tiff_directory.h"
#include "imaging/codecs/tiff/tiff_exif_fields.h"
#include "imaging/codecs/tiff/tiff_reader_tags.h"
#include "imaging/codecs/tiff/tiff_tags.h"

namespace calmora {

namespace {

using namespace tiff;
using Id = TParamsFieldId;

// The entry of Tag when it has Count values (0: any number but none) of one of the types and
// all its data lies inside the block; an entry that claims more than the block holds is no
// value at all.
const TTIFFEntry* EntryOf(const TIFFReadContext& dir, uint16_t tag,
                          std::initializer_list<uint16_t> types, uint32_t count) {
  const int32_t index = FindTIFFTag(dir, tag);
  if (index < 0) return nullptr;
  const TTIFFEntry& entry = dir.Tags[index];
  if (count == 0 ? entry.Count == 0 : entry.Count != count) return nullptr;
  if (std::find(types.begin(), types.end(), entry.Type) == types.end()) return nullptr;
  const int64_t size = int64_t{entry.Count} * FieldTypeSize(entry.Type);
  if (size > 4 && TIFFBytesFrom(dir, entry.Value) < size) return nullptr;
  return &entry;
}

// The entry's values as unsigned integers of its type's size, in file order.
template <class T>
std::optional<std::vector<T>> Values(const TIFFReadContext& dir, const TTIFFEntry& entry,
                                     uint32_t count) {
  std::vector<uint8_t> bytes;
  if (!GetTIFFEntryBytes(dir, entry, int64_t{count} * int64_t{sizeof(T)}, bytes) ||
      bytes.size() < count * sizeof(T))
    return std::nullopt;
  TPVByteReader reader(bytes.data(), static_cast<int64_t>(bytes.size()));
  std::vector<T> values(count);
  for (T& value : values)
    value = dir.LittleEndian ? reader.ReadLE<T>() : reader.ReadBE<T>();
  return values;
}

// One integer, stored in any integer type (the standard's SHORT, a LONG, or the single
// UNDEFINED byte of file source and scene type; earlier files of ours wrote those as SHORT).
std::optional<int32_t> Integer(const TIFFReadContext& dir, uint16_t tag) {
  const TTIFFEntry* entry = EntryOf(
      dir, tag,
      {kTypeByte, kTypeShort, kTypeLong, kTypeSByte, kTypeUndefined, kTypeSShort, kTypeSLong}, 1);
  if (entry == nullptr) return std::nullopt;
  switch (FieldTypeSize(entry->Type)) {
    case 1:
      if (const auto v = Values<uint8_t>(dir, *entry, 1)) return v->front();
      return std::nullopt;
    case 2:
      if (const auto v = Values<uint16_t>(dir, *entry, 1)) return v->front();
      return std::nullopt;
    default:
      if (const auto v = Values<uint32_t>(dir, *entry, 1)) return static_cast<int32_t>(v->front());
      return std::nullopt;
  }
}

// Count rationals of an entry, RATIONAL or SRATIONAL alike; none when a denominator is 0 (no
// value at all, not a division by 1), or when a field that cannot be negative holds a negative
// signed one.
std::optional<std::vector<double>> Rationals(const TIFFReadContext& dir, uint16_t tag,
                                             uint32_t count, TExifStorage storage) {
  const TTIFFEntry* entry = EntryOf(dir, tag, {kTypeRational, kTypeSRational}, count);
  if (entry == nullptr) return std::nullopt;
  const std::optional<std::vector<uint32_t>> words = Values<uint32_t>(dir, *entry, 2 * count);
  if (!words) return std::nullopt;
  std::vector<double> values;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t numerator = (*words)[2 * i], denominator = (*words)[2 * i + 1];
    if (denominator == 0) return std::nullopt;
    if (entry->Type == kTypeSRational)
      values.push_back(double(int32_t(numerator)) / double(int32_t(denominator)));
    else
      values.push_back(double(numerator) / double(denominator));
    if (storage == TExifStorage::kRational && values.back() < 0) return std::nullopt;
  }
  return values;
}

// A text of any length in ASCII (or bytes), without the zeros that end it.
std::optional<std::string> Text(const TIFFReadContext& dir, uint16_t tag) {
  if (EntryOf(dir, tag, {kTypeASCII, kTypeByte, kTypeUndefined}, 0) == nullptr)
    return std::nullopt;
  return GetTIFFTrimmedText(dir, tag);
}

// Exactly Count bytes of a fixed-size text or byte field, as stored.
std::optional<std::string> FixedBytes(const TIFFReadContext& dir, uint16_t tag, uint32_t count,
                                      std::initializer_list<uint16_t> types) {
  if (EntryOf(dir, tag, types, count) == nullptr) return std::nullopt;
  return GetTIFFInlineText(dir, tag);
}

// A GPS reference: one character, with or without its zero (count 2 or 1).
std::optional<std::string> Reference(const TIFFReadContext& dir, uint16_t tag) {
  for (const uint32_t count : {2u, 1u})
    if (EntryOf(dir, tag, {kTypeASCII}, count) != nullptr) return GetTIFFInlineText(dir, tag);
  return std::nullopt;
}

// The value read into the field and its mark set; otherwise the field's reset value (-1 for
// those whose 0 is a value, such as "auto" exposure) and no mark.
template <class Field>
void Store(TIOParamsVals& params, const TExifField<Field>& field, std::optional<Field> value) {
  if (!value) {
    params.ResetField(field.Id);
    return;
  }
  params.*field.Member = *value;
  params.SetFieldRead(field.Id);
}

std::optional<double> Read(const TIFFReadContext& dir, const TExifField<double>& field) {
  const auto values = Rationals(dir, field.Tag, 1, field.Storage);
  if (!values) return std::nullopt;
  return values->front();
}

std::optional<int32_t> Read(const TIFFReadContext& dir, const TExifField<int32_t>& field) {
  return Integer(dir, field.Tag);
}

std::optional<std::string> Read(const TIFFReadContext& dir, const TExifField<std::string>& field) {
  switch (field.Storage) {
    case TExifStorage::kVersion:
      return FixedBytes(dir, field.Tag, 4, {kTypeUndefined, kTypeASCII, kTypeByte});
    case TExifStorage::kReference:
      return Reference(dir, field.Tag);
    default:
      return Text(dir, field.Tag);
  }
}

// An array field of N rationals, read whole or not at all.
template <size_t N>
std::optional<TDoubleArray<N>> Read(const TIFFReadContext& dir,
                                    const TExifField<TDoubleArray<N>>& field) {
  const auto values = Rationals(dir, field.Tag, N, field.Storage);
  if (!values) return std::nullopt;
  TDoubleArray<N> array;
  std::copy(values->begin(), values->end(), array.begin());
  return array;
}

// Every field of the table that belongs to Directory.
void ReadTableFields(const TIFFReadContext& dir, TIOParamsVals& params, TExifDirectory directory) {
  exif_fields::ForEachField([&](const auto& field) {
    if (field.Directory == directory) Store(params, field, Read(dir, field));
  });
}

// ISO speeds: SHORT (or LONG) values, of which the record keeps the first two.
void ReadISOSpeedRatings(const TIFFReadContext& dir, TIOParamsVals& params) {
  const TTIFFEntry* iso = EntryOf(dir, kTagISOSpeedRatings, {kTypeShort, kTypeLong}, 0);
  for (int32_t i = 0; i < 2; ++i)
    params.SetEXIF_ISOSpeedRatings(
        i, iso != nullptr ? static_cast<int32_t>(GetTIFFEntryIntAt(dir, *iso, i)) : 0);
  params.SetFieldRead(Id::kEXIF_ISOSpeedRatings, iso != nullptr);
}

// A comment in the UNICODE character code is UTF-16 in the file's byte order. The record keeps
// it little-endian, the order every file of ours is written in, and without the zero
// characters that end it: whole characters, since a zero byte is half of "B" (42 00).
std::string LittleEndianUTF16(const std::string& stored, bool littleEndian) {
  std::string text = stored.substr(0, stored.size() / 2 * 2);
  if (!littleEndian)
    for (size_t i = 0; i < text.size(); i += 2) std::swap(text[i], text[i + 1]);
  while (text.size() >= 2 && text[text.size() - 1] == '\0' && text[text.size() - 2] == '\0')
    text.resize(text.size() - 2);
  return text;
}

// The user comment: an 8-byte character code, then the comment, in bytes of any text type.
void ReadUserComment(const TIFFReadContext& dir, TIOParamsVals& params) {
  const std::string comment = GetTIFFText(dir, kTagUserComment);
  params.EXIF_UserCommentCode = comment.substr(0, 8);
  params.EXIF_UserComment = comment.size() > 8 ? comment.substr(8) : std::string();
  // The code up to its zeros: "UNICODE" and its zero byte.
  if (params.EXIF_UserCommentCode.c_str() != std::string_view("UNICODE")) return;
  const std::string stored = GetTIFFInlineText(dir, kTagUserComment);
  params.EXIF_UserComment =
      stored.size() > 8 ? LittleEndianUTF16(stored.substr(8), dir.LittleEndian) : std::string();
}

bool AnyGPSFieldRead(const TIOParamsVals& params) {
  for (auto field = size_t(Id::kEXIF_GPSVersionID); field <= size_t(Id::kEXIF_GPSDateStamp);
       ++field)
    if (params.WasFieldRead(static_cast<Id>(field))) return true;
  return false;
}

// The version every GPS directory names; a directory that forgot it still holds its data.
constexpr char kStandardGPSVersion[] = "2.2.0.0";

}  // namespace

void ReadTIFFColourTags(const TIFFReadContext& Dir, TIOParamsVals& Params) {
  ReadTableFields(Dir, Params, TExifDirectory::kMain);
}

void ReadTIFFExifTags(const TIFFReadContext& Dir, TIOParamsVals& Params) {
  ReadTableFields(Dir, Params, TExifDirectory::kExif);
  ReadISOSpeedRatings(Dir, Params);
  ReadUserComment(Dir, Params);
}

void ReadTIFFGPSTags(const TIFFReadContext& Dir, TIOParamsVals& Params) {
  ReadTableFields(Dir, Params, TExifDirectory::kGPS);
  // The altitude reference is a byte (0 above sea level, 1 below), kept as its decimal text.
  const std::optional<int32_t> altitudeRef = Integer(Dir, kTagGPSAltitudeRef);
  Params.EXIF_GPSAltitudeRef = altitudeRef ? std::to_string(*altitudeRef) : std::string();
  Params.SetFieldRead(Id::kEXIF_GPSAltitudeRef, altitudeRef.has_value());

  const std::optional<std::string> version =
      FixedBytes(Dir, kTagGPSVersionID, 4, {kTypeByte, kTypeUndefined});
  Params.SetFieldRead(Id::kEXIF_GPSVersionID, version.has_value());
  if (version)
    Params.EXIF_GPSVersionID = FormatVersionBytes(*version);
  else
    Params.EXIF_GPSVersionID = AnyGPSFieldRead(Params) ? kStandardGPSVersion : "";
}

}  // namespace calmora

// Walking a TIFF's chain of directories and reading tag values out of one directory. Every
// offset and count comes from the file and is checked against the bytes the stream holds
// before anything is allocated or read: a value that does not fit reads as absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/metadata/tiff_read_context.h"

namespace calmora {

// Index of the first entry with Tag, or -1.
int32_t FindTIFFTag(const TIFFReadContext& Dir, uint16_t Tag);

// Walks the chain from FirstOffset (offsets count from Dir.StreamBase), loading directory
// number Index into Dir (its entries in host order) and counting every directory of the chain
// into Count. The walk ends at an entry count of 0, a directory whose entries do not fit in the
// stream, a next offset below 8, past the end or met before (so A -> B -> A ends). True when
// directory Index was loaded.
bool ReadTIFFDirectory(int32_t Index, uint32_t FirstOffset, TIFFReadContext& Dir, int32_t& Count);

// The single value an entry holds: BYTE its first byte, SHORT its first short, any other type
// the 32-bit value field (for a multi-value tag, the offset).
int64_t GetTIFFInt(const TIFFReadContext& Dir, uint16_t Tag, int64_t Default);
int64_t GetTIFFEntryValue(const TIFFReadContext& Dir, const TTIFFEntry& Entry);
// Element Index of a SHORT or LONG array, in or out of the entry; 0 for other types and for an
// index at or past the count or past the stream's end.
int64_t GetTIFFIntAt(const TIFFReadContext& Dir, uint16_t Tag, int32_t Index);
int64_t GetTIFFEntryIntAt(const TIFFReadContext& Dir, const TTIFFEntry& Entry, int32_t Index);
// All elements of a SHORT or LONG array tag; the count, 0 (and an empty array) when the tag is
// absent, of another type, or its values do not lie inside the stream.
int32_t GetTIFFIntArray(const TIFFReadContext& Dir, uint16_t Tag, std::vector<uint32_t>& Array);
// Numerator / denominator (signed 32-bit each; a zero denominator counts as 1); a SHORT or LONG
// element as itself; 0.0 when absent, of another type, Index is not below the count, or the
// value lies outside the stream.
double GetTIFFRational(const TIFFReadContext& Dir, uint16_t Tag);
double GetTIFFRationalAt(const TIFFReadContext& Dir, uint16_t Tag, int32_t Index);
// Count bytes of the tag (whatever its type): from the value field when they fit in 4 bytes,
// else from the offset. Empty when absent or outside the stream.
std::vector<uint8_t> GetTIFFBlock(const TIFFReadContext& Dir, uint16_t Tag);
// Bytes of an entry's data: Count x the type's size, in the entry or at its offset. False when
// they lie outside the stream or exceed MaxBytes.
bool GetTIFFEntryBytes(const TIFFReadContext& Dir, const TTIFFEntry& Entry, int64_t MaxBytes,
                       std::vector<uint8_t>& Bytes);
// Texts: counts 1 to 4 through GetTIFFInlineText, longer ones (up to 1,048,575 bytes) read at
// the offset with trailing zero bytes removed. Only ASCII, BYTE and UNDEFINED entries hold a
// text's bytes; the count of any other type is no length in bytes, nor its value field (a
// number, or an offset to numbers) any text: empty.
std::string GetTIFFText(const TIFFReadContext& Dir, uint16_t Tag);
// GetTIFFText without the zero bytes that end it, whatever its length.
std::string GetTIFFTrimmedText(const TIFFReadContext& Dir, uint16_t Tag);
// Exactly Count characters from the value field in file order, a terminating zero included;
// counts above 4 are read at the offset.
std::string GetTIFFInlineText(const TIFFReadContext& Dir, uint16_t Tag);
// Count bytes of UTF-16LE (whatever the file's byte order) as Count / 2 characters, without the
// zero characters that end them: from the value field when they fit in 4 bytes, else from the
// offset. Empty when absent, not of type BYTE or UNDEFINED, or outside the stream.
std::u16string GetTIFFWideText(const TIFFReadContext& Dir, uint16_t Tag);
// The characters of Text as decimal numbers joined by "." (bytes 2, 2, 0, 0 give "2.2.0.0").
std::string FormatVersionBytes(const std::string& Text);

// Count bytes at Offset from the TIFF header into Buffer; false, reading nothing, when they do
// not all lie inside the stream.
bool ReadTIFFBytesAt(const TIFFReadContext& Dir, int64_t Offset, void* Buffer, int64_t Count);
// Bytes the stream holds from Offset (counted from the TIFF header) on; 0 past the end.
int64_t TIFFBytesFrom(const TIFFReadContext& Dir, int64_t Offset);

}  // namespace calmora

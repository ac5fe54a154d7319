// The TIFF writer's directory entries: values that fit the 4-byte field are kept inline, longer
// ones are written to the stream at an even position first and the entry points at them.
// Every byte is laid down little-endian, field by field.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "imaging/base/malloc_block.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/codecs/tiff/tiff_writer.h"
#include "imaging/core/color/icc.h"
#include "imaging/core/color/icc_space.h"
#include "imaging/core/metadata/imaging_annotations.h"

namespace calmora {

namespace {

// Appends one entry unsorted; Value is either the value's own bytes or the offset of data already
// written to the stream, and WriteTIFFDirectory puts the entries in tag order later.
void Add(TTIFFDirectoryBuilder& directory, uint16_t tag, uint16_t type, uint32_t count,
         uint32_t value) {
  directory.Entries.push_back(TTIFFEntry{tag, type, count, value});
}

// Up to 4 bytes packed so that writing the value little-endian lays them down in order.
uint32_t InlineValue(const uint8_t* data, int64_t size) {
  uint32_t value = 0;
  // Byte i goes to bits 8*i, so the text "AB" gives 0x4241, which a little-endian write lays down
  // as 41 42 00 00.
  for (int64_t i = 0; i < std::min<int64_t>(size, 4); ++i) value |= uint32_t(data[i]) << (8 * i);
  return value;
}

void PutLE(uint8_t* at, uint32_t value, int bytes) {
  // The low byte comes first: 0x0102 with two bytes gives 02 01; higher bits than the byte count
  // are dropped.
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Size bytes at an even position; the position as an offset.
uint32_t WriteAligned(TTIFFDirectoryBuilder& directory, const void* data, int64_t size) {
  bool& failed = *directory.Failed;
  // Aligning before taking the position makes the offset point at the data's first byte, not at
  // the pad byte; a position beyond 32 bits sets the flag and gives 0.
  const uint32_t offset = TIFFOffset(AlignTIFFStream(directory.Stream, failed), failed);
  // SafeStreamWrite takes an int32 count, so a larger block fails the write; the offset is still
  // returned and the caller still adds its entry.
  if (size > std::numeric_limits<int32_t>::max()) {
    failed = true;
    return offset;
  }
  SafeStreamWrite(directory.Stream, failed, data, static_cast<int32_t>(size));
  return offset;
}

}  // namespace

uint32_t TIFFOffset(int64_t Position, bool& Failed) {
  // Negative positions fail too, among them the -1 that WriteTIFFDirectory returns for a directory
  // past 4 GB.
  if (Position < 0 || Position > std::numeric_limits<uint32_t>::max()) {
    Failed = true;
    return 0;
  }
  return static_cast<uint32_t>(Position);
}

int64_t AlignTIFFStream(TStream* Stream, bool& Failed) {
  int64_t position = Stream->GetPosition();
  // A position of 7 gets one zero byte and 8 is returned.
  if (position % 2 != 0) {
    const uint8_t zero = 0;
    SafeStreamWrite(Stream, Failed, &zero, 1);
    // The position advances even when the write fails; only the flag records that.
    ++position;
  }
  return position;
}

void AddTIFFLong(TTIFFDirectoryBuilder& Directory, uint16_t Tag, uint32_t Value) {
  Add(Directory, Tag, tiff::kTypeLong, 1, Value);
}

void AddTIFFShort(TTIFFDirectoryBuilder& Directory, uint16_t Tag, uint16_t Value) {
  Add(Directory, Tag, tiff::kTypeShort, 1, Value);
}

void AddTIFFByte(TTIFFDirectoryBuilder& Directory, uint16_t Tag, uint8_t Value) {
  Add(Directory, Tag, tiff::kTypeByte, 1, Value);
}

void WriteTIFFBlock(TTIFFDirectoryBuilder& Directory, uint16_t Tag, uint16_t Type, uint32_t Count,
                    const void* Data, int64_t Size) {
  const auto* bytes = static_cast<const uint8_t*>(Data);
  // Count is the caller's number of values, Size their bytes: two SHORTs are 4 bytes and sit
  // inline, three are 6 and go to an offset.
  if (Size <= 4) {
    Add(Directory, Tag, Type, Count, InlineValue(bytes, Size));
    return;
  }
  Add(Directory, Tag, Type, Count, WriteAligned(Directory, bytes, Size));
}

void AddTIFFInlineText(TTIFFDirectoryBuilder& Directory, uint16_t Tag, const std::string& Text) {
  // The count is the text's length, so "ABCD" (count 4) sits inline and "ABCDE" (count 5) goes to
  // an offset.
  WriteTIFFBlock(Directory, Tag, tiff::kTypeASCII, static_cast<uint32_t>(Text.size()), Text.data(),
                 static_cast<int64_t>(Text.size()));
}

void AddTIFFInlineBytes(TTIFFDirectoryBuilder& Directory, uint16_t Tag, const std::string& Text) {
  WriteTIFFBlock(Directory, Tag, tiff::kTypeByte, static_cast<uint32_t>(Text.size()), Text.data(),
                 static_cast<int64_t>(Text.size()));
}

void WriteTIFFRational(TTIFFDirectoryBuilder& Directory, uint16_t Tag, int32_t Denominator,
                       int32_t Numerator, uint16_t Type) {
  // SRATIONAL keeps a negative numerator as its two's-complement bits: -5 is stored as 0xFFFFFFFB.
  if (Type == tiff::kTypeRational && Numerator < 0) Numerator = 0;
  uint8_t bytes[8];
  PutLE(bytes, static_cast<uint32_t>(Numerator), 4);
  PutLE(bytes + 4, static_cast<uint32_t>(Denominator), 4);
  // Eight bytes never fit the entry, so every rational is written out of line, count 1.
  Add(Directory, Tag, Type, 1, WriteAligned(Directory, bytes, sizeof bytes));
}

void WriteTIFFRationals(TTIFFDirectoryBuilder& Directory, uint16_t Tag,
                        const std::vector<double>& Values) {
  std::vector<uint8_t> bytes(Values.size() * 8);
  for (size_t i = 0; i < Values.size(); ++i) {
    int32_t denominator = 1;
    // RationalScale starts at a denominator of 1000000: 2.5 gives 2500000/1000000, while 5000
    // overflows the limit at 1000000 and is stored as 500000000/100000; negatives become 0.
    const int32_t numerator = std::max(RationalScale(denominator, Values[i]), 0);
    PutLE(&bytes[i * 8], static_cast<uint32_t>(numerator), 4);
    PutLE(&bytes[i * 8 + 4], static_cast<uint32_t>(denominator), 4);
  }
  // An empty Values writes no bytes but still adds an entry of count 0 at the aligned position.
  Add(Directory, Tag, tiff::kTypeRational, static_cast<uint32_t>(Values.size()),
      WriteAligned(Directory, bytes.data(), static_cast<int64_t>(bytes.size())));
}

void WriteTIFFLongs(TTIFFDirectoryBuilder& Directory, uint16_t Tag,
                    const std::vector<uint32_t>& Values) {
  std::vector<uint8_t> bytes(Values.size() * 4);
  for (size_t i = 0; i < Values.size(); ++i) PutLE(&bytes[i * 4], Values[i], 4);
  // A single value is kept inline as a LONG of count 1.
  if (Values.size() == 1) {
    AddTIFFLong(Directory, Tag, Values[0]);
    return;
  }
  // Zero values, or two and more, are written out of line: two LONGs take 8 bytes.
  Add(Directory, Tag, tiff::kTypeLong, static_cast<uint32_t>(Values.size()),
      WriteAligned(Directory, bytes.data(), static_cast<int64_t>(bytes.size())));
}

void WriteTIFFShorts(TTIFFDirectoryBuilder& Directory, uint16_t Tag,
                     const std::vector<uint16_t>& Values) {
  std::vector<uint8_t> bytes(Values.size() * 2);
  for (size_t i = 0; i < Values.size(); ++i) PutLE(&bytes[i * 2], Values[i], 2);
  // Up to two SHORTs sit inline; an empty list gives count 0 and value 0.
  WriteTIFFBlock(Directory, Tag, tiff::kTypeShort, static_cast<uint32_t>(Values.size()),
                 bytes.data(), static_cast<int64_t>(bytes.size()));
}

void WriteTIFFText(TTIFFDirectoryBuilder& Directory, uint16_t Tag, const std::string& Text) {
  // An ASCII value ends with a zero byte, counted; readers such as libtiff complain of one that
  // does not. Zeros the text already ends with (read from a file) are not doubled.
  size_t length = Text.size();
  while (length > 0 && Text[length - 1] == '\0') --length;
  // A text made only of zeros writes nothing.
  if (length == 0) return;
  // "AB\0\0" becomes "AB\0", count 3, inline; "Canon" becomes 6 bytes at an offset.
  const std::string terminated = Text.substr(0, length) + '\0';
  WriteTIFFBlock(Directory, Tag, tiff::kTypeASCII, static_cast<uint32_t>(terminated.size()),
                 terminated.data(), static_cast<int64_t>(terminated.size()));
}

void WriteTIFFWideText(TTIFFDirectoryBuilder& Directory, uint16_t Tag, const std::u16string& Text) {
  if (Text.empty()) return;
  // One more unit for the zero character, which the zero-filled vector already holds.
  std::vector<uint8_t> bytes((Text.size() + 1) * 2, 0);
  // Each UTF-16 unit low byte first: "Hi" gives 48 00 69 00 00 00, count 6, since the count is in
  // bytes, not characters.
  for (size_t i = 0; i < Text.size(); ++i) PutLE(&bytes[i * 2], Text[i], 2);
  // One character and its zero fit the entry itself, where every reader looks for them.
  WriteTIFFBlock(Directory, Tag, tiff::kTypeByte, static_cast<uint32_t>(bytes.size()),
                 bytes.data(), static_cast<int64_t>(bytes.size()));
}

void WriteTIFFIPTC(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params) {
  UniqueMallocBlock<uint8_t> block;
  int64_t length = 0;
  Params.IPTC_Info.SaveToBuffer(block, length, false);
  // No IPTC data, or none saved, adds no entry.
  if (length <= 0 || block == nullptr) return;
  // Counted in LONGs, as readers of this tag expect; the block itself is written as it is.
  const uint32_t count = static_cast<uint32_t>((length + 3) / 4);
  Add(Directory, tiff::kTagIPTC, tiff::kTypeLong, count,
      WriteAligned(Directory, block.get(), length));
}

void WriteTIFFXMP(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params) {
  const std::string& xmp = Params.XMP_Info;
  // No XMP packet, no tag; the count is the packet's bytes, with no terminating zero.
  if (xmp.empty()) return;
  WriteTIFFBlock(Directory, tiff::kTagXMP, tiff::kTypeByte, static_cast<uint32_t>(xmp.size()),
                 xmp.data(), static_cast<int64_t>(xmp.size()));
}

void WriteTIFFAnnotations(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params) {
  // No annotations object, or an empty buffer from it, adds no tag.
  if (Params.ImagingAnnot == nullptr) return;
  UniqueMallocBlock<uint8_t> block;
  int64_t length = 0;
  Params.ImagingAnnot->SaveToBuffer(block, length);
  if (length <= 0 || block == nullptr) return;
  WriteTIFFBlock(Directory, tiff::kTagImagingAnnotations, tiff::kTypeByte,
                 static_cast<uint32_t>(length), block.get(), length);
}

namespace {

// The colour space of the pixels a photometric kind writes: a palette's entries are RGB, and
// so are YCbCr samples, which a reader turns back into RGB.
TPVICCSpace PhotometricSpace(uint8_t Kind) {
  // Kinds not listed here, 4 among them, map to Unknown.
  switch (Kind) {
    case 0:
    case 1: return TPVICCSpace::Grey;
    case 2:
    case 3:
    case 6: return TPVICCSpace::RGB;
    case 5: return TPVICCSpace::CMYK;
    case 7: return TPVICCSpace::Lab;
    default: return TPVICCSpace::Unknown;
  }
}

}  // namespace

void WriteTIFFICCProfile(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params,
                         uint8_t PhotometricKind) {
  TPVICC* profile = Params.InputICCProfile.get();
  // The profile must exist, be open and match the colour space of the pixels written.
  if (profile == nullptr || !profile->IsOpen() ||
      !ICCProfileFitsPixels(profile, PhotometricSpace(PhotometricKind)))
    return;
  TMemoryStream raw;
  // A save that fails or yields no bytes adds no tag; otherwise the count is the profile's size in
  // bytes.
  if (!profile->SaveToStream(&raw, true) || raw.GetSize() <= 0) return;
  WriteTIFFBlock(Directory, tiff::kTagICCProfile, tiff::kTypeUndefined,
                 static_cast<uint32_t>(raw.GetSize()), raw.GetMemory(), raw.GetSize());
}

bool CompareTIFFTags(const TTIFFEntry& A, const TTIFFEntry& B) { return A.Tag < B.Tag; }

void SortTIFFTags(TTIFFEntryList& Entries) {
  // A stable sort keeps entries that share a tag in the order they were added.
  std::stable_sort(Entries.begin(), Entries.end(), CompareTIFFTags);
}

int64_t WriteTIFFDirectory(TTIFFDirectoryBuilder& Directory, uint32_t NextLink) {
  bool& failed = *Directory.Failed;
  // The returned position is taken after aligning, so it is where the entry count starts.
  const int64_t position = AlignTIFFStream(Directory.Stream, failed);
  SortTIFFTags(Directory.Entries);
  const size_t count = std::min<size_t>(Directory.Entries.size(), 0xFFFF);
  // Two bytes of count, 12 per entry and a 4-byte link: three entries give 42 bytes.
  std::vector<uint8_t> bytes(2 + count * 12 + 4);
  PutLE(bytes.data(), static_cast<uint32_t>(count), 2);
  for (size_t i = 0; i < count; ++i) {
    const TTIFFEntry& entry = Directory.Entries[i];
    uint8_t* at = &bytes[2 + i * 12];
    PutLE(at, entry.Tag, 2);
    PutLE(at + 2, entry.Type, 2);
    PutLE(at + 4, entry.Count, 4);
    PutLE(at + 8, entry.Value, 4);
  }
  // The EXIF and GPS directories pass 0, which ends their chain.
  PutLE(&bytes[2 + count * 12], NextLink, 4);
  SafeStreamWrite(Directory.Stream, failed, bytes.data(), static_cast<int32_t>(bytes.size()));
  // Clearing lets the builder gather another directory; the long values went to the stream
  // earlier, so a directory always follows its data.
  Directory.Entries.clear();
  // The directory is written before this check; callers get -1, which TIFFOffset turns into a
  // failed write.
  if (position > std::numeric_limits<uint32_t>::max()) {
    failed = true;
    return -1;
  }
  return position;
}

}  // namespace calmora

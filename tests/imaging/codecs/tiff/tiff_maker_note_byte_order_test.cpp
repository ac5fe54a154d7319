// Maker notes in the byte order of the file written: a note of a big-endian file is rebuilt
// number by number as its entry types say (texts and bytes as they are), so exiftool reads its
// values from a saved TIFF and from a JPEG's EXIF block; a note whose values the writer cannot
// find whole is left out rather than written with wrong ones.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/base/malloc_block.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/codecs/tiff/tiff_directory.h"
#include "imaging/codecs/tiff/tiff_tags.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/imaging/codecs/tiff/tiff_write_tools.h"
#include "tests/imaging/support/byte_strings.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

using namespace tiff;

struct NoteEntry {
  uint16_t Tag;
  uint16_t Type;
  uint32_t Count;
  std::string Values;  // in the file's byte order
};

// A maker note in Canon's form (a directory without header, its offsets counted from the TIFF
// header, as exiftool reads it for a "Canon" make): values of every width, in and out of the
// entries.
std::vector<NoteEntry> CanonEntries(const TIFFBuilder& b, bool little) {
  const std::string twoAndAHalf =
      little ? b.U32(0) + b.U32(0x40040000) : b.U32(0x40040000) + b.U32(0);
  return {
      // Focal type, focal length in mm, the focal plane's sizes.
      {0x0002, kTypeShort, 4, b.U16(1) + b.U16(35) + b.U16(36) + b.U16(24)},
      {0x0006, kTypeASCII, 13, std::string("Canon EOS 5D\0", 13)},
      {0x0010, kTypeLong, 1, b.U32(0x80000213)},  // the model id, inside the entry
      // Time info: its size in bytes, the time zone in minutes, the city, summer time.
      {0x0035, kTypeLong, 4, b.U32(16) + b.U32(60) + b.U32(0) + b.U32(0)},
      {0x7001, kTypeRational, 2, b.U32(3) + b.U32(2) + b.U32(70000) + b.U32(7)},
      {0x7002, kTypeSShort, 3, b.U16(0xFFFE) + b.U16(5) + b.U16(7)},
      {0x7003, kTypeDouble, 1, twoAndAHalf},
      {0x7004, kTypeShort, 2, b.U16(0x0102) + b.U16(0x0304)},  // two shorts inside the entry
  };
}

// A TIFF in the byte order asked for with make Canon and an EXIF directory holding the note.
std::string CanonFile(bool little) {
  TIFFBuilder b(little);
  TIFFDirectory& first = b.Image(8, 8, 8, 1, 1, {std::string(64, '\x40')}, 8);
  b.Ascii(first, kTagMake, std::string("Canon\0", 6));
  TIFFDirectory& exif = b.Add();
  const std::vector<NoteEntry> entries = CanonEntries(b, little);
  // The note with its long values after the entries, their offsets counted from the note for
  // now and moved to the file's once the note has its place.
  std::string directory = b.U16(static_cast<uint32_t>(entries.size()));
  std::string values;
  std::vector<std::pair<size_t, uint32_t>> offsets;  // value field in the note, data in the note
  const size_t valuesAt = 2 + 12 * entries.size() + 4;
  for (const NoteEntry& entry : entries) {
    directory += b.U16(entry.Tag) + b.U16(entry.Type) + b.U32(entry.Count);
    if (entry.Values.size() <= 4) {
      std::string inline4 = entry.Values;
      inline4.resize(4, '\0');
      directory += inline4;
      continue;
    }
    offsets.emplace_back(directory.size(), static_cast<uint32_t>(valuesAt + values.size()));
    directory += b.U32(0);
    values += entry.Values;
  }
  const std::string note = directory + b.U32(0) + values;
  b.Raw(exif, kTagMakerNote, kTypeUndefined, static_cast<uint32_t>(note.size()), note);
  std::string bytes = b.BuildLinked(kTagExifIFD, 1);
  const size_t noteAt = bytes.find(note);
  EXPECT_NE(noteAt, std::string::npos);
  for (const auto& [field, data] : offsets)
    bytes.replace(noteAt + field, 4, b.U32(static_cast<uint32_t>(noteAt + data)));
  return bytes;
}

std::string HandlerBytes(TPVTagsHandler& handler) { return StreamBytes(handler.Data); }

std::string ReadNote(bool little, TIOParamsVals& params) {
  TPVBitmap bitmap;
  ReadTIFFBytes(CanonFile(little), bitmap, params, {.ParamsOnly = true});
  return HandlerBytes(params.EXIF_MakerNote);
}

TEST(TIFFMakerNoteByteOrder, ABigEndianNoteIsRebuiltAsTheLittleEndianOneIs) {
  TIOParamsVals littleParams(nullptr), bigParams(nullptr);
  const std::string little = ReadNote(true, littleParams);
  const std::string big = ReadNote(false, bigParams);
  ASSERT_GT(little.size(), 2u + 12 * 8);
  EXPECT_EQ(big, little) << "the same note in either byte order is the same directory";
  // And that directory holds the values, read little-endian as the handler reads it.
  const TIFFReadContext& note = bigParams.EXIF_MakerNote.ReadContext;
  ASSERT_EQ(note.TagCount, 8);
  EXPECT_EQ(GetTIFFIntAt(note, 0x0002, 1), 35);
  EXPECT_EQ(GetTIFFText(note, 0x0006), "Canon EOS 5D");
  EXPECT_EQ(GetTIFFInt(note, 0x0010, 0), 0x80000213);
  EXPECT_EQ(GetTIFFIntAt(note, 0x0035, 1), 60);
  EXPECT_DOUBLE_EQ(GetTIFFRationalAt(note, 0x7001, 0), 1.5);
  EXPECT_DOUBLE_EQ(GetTIFFRationalAt(note, 0x7001, 1), 10000.0);
  EXPECT_EQ(GetTIFFIntAt(note, 0x7004, 0), 0x0102);
  EXPECT_EQ(GetTIFFIntAt(note, 0x7004, 1), 0x0304);
  std::vector<uint8_t> shorts, real;
  const int32_t signedIndex = FindTIFFTag(note, 0x7002), doubleIndex = FindTIFFTag(note, 0x7003);
  ASSERT_GE(signedIndex, 0);
  ASSERT_GE(doubleIndex, 0);
  ASSERT_TRUE(GetTIFFEntryBytes(note, note.Tags[signedIndex], 6, shorts));
  EXPECT_EQ(shorts, (std::vector<uint8_t>{0xFE, 0xFF, 5, 0, 7, 0}));
  ASSERT_TRUE(GetTIFFEntryBytes(note, note.Tags[doubleIndex], 8, real));
  double value = 0;
  std::memcpy(&value, real.data(), sizeof value);
  EXPECT_EQ(value, 2.5);
}

// The maker-note tags exiftool finds in a file, by name, numbers unformatted.
std::map<std::string, std::string> MakerNoteTags(const std::string& path) {
  const ToolResult result = RunTool("exiftool -n -s -MakerNotes:all " + ShellQuoted(path), false);
  std::map<std::string, std::string> tags;
  std::istringstream lines(result.Output);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(" : ");
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(name.find_last_not_of(' ') + 1);
    tags[name] = line.substr(colon + 3);
  }
  return tags;
}

// A JPEG of ImageMagick's with the EXIF block of the record as its first segment.
std::string JPEGWithExifBlock(ScratchFolder& folder, TIOParamsVals& params) {
  const std::string plain = folder.File("plain.jpg");
  EXPECT_EQ(RunTool("convert -size 8x8 gradient:red-blue " + ShellQuoted(plain)).Status, 0);
  UniqueMallocBlock<uint8_t> block;
  int64_t length = 0;
  EXPECT_TRUE(BuildExifBlock(params, block, length, false));
  std::string jpeg = ReadFileBytes(plain);
  std::string segment = "\xFF\xE1";
  AppendBE(segment, static_cast<uint64_t>(length + 2), 2);
  segment.append(reinterpret_cast<const char*>(block.get()), static_cast<size_t>(length));
  return jpeg.insert(2, segment);
}

TEST(TIFFMakerNoteByteOrder, ExiftoolReadsTheValuesOfASavedTIFFAndJPEG) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  ScratchFolder folder("tiff-maker-note-order");
  for (const bool little : {false, true}) {
    SCOPED_TRACE(little ? "little-endian source" : "big-endian source");
    TIOParamsVals params(nullptr);
    ReadNote(little, params);
    TPVBitmap bitmap(8, 8, pv24RGB);
    const std::string tiffPath = folder.File("canon.tif");
    ASSERT_TRUE(WriteFileBytes(tiffPath, WriteTIFFBytes(&bitmap, params)));
    const std::string jpegPath = folder.File("canon.jpg");
    ASSERT_TRUE(WriteFileBytes(jpegPath, JPEGWithExifBlock(folder, params)));
    for (const std::string& path : {tiffPath, jpegPath}) {
      SCOPED_TRACE(path);
      const std::map<std::string, std::string> tags = MakerNoteTags(path);
      const std::map<std::string, std::string> expected = {
          {"FocalLength", "35"},
          {"CanonImageType", "Canon EOS 5D"},
          {"CanonModelID", "2147484179"},
          {"TimeZone", "60"},
      };
      for (const auto& [name, value] : expected) {
        const auto found = tags.find(name);
        ASSERT_NE(found, tags.end()) << name << " is missing";
        EXPECT_EQ(found->second, value) << name;
      }
    }
  }
}

// Handlers the writer cannot take whole: an entry whose values lie past the handler's end.
TEST(TIFFMakerNoteByteOrder, ANoteWhoseValuesAreNotAllThereIsLeftOut) {
  const auto entry = [](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    std::string bytes;
    AppendLE(bytes, tag, 2);
    AppendLE(bytes, type, 2);
    AppendLE(bytes, count, 4);
    AppendLE(bytes, value, 4);
    return bytes;
  };
  struct Row {
    const char* Name;
    std::string Note;
    bool Written;
  };
  std::string whole;
  AppendLE(whole, 2, 2);
  whole += entry(1, kTypeShort, 1, 7) + entry(2, kTypeShort, 4, 26) + std::string(8, '\1');
  std::string cut = whole.substr(0, whole.size() - 1);
  std::string pastTheEnd;
  AppendLE(pastTheEnd, 1, 2);
  pastTheEnd += entry(2, kTypeLong, 2, 0xFFFFFFF8u) + std::string(8, '\1');
  const Row rows[] = {
      {"whole", whole, true},
      {"values cut short by a byte", cut, false},
      {"values at an offset past the end", pastTheEnd, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TIOParamsVals params(nullptr);
    params.EXIF_HasEXIFData = true;
    params.EXIF_Make = "Calmora";
    params.EXIF_MakerNote.Data.Write(row.Note.data(), static_cast<int32_t>(row.Note.size()));
    params.EXIF_MakerNote.ReadTags();
    TPVBitmap bitmap(4, 4, pv24RGB);
    const WrittenTIFF file = ParseWrittenTIFF(WriteTIFFBytes(&bitmap, params));
    ASSERT_FALSE(file.Bytes.empty());
    EXPECT_EQ(file.Exif.count(kTagMakerNote), row.Written ? 1u : 0u);
  }
}

}  // namespace
}  // namespace calmora::test

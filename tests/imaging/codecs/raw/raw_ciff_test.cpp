// CIFF heaps built here byte by byte: texts, sizes, maker-note records and two embedded JPEGs
// (made by ImageMagick, whose decode the preview must equal), in either byte order, nested,
// and hostile (a heap that contains itself, records past their heap, nonsense offsets).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/raw/raw_codec.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/raw/camera_raw_records.h"
#include "tests/imaging/support/byte_strings.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

using test::Append;
using test::CIFFFile;
using test::Entry;
using test::Heap;
using test::Sizes;

// Runs ImageMagick's convert to write a gradient JPEG of the given size into the scratch folder,
// then returns the file's bytes. A failed run is only recorded with EXPECT, so the function still
// returns whatever it can read.
std::string MakeJPEG(const test::ScratchFolder& folder, const std::string& name,
                     const std::string& size) {
  const std::string path = folder.File(name + ".jpg");
  EXPECT_EQ(test::RunTool("convert -size " + size + " gradient:'#203040'-'#e0b070' -quality 90 " +
                          test::ShellQuoted(path))
                .Status,
            0);
  return test::ReadFileBytes(path);
}

// Dimensions and pixel format must match before any pixels are compared; then the first GetRowLen
// bytes of every row are compared with memcmp.
bool SameBitmap(const TPVBitmap& a, const TPVBitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() ||
      a.GetPixelFormat() != b.GetPixelFormat())
    return false;
  for (int32_t y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(a.GetScanline(y), b.GetScanline(y), static_cast<size_t>(a.GetRowLen())) != 0)
      return false;
  return true;
}

bool ReadCIFF(const std::string& bytes, TIOParamsVals& params) {
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Whatever ReadCIFFMetadata returns, the check below requires it to leave the stream at position
  // 0.
  const bool read = ReadCIFFMetadata(&stream, params);
  EXPECT_EQ(stream.GetPosition(), 0);
  return read;
}

class CIFFByteOrder : public testing::TestWithParam<const char*> {};

TEST_P(CIFFByteOrder, ReadsTextsSizesMakerNoteAndTheSmallestPreview) {
  CALMORA_REQUIRE_TOOL("convert");
  const std::string order = GetParam();
  const bool big = order == "MM";
  const test::ScratchFolder folder("calmora-ciff");
  const std::string large = MakeJPEG(folder, "large", "40x30");
  const std::string small = MakeJPEG(folder, "small", "16x12");
  // The small JPEG is decoded by ImageMagick itself, so the expected preview is ImageMagick's
  // decode rather than the reader's.
  ASSERT_EQ(test::RunTool("convert " + test::ShellQuoted(folder.File("small.jpg")) + " " +
                          test::ShellQuoted(folder.File("small.ppm")))
                .Status,
            0);
  TPVBitmap expected;
  ASSERT_TRUE(test::LoadPNM(folder.File("small.ppm"), expected));

  std::string makerA, makerB;
  for (const uint16_t v : {0x1111, 0x2222, 0x3333}) Append(makerA, v, 2, big);
  // makerA is 7 bytes long. The expected note gives it a count of 7 div 2 = 3 and drops the
  // trailing "X".
  makerA += "X";  // an odd length: the record holds 3 SHORTs
  for (const uint16_t v : {7, 8}) Append(makerB, v, 2, big);
  const std::string inner = Heap({{0x0805, std::string("A description\0", 14)},
                                  {0x080A, std::string("Canon\0Canon EOS D30\0", 20)},
                                  {0x080B, std::string("Firmware 1.0", 12)},  // no zero
                                  {0x1810, Sizes(2160, 1440, big)},
                                  {0x102A, makerA},
                                  {0x102D, makerB}},
                                 big);
  // The large preview comes first in the heap, yet the reader is expected to keep the 16x12 one.
  const std::string heap = Heap({{0x2007, large}, {0x300A, inner}, {0x2008, small}}, big);
  TIOParamsVals params(nullptr);
  ASSERT_TRUE(ReadCIFF(CIFFFile(heap, big, order), params));
  EXPECT_EQ(params.EXIF_ImageDescription, "A description");
  EXPECT_EQ(params.EXIF_Make, "Canon");
  EXPECT_EQ(params.EXIF_Model, "Canon EOS D30");
  EXPECT_EQ(params.EXIF_Software, "Firmware 1.0");
  EXPECT_EQ(params.EXIF_ExifImageWidth, 2160);
  EXPECT_EQ(params.EXIF_ExifImageHeight, 1440);
  ASSERT_TRUE(params.EXIF_Bitmap);
  EXPECT_TRUE(SameBitmap(*params.EXIF_Bitmap, expected));

  // The maker note: a little-endian directory of SHORTs, tag 4 then tag 1, with length div 2
  // values each, the longer one's values after the entries.
  TMemoryStream& note = params.EXIF_MakerNote.Data;
  std::string expectedNote;
  test::AppendLE(expectedNote, 2, 2);
  test::AppendLE(expectedNote, 4, 2);
  test::AppendLE(expectedNote, 3, 2);
  test::AppendLE(expectedNote, 3, 4);
  // The offset of 26 is 2 (entry count) plus two 12-byte entries. Tag 4's six bytes start right
  // after the entries, with no next-directory offset. Tag 1's two SHORTs, 7 and 8, fit inside its
  // entry.
  test::AppendLE(expectedNote, 26, 4);
  test::AppendLE(expectedNote, 1, 2);
  test::AppendLE(expectedNote, 3, 2);
  test::AppendLE(expectedNote, 2, 4);
  test::AppendLE(expectedNote, 7, 2);
  test::AppendLE(expectedNote, 8, 2);
  for (const uint16_t v : {0x1111, 0x2222, 0x3333}) test::AppendLE(expectedNote, v, 2);
  ASSERT_EQ(note.GetSize(), static_cast<int64_t>(expectedNote.size()));
  EXPECT_EQ(std::memcmp(note.GetMemory(), expectedNote.data(), expectedNote.size()), 0);
}

// Every case in the suite runs once for little-endian "II" and once for big-endian "MM".
INSTANTIATE_TEST_SUITE_P(Orders, CIFFByteOrder, testing::Values("II", "MM"));

TEST(ReadCIFFMetadata, RefusesWhatIsNoCIFFAndReadsAMarkedHeapLittleEndian) {
  TIOParamsVals params(nullptr);
  EXPECT_FALSE(ReadCIFF("", params));
  EXPECT_FALSE(ReadCIFF(std::string(40, 'x'), params));
  EXPECT_TRUE(params.EXIF_Make.empty());
  const std::string heap = Heap({{0x080A, std::string("Maker\0Model\0", 12)}}, false);
  // An unknown byte-order mark is still read, and it is read as little-endian, once the rest of
  // the header is well formed.
  EXPECT_TRUE(ReadCIFF(CIFFFile(heap, false, "??"), params));
  EXPECT_EQ(params.EXIF_Make, "Maker");
  EXPECT_EQ(params.EXIF_Model, "Model");
  // With no preview entry, EXIF_Bitmap still exists but is empty.
  EXPECT_TRUE(params.EXIF_Bitmap && params.EXIF_Bitmap->IsEmpty());
}

// Hostile heaps end quickly with what could be read, never past their parent.
TEST(ReadCIFFMetadata, HostileHeapsEndWithWhatCouldBeRead) {
  const std::string text = std::string("Maker\0Model\0", 12);
  // The whole root heap's length, for entries that point back at it.
  const auto rootLength = [&](size_t entries) {
    // Raw entries add no data, so the root heap is the text plus a 2-byte count, 10 bytes per
    // entry and a 4-byte offset. For 2 entries that is 12 + 2 + 20 + 4 = 38. A raw entry at offset
    // 0 with this length spans its own heap.
    return static_cast<uint32_t>(text.size() + 2 + 10 * entries + 4);
  };
  struct Case {
    const char* Name;
    std::vector<Entry> Entries;
  };
  std::vector<Entry> selfMany = {{0x080A, text}};
  // With the text entry there are 256 entries, so each raw entry covers 12 + 2 + 2560 + 4 = 2578
  // bytes, the whole root heap.
  for (int i = 0; i < 255; ++i) selfMany.push_back({0x300B, "", true, 0, rootLength(256)});
  const std::vector<Case> cases = {
      {"self-containing", {{0x080A, text}, {0x300B, "", true, 0, rootLength(2)}}},
      {"self-containing many times", selfMany},
      {"record past the heap", {{0x080A, text}, {0x0805, "", true, 0, 0x7FFFFFFF}}},
      {"offset past the heap", {{0x080A, text}, {0x102A, "", true, 0xFFFFFFF0, 8}}},
      {"sub-heap too short", {{0x080A, text}, {0x3004, "", true, 0, 3}}},
      {"preview that is no JPEG", {{0x080A, text}, {0x2007, "", true, 0, 12}}},
      {"empty texts", {{0x080A, text}, {0x0805, ""}, {0x080B, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIOParamsVals params(nullptr);
    // Every hostile case must still read successfully, keep the make from the first entry and
    // leave the preview empty.
    EXPECT_TRUE(ReadCIFF(CIFFFile(Heap(c.Entries, false), false, "II"), params));
    EXPECT_EQ(params.EXIF_Make, "Maker");
    EXPECT_TRUE(params.EXIF_Bitmap->IsEmpty());
  }
  // Directory offsets and counts of every kind.
  std::mt19937 random(3);
  const std::string base =
      CIFFFile(Heap({{0x080A, text}, {0x300A, Heap({{0x0805, text}}, false)}}, false), false, "II");
  for (int round = 0; round < 300; ++round) {
    std::string damaged = base;
    for (int k = 0; k < 4; ++k)
      damaged[14 + random() % (damaged.size() - 14)] = static_cast<char>(random());
    TIOParamsVals params(nullptr);
    // The result is not checked. Each round only has to return and pass ReadCIFF's own position
    // check.
    ReadCIFF(damaged, params);
  }
}

}  // namespace
}  // namespace calmora

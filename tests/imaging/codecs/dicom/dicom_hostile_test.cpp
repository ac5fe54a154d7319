// ReadDICOMStream on damaged and hostile data: cuts at every byte, sizes that lie about the
// data, offset tables that point anywhere, RLE headers out of range, runs longer than their
// block, element lengths past the end and deep nesting. Nothing crashes or reads outside its
// data, and a failed read leaves the caller's bitmap as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/imaging/codecs/dicom/dicom_test_files.h"

namespace calmora::test {
namespace {

// A 3 x 2 colour bitmap the reader must leave alone when it fails.
void FillSentinel(TPVBitmap& bitmap) {
  ASSERT_TRUE(bitmap.Allocate(3, 2, pv24RGB));
  for (int32_t y = 0; y < 2; ++y) {
    auto* row = reinterpret_cast<TPVRGB*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < 3; ++x)
      row[x] = TPVRGB{9, static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
  }
}

bool IsSentinel(const TPVBitmap& bitmap) {
  if (bitmap.Width != 3 || bitmap.Height != 2 || bitmap.Format != pv24RGB) return false;
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      if (!(bitmap.GetPixelAsRGB(x, y) ==
            TPVRGB{9, static_cast<uint8_t>(x), static_cast<uint8_t>(y)}))
        return false;
  return true;
}

// Reads into a sentinel bitmap; answers the abort flag, and checks the sentinel survived a
// failure.
bool ReadOverSentinel(const std::string& bytes, int32_t imageIndex = 0) {
  TPVBitmap bitmap;
  FillSentinel(bitmap);
  TIOParamsVals params(nullptr);
  params.SetImageIndex(imageIndex);
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  ReadDICOMStream(&stream, params, bitmap, progress, false);
  if (aborting) {
    EXPECT_TRUE(IsSentinel(bitmap)) << "a failed read changed the bitmap";
  }
  return aborting;
}

std::string SmallRamp(const std::string& syntax) {
  DataSet set(syntax != kImplicitLittle, syntax != kExplicitBig);
  GreyDescription(set, 3, 5, 12).Add(0x0028, 0x1050, "DS", "100").Add(0x0028, 0x1051, "DS", "50");
  std::vector<uint16_t> words;
  for (int i = 0; i < 15; ++i) words.push_back(static_cast<uint16_t>(i * 250));
  set.Add(0x7FE0, 0x0010, "OW", set.Words(words));
  return Part10(syntax, set.Bytes());
}

// One RLE frame of a 5 x 3 8-bit image, its pixel data encapsulated with an offset table.
std::string SmallRLE(uint32_t segments = 1, uint32_t offset = 64,
    const std::string& runs = std::string("\x0E" "ABCDEFGHIJKLMNO")) {
  DataSet set;
  GreyDescription(set, 3, 5, 8);
  std::string frame;
  AppendLE(frame, segments, 4);
  AppendLE(frame, offset, 4);
  frame.append(56, '\0');
  frame += runs;
  if (frame.size() % 2) frame += '\x80';
  set.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).Header(0xFFFE, 0xE000, "", 4);
  set.Raw(std::string(4, '\0'));
  set.Header(0xFFFE, 0xE000, "", static_cast<uint32_t>(frame.size())).Raw(frame);
  set.Header(0xFFFE, 0xE0DD, "", 0);
  return Part10(kRLESyntax, set.Bytes());
}

TEST(DICOMHostile, GoodFilesReadCleanly) {
  for (const std::string& syntax : {kExplicitLittle, kImplicitLittle, kExplicitBig})
    EXPECT_FALSE(ReadOverSentinel(SmallRamp(syntax))) << syntax;
  EXPECT_FALSE(ReadOverSentinel(SmallRLE()));
}

TEST(DICOMHostile, EveryCutEndsCleanly) {
  for (const std::string& file : {SmallRamp(kExplicitLittle), SmallRamp(kExplicitBig),
      SmallRLE()}) {
    for (size_t cut = 0; cut < file.size(); ++cut) {
      SCOPED_TRACE(cut);
      ReadOverSentinel(file.substr(0, cut));
      ReadDICOMBytes(file.substr(0, cut), true);
    }
  }
}

TEST(DICOMHostile, SizesThatLieAreRefusedBeforeAllocating) {
  // 65535 x 65535 samples of 16 bits announced; four bytes given.
  DataSet native;
  GreyDescription(native, 65535, 65535, 16).Add(0x7FE0, 0x0010, "OW", std::string(4, '\x01'));
  EXPECT_TRUE(ReadOverSentinel(Part10(kExplicitLittle, native.Bytes())));

  DataSet colour;
  colour.US(0x0028, 0x0002, 3).US(0x0028, 0x0010, 65535).US(0x0028, 0x0011, 65535);
  colour.US(0x0028, 0x0100, 8).US(0x0028, 0x0101, 8).Add(0x7FE0, 0x0010, "OB", std::string(6,
      '\x01'));
  EXPECT_TRUE(ReadOverSentinel(Part10(kExplicitLittle, colour.Bytes())));

  // An RLE frame whose few bytes could never fill the announced pixels.
  std::string rle = SmallRLE();
  const size_t rows = rle.find(std::string("\x28\x00\x10\x00US\x02\x00", 8));
  ASSERT_NE(rows, std::string::npos);
  rle[rows + 8] = '\xFF';
  rle[rows + 9] = '\xFF';
  EXPECT_TRUE(ReadOverSentinel(rle));
}

TEST(DICOMHostile, OffsetTablesAndRLEHeadersOutOfRange) {
  const struct {
    const char* Name;
    std::string File;
    int32_t Index;
  } cases[] = {
      {"no segments", SmallRLE(0), 0},
      {"sixteen segments", SmallRLE(16), 0},
      {"segment inside the header", SmallRLE(1, 12), 0},
      {"segment past the end", SmallRLE(1, 0x7FFFFFF0), 0},
  };
  for (const auto& c : cases) EXPECT_TRUE(ReadOverSentinel(c.File, c.Index)) << c.Name;

  // The offset table: an entry past the data, a table without the frame, a fragment that is
  // no item.
  auto withTable = [](const std::string& table, const std::string& afterTable, int32_t frames) {
    DataSet set;
    GreyDescription(set, 1, 2, 8).Add(0x0028, 0x0008, "IS", std::to_string(frames));
    set.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).Header(0xFFFE, 0xE000, "",
        static_cast<uint32_t>(table.size())).Raw(table);
    set.Raw(afterTable);
    return Part10(kRLESyntax, set.Bytes());
  };
  std::string farOffset;
  AppendLE(farOffset, 0x10000000, 4);
  EXPECT_TRUE(ReadOverSentinel(withTable(farOffset, std::string(80, '\0'), 1)));
  std::string oneEntry(4, '\0');
  EXPECT_TRUE(ReadOverSentinel(withTable(oneEntry, std::string(80, '\0'), 3), 2));
  EXPECT_TRUE(ReadOverSentinel(withTable(oneEntry, std::string(80, '\x11'), 1)));
  std::string hugeTable;
  AppendLE(hugeTable, 0, 4);
  DataSet lying;
  GreyDescription(lying, 1, 2, 8);
  lying.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).Header(0xFFFE, 0xE000, "",
      0xFFFFFFF0).Raw(hugeTable);
  EXPECT_TRUE(ReadOverSentinel(Part10(kRLESyntax, lying.Bytes())));
}

TEST(DICOMHostile, FramesThatAreNotThereFail) {
  // Native: a thousand frames announced, one given; the last asked for. The product of the
  // frame's size and its index must not overflow either.
  for (const int32_t index : {1, 999}) {
    DataSet native;
    GreyDescription(native, 2, 2, 8).Add(0x0028, 0x0008, "IS", "1000");
    native.Add(0x7FE0, 0x0010, "OB", std::string(4, '\x05'));
    EXPECT_TRUE(ReadOverSentinel(Part10(kExplicitLittle, native.Bytes()), index)) << index;
  }
  DataSet huge;
  GreyDescription(huge, 65535, 65535, 16).Add(0x0028, 0x0008, "IS", "2147483647");
  huge.Add(0x7FE0, 0x0010, "OW", std::string(8, '\x05'));
  EXPECT_TRUE(ReadOverSentinel(Part10(kExplicitLittle, huge.Bytes()), 2147483646));

  // Encapsulated: offsets that go back, and fragments that do not match the frames.
  auto encapsulated = [](const std::string& table, int32_t fragments, int32_t frames) {
    DataSet set;
    GreyDescription(set, 3, 5, 8).Add(0x0028, 0x0008, "IS", std::to_string(frames));
    set.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF)
        .Header(0xFFFE, 0xE000, "", static_cast<uint32_t>(table.size()))
        .Raw(table);
    for (int32_t i = 0; i < fragments; ++i) set.Header(0xFFFE, 0xE000, "", 2).Raw("\x01\x02");
    set.Header(0xFFFE, 0xE0DD, "", 0);
    return Part10(kRLESyntax, set.Bytes());
  };
  std::string backwards;
  AppendLE(backwards, 10, 4);
  AppendLE(backwards, 0, 4);
  EXPECT_TRUE(ReadOverSentinel(encapsulated(backwards, 2, 2), 0));
  EXPECT_TRUE(ReadOverSentinel(encapsulated("", 3, 2), 1));
  EXPECT_TRUE(ReadOverSentinel(encapsulated("", 0, 1), 0));
}

TEST(DICOMHostile, PaletteTablesShorterThanStatedFail) {
  const struct {
    const char* Name;
    uint16_t Entries;      // 0: 65536
    size_t DataBytes;      // of each table
    bool WithDescriptor;
  } cases[] = {
      {"no tables", 256, 0, false},
      {"no descriptor", 256, 512, false},
      {"one entry short", 256, 510, true},
      {"65536 entries stated", 0, 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DataSet set;
    GreyDescription(set, 2, 2, 8, "PALETTE COLOR");
    for (uint16_t element = 0x1101; element <= 0x1103 && c.WithDescriptor; ++element)
      set.Add(0x0028, element, "US", set.Words({c.Entries, 0, 16}));
    for (uint16_t element = 0x1201; element <= 0x1203 && c.DataBytes > 0; ++element)
      set.Add(0x0028, element, "OW", std::string(c.DataBytes, '\x40'));
    set.Add(0x7FE0, 0x0010, "OB", std::string(4, '\x05'));
    EXPECT_TRUE(ReadOverSentinel(Part10(kExplicitLittle, set.Bytes())));
  }
}

TEST(DICOMHostile, RLESegmentsNeverWritePastTheirBlock) {
  const struct {
    const char* Name;
    std::string Data;
    int64_t Produced;
  } cases[] = {
      {"literal longer than the block", std::string("\x7F") + std::string(128, 'a'), 10},
      {"repeat longer than the block", "\x81Z", 10},
      {"literal cut by the data", "\x05" "ab", 2},
      {"repeat without its byte", "\xF0", 0},
      {"no-op bytes", std::string("\x80\x80\x00q", 4), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> out(10);
    EXPECT_EQ(DecodeDICOMRLESegment(reinterpret_cast<const uint8_t*>(c.Data.data()),
                                    static_cast<int64_t>(c.Data.size()), out.data(), 10),
              c.Produced);
  }
}

TEST(DICOMHostile, ElementLengthsPastTheEndAndDeepNesting) {
  // A text whose length runs past the stream is not read; the walk goes on after its length.
  DataSet set;
  set.Header(0x0010, 0x0010, "PN", 0xFFF0);
  GreyDescription(set, 1, 1, 8).Add(0x7FE0, 0x0010, "OB", std::string("\x07\x00", 2));
  const DICOMRead read = ReadDICOMBytes(Part10(kExplicitLittle, set.Bytes()));
  EXPECT_FALSE(read.Aborting);
  EXPECT_EQ(read.Bitmap->Width, 1);

  // Many open sequences: nothing inside them describes the image.
  DataSet deep;
  for (int i = 0; i < 20000; ++i) deep.Header(0x0040, 0xA730, "SQ", 0xFFFFFFFF);
  GreyDescription(deep, 1, 1, 8).Add(0x7FE0, 0x0010, "OB", std::string("\x07\x00", 2));
  const DICOMRead nested = ReadDICOMBytes(Part10(kExplicitLittle, deep.Bytes()));
  EXPECT_FALSE(nested.Aborting);
  EXPECT_TRUE(nested.Bitmap->IsEmpty());
  EXPECT_EQ(nested.Params->DICOM_Tags.Tags.size(), 20000u + 5 + 11);
}

TEST(DICOMHostile, LayoutsWithoutADecodingFail) {
  const struct {
    const char* Name;
    uint16_t Samples, Allocated, Stored;
  } cases[] = {{"1-bit", 1, 1, 1}, {"32-bit", 1, 32, 32}, {"16-bit colour", 3, 16, 16},
      {"two samples", 2, 8, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DataSet set;
    set.US(0x0028, 0x0002, c.Samples).US(0x0028, 0x0010, 2).US(0x0028, 0x0011, 2);
    set.US(0x0028, 0x0100, c.Allocated).US(0x0028, 0x0101, c.Stored);
    set.Add(0x7FE0, 0x0010, "OB", std::string(64, '\x03'));
    EXPECT_TRUE(ReadOverSentinel(Part10(kExplicitLittle, set.Bytes())));
  }
}

}  // namespace
}  // namespace calmora::test

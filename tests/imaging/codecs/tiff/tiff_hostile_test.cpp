// ReadTIFFStream on damaged and hostile files: cuts at every byte, directory cycles, lying
// counts and offsets, sizes no file could back, depths not decoded, tiles past the table and
// a deflate bomb. Each ends with the abort flag (or a clean read), quickly, and never touches
// memory it does not own.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/imaging/codecs/tiff/tiff_test_files.h"

namespace calmora::test {
namespace {

using namespace tiff;

// A 6 x 4 grey image in two uncompressed strips.
std::string GreyFile(bool little = true) {
  TIFFBuilder b(little);
  std::string top, bottom;
  for (int i = 0; i < 12; ++i) top += static_cast<char>(i * 10);
  for (int i = 12; i < 24; ++i) bottom += static_cast<char>(i * 10);
  b.Image(6, 4, 8, 1, 1, {top, bottom}, 2);
  return b.Build();
}

TEST(TIFFHostile, EveryCutEndsCleanly) {
  for (const bool little : {true, false}) {
    const std::string whole = GreyFile(little);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      const TIFFReadResult result = ReadTIFFBytes(whole.substr(0, cut), bitmap, params);
      // The directory sits last: every cut loses it or part of it (a cut next-directory offset
      // only ends the chain).
      if (cut < whole.size() - 3) {
        EXPECT_TRUE(result.Aborting) << "cut at " << cut;
      }
    }
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    ASSERT_FALSE(ReadTIFFBytes(whole, bitmap, params).Aborting);
    EXPECT_EQ(bitmap.GetPixelAsRGB(5, 3).g, 230);
  }
}

// Builds a file from the grey image with one change to its directory.
struct HostileCase {
  const char* Name;
  void (*Change)(TIFFBuilder&, TIFFDirectory&);
};

const HostileCase kAborting[] = {
    {"no_width", [](TIFFBuilder&, TIFFDirectory& d) { d.Fields.erase(kTagImageWidth); }},
    {"width_65535_height_65535",
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Longs(d, kTagImageWidth, {65535});
       b.Longs(d, kTagImageLength, {65535});
     }},
    // Grey and alpha: the alpha mask is sized like the image, so the claim is refused before
    // either is allocated.
    {"grey_alpha_8192_by_8192",
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Longs(d, kTagImageWidth, {8192});
       b.Longs(d, kTagImageLength, {8192});
       b.Shorts(d, kTagSamplesPerPixel, {2});
       b.Shorts(d, kTagBitsPerSample, {8, 8});
     }},
    {"width_2_to_31", [](TIFFBuilder& b, TIFFDirectory& d) { b.Longs(d, kTagImageWidth, {0x80000000u}); }},
    {"bits_0", [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagBitsPerSample, {0}); }},
    {"bits_17", [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagBitsPerSample, {17}); }},
    {"bits_32", [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagBitsPerSample, {32}); }},
    {"bits_unequal",
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Shorts(d, kTagSamplesPerPixel, {3});
       b.Shorts(d, kTagBitsPerSample, {5, 6, 5});
     }},
    {"samples_0", [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagSamplesPerPixel, {0}); }},
    {"planes_11",
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Shorts(d, kTagSamplesPerPixel, {11});
       b.Shorts(d, kTagPlanarConfig, {2});
       b.Shorts(d, kTagBitsPerSample, {8});
     }},
    {"photometric_unknown", [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagPhotometric, {9}); }},
    {"grey_3_bits", [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagBitsPerSample, {3}); }},
    {"compression_unknown", [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagCompression, {99}); }},
    {"lzw_garbage", [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagCompression, {5}); }},
    {"deflate_garbage", [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagCompression, {8}); }},
    {"fax_samples_1317483777",
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Shorts(d, kTagCompression, {3});
       b.Shorts(d, kTagBitsPerSample, {4});
       b.Longs(d, kTagSamplesPerPixel, {1317483777u});
     }},
    {"jpeg_samples_5",
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Shorts(d, kTagCompression, {7});
       b.Shorts(d, kTagSamplesPerPixel, {5});
       b.Shorts(d, kTagBitsPerSample, {8, 8, 8, 8, 8});
     }},
    {"tile_index_99",
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Longs(d, kTagTileWidth, {16});
       b.Longs(d, kTagTileLength, {16});
     }},
    // Two strip offsets for three planes: not one strip of every plane.
    {"planar_fewer_strips_than_planes",
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Shorts(d, kTagSamplesPerPixel, {3});
       b.Shorts(d, kTagBitsPerSample, {8, 8, 8});
       b.Shorts(d, kTagPhotometric, {2});
       b.Shorts(d, kTagPlanarConfig, {2});
     }},
    {"planar_tiles",
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Longs(d, kTagTileWidth, {16});
       b.Longs(d, kTagTileLength, {16});
       b.Shorts(d, kTagSamplesPerPixel, {3});
       b.Shorts(d, kTagBitsPerSample, {8, 8, 8});
       b.Shorts(d, kTagPhotometric, {2});
       b.Shorts(d, kTagPlanarConfig, {2});
     }},
};

class TIFFAborts : public ::testing::TestWithParam<HostileCase> {};

TEST_P(TIFFAborts, QuicklyAndWithoutSanitizerReports) {
  TIFFBuilder b;
  std::string top(12, '\x55'), bottom(12, '\x66');
  TIFFDirectory& d = b.Image(6, 4, 8, 1, 1, {top, bottom}, 2);
  GetParam().Change(b, d);
  TIOParamsVals params(nullptr);
  if (std::string(GetParam().Name) == "tile_index_99") params.TIFF_TileIndex = 99;
  TPVBitmap bitmap;
  const auto start = std::chrono::steady_clock::now();
  const TIFFReadResult result = ReadTIFFBytes(b.Build(), bitmap, params);
  EXPECT_TRUE(result.Aborting);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(result.Mask == nullptr || result.Mask->Width == 0) << "a mask for a refused image";
}

INSTANTIATE_TEST_SUITE_P(Files, TIFFAborts, ::testing::ValuesIn(kAborting),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST(TIFFHostile, DirectoryCycleEndsTheChain) {
  for (const bool little : {true, false}) {
    TIFFBuilder b(little);
    b.Image(2, 1, 8, 1, 1, {std::string(2, '\x10')}, 1);
    b.Image(2, 1, 8, 1, 1, {std::string(2, '\x20')}, 1);
    std::string once = b.Build();
    // The second directory's next offset points back at the first: A -> B -> A.
    const std::string cycle = b.Build(TIFFBuilder::DirectoryOffset(once, little, 0));
    TIOParamsVals params(nullptr);
    params.TIFF_ImageIndex = 1;
    TPVBitmap bitmap;
    const TIFFReadResult result = ReadTIFFBytes(cycle, bitmap, params);
    EXPECT_FALSE(result.Aborting);
    EXPECT_EQ(result.Pages, 2);
    EXPECT_EQ(bitmap.GetPixelAsRGB(0, 0).g, 0x20);
    params.TIFF_ImageIndex = 2;
    EXPECT_TRUE(ReadTIFFBytes(cycle, bitmap, params).Aborting);
  }
}

TEST(TIFFHostile, FirstDirectoryOffsetZeroFailsAndLeavesTheRecord) {
  TIFFBuilder b;
  std::string bytes = b.U16(0) + b.U32(0);
  bytes = "II" + b.U16(42) + b.U32(0);
  TIOParamsVals params(nullptr);
  params.Width = 77;
  TPVBitmap bitmap;
  EXPECT_TRUE(ReadTIFFBytes(bytes, bitmap, params).Aborting);
  EXPECT_EQ(params.Width, 77);
}

TEST(TIFFHostile, LyingStripCountsReadOnlyWhatIsThere) {
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(6, 4, 8, 1, 1, {std::string(24, '\x42')}, 4);
  std::string bytes = b.Build();
  // Strip byte count and offsets far past the end of the file.
  TIFFBuilder liar;
  TIFFDirectory& l = liar.Image(6, 4, 8, 1, 1, {}, 4);
  liar.Longs(l, kTagStripOffsets, {8, 0xFFFFFF00u});
  liar.Longs(l, kTagStripByteCounts, {0x7FFFFFFF, 0x7FFFFFFF});
  liar.Shorts(l, kTagCompression, {32773});
  (void)d;
  for (const std::string& file : {bytes, liar.Build()}) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    ReadTIFFBytes(file, bitmap, params);  // either result, but no over-read
  }
}

TEST(TIFFHostile, CountsBeyondTheFileReadAsAbsent) {
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(6, 4, 8, 1, 1, {std::string(24, '\x42')}, 4);
  b.Raw(d, kTagImageDescription, kTypeASCII, 0xFFFFF, b.U32(8));
  b.Raw(d, kTagXMP, kTypeByte, 0xFFFFFFF0u, b.U32(8));
  b.Raw(d, kTagICCProfile, kTypeUndefined, 0x10000, b.U32(8));
  b.Raw(d, kTagColorMap, kTypeShort, 0x7FFFFFFF, b.U32(8));
  b.Raw(d, kTagExifIFD, kTypeLong, 1, b.U32(0xFFFFFFF0u));
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  EXPECT_FALSE(ReadTIFFBytes(b.Build(), bitmap, params).Aborting);
  EXPECT_EQ(params.TIFF_ImageDescription, "");
  EXPECT_EQ(params.XMP_Info, "");
  EXPECT_EQ(params.ColorMapCount, 0);
}

TEST(TIFFHostile, DeflateBombStopsAtTheImage) {
  // 64 MB of zeros squeezed into a strip of a 4 x 4 image.
  const std::string packed = Deflated(std::string(64 << 20, '\0'));
  ASSERT_FALSE(packed.empty());
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(4, 4, 8, 1, 1, {packed}, 4);
  b.Shorts(d, kTagCompression, {8});
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReadTIFFBytes(b.Build(), bitmap, params).Aborting);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_FALSE(bitmap.IsEmpty());
  EXPECT_EQ(bitmap.GetPixelAsRGB(3, 3).g, 0);
}

// Deflated tiles of a 24 x 10 RGB image: a tile may reach past the image's edges, but one of
// 2^24 x 16 pixels would have its few bytes claim 800 MB of inflated rows.
TEST(TIFFHostile, TilesFarLargerThanTheImageAreRefused) {
  const std::string packed = Deflated(std::string(16 * 16 * 3, '\x7F'));
  ASSERT_FALSE(packed.empty());
  struct Case {
    uint32_t TileWidth, TileLength;
    bool Loads;
  };
  for (const Case& c : {Case{16, 16, true}, Case{256, 256, true}, Case{1u << 24, 16, false},
                        Case{16, 1u << 24, false}, Case{4096, 4096, false}}) {
    TIFFBuilder b;
    TIFFDirectory& d = b.Image(24, 10, 8, 3, 2, {packed, packed}, 16);
    d.Fields.erase(kTagRowsPerStrip);
    d.Tiled = true;
    b.Shorts(d, kTagCompression, {8});
    b.Longs(d, kTagTileWidth, {c.TileWidth});
    b.Longs(d, kTagTileLength, {c.TileLength});
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const TIFFReadResult result = ReadTIFFBytes(b.Build(), bitmap, params);
    EXPECT_EQ(result.Aborting, !c.Loads) << c.TileWidth << " x " << c.TileLength;
    if (c.Loads && c.TileWidth == 16) {
      EXPECT_EQ(bitmap.GetPixelAsRGB(3, 3).g, 0x7F);
    }
  }
}

TEST(TIFFHostile, ShortStripsLeaveUnreachedRowsAsAllocated) {
  // Two-bit grey whose only strip holds one of its four rows.
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(8, 4, 2, 1, 1, {std::string(2, '\xFF')}, 4);
  b.Shorts(d, kTagCompression, {1});
  TIOParamsVals params(nullptr);
  params.NativePixelFormat = true;
  TPVBitmap bitmap;
  ASSERT_FALSE(ReadTIFFBytes(b.Build(), bitmap, params).Aborting);
  EXPECT_EQ(bitmap.GetPixelAsRGB(7, 0).g, 255);
  EXPECT_EQ(bitmap.GetPixelAsRGB(7, 3).g, 0);
}

TEST(TIFFHostile, MakerNoteWithTooFewEntriesIsDropped) {
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(2, 1, 8, 1, 1, {std::string(2, '\x10')}, 1);
  // Claims 2 entries but holds only 24 bytes after the count: 2 + 12 x 2 = 26 are needed.
  const std::string note = b.U16(2) + std::string(22, '\x01');
  TIFFDirectory& exif = b.Add();
  b.Raw(exif, kTagMakerNote, kTypeUndefined, static_cast<uint32_t>(note.size()), note);
  (void)d;
  (void)exif;
  const std::string file = b.BuildLinked(kTagExifIFD, 1);
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  ReadTIFFBytes(file, bitmap, params);
  EXPECT_EQ(params.EXIF_MakerNote.Data.GetSize(), 0);
}

}  // namespace
}  // namespace calmora::test

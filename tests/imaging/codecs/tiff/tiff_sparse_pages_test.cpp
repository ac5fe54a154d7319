// Large pages whose data is small because it codes little: 1200-dpi A4 fax pages, blank or with
// two thin lines, coded two-dimensionally by libtiff (Group 4, and Group 3 with 2-D coding), load
// at their size with libtiff's pixels; and one JPEG tile asked for alone is judged as the whole
// image it then is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/imaging/codecs/tiff/tiff_jpeg_test_data.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"

namespace calmora::test {
namespace {

using namespace tiff;

// A4 at 1200 dpi.
constexpr int32_t kPageWidth = 9921, kPageHeight = 14031;

struct Page {
  const char* Name;
  bool Lines;          // a line across row 3000 and one down column 5000, else blank
  const char* Coding;  // tiffcp's compression
};

const Page kPages[] = {
    {"blank_g4", false, "g4"},
    {"two_lines_g4", true, "g4"},
    {"blank_g3_2d", false, "g3:2d"},
    {"two_lines_g3_2d", true, "g3:2d"},
};

// The page as an uncompressed bilevel TIFF, WhiteIsZero (set bits black), one strip.
std::string PlainPage(bool lines) {
  const size_t rowBytes = (kPageWidth + 7) / 8;
  std::string bits(rowBytes * kPageHeight, '\0');
  const auto black = [&](int32_t x, int32_t y) {
    bits[size_t(y) * rowBytes + size_t(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
  };
  if (lines) {
    for (int32_t x = 100; x <= 9800; ++x) black(x, 3000);
    for (int32_t y = 200; y <= 13800; ++y) black(5000, y);
  }
  TIFFBuilder b;
  b.Image(kPageWidth, kPageHeight, 1, 1, 0, {bits}, kPageHeight);
  return b.Build();
}

class TIFFSparsePages : public ::testing::Test {
 protected:
  ScratchFolder folder_{"calmora-tiff-sparse"};
};

TEST_F(TIFFSparsePages, TwelveHundredDpiFaxPagesLoadAsLibtiffDecodesThem) {
  CALMORA_REQUIRE_TOOL("tiffcp");
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.Name);
    const std::string stage = folder_.File(std::string(page.Name) + ".stage.tif");
    const std::string coded = folder_.File(std::string(page.Name) + ".tif");
    const std::string plain = folder_.File(std::string(page.Name) + ".plain.tif");
    ASSERT_TRUE(WriteFileBytes(stage, PlainPage(page.Lines)));
    // One strip, coded by libtiff; then libtiff's own decoding of it, uncompressed.
    ASSERT_EQ(RunTool("tiffcp -c " + std::string(page.Coding) + " -r " +
                      std::to_string(kPageHeight) + " " + ShellQuoted(stage) + " " +
                      ShellQuoted(coded)).Status, 0);
    ASSERT_EQ(RunTool("tiffcp -c none " + ShellQuoted(coded) + " " + ShellQuoted(plain)).Status,
              0);
    const std::string bytes = ReadFileBytes(coded);
    // Group 4 takes far fewer bytes than rows, which a byte-per-row bound would refuse;
    // libtiff's Group 3 puts an end-of-line code before every row, and so takes more.
    if (std::string(page.Coding) == "g4") {
      ASSERT_LT(bytes.size(), size_t(kPageHeight));
    }

    TIOParamsVals params(nullptr), plainParams(nullptr);
    TPVBitmap bitmap, expected;
    const TIFFReadResult read = ReadTIFFBytes(bytes, bitmap, params);
    ASSERT_FALSE(read.Aborting);
    ASSERT_EQ(bitmap.GetWidth(), kPageWidth);
    ASSERT_EQ(bitmap.GetHeight(), kPageHeight);
    ASSERT_EQ(bitmap.GetPixelFormat(), pv1g);
    ASSERT_FALSE(ReadTIFFBytes(ReadFileBytes(plain), expected, plainParams).Aborting);
    ASSERT_EQ(expected.GetPixelFormat(), pv1g);
    const size_t rowBytes = (kPageWidth + 7) / 8;
    // The last byte's padding bits are left out of the comparison.
    const uint8_t lastMask = static_cast<uint8_t>(0xFF << (8 - kPageWidth % 8));
    int32_t differing = 0, black = 0;
    for (int32_t y = 0; y < kPageHeight; ++y) {
      const uint8_t* ours = bitmap.GetScanline(y);
      const uint8_t* theirs = expected.GetScanline(y);
      bool same = std::memcmp(ours, theirs, rowBytes - 1) == 0 &&
                  ((ours[rowBytes - 1] ^ theirs[rowBytes - 1]) & lastMask) == 0;
      if (!same && ++differing <= 3) ADD_FAILURE() << "row " << y << " differs";
      black += ours[0] != 0xFF || ours[5000 / 8] != 0xFF;
    }
    EXPECT_EQ(differing, 0);
    // The lines are there (set bits are white): the vertical line crosses most rows.
    if (page.Lines) {
      EXPECT_GT(black, kPageHeight / 2);
    } else {
      EXPECT_EQ(black, 0);
    }
  }
}

// Tiles of 2400 x 2400 (17 MB decoded, beyond what is decoded whatever the data holds): the
// second one, asked for alone, is the image and its frame covers it.
TEST(TIFFSingleTile, AJPEGTileAskedForAloneIsMeasuredAgainstItself) {
  const std::string tile = JPEGStrip(2400, 60, 2400);
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(4800, 2400, 8, 3, 2, {tile, tile}, 2400);
  b.Shorts(d, kTagCompression, {kCompressionJPEG});
  d.Fields.erase(kTagRowsPerStrip);
  d.Tiled = true;
  b.Longs(d, kTagTileWidth, {2400});
  b.Longs(d, kTagTileLength, {2400});
  const std::string file = b.Build();
  for (const int32_t index : {0, 1}) {
    SCOPED_TRACE(index);
    TIOParamsVals params(nullptr);
    params.TIFF_TileIndex = index;
    TPVBitmap bitmap;
    const TIFFReadResult read = ReadTIFFBytes(file, bitmap, params);
    ASSERT_FALSE(read.Aborting);
    EXPECT_EQ(bitmap.GetWidth(), 2400);
    EXPECT_EQ(bitmap.GetHeight(), 2400);
    // Blue 60, green across, red down, as the tile was coded.
    const TPVRGB corner = bitmap.GetPixelAsRGB(1, 1);
    EXPECT_NEAR(corner.b, 60, 6);
  }
}

}  // namespace
}  // namespace calmora::test

// ReadTIFFStream on tiled files whose rows are shared by several tiles, with the bitmap in
// memory and in its temporary file: every tile keeps its pixels, equal to libtiff's decode
// (tiff2rgba), in each compression tiffcp writes tiles in, ragged edges included.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/support/scoped_override.h"

namespace calmora::test {
namespace {

struct TiledCase {
  const char* Name;
  int32_t Width, Height;
  const char* Options;  // tiffcp's
  bool Grey;            // read natively into pv8g
  int32_t Tolerance;    // per sample against tiff2rgba: 0 for lossless data
};

// Tile bands of 16 rows and of 256 (taller than a row window of the temporary file); the
// right and bottom tiles reach past the image.
const TiledCase kCases[] = {
    {"none_16", 72, 40, "-c none -t -w 16 -l 16", false, 0},
    {"lzw_16", 72, 40, "-c lzw -t -w 16 -l 16", false, 0},
    {"deflate_16", 72, 40, "-c zip -t -w 16 -l 16", false, 0},
    {"jpeg_16", 72, 40, "-c jpeg -t -w 16 -l 16", false, 3},
    {"grey_none_32x16", 72, 40, "-c none -t -w 32 -l 16", true, 0},
    {"none_256", 1100, 300, "-c none -t -w 256 -l 256", false, 0},
    {"lzw_256", 1100, 300, "-c lzw -t -w 256 -l 256", false, 0},
    {"deflate_256", 1100, 300, "-c zip -t -w 256 -l 256", false, 0},
    {"jpeg_256", 1100, 300, "-c jpeg -t -w 256 -l 256", false, 3},
    {"grey_deflate_256", 1100, 300, "-c zip -t -w 256 -l 256", true, 0},
};

class TIFFTileStorage : public ::testing::TestWithParam<TiledCase> {};

TEST_P(TIFFTileStorage, EveryTileKeepsItsPixelsInMemoryAndInATemporaryFile) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("tiffcp");
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  const TiledCase& c = GetParam();
  ScratchFolder folder(std::string("tiff-tile-storage-") + c.Name);
  const std::string in = folder.File("in.ppm"), plain = folder.File("plain.tif"),
                    tiled = folder.File("tiled.tif");
  ASSERT_TRUE(WriteFileBytes(in, PatternPPM(c.Width, c.Height)));
  ASSERT_EQ(RunTool("convert " + in + (c.Grey ? " -colorspace Gray" : "") +
                    " -depth 8 -compress None " + plain)
                .Status,
            0);
  ASSERT_EQ(RunTool(std::string("tiffcp ") + c.Options + " " + plain + " " + tiled).Status, 0);
  const std::string reference = ReferenceRGBA(tiled);
  ASSERT_EQ(reference.size(), size_t(c.Width) * c.Height * 4);
  const std::string bytes = ReadFileBytes(tiled);
  for (const bool inFile : {false, true}) {
    const std::string where = inFile ? "temporary file" : "memory";
    const auto storage = ScopedOverride<int64_t>(BitmapFileThreshold, inFile ? 0 : int64_t{1} << 40);
    TIOParamsVals params(nullptr);
    params.NativePixelFormat = c.Grey;
    TPVBitmap bitmap;
    ASSERT_FALSE(ReadTIFFBytes(bytes, bitmap, params).Aborting) << where;
    ASSERT_EQ(bitmap.Location, inFile ? pvFile : pvMemory) << where;
    ASSERT_EQ(bitmap.GetPixelFormat(), c.Grey ? pv8g : pv24RGB) << where;
    ASSERT_EQ(bitmap.GetWidth(), c.Width);
    ASSERT_EQ(bitmap.GetHeight(), c.Height);
    int32_t worst = 0, worstX = 0, worstY = 0;
    for (int32_t y = 0; y < c.Height; ++y) {
      // A whole row at a time: a file-stored bitmap maps a row per pixel access otherwise.
      const uint8_t* row = bitmap.GetScanline(y);
      for (int32_t x = 0; x < c.Width; ++x) {
        const auto* expected =
            reinterpret_cast<const uint8_t*>(reference.data()) + (size_t(y) * c.Width + x) * 4;
        const uint8_t* got = row + (c.Grey ? x : 3 * x);
        // Rows are blue, green, red; tiff2rgba's red, green, blue.
        const int32_t difference =
            c.Grey ? std::abs(got[0] - expected[0])
                   : std::max({std::abs(got[2] - expected[0]), std::abs(got[1] - expected[1]),
                               std::abs(got[0] - expected[2])});
        if (difference > worst) {
          worst = difference;
          worstX = x;
          worstY = y;
        }
      }
    }
    EXPECT_LE(worst, c.Tolerance) << where << ", worst at " << worstX << "," << worstY;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TIFFTileStorage, ::testing::ValuesIn(kCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

}  // namespace
}  // namespace calmora::test

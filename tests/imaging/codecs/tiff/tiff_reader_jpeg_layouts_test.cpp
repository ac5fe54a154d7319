// ReadTIFFStream on JPEG-compressed layouts beyond colour strips and tiles: grey tiles landing
// at their column (ragged edge tiles too), CMYK strips and tiles turned into the bitmap's
// 255-minus-ink form as uncompressed CMYK is, and strips that each carry their own tables
// (no tag 347).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/imaging/support/pnm.h"

namespace calmora::test {
namespace {

using namespace tiff;

struct Read {
  TIOParamsVals Params{nullptr};
  TPVBitmap Bitmap;
  TIFFReadResult Result;
};

std::unique_ptr<Read> ReadFile(const std::string& bytes, bool native) {
  auto read = std::make_unique<Read>();
  read->Params.NativePixelFormat = native;
  read->Result = ReadTIFFBytes(bytes, read->Bitmap, read->Params);
  return read;
}

// The largest difference of any byte of two bitmaps' rows, over the pixel bytes of the rows.
int32_t WorstByteDifference(const TPVBitmap& a, const TPVBitmap& b, int32_t bytesPerPixel) {
  int32_t worst = 0;
  for (int32_t y = 0; y < a.GetHeight(); ++y) {
    const uint8_t* p = a.GetScanline(y);
    const uint8_t* q = b.GetScanline(y);
    for (int32_t i = 0; i < a.GetWidth() * bytesPerPixel; ++i)
      worst = std::max(worst, std::abs(p[i] - q[i]));
  }
  return worst;
}

// A grey picture with a ramp across, so a tile at the wrong column is far off.
std::string RampPGM(int32_t width, int32_t height) {
  std::string out = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      out += static_cast<char>((x * 230) / std::max(1, width - 1) + (y % 4) * 6);
  return out;
}

struct GreyLayout {
  const char* Name;
  const char* Options;  // tiffcp's
};

const GreyLayout kGreyLayouts[] = {
    {"tiles 16 x 16", "-c jpeg -t -w 16 -l 16"},
    {"tiles 32 x 16", "-c jpeg -t -w 32 -l 16"},
    {"strips of 16 rows", "-c jpeg -r 16"},
};

// Grey read into a grey bitmap (the native format). Width 72 leaves a ragged last tile column
// in each tiling. Each tile equals libtiff's decode closely, and the pixels stay near the
// uncompressed picture's.
TEST(TIFFJPEGLayouts, GreyTilesLandAtTheirColumn) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("tiffcp");
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  ScratchFolder folder("tiff-jpeg-grey");
  const int32_t width = 72, height = 40;
  const std::string in = folder.File("in.pgm"), plain = folder.File("plain.tif");
  ASSERT_TRUE(WriteFileBytes(in, RampPGM(width, height)));
  ASSERT_EQ(RunTool("convert " + in + " -compress None " + plain).Status, 0);
  auto original = ReadFile(ReadFileBytes(plain), true);
  ASSERT_FALSE(original->Result.Aborting);
  ASSERT_EQ(original->Bitmap.GetPixelFormat(), pv8g);
  for (const GreyLayout& layout : kGreyLayouts) {
    const std::string file = folder.File("jpeg.tif");
    ASSERT_EQ(RunTool(std::string("tiffcp ") + layout.Options + " " + plain + " " + file).Status,
              0);
    const std::string reference = ReferenceRGBA(file);
    ASSERT_EQ(reference.size(), size_t(width) * height * 4) << layout.Name;
    auto read = ReadFile(ReadFileBytes(file), true);
    ASSERT_FALSE(read->Result.Aborting) << layout.Name;
    ASSERT_EQ(read->Bitmap.GetPixelFormat(), pv8g) << layout.Name;
    ASSERT_EQ(read->Bitmap.GetWidth(), width);
    ASSERT_EQ(read->Bitmap.GetHeight(), height);
    int32_t worst = 0;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        worst = std::max(worst, std::abs(read->Bitmap.GetPixel8(x, y) -
                                         uint8_t(reference[(size_t(y) * width + x) * 4])));
    EXPECT_LE(worst, 2) << layout.Name;
    EXPECT_LE(WorstByteDifference(read->Bitmap, original->Bitmap, 1), 16) << layout.Name;
  }
}

// libtiff stores the ink amounts in the JPEG data; the bitmap's CMYK, like the uncompressed
// file's, holds 255 minus them, and the RGB decode goes through the same conversion. (Inverted
// or not inverted would be off by up to 255.) Tiles have no CMYK layout in the bitmap: they
// are read as RGB, and a native read of them is refused.
TEST(TIFFJPEGLayouts, CMYKStripsAndTilesAreInvertedLikeUncompressedCMYK) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("tiffcp");
  ScratchFolder folder("tiff-jpeg-cmyk");
  const int32_t width = 40, height = 32;
  const std::string in = folder.File("in.ppm"), plain = folder.File("plain.tif");
  ASSERT_TRUE(WriteFileBytes(in, PatternPPM(width, height)));
  ASSERT_EQ(RunTool("convert " + in + " -colorspace CMYK -compress None " + plain).Status, 0);
  auto ink = ReadFile(ReadFileBytes(plain), true);
  ASSERT_FALSE(ink->Result.Aborting);
  ASSERT_EQ(ink->Bitmap.GetPixelFormat(), pvCMYK);
  auto colour = ReadFile(ReadFileBytes(plain), false);
  ASSERT_EQ(colour->Bitmap.GetPixelFormat(), pv24RGB);
  struct Case {
    const char* Options;
    bool Tiled;
  };
  for (const Case& c : {Case{"-c jpeg:95 -r 16", false}, Case{"-c jpeg:95 -r 8", false},
                        Case{"-c jpeg:95 -t -w 16 -l 16", true}}) {
    const std::string file = folder.File("jpeg.tif");
    ASSERT_EQ(RunTool(std::string("tiffcp ") + c.Options + " " + plain + " " + file).Status, 0);
    const std::string bytes = ReadFileBytes(file);
    auto native = ReadFile(bytes, true);
    if (c.Tiled) {
      EXPECT_TRUE(native->Result.Aborting) << c.Options;
    } else {
      ASSERT_FALSE(native->Result.Aborting) << c.Options;
      ASSERT_EQ(native->Bitmap.GetPixelFormat(), pvCMYK) << c.Options;
      EXPECT_LE(WorstByteDifference(native->Bitmap, ink->Bitmap, 4), 16) << c.Options;
    }
    auto rgb = ReadFile(bytes, false);
    ASSERT_FALSE(rgb->Result.Aborting) << c.Options;
    ASSERT_EQ(rgb->Bitmap.GetPixelFormat(), pv24RGB) << c.Options;
    EXPECT_LE(WorstByteDifference(rgb->Bitmap, colour->Bitmap, 3), 16) << c.Options;
  }
}

// Strips that are whole JPEG files with their own tables and no tables tag: each strip decodes
// as djpeg decodes the file it is.
TEST(TIFFJPEGLayouts, StripsWithoutATablesTagDecodeAsTheirOwnFiles) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("djpeg");
  struct Case {
    const char* Name;
    bool Grey;
    const char* Options;  // ImageMagick's, for each strip's JPEG file
  };
  const Case cases[] = {
      {"colour 4:2:0", false, "-sampling-factor 2x2 -quality 90"},
      {"colour 4:4:4", false, "-sampling-factor 1x1 -quality 95"},
      {"grey", true, "-colorspace Gray -quality 90"},
  };
  const int32_t width = 40, rowsPerStrip = 16, height = 40;  // the last strip holds 8 rows
  for (const Case& c : cases) {
    ScratchFolder folder("tiff-jpeg-no-tables");
    ASSERT_TRUE(WriteFileBytes(folder.File("in.ppm"), PatternPPM(width, height)));
    std::vector<std::string> strips;
    TPVBitmap expected;
    ASSERT_TRUE(expected.Allocate(width, height, c.Grey ? pv8g : pv24RGB));
    for (int32_t top = 0; top < height; top += rowsPerStrip) {
      const int32_t rows = std::min(rowsPerStrip, height - top);
      const std::string jpeg = folder.File("strip.jpg"), decoded = folder.File("strip.pnm");
      ASSERT_EQ(RunTool("convert " + folder.File("in.ppm") + " -crop " + std::to_string(width) +
                        "x" + std::to_string(rows) + "+0+" + std::to_string(top) + " +repage " +
                        c.Options + " " + jpeg)
                    .Status,
                0);
      ASSERT_EQ(RunTool("djpeg -pnm " + jpeg + " > " + decoded).Status, 0);
      TPVBitmap piece;
      ASSERT_TRUE(LoadPNM(decoded, piece));
      ASSERT_EQ(piece.GetHeight(), rows);
      for (int32_t y = 0; y < rows; ++y)
        std::memcpy(expected.GetScanline(top + y), piece.GetScanline(y),
                    size_t(width) * (c.Grey ? 1 : 3));
      strips.push_back(ReadFileBytes(jpeg));
    }
    for (const bool little : {true, false}) {
      TIFFBuilder b(little);
      TIFFDirectory& d = b.Image(width, height, 8, c.Grey ? 1 : 3, c.Grey ? 1 : 2, strips,
                                 rowsPerStrip);
      b.Shorts(d, kTagCompression, {kCompressionJPEG});
      auto read = ReadFile(b.Build(), true);
      ASSERT_FALSE(read->Result.Aborting) << c.Name;
      ASSERT_EQ(read->Bitmap.GetPixelFormat(), c.Grey ? pv8g : pv24RGB) << c.Name;
      ASSERT_EQ(read->Bitmap.GetHeight(), height);
      int32_t worst = 0;
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          const TPVRGB ours = read->Bitmap.GetPixelAsRGB(x, y);
          const TPVRGB theirs = expected.GetPixelAsRGB(x, y);
          worst = std::max({worst, std::abs(ours.r - theirs.r), std::abs(ours.g - theirs.g),
                            std::abs(ours.b - theirs.b)});
        }
      EXPECT_LE(worst, 1) << c.Name << (little ? " II" : " MM");
    }
  }
}

}  // namespace
}  // namespace calmora::test

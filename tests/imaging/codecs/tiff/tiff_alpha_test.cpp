// Alpha in TIFF files: the reader's RGB with a fourth (or further) sample at 8 and 16 bits,
// associated alpha divided back out of the colours with rounding and clamping, unassociated
// alpha as it is; the writer keeping alpha under every lossless compression, as libtiff and
// ImageMagick read the file back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/codecs/lzw/lzw_codec.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/imaging/codecs/tiff/unpremultiply_model.h"
#include "tests/imaging/codecs/tiff/tiff_write_tools.h"
#include "tests/support/scoped_override.h"

namespace calmora::test {
namespace {

using namespace tiff;

struct Pixel {
  uint8_t R, G, B, A;
};

// Stored samples: premultiplied where the tag says so, each kind of alpha level met, and a
// colour above its alpha (only a broken writer stores that) which must clamp.
const Pixel kStored[] = {{120, 18, 18, 153}, {0, 0, 0, 0},      {40, 7, 0, 0},
                         {255, 255, 255, 255}, {64, 64, 64, 128}, {200, 100, 50, 100},
                         {1, 2, 3, 2}};

enum class Alpha { kAssociated, kUnassociated, kUntagged };

struct AlphaCase {
  const char* Name;
  int32_t Bits;
  bool Little;
  Alpha Kind;
  bool Native;
};

// Builds one row with `samples` samples for each pixel of kStored, in the order R, G, B, A, then 9
// for any sample past the fourth. At 16 bits each level is multiplied by 257, so its high byte
// equals the 8-bit level (153 becomes 39321, whose high byte is 153). b.U16 writes in the byte
// order the local builder was given.
std::string StoredRow(int32_t bits, bool little, int32_t samples) {
  TIFFBuilder b(little);
  std::string row;
  for (const Pixel& p : kStored)
    for (int32_t s = 0; s < samples; ++s) {
      // Samples past the fourth get the filler 9, so the five-sample test can check that only the
      // fourth one becomes the mask.
      const uint8_t value = s == 0 ? p.R : s == 1 ? p.G : s == 2 ? p.B : s == 3 ? p.A : 9;
      row += bits == 8 ? std::string(1, static_cast<char>(value)) : b.U16(value * 257u);
    }
  return row;
}

// Runs 24 cases: 2 depths × 2 byte orders × 3 kinds of alpha × native or 24-bit output.
TEST(TIFFAlphaReading, FourSamplesGiveTheirAlphaAndStraightColourAtEightAndSixteenBits) {
  std::vector<AlphaCase> cases;
  // The Name field is left empty; each case is told apart by the trace built from its other
  // fields.
  for (const int32_t bits : {8, 16})
    for (const bool little : {true, false})
      for (const Alpha kind : {Alpha::kAssociated, Alpha::kUnassociated, Alpha::kUntagged})
        for (const bool native : {false, true})
          cases.push_back({"", bits, little, kind, native});
  const int32_t width = static_cast<int32_t>(std::size(kStored));
  for (const AlphaCase& c : cases) {
    // int(c.Kind) prints 0 for associated, 1 for unassociated and 2 for untagged, following the
    // enum's order.
    const std::string what = std::to_string(c.Bits) + " bits, " + (c.Little ? "II" : "MM") +
                             ", extra samples " + std::to_string(int(c.Kind)) +
                             (c.Native ? ", native" : ", 24-bit");
    SCOPED_TRACE(what);
    TIFFBuilder b(c.Little);
    TIFFDirectory& d = b.Image(width, 1, c.Bits, 4, 2, {StoredRow(c.Bits, c.Little, 4)}, 1);
    // ExtraSamples 1 marks the alpha associated and 2 unassociated; an untagged file gets no tag
    // at all. The test still expects a mask from it, with the colours left undivided.
    if (c.Kind != Alpha::kUntagged)
      b.Shorts(d, kTagExtraSamples, {c.Kind == Alpha::kAssociated ? 1u : 2u});
    TIOParamsVals params(nullptr);
    params.NativePixelFormat = c.Native;
    TPVBitmap bitmap;
    const TIFFReadResult read = ReadTIFFBytes(b.Build(), bitmap, params);
    ASSERT_FALSE(read.Aborting);
    ASSERT_NE(read.Mask, nullptr);
    // Only 16-bit input read with the native format asked for stays RGB48; every other case comes
    // back as 24-bit colour.
    const bool wide = c.Bits == 16 && c.Native;
    ASSERT_EQ(bitmap.GetPixelFormat(), wide ? pvRGB48 : pv24RGB);
    const bool associated = c.Kind == Alpha::kAssociated;
    for (int32_t x = 0; x < width; ++x) {
      const Pixel& p = kStored[x];
      EXPECT_EQ(read.Mask->GetPixel(x, 0), p.A) << "alpha at " << x;
      // scale lifts the 8-bit table levels to the file's depth, and maximum is the full level that
      // ModelUnpremultiply clamps to.
      const uint32_t maximum = c.Bits == 8 ? 255 : 65535, scale = c.Bits == 8 ? 1 : 257;
      // The colour expected at the file's depth: for associated alpha, the model divides the
      // stored value by the alpha, both scaled the same way; otherwise it is the stored value as
      // it is.
      const auto straight = [&](uint8_t stored) {
        const uint32_t value = stored * scale;
        return associated ? ModelUnpremultiply(value, p.A * scale, maximum) : value;
      };
      if (wide) {
        const TPVRGB48 got = bitmap.GetPixel48(x, 0);
        EXPECT_EQ(got.r, straight(p.R)) << x;
        EXPECT_EQ(got.g, straight(p.G)) << x;
        EXPECT_EQ(got.b, straight(p.B)) << x;
      } else {
        // 24-bit output keeps the high byte of a 16-bit level. For example 200 × 257 = 51400, and
        // 51400 >> 8 = 200, so an unassociated colour comes back as its stored byte.
        const uint32_t shift = c.Bits == 8 ? 0 : 8;
        // TPVRGB is built blue first, as FillWithAlpha builds it too.
        const TPVRGB expected{static_cast<uint8_t>(straight(p.B) >> shift),
                              static_cast<uint8_t>(straight(p.G) >> shift),
                              static_cast<uint8_t>(straight(p.R) >> shift)};
        EXPECT_EQ(bitmap.GetPixelAsRGB(x, 0), expected) << x;
      }
    }
  }
}

// Five samples, the first extra one associated: the same division, and colours above their
// alpha clamp instead of wrapping round.
TEST(TIFFAlphaReading, ExtraSamplesBeyondTheFourthUnpremultiplyTheSameWay) {
  TIFFBuilder b;
  // Five samples per pixel: after the colour come the associated alpha and the filler sample 9.
  TIFFDirectory& d =
      b.Image(int32_t(std::size(kStored)), 1, 8, 5, 2, {StoredRow(8, true, 5)}, 1);
  // The first extra sample is marked associated (1) and the second unspecified (0); the mask must
  // come from the first.
  b.Shorts(d, kTagExtraSamples, {1, 0});
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  const TIFFReadResult read = ReadTIFFBytes(b.Build(), bitmap, params);
  ASSERT_FALSE(read.Aborting);
  ASSERT_NE(read.Mask, nullptr);
  for (int32_t x = 0; x < int32_t(std::size(kStored)); ++x) {
    const Pixel& p = kStored[x];
    // Pixels {40, 7, 0, 0} and {1, 2, 3, 2} hold colours above their alpha, so the expected values
    // rely on the model's clamp.
    const TPVRGB expected{static_cast<uint8_t>(ModelUnpremultiply(p.B, p.A, 255)),
                          static_cast<uint8_t>(ModelUnpremultiply(p.G, p.A, 255)),
                          static_cast<uint8_t>(ModelUnpremultiply(p.R, p.A, 255))};
    EXPECT_EQ(bitmap.GetPixelAsRGB(x, 0), expected) << x;
    EXPECT_EQ(read.Mask->GetPixel(x, 0), p.A) << x;
  }
}

// 16-bit RGBA rows stored as differences from the left neighbour (LZW, predictor 2) read as
// the same rows stored plainly.
TEST(TIFFAlphaReading, SixteenBitRGBAUndoesThePredictor) {
  const int32_t width = int32_t(std::size(kStored));
  const std::string plain = StoredRow(16, true, 4);
  // The first pixel's four samples stay as they are. Each later sample becomes its difference from
  // the same sample one pixel to the left, four words back.
  std::string differences = plain;
  for (int32_t i = width * 4 - 1; i >= 4; --i) {
    // Reads the little-endian words of the plain row, so no earlier difference feeds a later one
    // whatever the loop order.
    const auto word = [&](int32_t k) {
      return uint16_t(uint8_t(plain[2 * k]) | uint8_t(plain[2 * k + 1]) << 8);
    };
    // The subtraction wraps modulo 65536 when a value is below its left neighbour, as the
    // predictor's arithmetic does.
    const auto delta = static_cast<uint16_t>(word(i) - word(i - 4));
    differences[2 * i] = static_cast<char>(delta & 0xFF);
    differences[2 * i + 1] = static_cast<char>(delta >> 8);
  }
  // p holds the plain reference file and q the LZW file with predictor 2. Both mark unassociated
  // alpha and both are read natively, so the comparison is at 16 bits.
  TIFFBuilder p, q;
  TIFFDirectory& pd = p.Image(width, 1, 16, 4, 2, {plain}, 1);
  p.Shorts(pd, kTagExtraSamples, {2});
  TIFFDirectory& qd = q.Image(width, 1, 16, 4, 2, {LZWCoded(differences)}, 1);
  q.Shorts(qd, kTagExtraSamples, {2});
  q.Shorts(qd, kTagCompression, {kCompressionLZW});
  q.Shorts(qd, kTagPredictor, {2});
  TIOParamsVals pp(nullptr), qp(nullptr);
  pp.NativePixelFormat = qp.NativePixelFormat = true;
  TPVBitmap expected, got;
  const TIFFReadResult pr = ReadTIFFBytes(p.Build(), expected, pp);
  const TIFFReadResult qr = ReadTIFFBytes(q.Build(), got, qp);
  ASSERT_FALSE(pr.Aborting);
  ASSERT_FALSE(qr.Aborting);
  ASSERT_TRUE(pr.Mask && qr.Mask);
  for (int32_t x = 0; x < width; ++x) {
    EXPECT_EQ(got.GetPixel48(x, 0), expected.GetPixel48(x, 0)) << x;
    EXPECT_EQ(qr.Mask->GetPixel(x, 0), pr.Mask->GetPixel(x, 0)) << x;
  }
}

// Tiles of 16-bit RGBA keep their depth too when the native format is asked for.
TEST(TIFFAlphaReading, SixteenBitRGBATilesKeepTheirDepthAndAlpha) {
  TIFFBuilder b;
  std::vector<std::string> tiles;
  // Each tile fills all 16 × 16 pixels with one value per sample: red is 1000 in the first tile
  // and 2000 in the second, and alpha is 257 × 100 or 257 × 101.
  for (int t = 0; t < 2; ++t) {
    std::string tile;
    for (int i = 0; i < 16 * 16; ++i)
      for (const uint32_t value : {1000u * (t + 1), 2000u, 3000u, 257u * (100 + t)})
        tile += b.U16(value);
    tiles.push_back(tile);
  }
  // The image is 20 wide, so the second tile covers columns 16 to 19 and the rest of it lies
  // beyond the image.
  TIFFDirectory& d = b.Image(20, 16, 16, 4, 2, tiles, 16);
  b.Shorts(d, kTagExtraSamples, {2});
  // A tiled directory takes tile width and length instead of rows per strip.
  d.Fields.erase(kTagRowsPerStrip);
  d.Tiled = true;
  b.Longs(d, kTagTileWidth, {16});
  b.Longs(d, kTagTileLength, {16});
  TIOParamsVals params(nullptr);
  params.NativePixelFormat = true;
  TPVBitmap bitmap;
  const TIFFReadResult read = ReadTIFFBytes(b.Build(), bitmap, params);
  ASSERT_FALSE(read.Aborting);
  ASSERT_EQ(bitmap.GetPixelFormat(), pvRGB48);
  ASSERT_NE(read.Mask, nullptr);
  // (3, 5) lies in the first tile and (19, 15) in the last column of the second, so red is 1000
  // and 2000.
  EXPECT_EQ(bitmap.GetPixel48(3, 5), (TPVRGB48{1000, 2000, 3000}));
  EXPECT_EQ(bitmap.GetPixel48(19, 15), (TPVRGB48{2000, 2000, 3000}));
  // The mask keeps the high byte of the 16-bit alpha: 25700 gives 100, and 25957 gives 101.
  EXPECT_EQ(read.Mask->GetPixel(3, 5), 100);
  EXPECT_EQ(read.Mask->GetPixel(19, 15), 101);
}

// A picture with alpha of every level, in 24-bit colour or RGB48.
void FillWithAlpha(TPVBitmap& bitmap, TPVPixelFormat format) {
  // A 9 × 4 picture. Its alpha is (x·31 + y·50) & 0xFF, which is 0 at (0, 0) and 248 at (8, 0).
  ASSERT_TRUE(bitmap.Allocate(9, 4, format));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const auto r = static_cast<uint8_t>(x * 29 + 3), g = static_cast<uint8_t>(y * 61 + 7),
                 b = static_cast<uint8_t>((x * y * 17) & 0xFF);
      if (format == pvRGB48)
        bitmap.SetPixel48(x, y, TPVRGB48{uint16_t(r * 257 + 1), uint16_t(g * 257), uint16_t(b * 257)});
      else
        bitmap.SetPixel24(x, y, TPVRGB{b, g, r});
      bitmap.SetAlpha(x, y, static_cast<uint8_t>((x * 31 + y * 50) & 0xFF));
    }
}

// Gives each test a scratch folder for the files handed to the outside tools.
class TIFFAlphaWriting : public ::testing::Test {
 protected:
  ScratchFolder folder_{"calmora-tiff-alpha"};
};

// Uncompressed, LZW, PackBits and both Deflate codes: four samples with unassociated alpha, no
// predictor, and the pixels as ImageMagick and libtiff's RGBA interface read them.
TEST_F(TIFFAlphaWriting, EveryLosslessCompressionKeepsTheAlpha) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  CALMORA_REQUIRE_TOOL("tiffdump");
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  // For this scope the LZW compression hook is set to CompressTIFFLZW, which the LZW case needs.
  ScopedOverride<TTIFFLZWCompressProc> lzw(DefaultTIFFLZWCompress, CompressTIFFLZW);
  TPVBitmap bitmap;
  ASSERT_NO_FATAL_FAILURE(FillWithAlpha(bitmap, pv24RGB));
  for (const int code : {0, 5, 8, 9, 10}) {
    SCOPED_TRACE("compression " + std::to_string(code));
    TIOParamsVals params(nullptr);
    params.TIFF_Compression = static_cast<uint8_t>(code);
    const std::string bytes = WriteTIFFBytes(&bitmap, params);
    ASSERT_FALSE(bytes.empty());
    // The writer reports the sample count it chose back through params.
    EXPECT_EQ(params.SamplesPerPixel, 4);
    const std::string path = folder_.File("alpha" + std::to_string(code) + ".tif");
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    const std::vector<DumpedDirectory> dump = TIFFDump(path);
    ASSERT_EQ(dump.size(), 1u);
    EXPECT_EQ(dump[0].at(kTagSamplesPerPixel).Values, "4");
    ASSERT_TRUE(dump[0].count(kTagExtraSamples));
    EXPECT_EQ(dump[0].at(kTagExtraSamples).Values, "2");
    // The predictor may be absent or 1, which means none.
    EXPECT_TRUE(!dump[0].count(kTagPredictor) || dump[0].at(kTagPredictor).Values == "1");
    EXPECT_EQ(TiffinfoComplaints(path), "");

    const std::string raw = path + ".rgba";
    // ImageMagick writes raw 8-bit RGBA, 4 bytes per pixel, so 9 × 4 pixels give 144 bytes.
    ASSERT_EQ(RunTool("/usr/bin/convert " + ShellQuoted(path) + " -depth 8 RGBA:" +
                      ShellQuoted(raw)).Status, 0);
    const std::string magick = ReadFileBytes(raw);
    const std::vector<uint8_t> libtiff = Tiff2RGBA(path);
    ASSERT_EQ(magick.size(), size_t(9 * 4 * 4));
    ASSERT_EQ(libtiff.size(), size_t(9 * 4 * 4));
    for (int32_t i = 0; i < 9 * 4; ++i) {
      const int32_t x = i % 9, y = i / 9;
      const TPVRGB c = bitmap.GetPixelAsRGB(x, y);
      const uint8_t a = bitmap.GetAlpha(x, y);
      const uint8_t* m = reinterpret_cast<const uint8_t*>(magick.data()) + 4 * i;
      EXPECT_EQ(m[3], a) << x << "," << y;
      // Colour is compared only where alpha is above 0, since a fully transparent pixel's colour
      // need not survive.
      if (a > 0) {
        EXPECT_TRUE(m[0] == c.r && m[1] == c.g && m[2] == c.b) << x << "," << y;
      }
      // libtiff's RGBA interface multiplies the colour by the alpha and PIL divides it back:
      // the lower the alpha, the coarser the colour that comes back.
      const uint8_t* t = libtiff.data() + 4 * i;
      EXPECT_EQ(t[3], a) << x << "," << y;
      if (a > 0) {
        // The tolerance grows as alpha falls: alpha 50 allows 6.1 levels, and alpha 248 about
        // 2.03.
        const double tolerance = 1 + 255.0 / a;
        EXPECT_NEAR(t[0], c.r, tolerance) << x << "," << y;
        EXPECT_NEAR(t[1], c.g, tolerance) << x << "," << y;
        EXPECT_NEAR(t[2], c.b, tolerance) << x << "," << y;
      }
    }
  }
}

// RGB48 with alpha: four 16-bit samples, the alpha widened so that its 8-bit level stays.
TEST_F(TIFFAlphaWriting, SixteenBitColourKeepsTheAlphaToo) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  TPVBitmap bitmap;
  ASSERT_NO_FATAL_FAILURE(FillWithAlpha(bitmap, pvRGB48));
  TIOParamsVals params(nullptr);
  // Only code 9 is tried at this depth.
  params.TIFF_Compression = 9;
  const std::string bytes = WriteTIFFBytes(&bitmap, params);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(params.SamplesPerPixel, 4);
  EXPECT_EQ(params.BitsPerSample, 16);
  const std::string path = folder_.File("rgb48.tif"), raw = path + ".rgba";
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  // Raw 16-bit little-endian RGBA: 8 bytes per pixel, with alpha in bytes 6 and 7.
  ASSERT_EQ(RunTool("/usr/bin/convert " + ShellQuoted(path) + " -depth 16 -endian LSB RGBA:" +
                    ShellQuoted(raw)).Status, 0);
  const std::string magick = ReadFileBytes(raw);
  ASSERT_EQ(magick.size(), size_t(9 * 4 * 8));
  const auto word = [&](size_t at) {
    return uint16_t(uint8_t(magick[at]) | uint8_t(magick[at + 1]) << 8);
  };
  for (int32_t i = 0; i < 9 * 4; ++i) {
    const int32_t x = i % 9, y = i / 9;
    const TPVRGB48 c = bitmap.GetPixel48(x, y);
    // The 8-bit alpha must come back widened by 257, so 142 is expected as 36494.
    EXPECT_EQ(word(8 * i + 6), bitmap.GetAlpha(x, y) * 257) << x << "," << y;
    if (bitmap.GetAlpha(x, y) > 0) {
      EXPECT_TRUE(word(8 * i) == c.r && word(8 * i + 2) == c.g && word(8 * i + 4) == c.b)
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace calmora::test

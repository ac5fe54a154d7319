// ReadTIFFStream on the sample kinds libtiff's RGBA view cannot judge: native pixel formats
// (CMYK, 16-bit grey, RGB48) against the stored samples, colour spaces (CMYK, CIELab, YCbCr
// 2 x 1) against the row conversion on those samples, associated alpha, one-bit palettes,
// single tiles and JPEG strips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <zlib.h>

#include "imaging/core/color/color_rows.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"

namespace calmora::test {
namespace {

using namespace tiff;

// Builds deterministic bytes where byte i is (i*53 + seed*11 + i*i) mod 256, so different seeds
// give different data. For example, seed 1 gives 11 at i 0 and 65 at i 1.
std::string Samples(size_t count, int seed) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += static_cast<char>((i * 53 + seed * 11 + i * i) & 0xFF);
  return out;
}

// Keeps the parameters, bitmap and result of one read together, so a test can inspect all three
// after the read returns.
struct Read {
  TIOParamsVals Params{nullptr};
  TPVBitmap Bitmap;
  TIFFReadResult Result;
};

// Native sets NativePixelFormat to keep the stored sample kind instead of 24-bit RGB, and
// ignoreAlpha is passed through as the reader option of that name.
std::unique_ptr<Read> ReadFile(const std::string& bytes, bool native, bool ignoreAlpha = false) {
  auto read = std::make_unique<Read>();
  read->Params.NativePixelFormat = native;
  read->Result = ReadTIFFBytes(bytes, read->Bitmap, read->Params, {.IgnoreAlpha = ignoreAlpha});
  return read;
}

// 5 x 3 pixels of four 8-bit samples make 60 bytes, or 20 a row. In native form each row must hold
// every sample inverted; as RGB it must equal the row conversion of those inverted bytes.
TEST(TIFFNative, CMYKKeepsInvertedInkOrConvertsIt) {
  for (const bool little : {true, false}) {
    const std::string samples = Samples(5 * 3 * 4, 1);
    TIFFBuilder b(little);
    // The arguments are width, height, bits, samples, photometric 5, the strips, and rows per
    // strip, so one strip holds all three rows.
    b.Image(5, 3, 8, 4, 5, {samples}, 3);
    const std::string file = b.Build();
    auto native = ReadFile(file, true);
    ASSERT_FALSE(native->Result.Aborting);
    ASSERT_EQ(native->Bitmap.GetPixelFormat(), pvCMYK);
    auto rgb = ReadFile(file, false);
    ASSERT_EQ(rgb->Bitmap.GetPixelFormat(), pv24RGB);
    for (int32_t y = 0; y < 3; ++y) {
      uint8_t inverted[20];
      // The expected native row is 255 minus each stored byte, so a stored 11 becomes 244.
      for (int32_t i = 0; i < 20; ++i) inverted[i] = 255 - uint8_t(samples[y * 20 + i]);
      EXPECT_EQ(std::memcmp(native->Bitmap.GetScanline(y), inverted, 20), 0) << y;
      uint8_t expected[15];
      // Converting 5 inverted CMYK pixels to BGR gives 15 bytes, three a pixel.
      ConvertColorRowProc(inverted, clInvertedCMYK, expected, clBGR24, 5, nullptr);
      EXPECT_EQ(std::memcmp(rgb->Bitmap.GetScanline(y), expected, 15), 0) << y;
    }
  }
}

// 3 pixels of four 16-bit samples take 24 bytes. Native CMYK keeps one byte a sample: the high
// byte, inverted.
TEST(TIFFNative, SixteenBitCMYKTakesTheHighBytes) {
  for (const bool little : {true, false}) {
    const std::string samples = Samples(3 * 1 * 8, 2);
    TIFFBuilder b(little);
    b.Image(3, 1, 16, 4, 5, {samples}, 1);
    auto native = ReadFile(b.Build(), true);
    ASSERT_EQ(native->Bitmap.GetPixelFormat(), pvCMYK);
    // Sample i's high byte lies at 2i+1 in little-endian files and at 2i in big-endian ones. There
    // are 12 samples, three pixels of four.
    for (int32_t i = 0; i < 12; ++i)
      EXPECT_EQ(native->Bitmap.GetScanline(0)[i], 255 - uint8_t(samples[2 * i + (little ? 1 : 0)]));
  }
}

// A 4 x 2 CIELab image (photometric 8), with rows of 12 bytes, must equal the row conversion of
// its stored bytes.
TEST(TIFFNative, CIELabAndYCbCrGoThroughTheRowConversion) {
  const std::string lab = Samples(4 * 2 * 3, 3);
  TIFFBuilder b;
  b.Image(4, 2, 8, 3, 8, {lab}, 2);
  auto read = ReadFile(b.Build(), false);
  ASSERT_FALSE(read->Result.Aborting);
  for (int32_t y = 0; y < 2; ++y) {
    uint8_t expected[12];
    ConvertColorRowProc(lab.data() + y * 12, clCIELab, expected, clBGR24, 4, nullptr);
    EXPECT_EQ(std::memcmp(read->Bitmap.GetScanline(y), expected, 12), 0);
  }
  // Five pixels a row: three groups of Y0 Y1 Cb Cr, the last one half used.
  const std::string ycc = Samples(3 * 12, 4);
  // Three rows of three 4-byte groups give 36 bytes. Photometric 6 with 2 x 1 subsampling makes
  // each group cover two pixels.
  TIFFBuilder c;
  TIFFDirectory& d = c.Image(5, 3, 8, 3, 6, {ycc}, 3);
  c.Shorts(d, kTagYCbCrSubsampling, {2, 1});
  auto yread = ReadFile(c.Build(), false);
  ASSERT_FALSE(yread->Result.Aborting);
  for (int32_t y = 0; y < 3; ++y) {
    uint8_t triples[18], expected[15];
    // Expands the groups to six Y Cb Cr triples: pixel x takes Y from position x % 2 of group x /
    // 2 plus that group's Cb and Cr. For example, pixel 4 uses the first Y of group 2. Only five
    // triples are converted.
    for (int32_t x = 0; x < 6; ++x) {
      const char* group = ycc.data() + y * 12 + (x / 2) * 4;
      triples[3 * x] = group[x % 2];
      triples[3 * x + 1] = group[2];
      triples[3 * x + 2] = group[3];
    }
    ConvertColorRowProc(triples, clYCbCr, expected, clBGR24, 5, nullptr);
    EXPECT_EQ(std::memcmp(yread->Bitmap.GetScanline(y), expected, 15), 0) << "row " << y;
  }
}

// A 6 x 1 image of 16-bit grey read natively must give pv16g with each pixel equal to its stored
// word.
TEST(TIFFNative, SixteenBitGreyAndRGB48) {
  for (const bool little : {true, false}) {
    const std::string grey = Samples(6 * 2, 5);
    TIFFBuilder b(little);
    TIFFDirectory& d = b.Image(6, 1, 16, 1, 1, {grey}, 1);
    auto native = ReadFile(b.Build(), true);
    ASSERT_EQ(native->Bitmap.GetPixelFormat(), pv16g);
    // Reads word i in the file's byte order: bytes 0x12 0x34 give 0x3412 in little-endian files
    // and 0x1234 in big-endian ones.
    auto word = [&](const std::string& s, int i) {
      return little ? uint8_t(s[2 * i]) | uint8_t(s[2 * i + 1]) << 8
                    : uint8_t(s[2 * i]) << 8 | uint8_t(s[2 * i + 1]);
    };
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(native->Bitmap.GetPixel16(x, 0), word(grey, x));
    // Twelve-bit data of one program is shifted by 4 only.
    b.Ascii(d, kTagSoftware, std::string("Look@Molli v1.1 build\0", 22));
    // The same builder is built again, so this file differs from the first only by the Software
    // tag. Read as RGB, a word of 0x0ABC must show 0xAB.
    auto molli = ReadFile(b.Build(), false);
    for (int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(molli->Bitmap.GetPixelAsRGB(x, 0).g, uint8_t(word(grey, x) >> 4));

    // Two pixels of three 16-bit samples are 12 bytes. Read natively they must give RGB48 with the
    // words in stored order.
    const std::string rgb = Samples(2 * 6, 6);
    TIFFBuilder r(little);
    r.Image(2, 1, 16, 3, 2, {rgb}, 1);
    auto wide = ReadFile(r.Build(), true);
    ASSERT_EQ(wide->Bitmap.GetPixelFormat(), pvRGB48);
    const TPVRGB48 first = wide->Bitmap.GetPixel48(0, 0);
    EXPECT_EQ(first.r, word(rgb, 0));
    EXPECT_EQ(first.g, word(rgb, 1));
    EXPECT_EQ(first.b, word(rgb, 2));
  }
}

// 3 pixels of five 8-bit samples. ExtraSamples {1, 0} marks the fourth sample as associated alpha
// and leaves the fifth unspecified. Alpha 0 gives black with mask 0, and alpha 255 leaves the
// colour as stored.
TEST(TIFFNative, AssociatedAlphaIsUnpremultiplied) {
  // RGB, associated alpha, one more sample skipped.
  const std::string pixels = std::string("\x00\x00\x00\x00\x09", 5) +
                             std::string("\x10\x20\x30\xFF\x09", 5) +
                             std::string("\x40\x40\x40\x80\x09", 5);
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(3, 1, 8, 5, 2, {pixels}, 1);
  b.Shorts(d, kTagExtraSamples, {1, 0});
  auto read = ReadFile(b.Build(), false);
  ASSERT_FALSE(read->Result.Aborting);
  ASSERT_TRUE(read->Result.Mask);
  EXPECT_EQ(read->Bitmap.GetPixelAsRGB(0, 0), (TPVRGB{0, 0, 0}));
  // TPVRGB's braces list the channels in the reverse of stored order, so stored 10 20 30 reads as
  // {0x30, 0x20, 0x10}.
  EXPECT_EQ(read->Bitmap.GetPixelAsRGB(1, 0), (TPVRGB{0x30, 0x20, 0x10}));
  const uint8_t c = 128;  // 0x40 x 255 / 128 is 127.5: a half, rounded to the even neighbour
  EXPECT_EQ(read->Bitmap.GetPixelAsRGB(2, 0), (TPVRGB{c, c, c}));
  // The mask holds the stored alpha of each pixel.
  EXPECT_EQ(read->Result.Mask->GetPixel(0, 0), 0);
  EXPECT_EQ(read->Result.Mask->GetPixel(2, 0), 128);
}

// Two RGBA pixels with unassociated alpha (ExtraSamples 2). With IgnoreAlpha set, no mask is made
// and the colours stay as stored.
TEST(TIFFNative, RGBAWithIgnoreAlphaHasNoMask) {
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(2, 1, 8, 4, 2, {std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)}, 1);
  b.Shorts(d, kTagExtraSamples, {2});
  auto read = ReadFile(b.Build(), false, true);
  ASSERT_FALSE(read->Result.Aborting);
  EXPECT_FALSE(read->Result.Mask);
  EXPECT_EQ(read->Bitmap.GetPixelAsRGB(1, 0), (TPVRGB{7, 6, 5}));
}

// Ten 1-bit pixels take two bytes. The colour map's six words are two red, two green and two blue
// entries, so index 0 is full red and index 1 is full green.
TEST(TIFFNative, OneBitPaletteUnpacksToIndices) {
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(10, 1, 1, 1, 3, {std::string("\xA5\x80", 2)}, 1);
  b.Shorts(d, kTagColorMap, {0xFF00, 0x0000, 0x0000, 0xFF00, 0x0000, 0x0000});
  auto read = ReadFile(b.Build(), false);
  ASSERT_FALSE(read->Result.Aborting);
  // The pixel indices are the bits of 0xA5 (10100101) and the top two bits of 0x80, taken most
  // significant first.
  const bool bits[10] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 0};
  for (int32_t x = 0; x < 10; ++x)
    EXPECT_EQ(read->Bitmap.GetPixelAsRGB(x, 0), bits[x] ? (TPVRGB{0, 255, 0}) : (TPVRGB{0, 0, 255}));
}

// A 20 x 20 image in 16 x 16 tiles needs 2 x 2 tiles, each filled with t*40+10: 10, 50, 90, 130.
// Read whole, (16,0) falls in tile 1 and (19,19) in tile 3.
TEST(TIFFNative, SingleTileLandsInABitmapOfOneTile) {
  TIFFBuilder b;
  std::vector<std::string> tiles;
  for (int t = 0; t < 4; ++t) tiles.push_back(std::string(16 * 16, static_cast<char>(t * 40 + 10)));
  TIFFDirectory& d = b.Image(20, 20, 8, 1, 1, tiles, 16);
  // Turns the strip directory into a tiled one: RowsPerStrip is dropped and tile width and length
  // are given.
  d.Fields.erase(kTagRowsPerStrip);
  d.Tiled = true;
  b.Longs(d, kTagTileWidth, {16});
  b.Longs(d, kTagTileLength, {16});
  const std::string file = b.Build();
  auto whole = ReadFile(file, true);
  ASSERT_FALSE(whole->Result.Aborting);
  EXPECT_EQ(whole->Bitmap.GetPixel8(19, 19), 130);
  EXPECT_EQ(whole->Bitmap.GetPixel8(16, 0), 50);
  TIOParamsVals params(nullptr);
  params.NativePixelFormat = true;
  // With TIFF_TileIndex 3, only tile 3 is read into a 16-wide bitmap, all 130.
  params.TIFF_TileIndex = 3;
  TPVBitmap tile;
  ASSERT_FALSE(ReadTIFFBytes(file, tile, params).Aborting);
  EXPECT_EQ(tile.GetWidth(), 16);
  EXPECT_EQ(tile.GetPixel8(15, 15), 130);
}

TEST(TIFFNative, OldDeflateCodeUndoesThePredictorToo) {
  // Grey rows stored as differences from the left neighbour, deflated, under code 32946.
  const std::string pixels = Samples(7 * 3, 7);
  std::string differences = pixels;
  // Each difference is taken from the untouched original bytes, so the loop order does not matter.
  // Column 0 of each row stays raw.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 6; x >= 1; --x)
      differences[y * 7 + x] = static_cast<char>(pixels[y * 7 + x] - pixels[y * 7 + x - 1]);
  // zlib's compress writes a zlib stream; packed is then cut to the length it reports.
  uLongf size = compressBound(differences.size());
  std::string packed(size, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                     reinterpret_cast<const Bytef*>(differences.data()), differences.size()),
            Z_OK);
  packed.resize(size);
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(7, 3, 8, 1, 1, {packed}, 3);
  b.Shorts(d, kTagCompression, {32946});
  b.Shorts(d, kTagPredictor, {2});
  auto read = ReadFile(b.Build(), true);
  ASSERT_FALSE(read->Result.Aborting);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(read->Bitmap.GetPixel8(x, y), uint8_t(pixels[y * 7 + x]));
}

// A 40 x 32 pattern is stored uncompressed, then recompressed by tiffcp three ways: JPEG strips of
// 16 rows, jpeg:r strips of 8 rows, and 16 x 16 tiles. Each result must come within 6 of libtiff's
// decoding on every channel.
TEST(TIFFNative, JPEGStripsAndTilesCloseToLibtiff) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("tiffcp");
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  ScratchFolder folder("tiff-jpeg");
  const std::string in = folder.File("in.ppm"), plain = folder.File("plain.tif");
  ASSERT_TRUE(WriteFileBytes(in, PatternPPM(40, 32)));
  ASSERT_EQ(RunTool("convert " + in + " -compress None " + plain).Status, 0);
  const char* options[] = {"-c jpeg -r 16", "-c jpeg:r -r 8", "-c jpeg -t -w 16 -l 16"};
  for (const char* option : options) {
    const std::string file = folder.File("jpeg.tif");
    ASSERT_EQ(RunTool(std::string("tiffcp ") + option + " " + plain + " " + file).Status, 0);
    // libtiff's decoding of the file, four bytes a pixel, as the size check requires.
    const std::string reference = ReferenceRGBA(file);
    ASSERT_EQ(reference.size(), 40u * 32 * 4);
    auto read = ReadFile(ReadFileBytes(file), false);
    ASSERT_FALSE(read->Result.Aborting) << option;
    // Tracks the largest difference of any channel over all pixels.
    int32_t worst = 0;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const TPVRGB ours = read->Bitmap.GetPixelAsRGB(x, y);
        const char* p = reference.data() + (size_t(y) * 40 + x) * 4;
        worst = std::max({worst, std::abs(ours.r - uint8_t(p[0])), std::abs(ours.g - uint8_t(p[1])),
                          std::abs(ours.b - uint8_t(p[2]))});
      }
    EXPECT_LE(worst, 6) << option;
  }
}

}  // namespace
}  // namespace calmora::test

namespace calmora::test {
namespace {

// A 3 x 2 grey image holding 1 2 3 / 4 5 6 carries orientation 3. The test checks the pixels, the
// orientations left in the parameters, and DataAccess after both a good read and an aborted one.
TEST(TIFFNative, OrientationIsAppliedOnRequestAndAccessRestored) {
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(3, 2, 8, 1, 1, {std::string("\x01\x02\x03\x04\x05\x06", 6)}, 2);
  b.Shorts(d, tiff::kTagOrientation, {3});
  const std::string turned = b.Build();
  b.Shorts(d, tiff::kTagCompression, {8});  // garbage as Deflate: aborts while decoding
  const std::string broken = b.Build();
  for (const bool adjust : {false, true}) {
    TIOParamsVals params(nullptr);
    params.NativePixelFormat = true;
    params.TIFF_AdjustOrientation = adjust;
    TPVBitmap bitmap;
    ASSERT_FALSE(ReadTIFFBytes(turned, bitmap, params).Aborting);
    // Turned 180 degrees, stored pixel (2,1), value 6, lands at (0,0).
    EXPECT_EQ(bitmap.GetPixel8(0, 0), adjust ? 6 : 1);
    // A turned picture is upright: a save must not state the turn again.
    EXPECT_EQ(params.TIFF_Orientation, adjust ? 1 : 3);
    EXPECT_EQ(params.EXIF_Orientation, adjust ? 1 : 3);
    EXPECT_EQ(bitmap.DataAccess, pvdRead | pvdWrite);
    // The same bitmap and parameters are reused for the broken file, whose read aborts. DataAccess
    // must still come back as read and write.
    EXPECT_TRUE(ReadTIFFBytes(broken, bitmap, params).Aborting);
    EXPECT_EQ(bitmap.DataAccess, pvdRead | pvdWrite);
  }
}

}  // namespace
}  // namespace calmora::test

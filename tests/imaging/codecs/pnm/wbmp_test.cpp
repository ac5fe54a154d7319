// Wireless bitmaps: files of pbmtowbmp and ImageMagick read equal to wbmptopbm's decode, the
// multi-byte integers, the writer's files read back by wbmptopbm, and the cut of large images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/base/streams/byte_reader.h"
#include "tests/imaging/codecs/pnm/pnm_test_files.h"

namespace calmora::test {
namespace {

// A plain bit map of a pattern that tells every pixel's place.
std::string PatternPBM(int32_t width, int32_t height) {
  // Plain P1 text with 1 as black. The x / 5 term breaks the period of three, so a shifted or
  // mirrored decode does not match.
  std::string text = "P1\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) text += (x * 7 + y * 3 + x / 5) % 3 == 0 ? "1" : "0";
    text += "\n";
  }
  return text;
}

// Each byte gives seven bits, and its high bit means more bytes follow: 0x82 0x2C is 2 x 128 + 44
// = 300.
TEST(ReadWBMPInteger, TakesSevenBitsAByteAndAtMostFourBytes) {
  struct Case {
    std::string Bytes;
    int32_t Value;
    int64_t Used;
  };
  // Four bytes of seven bits reach at most 2^28 - 1. Strings holding zero bytes are built with
  // explicit lengths so that a literal is not cut at its first 0.
  const Case cases[] = {
      {std::string(1, '\0'), 0, 1},
      {"\x7F", 127, 1},
      {std::string("\x81\x00", 2), 128, 2},
      {"\x81\x7F", 255, 2},
      {"\x82\x2C", 300, 2},
      {"\xFF\xFF\xFF\x7F", (1 << 28) - 1, 4},
      {"\x81\x80\x80\x80\x01", 1 << 21, 4},  // the fifth byte is left alone
      {"\x81", 128, 1},                        // cut short: the missing byte reads 0
  };
  for (const Case& c : cases) {
    TPVByteReader reader(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
    EXPECT_EQ(ReadWBMPInteger(reader), c.Value) << c.Value;
    // Position shows how many bytes were consumed: at most 4, even when the fourth still has its
    // high bit set.
    EXPECT_EQ(reader.Position(), c.Used) << c.Value;
  }
}

class WBMPReferenceFiles : public ::testing::TestWithParam<int32_t> {};

TEST_P(WBMPReferenceFiles, ReadEqualToWbmptopbm) {
  CALMORA_REQUIRE_TOOL("pbmtowbmp");
  CALMORA_REQUIRE_TOOL("wbmptopbm");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  // Widths 1, 127, 128, 255 and 300 need one or two integer bytes, and some give rows that end
  // part way through a byte.
  const int32_t width = GetParam();
  const int32_t height = 5;
  ScratchFolder folder("wbmp-read");
  const std::string source = folder.File("source.pbm");
  ASSERT_TRUE(WriteFileBytes(source, PatternPBM(width, height)));
  // The same image is written by two tools, and each file is checked against wbmptopbm's decode of
  // that very file.
  const std::string makers[] = {"pbmtowbmp " + ShellQuoted(source),
                                "/usr/bin/convert " + ShellQuoted(source) + " wbmp:-"};
  for (const std::string& maker : makers) {
    SCOPED_TRACE(maker);
    const std::string file = folder.File("test.wbmp");
    ASSERT_EQ(RunTool(maker + " > " + ShellQuoted(file)).Status, 0);
    const std::string pbm = folder.File("decoded.pbm");
    ASSERT_EQ(RunTool("wbmptopbm " + ShellQuoted(file) + " > " + ShellQuoted(pbm)).Status, 0);
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const ReadResult result = ReadBytes(PNMCodec::kWBMP, ReadFileBytes(file), bitmap, params);
    ASSERT_FALSE(result.Aborting);
    EXPECT_EQ(bitmap.Format, pv1g);
    EXPECT_EQ(BitmapSamples(bitmap), NetpbmSamples(pbm));
    EXPECT_EQ(params.Width, width);
    EXPECT_EQ(params.OriginalHeight, height);
    EXPECT_EQ(params.BitsPerSample, 1);
    EXPECT_EQ(params.SamplesPerPixel, 1);
    // Reported before each row is counted: 0 first, then 20, 40 ...
    EXPECT_EQ(result.Progress, (std::vector<int>{0, 20, 40, 60, 80}));
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, WBMPReferenceFiles, ::testing::Values(1, 127, 128, 255, 300));

TEST(ReadWBMPStream, ParamsOnlyLeavesTheBitmap) {
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  // Type 0 and fixed header 0, then width 0x82 0x2C = 300 and height 0x81 0x48 = 128 + 72 = 200,
  // with no pixel bytes at all.
  const std::string header("\0\0\x82\x2C\x81\x48", 6);
  // The final true asks for parameters only, so the missing pixel data is not needed and the
  // bitmap stays empty.
  ASSERT_FALSE(ReadBytes(PNMCodec::kWBMP, header, bitmap, params, true).Aborting);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(params.Width, 300);
  EXPECT_EQ(params.Height, 200);
}

class WBMPWriteSizes : public ::testing::TestWithParam<int32_t> {};

// Sides up to 255 are written as they are, with two-byte integers from 128.
TEST_P(WBMPWriteSizes, WbmptopbmAndTheReaderReadTheImageBack) {
  CALMORA_REQUIRE_TOOL("wbmptopbm");
  const int32_t width = GetParam();
  TIOParamsVals sourceParams(nullptr);
  TPVBitmap source;
  // Height 129 needs a two-byte integer, 0x81 0x01, which is checked below.
  ASSERT_FALSE(ReadPXMBytes(PatternPBM(width, 129), source, sourceParams).Aborting);
  TIOParamsVals params(nullptr);
  const std::string bytes = WriteBytes(PNMCodec::kWBMP, source, params);
  ASSERT_FALSE(bytes.empty());
  // The width is one byte under 128 and two bytes otherwise: 200 gives 0x80 | 1 = 0x81, then 200 &
  // 0x7F = 0x48.
  const std::string widthBytes =
      width < 128 ? std::string(1, static_cast<char>(width))
                  : std::string{static_cast<char>(0x80 | width >> 7),
                                static_cast<char>(width & 0x7F)};
  // The header is two zero bytes, then the width bytes, then the two height bytes.
  EXPECT_EQ(bytes.substr(0, 2 + widthBytes.size() + 2),
            std::string(2, '\0') + widthBytes + "\x81\x01");

  ScratchFolder folder("wbmp-write");
  ASSERT_TRUE(WriteFileBytes(folder.File("out.wbmp"), bytes));
  const ToolResult decoded = RunTool("wbmptopbm " + ShellQuoted(folder.File("out.wbmp")) + " > " +
                                     ShellQuoted(folder.File("out.pbm")));
  ASSERT_EQ(decoded.Status, 0) << decoded.Output;
  EXPECT_EQ(NetpbmSamples(folder.File("out.pbm")), BitmapSamples(source));
  TPVBitmap again;
  // The writer's bytes must also read back through this reader to the same samples.
  ASSERT_FALSE(ReadBytes(PNMCodec::kWBMP, bytes, again, params).Aborting);
  EXPECT_EQ(BitmapSamples(again), BitmapSamples(source));
}

INSTANTIATE_TEST_SUITE_P(Widths, WBMPWriteSizes, ::testing::Values(1, 127, 128, 200, 255));

// The top-left w x h of a bitmap's samples.
std::vector<int64_t> TopLeft(const TPVBitmap& bitmap, int32_t w, int32_t h) {
  // BitmapSamples is row-major with Width samples per row, hence the index y x Width + x.
  const std::vector<int64_t> all = BitmapSamples(bitmap);
  std::vector<int64_t> part;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) part.push_back(all[size_t(y) * bitmap.Width + x]);
  return part;
}

TEST(WriteWBMPStream, CutsLargeImagesToTheirTopLeft) {
  struct Case {
    int32_t Width, Height, CutWidth, CutHeight;
  };
  // The longer side becomes 255 and the other shrinks by the same ratio, so 300 x 200 becomes 255
  // x 170 (200 x 255 / 300). The pixels are the source's top-left corner, not a scaled copy; 1000
  // x 2 keeps one row.
  const Case cases[] = {{300, 200, 255, 170}, {200, 300, 170, 255}, {400, 400, 255, 255},
                        {1000, 2, 255, 1}};
  for (const Case& c : cases) {
    TIOParamsVals params(nullptr);
    TPVBitmap source;
    ASSERT_FALSE(ReadPXMBytes(PatternPBM(c.Width, c.Height), source, params).Aborting);
    const std::string bytes = WriteBytes(PNMCodec::kWBMP, source, params);
    TPVBitmap cut;
    ASSERT_FALSE(ReadBytes(PNMCodec::kWBMP, bytes, cut, params).Aborting) << c.Width;
    EXPECT_EQ(cut.Width, c.CutWidth);
    EXPECT_EQ(cut.Height, c.CutHeight);
    EXPECT_EQ(BitmapSamples(cut), TopLeft(source, c.CutWidth, c.CutHeight)) << c.Width;
    EXPECT_EQ(source.Width, c.Width);  // the caller's image is not cut
  }
}

TEST(WriteWBMPStream, WritesColourImagesThroughAOneBitCopy) {
  TPVBitmap colour(9, 3, pv24RGB);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 9; ++x)
      colour.SetPixel24(x, y, x % 2 == 0 ? TPVRGB{255, 255, 255} : TPVRGB{0, 0, 0});
  TIOParamsVals params(nullptr);
  const std::string bytes = WriteBytes(PNMCodec::kWBMP, colour, params);
  TPVBitmap read;
  ASSERT_FALSE(ReadBytes(PNMCodec::kWBMP, bytes, read, params).Aborting);
  // On reading back, 1 is white and 0 is black, so column 0 is white and column 1 black.
  EXPECT_EQ(BitmapSamples(read)[0], 1);
  EXPECT_EQ(BitmapSamples(read)[1], 0);
  // The writer works on a one-bit copy, so the caller's bitmap keeps its format.
  EXPECT_EQ(colour.Format, pv24RGB);
}

// A picture of one colour keeps it as far as black and white can: black stays black, white
// white, another colour the nearer of the two; of two colours the darker is black.
TEST(WriteWBMPStream, OneOrTwoColoursAreBlackAndWhiteByTheirGreys) {
  struct Case {
    const char* Name;
    TPVRGB Even, Odd;        // the colours of even and odd columns
    int64_t EvenBit, OddBit;  // read back: 1 white, 0 black
  };
  // TPVRGB braces run blue, green, red, so {0, 0, 120} is a dark red and {160, 40, 20} a blue.
  const Case cases[] = {
      {"black", TPVRGB{0, 0, 0}, TPVRGB{0, 0, 0}, 0, 0},
      {"white", TPVRGB{255, 255, 255}, TPVRGB{255, 255, 255}, 1, 1},
      {"dark red", TPVRGB{0, 0, 120}, TPVRGB{0, 0, 120}, 0, 0},
      {"light yellow", TPVRGB{100, 240, 250}, TPVRGB{100, 240, 250}, 1, 1},
      {"yellow and blue", TPVRGB{0, 220, 255}, TPVRGB{160, 40, 20}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPVBitmap colour(9, 3, pv24RGB);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 9; ++x) colour.SetPixel24(x, y, x % 2 == 0 ? c.Even : c.Odd);
    TIOParamsVals params(nullptr);
    const std::string bytes = WriteBytes(PNMCodec::kWBMP, colour, params);
    TPVBitmap read;
    ASSERT_FALSE(ReadBytes(PNMCodec::kWBMP, bytes, read, params).Aborting);
    const std::vector<int64_t> samples = BitmapSamples(read);
    for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(samples[x], x % 2 == 0 ? c.EvenBit : c.OddBit) << x;
  }
}

TEST(WriteWBMPStream, AShortWriteSetsTheFlag) {
  TPVBitmap bitmap(20, 20, pv1g);
  EXPECT_TRUE(ShortWriteAborts(PNMCodec::kWBMP, bitmap));
}

}  // namespace
}  // namespace calmora::test

// WritePXMStream: the header bytes of every form, the files read back by netpbm (pamfile,
// pamtable, pnmtopng and back) equal to the bitmap, comments between magic and width, a P4 of
// a colour image through a 1-bit copy, and the requests it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imaging/codecs/pnm/pnm_test_files.h"

namespace calmora::test {
namespace {

// Channel values wrap through the uint8_t casts, giving varied colours at any size.
std::unique_ptr<TPVBitmap> ColorImage(int32_t width, int32_t height) {
  auto bitmap = std::make_unique<TPVBitmap>(width, height, pv24RGB);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<TPVRGB*>(bitmap->GetScanline(y));
    for (int32_t x = 0; x < width; ++x)
      row[x] = TPVRGB{static_cast<uint8_t>(x * 23 + y), static_cast<uint8_t>(y * 41 + x * 3),
                      static_cast<uint8_t>(255 - x * 17 - y)};
  }
  return bitmap;
}

// Greys only: each level in all three channels.
std::unique_ptr<TPVBitmap> GreyImage(int32_t width, int32_t height) {
  // A grey image held as pv24RGB, each level repeated in all three channels.
  auto bitmap = std::make_unique<TPVBitmap>(width, height, pv24RGB);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<TPVRGB*>(bitmap->GetScanline(y));
    for (int32_t x = 0; x < width; ++x) {
      const auto level = static_cast<uint8_t>(x * 19 + y * 5);
      row[x] = TPVRGB{level, level, level};
    }
  }
  return bitmap;
}

// At 13 × 4, every value fits 16 bits without wrapping: the largest red is 12 × 4099 + 3 = 49,191.
std::unique_ptr<TPVBitmap> WideImage(int32_t width, int32_t height) {
  auto bitmap = std::make_unique<TPVBitmap>(width, height, pvRGB48);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<TPVRGB48*>(bitmap->GetScanline(y));
    for (int32_t x = 0; x < width; ++x)
      row[x] = TPVRGB48{static_cast<uint16_t>(x * 4099 + y), static_cast<uint16_t>(y * 7001),
                        static_cast<uint16_t>(65535 - x * 311)};
  }
  return bitmap;
}

std::unique_ptr<TPVBitmap> BitImage(int32_t width, int32_t height) {
  auto bitmap = std::make_unique<TPVBitmap>(width, height, pv1g);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if ((x * 3 + y * 5) % 7 < 3) bitmap->GetScanline(y)[x >> 3] |= 0x80 >> (x & 7);
  return bitmap;
}

// Bits and Samples are the request written into params, Format is the bitmap's own, and
// PamfileSays is text that pamfile's report must contain.
struct WriteCase {
  const char* Name;
  int32_t Bits;
  int32_t Samples;
  TPVPixelFormat Format;
  const char* Header;  // for a 13 x 4 image
  const char* PamfileSays;
};

// The cases show that pv1g always writes P4 and pvRGB48 always writes maxval 65535, whatever is
// asked, while pv24RGB follows the requested bits.
const WriteCase kWriteCases[] = {
    {"P4", 1, 1, pv1g, "P4 13 4\n", "PBM raw, 13 by 4"},
    {"P4_by_format", 8, 3, pv1g, "P4 13 4\n", "PBM raw, 13 by 4"},
    {"P5", 8, 1, pv8g, "P5 13 4 255\n", "PGM raw, 13 by 4  maxval 255"},
    // One sample asked of a colour picture: P5 would lose its colours.
    {"P6_colour_asked_grey", 8, 1, pv24RGB, "P6 13 4 255\n", "PPM raw, 13 by 4  maxval 255"},
    {"P6_8", 8, 3, pv24RGB, "P6 13 4 255\n", "PPM raw, 13 by 4  maxval 255"},
    {"P6_16_from_8", 16, 3, pv24RGB, "P6 13 4 65535\n", "PPM raw, 13 by 4  maxval 65535"},
    {"P6_16", 16, 3, pvRGB48, "P6 13 4 65535\n", "PPM raw, 13 by 4  maxval 65535"},
    {"P6_16_whatever_asked", 8, 3, pvRGB48, "P6 13 4 65535\n", "PPM raw, 13 by 4  maxval 65535"},
};

// pv8g stands for a grey picture (held as 24-bit colour).
std::unique_ptr<TPVBitmap> ImageOf(TPVPixelFormat format) {
  if (format == pv1g) return BitImage(13, 4);
  if (format == pv8g) return GreyImage(13, 4);
  return format == pvRGB48 ? WideImage(13, 4) : ColorImage(13, 4);
}

// The samples netpbm should find: bits, 8-bit colour, 8-bit colour times 257, 16-bit colour
// (grey is compared apart).
std::vector<int64_t> ExpectedSamples(const WriteCase& c, const TPVBitmap& bitmap) {
  // Widening 8-bit samples by × 257 maps 0..255 onto 0..65535; for example, 128 becomes 32,896.
  std::vector<int64_t> samples = BitmapSamples(bitmap);
  if (c.Bits == 16 && c.Format == pv24RGB)
    for (int64_t& v : samples) v *= 257;
  return samples;
}

TEST(WritePXMStream, NetpbmReadsEveryFormBackEqual) {
  CALMORA_REQUIRE_TOOL("pamfile");
  CALMORA_REQUIRE_TOOL("pnmtopng");
  ScratchFolder folder("pxm-write");
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.Name);
    auto bitmap = ImageOf(c.Format);
    TIOParamsVals params(nullptr);
    params.BitsPerSample = c.Bits;
    params.SamplesPerPixel = c.Samples;
    // Every case writes with a fresh params carrying only the requested bits and samples.
    const std::string bytes = WriteBytes(PNMCodec::kPXM, *bitmap, params);
    ASSERT_EQ(bytes.substr(0, std::string(c.Header).size()), c.Header);
    const std::string file = folder.File(std::string(c.Name) + ".pnm");
    ASSERT_TRUE(WriteFileBytes(file, bytes));

    const ToolResult info = RunTool("pamfile " + ShellQuoted(file), false);
    EXPECT_EQ(info.Status, 0);
    EXPECT_NE(info.Output.find(c.PamfileSays), std::string::npos) << info.Output;
    const std::string png = folder.File(std::string(c.Name) + ".png");
    const std::string back = folder.File(std::string(c.Name) + ".back.pnm");
    // pnmtopng may store 16-bit samples that are 8-bit ones times 257 in 8 bits: both sides
    // are compared at 16 bits.
    const std::string wide = folder.File(std::string(c.Name) + ".wide.pam");
    const bool bits = c.Format == pv1g;
    // Bit maps pass through cat unchanged; every other form is raised to maxval 65535 by pamdepth
    // on both sides.
    const std::string depth = bits ? " | cat" : " | pamdepth 65535";
    // The stages are joined by &&, so any stage failing gives a nonzero status at the assertion
    // below.
    const ToolResult round =
        RunTool("pnmtopng " + ShellQuoted(file) + " > " + ShellQuoted(png) + " && pngtopam " +
                ShellQuoted(png) + depth + " > " + ShellQuoted(back) + " && cat " +
                ShellQuoted(file) + depth + " > " + ShellQuoted(wide));
    ASSERT_EQ(round.Status, 0) << round.Output;
    // The PNG round trip must give back the written file's samples.
    EXPECT_EQ(NetpbmSamples(back), NetpbmSamples(wide));
    const std::vector<int64_t> read = NetpbmSamples(file);

    // P5 is checked against the colour source, since writing grey turns each pixel into one
    // weighted level.
    if (std::string(c.Name) == "P5") {
      // The library's grey: the weighted sum of the colour's channels, truncated.
      const std::vector<int64_t> rgb = BitmapSamples(*bitmap);
      ASSERT_EQ(read.size() * 3, rgb.size());
      for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], (rgb[3 * i] * GrayWeightRed + rgb[3 * i + 1] * GrayWeightGreen +
                            rgb[3 * i + 2] * GrayWeightBlue) / 100)
            << i;
    } else {
      EXPECT_EQ(read, ExpectedSamples(c, *bitmap));
    }
  }
}

TEST(WritePXMStream, PutsEveryCommentBetweenMagicAndWidth) {
  const std::string file = "P5\n# one\n2 # two\n1\n#   three  \n255\n\x10\x20";
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  // Reading collects the three comments, trimmed, into params; the write then emits them again.
  ASSERT_FALSE(ReadPXMBytes(file, bitmap, params).Aborting);
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 1;
  EXPECT_EQ(WriteBytes(PNMCodec::kPXM, bitmap, params),
            std::string("P5 \n# one\n\n# two\n\n# three\n2 1 255\n\x10\x20"));
}

TEST(WritePXMStream, AP4OfAColourImageWritesAOneBitCopy) {
  CALMORA_REQUIRE_TOOL("pamtable");
  auto bitmap = ColorImage(13, 4);
  auto expected = ColorImage(13, 4);
  // The expectation is the library's own 1-bit conversion of an identical image, so the P4 raster
  // must match it bit for bit.
  ASSERT_TRUE(expected->SetPixelFormat(pv1g));
  TIOParamsVals params(nullptr);
  params.BitsPerSample = 1;
  params.SamplesPerPixel = 1;
  const std::string bytes = WriteBytes(PNMCodec::kPXM, *bitmap, params);
  ASSERT_EQ(bytes.substr(0, 8), "P4 13 4\n");
  EXPECT_EQ(bitmap->Format, pv24RGB);  // the caller's image is left as it was
  ScratchFolder folder("pxm-p4");
  ASSERT_TRUE(WriteFileBytes(folder.File("p4.pbm"), bytes));
  // Both sides count 1 as white, so their samples compare directly.
  EXPECT_EQ(NetpbmSamples(folder.File("p4.pbm")), BitmapSamples(*expected));
}

TEST(WritePXMStream, RefusesRequestsWithoutAForm) {
  struct Refused {
    int32_t Bits;
    int32_t Samples;
    TPVPixelFormat Format;
  };
  // 16-bit single-sample grey, 4-bit CMYK and 16-bit colour of pv16g give the writer no form, so
  // each must fail.
  for (const Refused r : {Refused{16, 1, pv8g}, Refused{4, 3, pvCMYK}, Refused{16, 3, pv16g}}) {
    TPVBitmap bitmap(4, 2, r.Format);
    TIOParamsVals params(nullptr);
    params.BitsPerSample = r.Bits;
    params.SamplesPerPixel = r.Samples;
    bool aborting = false;
    // WriteBytes returns empty whenever the flag is set, so the flag is the real check and the
    // empty string follows from it.
    EXPECT_TRUE(WriteBytes(PNMCodec::kPXM, bitmap, params, &aborting).empty());
    EXPECT_TRUE(aborting);
  }
}

TEST(WritePXMStream, AShortWriteSetsTheFlag) {
  auto bitmap = ColorImage(5, 3);
  // Any header of a magic and two sizes, such as "P4 5 3\n" at 7 bytes, already overruns the
  // 4-byte stream that ShortWriteAborts supplies.
  EXPECT_TRUE(ShortWriteAborts(PNMCodec::kPXM, *bitmap));
}

}  // namespace
}  // namespace calmora::test

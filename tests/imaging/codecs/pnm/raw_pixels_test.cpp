// ReadRawPixelStream against ImageMagick's raw output (rgb:, bgr:, planes, cmyk:, gray:, 16-bit):
// row alignments, a data start, planar channel orders, rows longer than the bitmap's, what a
// short stream leaves, the progress of planes and the settings it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/imaging/codecs/pnm/pnm_test_files.h"

namespace calmora::test {
namespace {

// Thirteen pixels make an interleaved 8-bit row of 39 bytes, which no alignment above one byte
// divides, so each padded case really adds bytes: at 32 bits, 39 rounds up to 40.
constexpr int32_t kWidth = 13;
constexpr int32_t kHeight = 5;

// TPVRGB's fields are declared blue, green, red, so these braces set b, g and r in that order.
// Each value stays within 0 to 255 over the 13 x 5 grid, so no cast wraps: x=12, y=4 gives b 88, g
// 200, r 240.
TPVRGB SourcePixel(int32_t x, int32_t y) {
  return TPVRGB{static_cast<uint8_t>(200 - x * 9 - y), static_cast<uint8_t>(y * 47 + x),
                static_cast<uint8_t>(x * 19 + y * 3)};
}

// ImageMagick's raw output of the source image (a P6 built here, red first) by options.
std::string MagickRaw(const std::string& options) {
  ScratchFolder folder("raw-pixels");
  // A binary P6 header with maxval 255 and a single whitespace before the samples, which follow as
  // red, green, blue bytes, row after row.
  std::string ppm = "P6 " + std::to_string(kWidth) + " " + std::to_string(kHeight) + " 255\n";
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const TPVRGB p = SourcePixel(x, y);
      ppm += {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
    }
  EXPECT_TRUE(WriteFileBytes(folder.File("source.ppm"), ppm));
  // The options end in a coder such as rgb:- that writes the raw bytes to standard output, and the
  // shell redirects that output into out.raw.
  const ToolResult made = RunTool("/usr/bin/convert " + ShellQuoted(folder.File("source.ppm")) +
                                  " " + options + " > " + ShellQuoted(folder.File("out.raw")));
  // EXPECT rather than ASSERT because the helper returns a value. On failure the output file is
  // still read, and the case then fails on its samples.
  EXPECT_EQ(made.Status, 0) << made.Output;
  return ReadFileBytes(folder.File("out.raw"));
}

// Rows of rowBytes bytes padded to paddedBytes.
std::string Padded(const std::string& data, size_t rowBytes, size_t paddedBytes) {
  std::string out;
  // Cuts data into rowBytes chunks and appends paddedBytes - rowBytes filler bytes of 0xEE to each
  // chunk. paddedBytes must not be less than rowBytes, and the 0xEE filler shows up if the reader
  // takes padding as pixels.
  for (size_t start = 0; start < data.size(); start += rowBytes)
    out += data.substr(start, rowBytes) + std::string(paddedBytes - rowBytes, '\xEE');
  return out;
}

// What one read reported: the abort flag the reader sets, and each percentage passed to
// OnProgress, in call order.
struct RawRead {
  bool Aborting = false;
  std::vector<int> Progress;
};

// RowAlign is in bits and DataStart is the byte offset of the first pixel, as the padding and
// prefix the callers build show.
RawRead ReadRaw(const std::string& bytes, TPVBitmap& bitmap, int32_t rowAlign, uint8_t planar,
                uint8_t channelOrder, int32_t dataStart = 0) {
  TIOParamsVals params(nullptr);
  params.RAWPIXELS_RowAlign = rowAlign;
  params.RAWPIXELS_Planar = planar;
  params.RAWPIXELS_ChannelOrder = channelOrder;
  params.RAWPIXELS_DataStart = dataStart;
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  RawRead result;
  TPVProgressRecord progress;
  // The reader's abort flag points into result, which lives until it is returned, so callers see
  // the flag the reader wrote.
  progress.Aborting = &result.Aborting;
  progress.OnProgress = [&result](TObject*, int percent) { result.Progress.push_back(percent); };
  ReadRawPixelStream(&stream, bitmap, params, progress);
  return result;
}

// The bitmap's pixel bytes, row by row, without the row padding.
std::string PixelBytes(const TPVBitmap& bitmap) {
  std::string out;
  // Bytes of pixels in one row: 13 x 24 / 8 = 39 for pv24RGB and 78 for pvRGB48. The scanline's
  // own padding is left out, so the result compares directly with unpadded raw data.
  const size_t rowBytes = size_t(bitmap.Width) * bitmap.BitsPerPixel / 8;
  for (int32_t y = 0; y < bitmap.Height; ++y)
    out.append(reinterpret_cast<const char*>(bitmap.GetScanline(y)), rowBytes);
  return out;
}

// Samples in red, green, blue order, each multiplied by scale. 257 turns an 8-bit value into the
// 16-bit one ImageMagick writes at depth 16: 255 x 257 = 65535.
std::vector<int64_t> SourceSamples(int64_t scale) {
  std::vector<int64_t> samples;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const TPVRGB p = SourcePixel(x, y);
      samples.insert(samples.end(), {p.r * scale, p.g * scale, p.b * scale});
    }
  return samples;
}

// One raw layout: ImageMagick options, bitmap format, planar flag, channel order (1 for the
// reversed cases), row alignment in bits and data start in bytes.
struct ColourCase {
  const char* Name;
  const char* Options;
  TPVPixelFormat Format;
  uint8_t Planar;
  uint8_t ChannelOrder;
  int32_t RowAlign;
  int32_t DataStart;
};

// Every case must give the source image back.
const ColourCase kColourCases[] = {
    {"rgb", "-depth 8 rgb:-", pv24RGB, 0, 0, 8, 0},
    {"bgr", "-depth 8 bgr:-", pv24RGB, 0, 1, 8, 0},
    {"rgb_align32_start", "-depth 8 rgb:-", pv24RGB, 0, 0, 32, 17},
    {"rgb_rows_longer", "-depth 8 rgb:-", pv24RGB, 0, 0, 512, 0},
    {"rgb_align0_is_bytes", "-depth 8 rgb:-", pv24RGB, 0, 0, 0, 0},
    {"rgb_planes", "-depth 8 -interlace plane rgb:-", pv24RGB, 1, 0, 8, 0},
    {"rgb_planes_align32", "-depth 8 -interlace plane rgb:-", pv24RGB, 1, 0, 32, 3},
    {"bgr_planes", "-depth 8 -interlace plane rgb:-", pv24RGB, 1, 1, 8, 0},
    {"rgb48", "-depth 16 -endian LSB rgb:-", pvRGB48, 0, 0, 8, 0},
    {"bgr48", "-depth 16 -endian LSB bgr:-", pvRGB48, 0, 1, 32, 5},
    {"rgb48_planes", "-depth 16 -endian LSB -interlace plane rgb:-", pvRGB48, 1, 0, 8, 0},
    {"bgr48_planes", "-depth 16 -endian LSB -interlace plane rgb:-", pvRGB48, 1, 1, 32, 0},
};

// Planes of ImageMagick's red, green, blue order put as blue, green, red.
std::string PlanesReversed(const std::string& planes) {
  // Each plane is a third of the data: 65 bytes at 8 bits or 130 at 16 bits for 13 x 5 pixels.
  const size_t plane = planes.size() / 3;
  return planes.substr(2 * plane, plane) + planes.substr(plane, plane) + planes.substr(0, plane);
}

TEST(ReadRawPixelStream, GivesImageMagicksRawColourBack) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(c.Name);
    const bool wide = c.Format == pvRGB48;
    std::string data = MagickRaw(c.Options);
    // ImageMagick's planar output here is red plane first, so the blue-first planar data is built
    // by swapping the first and third planes. Interleaved bgr comes straight from bgr:.
    if (c.Planar == 1 && c.ChannelOrder == 1) data = PlanesReversed(data);
    // Rows (or plane rows) padded to the alignment, behind DataStart bytes of something else.
    const int32_t align = c.RowAlign < 8 ? 8 : c.RowAlign;
    const size_t sampleBytes = wide ? 2 : 1;
    // A planar row holds one channel (13 or 26 bytes); an interleaved row holds all three (39 or
    // 78 bytes).
    const size_t rowBytes = kWidth * sampleBytes * (c.Planar == 1 ? 1 : 3);
    const size_t alignBytes = size_t(align) / 8;
    // Rounds each row up to whole alignment units: rgb_rows_longer pads 39 to 64 bytes, bgr48 at
    // 32 bits pads 78 to 80, and planar rows at 32 bits pad 13 to 16. Padded cuts the three planes
    // as one run of rows, so every plane's rows are padded alike.
    data = Padded(data, rowBytes, (rowBytes + alignBytes - 1) / alignBytes * alignBytes);
    // DataStart bytes of 0x55 come ahead of the pixels, and the reader must skip them rather than
    // take them as samples.
    data = std::string(size_t(c.DataStart), '\x55') + data;

    TPVBitmap bitmap(kWidth, kHeight, c.Format);
    // RowAlign goes in unrounded, so the reader itself must treat 0 as byte alignment.
    const RawRead result = ReadRaw(data, bitmap, c.RowAlign, c.Planar, c.ChannelOrder, c.DataStart);
    ASSERT_FALSE(result.Aborting);
    // Whatever the layout, the bitmap must end up holding the source samples in red, green, blue
    // order.
    EXPECT_EQ(BitmapSamples(bitmap), SourceSamples(wide ? 257 : 1));
    if (c.Planar == 1) {
      // Planar reads report once per plane and then a final 100. Interleaved reads report before
      // each of the five rows, 0 to 80, with no 100.
      EXPECT_EQ(result.Progress, (std::vector<int>{0, 33, 66, 100}));
    } else {
      EXPECT_EQ(result.Progress, (std::vector<int>{0, 20, 40, 60, 80}));
    }
  }
}

TEST(ReadRawPixelStream, CopiesCMYKAndGreyBytesAsTheyAre) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  struct Case {
    const char* Options;
    TPVPixelFormat Format;
    uint8_t Planar;
    std::vector<int> Progress;
  };
  // Grey is given Planar 1 yet reads as rows, since one channel has no separate planes. Planar
  // CMYK reports per plane, so four planes give 0, 25, 50, 75, 100.
  const Case cases[] = {
      {"-depth 8 -colorspace CMYK cmyk:-", pvCMYK, 0, {0, 20, 40, 60, 80}},
      {"-depth 8 -colorspace CMYK -interlace plane cmyk:-", pvCMYK, 1, {0, 25, 50, 75, 100}},
      {"-depth 8 -colorspace Gray gray:-", pv8g, 1, {0, 20, 40, 60, 80}},  // grey has no planes
      {"-depth 16 -endian LSB -colorspace Gray gray:-", pv16g, 0, {0, 20, 40, 60, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Options);
    const std::string data = MagickRaw(c.Options);
    TPVBitmap bitmap(kWidth, kHeight, c.Format);
    const RawRead result = ReadRaw(data, bitmap, 8, c.Planar, 0);
    ASSERT_FALSE(result.Aborting);
    EXPECT_EQ(result.Progress, c.Progress);
    // Interleaved and grey data must land byte for byte. Planar CMYK is checked sample by sample:
    // byte i of plane k must become channel k of pixel i, so values are copied without inversion.
    if (c.Planar == 0 || c.Format != pvCMYK) {
      EXPECT_EQ(PixelBytes(bitmap), data);
      continue;
    }
    const std::string pixels = PixelBytes(bitmap);
    // Four planes of 65 bytes each for 13 x 5 pixels.
    const size_t plane = data.size() / 4;
    for (size_t i = 0; i < plane; ++i)
      for (size_t k = 0; k < 4; ++k) EXPECT_EQ(pixels[4 * i + k], data[k * plane + i]) << i;
  }
}

TEST(ReadRawPixelStream, AShortStreamLeavesTheRestAsItWas) {
  // A 4 x 3 pv24RGB row is 12 bytes, so the 18 data bytes fill row 0 and the first two pixels of
  // row 1, leaving bytes 18 to 35 untouched.
  TPVBitmap bitmap(4, 3, pv24RGB);
  bitmap.Fill(0x123456);
  const std::string before = PixelBytes(bitmap);
  // One row and two pixels of the second, red first.
  const std::string data = "ABCDEFGHIJKLMNOPQR";
  // With channel order 1 the test expects the bytes to land unchanged in pv24RGB's memory order.
  ASSERT_FALSE(ReadRaw(data, bitmap, 8, 0, 1).Aborting);
  const std::string after = PixelBytes(bitmap);
  EXPECT_EQ(after.substr(0, 18), data);
  EXPECT_EQ(after.substr(18), before.substr(18));
}

// Data whose red and blue are in the bitmap's reverse order, cut short: the model puts every
// byte read in its sample's place and leaves every other byte as it was, in the row the data
// end in and in the planes they never reach.
TEST(ReadRawPixelStream, AShortStreamInReverseOrderChangesOnlyWhatItRead) {
  struct Case {
    const char* Name;
    TPVPixelFormat Format;
    uint8_t Planar;
    uint8_t ChannelOrder;
    size_t DataBytes;
  };
  const Case cases[] = {
      {"rgb, two bytes into the second row", pv24RGB, 0, 0, 14},
      {"bgr48, a sample and a half into the second row", pvRGB48, 0, 1, 33},
      {"rgb planes, the green plane cut", pv24RGB, 1, 0, 17},
      {"bgr48 planes, the third plane cut", pvRGB48, 1, 1, 52},
  };
  // With width 4, a pixel is 3 or 6 bytes and a plane 12 or 24 bytes, so each DataBytes stops part
  // way. For example, 17 is one red plane plus 5 green bytes, and 52 is two 24-byte planes plus 4
  // bytes of the third.
  constexpr int32_t width = 4, height = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPVBitmap bitmap(width, height, c.Format);
    const size_t sampleBytes = c.Format == pvRGB48 ? 2 : 1;
    const size_t pixelBytes = 3 * sampleBytes;
    for (int32_t y = 0; y < height; ++y)
      for (size_t i = 0; i < width * pixelBytes; ++i)
        bitmap.GetScanline(y)[i] = static_cast<uint8_t>(y * 31 + i * 7 + 1);
    std::string data;
    // The data bytes run from 0x80 upward and are all distinct, since there are at most 52 of
    // them.
    for (size_t i = 0; i < c.DataBytes; ++i) data.push_back(static_cast<char>(0x80 + i));
    std::string expected = PixelBytes(bitmap);
    const size_t planeBytes = width * height * sampleBytes;
    // Byte i belongs to a pixel and a sample: for interleaved data by its place within pixels, for
    // planar data by its plane and its offset inside that plane.
    for (size_t i = 0; i < data.size(); ++i) {
      size_t pixel, sample;
      if (c.Planar == 0) {
        pixel = i / pixelBytes;
        sample = i % pixelBytes / sampleBytes;
      } else {
        pixel = i % planeBytes / sampleBytes;
        sample = i / planeBytes;
      }
      // Sample k of the stream goes to slot 2 - k, keeping its byte within the sample. In the rgb
      // case, byte 12 is pixel 4 sample 0 and lands at 4 x 3 + 2 = 14, while the bitmap's byte 12
      // keeps its fill.
      expected[pixel * pixelBytes + (2 - sample) * sampleBytes + i % sampleBytes] = data[i];
    }
    ASSERT_FALSE(ReadRaw(data, bitmap, 8, c.Planar, c.ChannelOrder).Aborting);
    EXPECT_EQ(PixelBytes(bitmap), expected);
  }
}

TEST(ReadRawPixelStream, ADataStartPastTheEndReadsNothing) {
  TPVBitmap bitmap(4, 3, pv8g);
  bitmap.Fill(9);
  const std::string before = PixelBytes(bitmap);
  // DataStart 100 lies past the 8 bytes: this is not a refusal, just nothing read.
  EXPECT_FALSE(ReadRaw("abcdefgh", bitmap, 8, 0, 0, 100).Aborting);
  EXPECT_EQ(PixelBytes(bitmap), before);
}

TEST(ReadRawPixelStream, RefusesWhatItCannotFillAndLeavesTheBitmap) {
  struct Case {
    const char* Name;
    TPVPixelFormat Format;
    uint8_t Planar;
    int32_t DataStart;
    int32_t RowAlign = 8;
  };
  // Cases that give four values keep RowAlign 8. For the huge alignments, (2147483641 + 7) / 8 =
  // 268435456 bytes, which is 2^31 bits.
  const Case cases[] = {
      {"CIELab", pvCIELab, 0, 0},     {"32RGB", pv32RGB, 0, 0},
      {"planar 2", pv24RGB, 2, 0},    {"planar 255 CMYK", pvCMYK, 255, 0},
      {"negative start", pv8g, 0, -4}, {"no format", pvNoFormat, 0, 0},
      // Whole bytes of these alignments pass 2^31 bits: no row length to read by.
      {"row align 2147483641", pv8g, 0, 0, 2147483641},
      {"row align 2147483647 planes", pv24RGB, 1, 0, 2147483647},
  };
  const std::string data(4096, '\x77');
  for (const Case& c : cases) {
    // The bitmap stays empty for pvNoFormat. The others get 6 x 2 zeros so that any write would
    // show.
    TPVBitmap bitmap;
    if (c.Format != pvNoFormat) {
      bitmap.Allocate(6, 2, c.Format);
      bitmap.Fill(0);
    }
    const std::string before = bitmap.IsEmpty() ? std::string() : PixelBytes(bitmap);
    // Each refused setting must raise the abort flag.
    EXPECT_TRUE(ReadRaw(data, bitmap, c.RowAlign, c.Planar, 0, c.DataStart).Aborting) << c.Name;
    if (!bitmap.IsEmpty()) {
      EXPECT_EQ(PixelBytes(bitmap), before) << c.Name;
    }
  }
}

}  // namespace
}  // namespace calmora::test

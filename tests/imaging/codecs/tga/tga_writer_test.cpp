// WriteTGAStream: every output depth, RLE on and off, read back by tgatoppm, ImageMagick, PIL
// and our reader; the footer's fields round trip; the run-length coder against its rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/base/bit_helpers.h"
#include "imaging/params/io_params_fields.h"
#include "tests/imaging/codecs/pcx/pcx_test_support.h"
#include "tests/imaging/codecs/tga/tga_test_support.h"

namespace calmora {
namespace {

// One writer request and what it should produce: the sample layout asked for, whether grey is
// asked for, the colour count of the generated source picture, and the pixel depth expected in
// header byte 16. Requests of 1 and 4 bits still expect 8-bit pixels.
struct Output {
  const char* Name;
  int32_t BitsPerSample, SamplesPerPixel;
  bool Gray;
  int32_t Colors;     // of the source picture
  int32_t FileDepth;  // pixel depth in the file
};

const Output kOutputs[] = {
    {"1 bit", 1, 1, false, 2, 8},       {"4 bits", 4, 1, false, 16, 8},
    {"8-bit palette", 8, 1, false, 200, 8}, {"8-bit grey", 8, 1, true, 2, 8},
    {"24 bits", 8, 3, false, 200, 24},
};

// Each output is written raw and run-length coded, with the bitmap held in memory and in a file.
// The result must read back as the source in four decoders: our reader, tgatoppm, ImageMagick and
// PIL.
TEST(WriteTGAStream, EveryOutputReadsBackInTheTools) {
  CALMORA_REQUIRE_TOOL("tgatoppm");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  for (const Output& output : kOutputs) {
    for (const bool rle : {false, true}) {
      for (const bool inFile : {false, true}) {
        // The override lasts until the end of this iteration, so each write uses the storage
        // chosen for it.
        const auto scope = test::UseTgaStorage(inFile);
        const std::string what = std::string(output.Name) + (rle ? " RLE" : " raw") +
                                 (inFile ? " file" : " memory");
        test::ScratchFolder folder("calmora-tga");
        ASSERT_TRUE(test::WriteFileBytes(folder.File("in.ppm"),
                                         test::PicturePPM(37, 21, output.Colors)));
        TPVBitmap source;
        ASSERT_TRUE(test::LoadPNM(folder.File("in.ppm"), source));
        TIOParamsVals params(nullptr);
        params.BitsPerSample = output.BitsPerSample;
        params.SamplesPerPixel = output.SamplesPerPixel;
        params.TGA_GrayLevel = output.Gray;
        params.TGA_Compressed = rle;
        bool aborting = false;
        const std::string bytes = test::WriteTGABytes(source, params, nullptr, &aborting);
        ASSERT_FALSE(aborting) << what;
        ASSERT_GT(bytes.size(), 18u);
        EXPECT_EQ(bytes[16], output.FileDepth) << what;
        // Descriptor 0x20 means top-down rows with no alpha bits, which is expected whenever no
        // mask is given.
        EXPECT_EQ(bytes[17], 0x20) << what;
        // Image types 9 and above are the run-length forms of types 1, 2 and 3. The writer must
        // also leave TGA_Compressed as requested when there is no mask.
        EXPECT_EQ(bytes[2] >= 9, rle) << what;
        EXPECT_EQ(params.TGA_Compressed, rle) << what;
        TIOParamsVals readParams(nullptr);
        test::ExpectTgaReadsBackEverywhere(bytes, source, what, readParams);
        ASSERT_TRUE(test::WriteFileBytes(folder.File("out.tga"), bytes));
        // PIL converts the file to RGB and writes a binary PPM itself, a P6 header followed by the
        // raw bytes, so LoadPNM can read its decode like the other tools' output.
        const test::ToolResult pil = test::RunTool(
            "/usr/bin/python3 -c \"import sys; from PIL import Image; "
            "im = Image.open(sys.argv[1]).convert('RGB'); "
            "sys.stdout.buffer.write(b'P6 %d %d 255\\n' % im.size + im.tobytes())\" " +
                test::ShellQuoted(folder.File("out.tga")) + " > " +
                test::ShellQuoted(folder.File("pil.ppm")),
            false);
        ASSERT_EQ(pil.Status, 0) << what;
        TPVBitmap fromPil;
        ASSERT_TRUE(test::LoadPNM(folder.File("pil.ppm"), fromPil)) << what;
        test::ExpectSameTgaPixels(fromPil, source, what + " PIL");
      }
    }
  }
}

// The file of a one-sample request of Bits bits, run-length coded or not; empty when the write
// failed. Params keeps what the writer set in it.
std::string WriteOneSample(TPVBitmap& source, int32_t bits, bool rle, TIOParamsVals& params) {
  // The caller's params are changed in place, so after the call it can check what the writer
  // recorded, such as ColorMapCount.
  params.BitsPerSample = bits;
  params.SamplesPerPixel = 1;
  params.TGA_Compressed = rle;
  bool aborting = false;
  const std::string bytes = test::WriteTGABytes(source, params, nullptr, &aborting);
  // An empty string stands for a failed write, and the callers' size checks of more than 18 bytes
  // then fail.
  return aborting ? std::string() : bytes;
}

// No reader takes 4-bit Targa files: a 4-bit request gives 8-bit indexes into a map of the
// picture's 16 colours, which our reader, tgatoppm and ImageMagick read back.
TEST(WriteTGAStream, FourBitRequestsWriteEightBitIndexesIntoSixteenColours) {
  CALMORA_REQUIRE_TOOL("tgatoppm");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  test::ScratchFolder folder("calmora-tga");
  ASSERT_TRUE(test::WriteFileBytes(folder.File("in.ppm"), test::PicturePPM(37, 21, 16)));
  TPVBitmap source;
  ASSERT_TRUE(test::LoadPNM(folder.File("in.ppm"), source));
  for (const bool rle : {false, true}) {
    const std::string what = rle ? "RLE" : "raw";
    TIOParamsVals params(nullptr);
    const std::string bytes = WriteOneSample(source, 4, rle, params);
    ASSERT_GT(bytes.size(), 18u) << what;
    // A colour-mapped image with a map of 16 entries and 8-bit indexes.
    EXPECT_EQ(bytes[1], 1) << what;
    // Header bytes 5 and 6 hold the colour-map length, low byte first. Here that length must be
    // 16, with 8-bit pixels, whether or not RLE is on.
    EXPECT_EQ(bytes[2], rle ? 9 : 1) << what;
    EXPECT_EQ(bytes[5] | bytes[6] << 8, 16) << what;
    EXPECT_EQ(bytes[16], 8) << what;
    EXPECT_EQ(params.ColorMapCount, 16) << what;
    TIOParamsVals readParams(nullptr);
    test::ExpectTgaReadsBackEverywhere(bytes, source, what, readParams);
  }
}

// No reader takes 1-bit Targa files either: a 1-bit request keeps the picture's two colours in
// 8 bits, as grey levels for a pv1g source and as indexes into a map of the two colours (or of
// the one) for a pv24RGB source; more colours become black and white grey levels.
TEST(WriteTGAStream, OneBitRequestsWriteEightBitsKeepingTheTwoColours) {
  CALMORA_REQUIRE_TOOL("tgatoppm");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  // The colours are given in b, g, r order, so red has 200 in its last field, the one written to
  // row[3 * x + 2].
  const int32_t width = 19, height = 7;
  const TPVRGB red{40, 30, 200}, blue{230, 120, 10};  // b, g, r
  struct Case {
    const char* Name;
    TPVPixelFormat Format;
    int32_t Colors;  // 1, 2, or many
    int32_t MapLength;
  };
  // MapLength 0 means a grey file with no map. The one-colour source still expects a map of two
  // entries.
  const Case cases[] = {{"pv1g", pv1g, 2, 0},
                        {"two colours", pv24RGB, 2, 2},
                        {"one colour", pv24RGB, 1, 2},
                        {"many colours", pv24RGB, 50, 0}};
  for (const Case& k : cases) {
    TPVBitmap source;
    ASSERT_TRUE(source.Allocate(width, height, k.Format));
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = source.GetScanline(y);
      for (int32_t x = 0; x < width; ++x) {
        // When Colors is 1, on is never set, so that source is plain blue. Otherwise the pattern
        // is on when (3x + 5y + xy) mod 7 is below 3: at (0,0) the sum is 0 and the pixel is on,
        // at (1,0) it is 3 and the pixel is off.
        const bool on = k.Colors > 1 && (x * 3 + y * 5 + x * y) % 7 < 3;
        if (k.Format == pv1g) {
          SetBit(row, x, on);
          continue;
        }
        const TPVRGB many{static_cast<uint8_t>(x * 13), static_cast<uint8_t>(y * 40),
                          static_cast<uint8_t>(x * y * 3)};
        const TPVRGB color = k.Colors > 2 ? many : on ? red : blue;
        row[3 * x] = color.b;
        row[3 * x + 1] = color.g;
        row[3 * x + 2] = color.r;
      }
    }
    // What the pixels are expected as: the source itself, or its black and white conversion.
    TPVBitmap expected;
    ASSERT_TRUE(expected.Assign(&source));
    // A source with more than two colours is expected back as its own pv1g conversion. That is the
    // black and white the writer gives it as grey levels.
    if (k.Colors > 2) {
      TPVBitmap bits;
      ASSERT_TRUE(bits.Allocate(width, height, pv1g));
      ASSERT_TRUE(bits.ConvertFrom(source));
      ASSERT_TRUE(expected.Assign(&bits));
    }
    for (const bool rle : {false, true}) {
      const std::string what = std::string(k.Name) + (rle ? " RLE" : " raw");
      TIOParamsVals params(nullptr);
      const std::string bytes = WriteOneSample(source, 1, rle, params);
      ASSERT_GT(bytes.size(), 18u) << what;
      const bool mapped = k.MapLength != 0;
      EXPECT_EQ(bytes[1], mapped ? 1 : 0) << what;
      // Mapped files must be type 1 and grey ones type 3, plus 8 for RLE, giving 9 or 11.
      EXPECT_EQ(bytes[2], (mapped ? 1 : 3) + (rle ? 8 : 0)) << what;
      if (mapped) {
        EXPECT_EQ(bytes[5] | bytes[6] << 8, k.MapLength) << what;
        EXPECT_EQ(params.ColorMapCount, k.MapLength) << what;
      }
      EXPECT_EQ(bytes[16], 8) << what;
      EXPECT_EQ(params.TGA_Compressed, rle) << what;
      TIOParamsVals readParams(nullptr);
      test::ExpectTgaReadsBackEverywhere(bytes, expected, what, readParams);
    }
  }
}

TEST(WriteTGAStream, AMaskWithUnsetPixelsMakesA32BitFile) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  TPVBitmap source;
  // The source is black apart from one byte a row: byte 3y, the first byte of pixel y.
  source.Allocate(11, 6, pv24RGB);
  source.Fill(0);
  for (int32_t y = 0; y < 6; ++y) source.GetScanline(y)[3 * y] = 200;
  TPVMask mask;
  ASSERT_TRUE(mask.Allocate(11, 6, 8));
  mask.Fill(255);
  // Each row has one mask value below 255 at pixel y + 1, namely 40y. Row 0 gets 0 at pixel 1, and
  // row 5 gets 200 at pixel 6.
  for (int32_t y = 0; y < 6; ++y) mask.GetRow(y)[y + 1] = static_cast<uint8_t>(40 * y);
  // AllSet is cleared by hand after the fill. It is what makes the writer treat the mask as having
  // unset pixels.
  mask.AllSet = false;
  TIOParamsVals params(nullptr);
  params.TGA_Compressed = true;
  const std::string bytes = test::WriteTGABytes(source, params, &mask);
  // With the mask, the writer gives 32-bit pixels with descriptor 0x28 (top-down, eight alpha
  // bits). It writes type 2 even though RLE was asked for, and clears TGA_Compressed to say so.
  EXPECT_EQ(bytes[16], 32);
  EXPECT_EQ(bytes[17], 0x28);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_FALSE(params.TGA_Compressed);
  test::ScratchFolder folder("calmora-tga");
  ASSERT_TRUE(test::WriteFileBytes(folder.File("out.tga"), bytes));
  TPVBitmap alpha;
  ASSERT_TRUE(test::TgaReference("/usr/bin/convert", folder.File("out.tga"), alpha, "tga:",
                                 " -auto-orient -alpha extract pgm:-"));
  TIOParamsVals readParams(nullptr);
  TPVBitmap back;
  const test::TgaRead read = test::ReadTGABytes(bytes, back, readParams);
  ASSERT_NE(read.Mask, nullptr);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 11; ++x) {
      // The alpha is checked twice, once as ImageMagick extracts it and once as our reader's mask
      // gives it back, against the mask values at the same pixel.
      EXPECT_EQ(alpha.GetPixelAsRGB(x, y).r, mask.GetRow(y)[x]) << x << "," << y;
      EXPECT_EQ(read.Mask->GetPixel(x, y), mask.GetRow(y)[x]) << x << "," << y;
    }
  }
  test::ExpectSameTgaPixels(back, source, "32-bit colour");
}

// A pv1g source written as 1, 8 or 24 bits must read back with the same colours in each case.
TEST(WriteTGAStream, AOneBitSourceIsBlackAndWhiteInEveryOutput) {
  TPVBitmap source;
  source.Allocate(10, 3, pv1g);
  // In each row, 0xA5 sets bits 7, 5, 2 and 0 of the first byte, so pixels 0 to 7 alternate
  // unevenly between black and white.
  for (int32_t y = 0; y < 3; ++y) source.GetScanline(y)[0] = 0xA5;
  for (const auto& [bits, samples] : {std::pair{1, 1}, std::pair{8, 1}, std::pair{8, 3}}) {
    TIOParamsVals params(nullptr);
    params.BitsPerSample = bits;
    params.SamplesPerPixel = samples;
    bool aborting = false;
    const std::string bytes = test::WriteTGABytes(source, params, nullptr, &aborting);
    ASSERT_FALSE(aborting);
    TIOParamsVals readParams(nullptr);
    TPVBitmap back;
    ASSERT_FALSE(test::ReadTGABytes(bytes, back, readParams).Aborting) << bits << samples;
    test::ExpectSameTgaPixels(back, source, "from pv1g " + std::to_string(bits * samples));
  }
}

// pv8g is not accepted as a source. The writer sets Aborting and leaves the stream empty.
TEST(WriteTGAStream, OtherPixelFormatsAbort) {
  TPVBitmap source;
  source.Allocate(4, 4, pv8g);
  TIOParamsVals params(nullptr);
  bool aborting = false;
  const std::string bytes = test::WriteTGABytes(source, params, nullptr, &aborting);
  EXPECT_TRUE(aborting);
  EXPECT_TRUE(bytes.empty());
}

TEST(WriteTGAStream, TheFooterRoundTrips) {
  TPVBitmap source;
  source.Allocate(3, 2, pv24RGB);
  source.Fill(0);
  struct Case {
    std::string Author, Job, Descriptor;
    double Aspect, Gamma;
    std::string WantAuthor, WantJob, WantDescriptor;
    double WantAspect, WantGamma;
  };
  const std::string longText(300, 'x');
  // The second case shows the writer's limits. Author and job name keep 40 characters and the
  // image ID 254, and aspect and gamma keep four decimals, truncated rather than rounded: 0.33339
  // comes back as 0.3333.
  const Case cases[] = {
      {"Ada", "job 7", "id", 1.25, 1.8, "Ada", "job 7", "id", 1.25, 1.8},
      {longText, longText, longText, 0.33339, 2.71828, std::string(40, 'x'),
       std::string(40, 'x'), std::string(254, 'x'), 0.3333, 2.7182},
      // 6.5536 and more: numerator and denominator divided by 10 until the numerator fits.
      {"", "", "", 7.12345, 100.5, "", "", "", 7.123, 100.5},
  };
  for (const Case& c : cases) {
    TIOParamsVals params(nullptr);
    params.TGA_Author = c.Author;
    params.TGA_ImageName = c.Job;
    params.TGA_Descriptor = c.Descriptor;
    params.TGA_AspectRatio = c.Aspect;
    params.TGA_Gamma = c.Gamma;
    params.TGA_Background = TPVRGB{30, 20, 10};
    TDateTimeParts parts{2023, 2, 28, 23, 59, 58};
    ASSERT_TRUE(DateTimeFromParts(parts, params.TGA_Date));
    // 0.4 of a second is added, and the read-back second must still be the one set, so the
    // fraction is truncated rather than rounded up.
    params.TGA_Date += 0.4 / 86400;  // milliseconds are dropped
    params.TGA_XPos = 12;
    params.TGA_YPos = 34;
    const std::string bytes = test::WriteTGABytes(source, params);
    // ID-length byte 0 counts the kept descriptor plus one more byte: 3 for "id", and 255 for the
    // 254 kept characters, the most one byte holds.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), c.WantDescriptor.size() + 1);
    TIOParamsVals back(nullptr);
    TPVBitmap bitmap;
    ASSERT_FALSE(test::ReadTGABytes(bytes, bitmap, back).Aborting);
    EXPECT_EQ(back.TGA_Author, c.WantAuthor);
    EXPECT_EQ(back.TGA_ImageName, c.WantJob);
    EXPECT_EQ(back.TGA_Descriptor, c.WantDescriptor);
    EXPECT_NEAR(back.TGA_AspectRatio, c.WantAspect, 1e-9);
    EXPECT_NEAR(back.TGA_Gamma, c.WantGamma, 1e-9);
    EXPECT_EQ(back.TGA_Background, (TPVRGB{30, 20, 10}));
    EXPECT_EQ(back.TGA_XPos, 12);
    EXPECT_EQ(back.TGA_YPos, 34);
    const TDateTimeParts got = DateTimeToParts(back.TGA_Date);
    EXPECT_EQ(std::vector<int32_t>({got.Year, got.Month, got.Day, got.Hour, got.Minute,
                                    got.Second}),
              std::vector<int32_t>({2023, 2, 28, 23, 59, 58}));
  }
}

// The literal rule, plainly: runs of two or more equal pixels (up to 128) are run packets;
// otherwise a literal takes pixels while the next is not the row's last and differs from the
// one after it, up to 127, and the row's last pixel joins a literal that reaches it.
std::vector<uint8_t> ModelRLE(const std::vector<uint32_t>& row, int32_t bytes) {
  // Pixels are values of Bytes bytes, written low byte first, the same way the test packs its
  // input rows.
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v) {
    for (int32_t k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  const int32_t n = static_cast<int32_t>(row.size());
  int32_t p = 0;
  while (p < n) {
    int32_t run = 1;
    while (p + run < n && run < 128 && row[p + run] == row[p]) ++run;
    if (run > 1) {
      out.push_back(static_cast<uint8_t>(0x80 + run - 1));
      put(row[p]);
      p += run;
      continue;
    }
    // Trace of {5,5,5,6,7,7,8}: the bytes are 82 05, 00 06 (the literal stops because 7 equals the
    // 7 after it), 81 07, and 00 08.
    int32_t end = p + 1;  // one past the literal
    while (end < n - 1 && row[end] != row[end + 1] && end - p < 127) ++end;
    // The row's last pixel has no successor to compare with. A literal that reaches it takes it,
    // so {1,2,3} becomes one literal with header 2 instead of leaving 3 to a packet of its own.
    if (end == n - 1) ++end;
    out.push_back(static_cast<uint8_t>(end - p - 1));
    for (int32_t i = p; i < end; ++i) put(row[i]);
    p = end;
  }
  return out;
}

TEST(EncodeTGARLERow, FollowsTheLiteralRule) {
  // The rows cover single pixels, short edge cases and the worked trace. The 300 equal pixels must
  // split into runs of 128, 128 and 44.
  std::vector<std::vector<uint32_t>> rows = {
      {1}, {1, 1}, {1, 2}, {1, 2, 2}, {1, 2, 3}, {5, 5, 5, 6, 7, 7, 8},
      std::vector<uint32_t>(300, 9),
  };
  std::vector<uint32_t> counting;
  // The values go up to 250 and then restart at 0, so no two neighbours are ever equal. The
  // 400-pixel row is therefore all literals and exercises the 127-pixel literal cap.
  for (uint32_t i = 0; i < 400; ++i) counting.push_back(i % 251);
  rows.push_back(counting);
  uint32_t noise = 3;
  std::vector<uint32_t> mixed;
  for (int i = 0; i < 700; ++i) {
    // A fixed linear congruential sequence reduced to three values gives many short runs mixed
    // with literals, and the same row on every test run.
    noise = noise * 1103515245u + 12345u;
    mixed.push_back((noise >> 16) % 3);
  }
  rows.push_back(mixed);
  // Every row is coded with 1-byte and with 3-byte pixels. The values stay below 256, so in 3-byte
  // pixels the upper two bytes are zero.
  for (const int32_t bytes : {1, 3}) {
    for (const std::vector<uint32_t>& row : rows) {
      std::vector<uint8_t> packed;
      for (uint32_t v : row)
        for (int32_t k = 0; k < bytes; ++k) packed.push_back(static_cast<uint8_t>(v >> (8 * k)));
      std::vector<uint8_t> out;
      EncodeTGARLERow(packed.data(), static_cast<int32_t>(row.size()), bytes, out);
      EXPECT_EQ(out, ModelRLE(row, bytes)) << row.size() << " " << bytes;
    }
  }
}

}  // namespace
}  // namespace calmora

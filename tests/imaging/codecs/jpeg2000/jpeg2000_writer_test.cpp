// WriteJPEG2000Stream with OpenJPEG's tools as judges: the default save is lossless, opj_dump
// shows the components, precision, layers and progression asked for, rate 0.1 gives a tenth of
// the size, alpha planes become the last component of RGB and grey (also one-bit) images, pv1g
// round-trips, small images save, and a failed encode is reported. Also the colour tables,
// parameter queries and the temporary-file stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "imaging/core/dpi_globals.h"
#include "tests/imaging/codecs/jpeg2000/jpeg2000_test_files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

// Noise over a gradient: no encoder shrinks it much without losing something.
void PaintNoise(TPVBitmap& bitmap, int32_t width, int32_t height, uint32_t seed) {
  // ASSERT_TRUE in a helper that returns void only leaves the helper, so after a failed allocation
  // the caller goes on with an unpainted bitmap while the failure is still recorded.
  ASSERT_TRUE(bitmap.Allocate(width, height, pv24RGB));
  std::mt19937 random(seed);
  for (int32_t y = 0; y < height; ++y) {
    // Each scanline is read as an array of TPVRGB, which matches the pv24RGB format allocated
    // above.
    auto* row = reinterpret_cast<TPVRGB*>(bitmap.GetScanline(y));
    // Red climbs 4 a column plus up to 63 of noise, green 3 a row plus up to 31, and blue is pure
    // noise. The uint8_t casts wrap, so x = 60 with noise 20 gives 260, stored as 4. A braced list
    // evaluates its three random() calls left to right, so one seed always gives the same picture.
    for (int32_t x = 0; x < width; ++x)
      row[x] = TPVRGB{static_cast<uint8_t>(x * 4 + random() % 64),
          static_cast<uint8_t>(y * 3 + random() % 32),
                      static_cast<uint8_t>(random())};
  }
}

TEST(WriteJPEG2000Stream, DefaultSaveIsLosslessForOpjDecompress) {
  CALMORA_REQUIRE_TOOL("opj_decompress");
  ScratchFolder folder("calmora-j2k");
  TPVBitmap original;
  PaintNoise(original, 61, 37, 1);
  // The test names format 0's output out.jp2 and format 1's out.j2k, and runs the same checks on
  // both.
  for (const int32_t format : {0, 1}) {
    SCOPED_TRACE(format);
    TIOParamsVals params(nullptr);
    // Starting at true proves that WriteJ2KBytes wrote the flag, since it copies the encoder's
    // result through any non-null pointer.
    bool aborting = true;
    const std::string bytes = WriteJ2KBytes(original, params, format, &aborting);
    ASSERT_FALSE(aborting);
    const std::string name = format == 0 ? "out.jp2" : "out.j2k";
    ASSERT_TRUE(WriteFileBytes(folder.File(name), bytes));
    // The .ppm name asks opj_decompress for a three-channel file, which ParseNetpbm reads as depth
    // 3.
    RunIn(folder, "opj_decompress -i " + name + " -o ref.ppm > /dev/null");
    NetpbmImage ref;
    ASSERT_TRUE(ParseNetpbm(ReadFileBytes(folder.File("ref.ppm")), ref));
    ASSERT_EQ(ref.Width, 61);
    ASSERT_EQ(ref.Height, 37);
    const J2KRead back = ReadJ2KBytes(bytes);
    ASSERT_FALSE(back.Aborting);
    for (int32_t y = 0; y < 37; ++y)
      for (int32_t x = 0; x < 61; ++x) {
        const TPVRGB p = original.GetPixelAsRGB(x, y);
        // Exact equality with the source samples, from both opj_decompress and our own reader, is
        // what shows the default save loses nothing.
        ASSERT_EQ(ref.At(x, y, 0), p.r);
        ASSERT_EQ(ref.At(x, y, 1), p.g);
        ASSERT_EQ(ref.At(x, y, 2), p.b);
        ASSERT_EQ(back.Bitmap->GetPixelAsRGB(x, y), p);
      }
  }
}

TEST(WriteJPEG2000Stream, OpjDumpShowsWhatWasAsked) {
  CALMORA_REQUIRE_TOOL("opj_dump");
  ScratchFolder folder("calmora-j2k");
  TPVBitmap original;
  PaintNoise(original, 64, 40, 2);
  // ColourSpace goes to J2000_ColorSpace and Order to J2000_ProgressionOrder. The expected text
  // has one component for colour space 0 and three with mct=1 for spaces 1 and 2, prg=0x1 for
  // order 1, and prg=0 for orders 0 and 2.
  const struct {
    const char* Name;
    int32_t Bits;
    uint8_t ColourSpace;
    uint8_t Order;
    double Rate;
    const char* Expected[4];
  } cases[] = {
      {"grey 12 bits, RLCP", 12, 0, 1, 1.0, {"numcomps=1", "prec=12", "prg=0x1", "numlayers=1"}},
      {"RGB, LRCP", 8, 1, 0, 1.0, {"numcomps=3", "prec=8", "prg=0", "mct=1"}},
      {"RGB as 2, default order", 8, 2, 2, 1.0, {"numcomps=3", "prg=0", "numlayers=1", "mct=1"}},
      {"16 bits, rate 0.5", 16, 1, 1, 0.5, {"prec=16", "prg=0x1", "numlayers=1", "numcomps=3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TIOParamsVals params(nullptr);
    params.BitsPerSample = c.Bits;
    params.J2000_ColorSpace = c.ColourSpace;
    params.J2000_ProgressionOrder = c.Order;
    params.J2000_Rate = c.Rate;
    bool aborting = true;
    // Format 1 writes a bare code stream, which opj_dump reads under the .j2k name.
    ASSERT_TRUE(WriteFileBytes(folder.File("out.j2k"), WriteJ2KBytes(original, params, 1,
        &aborting)));
    ASSERT_FALSE(aborting);
    const std::string dump = RunIn(folder, "opj_dump -i out.j2k");
    for (const char* expected : c.Expected) EXPECT_NE(dump.find(expected),
        std::string::npos) << expected;
    // The read reports the precision written.
    const J2KRead back = ReadJ2KBytes(ReadFileBytes(folder.File("out.j2k")));
    EXPECT_EQ(back.Params->BitsPerSample, c.Bits);
  }
}

TEST(WriteJPEG2000Stream, RateOneTenthGivesATenthOfTheSize) {
  TPVBitmap original;
  PaintNoise(original, 200, 150, 3);
  TIOParamsVals params(nullptr);
  params.J2000_Rate = 0.1;
  bool aborting = true;
  const std::string bytes = WriteJ2KBytes(original, params, 1, &aborting);
  ASSERT_FALSE(aborting);
  // 200 x 150 x 3 is 90000 raw bytes, so a tenth is 9000, and the size must fall between 7200 and
  // 9450.
  const double raw = 200.0 * 150 * 3;
  EXPECT_LE(bytes.size(), raw / 10 * 1.05);
  EXPECT_GE(bytes.size(), raw / 10 * 0.8);
  TIOParamsVals lossless(nullptr);
  // The noisy picture saved with default parameters must take over 27000 bytes, three times the
  // rate-limited target, so the small size above comes from the rate and not from the picture.
  EXPECT_GT(WriteJ2KBytes(original, lossless, 1).size(), raw / 10 * 3);
}

// The grey opj_decompress should give of a pixel: the bit of a pv1g bitmap at full scale, or
// the weighted grey of an RGB one.
uint32_t GreyOf(TPVBitmap& bitmap, int32_t x, int32_t y) {
  // In a pv1g bitmap GetPixelAsRGB gives the bit at full scale, so red alone carries the level.
  const TPVRGB p = bitmap.GetPixelAsRGB(x, y);
  if (bitmap.Format == pv1g) return p.r;
  // The weighted sum is divided by 100 and truncated, giving the integer grey the save is expected
  // to have written for a grey component.
  return static_cast<uint32_t>(
      (p.r * GrayWeightRed + p.g * GrayWeightGreen + p.b * GrayWeightBlue) / 100);
}

TEST(WriteJPEG2000Stream, AlphaPlaneBecomesTheLastComponent) {
  CALMORA_REQUIRE_TOOL("opj_decompress");
  CALMORA_REQUIRE_TOOL("opj_dump");
  const struct {
    const char* Name;
    TPVPixelFormat Format;
    uint8_t ColourSpace;
    bool SeeThrough;       // the plane holds values below 255 and is not marked opaque
    int32_t Components;    // as opj_decompress gives them, alpha last
    int32_t Precision;     // of every component
    int32_t RecordedBits;  // BitsPerSample after the save
  } cases[] = {
      {"RGB", pv24RGB, 1, true, 4, 8, 8},
      {"grey asked for", pv24RGB, 0, true, 2, 8, 8},
      {"black and white", pv1g, 1, true, 2, 8, 8},
      {"black and white, plane opaque", pv1g, 1, false, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder folder("calmora-j2k");
    TPVBitmap original;
    // The pv1g bits come from a byte pattern over whole packed rows, so padding bits past pixel 45
    // are set too, but only the 45 pixels are compared.
    if (c.Format == pv1g) {
      ASSERT_TRUE(original.Allocate(45, 32, pv1g));
      for (int32_t y = 0; y < 32; ++y)
        for (int32_t i = 0; i < original.RowBytes; ++i)
          original.GetScanline(y)[i] = static_cast<uint8_t>(y * 37 + i * 11);
    } else {
      PaintNoise(original, 45, 32, 4);
    }
    original.AlphaBitmap = TPVBitmap::CreateAlpha(45, 32, pvMemory);
    for (int32_t y = 0; y < 32; ++y) {
      uint8_t* row = original.AlphaBitmap->GetScanline(y);
      // Alpha x * 5 + y reaches at most 44 * 5 + 31 = 251, so every see-through plane stays below
      // 255.
      for (int32_t x = 0; x < 45; ++x)
        row[x] = c.SeeThrough ? static_cast<uint8_t>(x * 5 + y) : 255;
    }
    // Only a plane flagged opaque and holding 255 everywhere may be dropped. The last case expects
    // one 1-bit component because of this.
    original.AlphaBitmap->Opaque = !c.SeeThrough;
    TIOParamsVals params(nullptr);
    params.J2000_ColorSpace = c.ColourSpace;
    bool aborting = true;
    ASSERT_TRUE(WriteFileBytes(folder.File("a.jp2"), WriteJ2KBytes(original, params, 0,
        &aborting)));
    ASSERT_FALSE(aborting);
    // The save writes the precision it used back into params. A one-bit bitmap with a see-through
    // plane is recorded as 8 bits, because its alpha needs 8-bit components.
    EXPECT_EQ(params.BitsPerSample, c.RecordedBits);
    const std::string dump = RunIn(folder, "opj_dump -i a.jp2");
    EXPECT_NE(dump.find("numcomps=" + std::to_string(c.Components)), std::string::npos) << dump;
    EXPECT_NE(dump.find("prec=" + std::to_string(c.Precision)), std::string::npos) << dump;
    RunIn(folder, "opj_decompress -i a.jp2 -o ref.pnm > /dev/null");
    NetpbmImage ref;
    ASSERT_TRUE(ParseNetpbm(ReadFileBytes(folder.File("ref.pnm")), ref));
    ASSERT_EQ(ref.Depth, c.Components);
    const bool colour = c.Components >= 3;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 45; ++x) {
        // Only the cases with 2 or 4 components carry alpha, always as the last component, and its
        // samples must equal the values painted above.
        if (c.Components % 2 == 0) {
          ASSERT_EQ(ref.At(x, y, c.Components - 1), static_cast<uint8_t>(x * 5 + y));
        }
        const uint32_t level = colour ? original.GetPixelAsRGB(x, y).r : GreyOf(original, x, y);
        // Scaling by MaxValue covers both precisions. At 8 bits MaxValue is 255 and the level
        // stands as it is. In the 1-bit case MaxValue is 1, so 255 maps to 1 and 0 to 0.
        ASSERT_EQ(ref.At(x, y, 0), level * ref.MaxValue / 255) << x << "," << y;
      }
    // Our reader takes the colour components and leaves the alpha one.
    const J2KRead back = ReadJ2KBytes(ReadFileBytes(folder.File("a.jp2")));
    ASSERT_FALSE(back.Aborting);
    // One pixel is enough to show that the reader builds its colour from the first components and
    // not from alpha.
    const TPVRGB read = back.Bitmap->GetPixelAsRGB(7, 9);
    EXPECT_EQ(read.r, colour ? original.GetPixelAsRGB(7, 9).r : GreyOf(original, 7, 9));
  }
}

TEST(WriteJPEG2000Stream, OneBitBitmapRoundTripsAndSetsTheParameters) {
  TPVBitmap original;
  ASSERT_TRUE(original.Allocate(45, 33, pv1g));
  for (int32_t y = 0; y < 33; ++y) {
    uint8_t* row = original.GetScanline(y);
    for (int32_t i = 0; i < original.RowBytes; ++i) row[i] = static_cast<uint8_t>(y * 37 + i * 11);
  }
  TIOParamsVals params(nullptr);
  // Colour space 1 is asked for, yet the save of a pv1g bitmap sets it to 0 and BitsPerSample to
  // 1. The same params serve both formats, so the second save starts from what the first left.
  params.J2000_ColorSpace = 1;
  for (const int32_t format : {0, 1}) {
    bool aborting = true;
    const std::string bytes = WriteJ2KBytes(original, params, format, &aborting);
    ASSERT_FALSE(aborting);
    EXPECT_EQ(params.BitsPerSample, 1);
    EXPECT_EQ(params.J2000_ColorSpace, 0);
    const J2KRead back = ReadJ2KBytes(bytes);
    ASSERT_FALSE(back.Aborting);
    ASSERT_EQ(back.Bitmap->Format, pv1g);
    for (int32_t y = 0; y < 33; ++y)
      for (int32_t x = 0; x < 45; ++x)
        ASSERT_EQ(back.Bitmap->GetPixelAsRGB(x, y), original.GetPixelAsRGB(x, y)) << x << "," << y;
  }
}

TEST(WriteJPEG2000Stream, SmallImagesSave) {
  // Sizes run down to a single pixel and a 2-wide strip. The last pixel is compared because it
  // lies at the far edge of every tile and code block.
  for (const auto& [width, height] : {std::pair{1, 1}, {3, 2}, {17, 5}, {2, 40}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    TPVBitmap original;
    PaintNoise(original, width, height, 5);
    TIOParamsVals params(nullptr);
    bool aborting = true;
    const std::string bytes = WriteJ2KBytes(original, params, 1, &aborting);
    ASSERT_FALSE(aborting);
    const J2KRead back = ReadJ2KBytes(bytes);
    ASSERT_FALSE(back.Aborting);
    EXPECT_EQ(back.Bitmap->GetPixelAsRGB(width - 1, height - 1), original.GetPixelAsRGB(width - 1,
        height - 1));
  }
}

// A stream that takes no bytes.
class RefusingStream : public TStream {
 public:
  // Every call reports zero bytes moved, so any write the encoder makes is lost.
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

TEST(WriteJPEG2000Stream, FailuresSetAborting) {
  TPVBitmap original;
  PaintNoise(original, 40, 40, 6);
  {
    RefusingStream refusing;
    TIOParamsVals params(nullptr);
    // The flag starts false, so only the writer can turn it true.
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    WriteJPEG2000Stream(&refusing, original, params, progress, 0);
    EXPECT_TRUE(aborting) << "a write that went nowhere was reported as success";
  }
  // Each case must set the flag: colour space 3, BitsPerSample of 0 or 33, and format 2. The pv16g
  // bitmap after them must do the same with default params.
  const struct {
    const char* Name;
    int32_t Bits;
    uint8_t ColourSpace;
    int32_t Format;
  } cases[] = {{"colour space 3", 8, 3, 0}, {"no bits", 0, 1, 0}, {"33 bits", 33, 1, 1},
      {"format 2", 8, 1, 2}};
  for (const auto& c : cases) {
    TIOParamsVals params(nullptr);
    params.BitsPerSample = c.Bits;
    params.J2000_ColorSpace = c.ColourSpace;
    bool aborting = false;
    WriteJ2KBytes(original, params, c.Format, &aborting);
    EXPECT_TRUE(aborting) << c.Name;
  }
  TPVBitmap grey;
  ASSERT_TRUE(grey.Allocate(8, 8, pv16g));
  TIOParamsVals params(nullptr);
  bool aborting = false;
  WriteJ2KBytes(grey, params, 0, &aborting);
  EXPECT_TRUE(aborting) << "pv16g";
}

TEST(ReadJPEG2000Stream, ParameterQueryLeavesTheBitmapAlone) {
  TPVBitmap original;
  PaintNoise(original, 50, 30, 7);
  TIOParamsVals params(nullptr);
  params.BitsPerSample = 10;
  const std::string bytes = WriteJ2KBytes(original, params, 0);
  // The second argument asks only for parameters. Width, height, the 10 bits and three samples
  // must be reported while the bitmap stays empty.
  const J2KRead read = ReadJ2KBytes(bytes, true);
  ASSERT_FALSE(read.Aborting);
  EXPECT_TRUE(read.Bitmap->IsEmpty());
  EXPECT_EQ(read.Params->Width, 50);
  EXPECT_EQ(read.Params->OriginalHeight, 30);
  EXPECT_EQ(read.Params->BitsPerSample, 10);
  EXPECT_EQ(read.Params->SamplesPerPixel, 3);
  // No resolution is set on the params before the save, and the read must report DefaultDpiX.
  EXPECT_EQ(read.Params->DpiX, DefaultDpiX);
}

TEST(ReadJPEG2000Stream, HostileStreamsLeaveTheBitmapAlone) {
  TPVBitmap original;
  PaintNoise(original, 40, 24, 8);
  TIOParamsVals params(nullptr);
  std::vector<std::string> files = {WriteJ2KBytes(original, params, 0), WriteJ2KBytes(original,
      params, 1)};
  // A code stream whose SIZ announces 2^31 - 1 square pixels: refused before decoding.
  std::string huge = files[1];
  // In a code stream, SOC takes bytes 0-1, the SIZ marker 2-3, Lsiz 4-5 and Rsiz 6-7, so bytes
  // 8-11 are Xsiz and 12-15 are Ysiz. Putting 0x7F at the start of each big-endian word gives
  // 0x7FFFFFFF to both.
  for (int i = 0; i < 8; ++i) huge[8 + i] = i % 4 == 0 ? '\x7F' : '\xFF';
  files.push_back(huge);
  // Components without a column or without a row: the image spans one sample of the
  // reference grid from 1 to 2, and every component takes every second one.
  for (const size_t at : {size_t{8}, size_t{12}}) {
    std::string empty = files[1];
    const size_t origin = at + 8;
    // at is Xsiz or Ysiz, and at + 8 is the matching XOsiz or YOsiz. Setting them to 2 and 1 makes
    // the image span reference column or row 1 to 2.
    for (int i = 0; i < 4; ++i) {
      empty[at + i] = i == 3 ? '\x02' : '\0';
      empty[origin + i] = i == 3 ? '\x01' : '\0';
    }
    // Bytes 43 + 3c and 44 + 3c are component c's XRsiz and YRsiz. With a step of 2 each component
    // covers ceil(2/2) - ceil(1/2) = 1 - 1 = 0 columns or rows.
    for (size_t c = 0; c < 3; ++c) empty[at == 8 ? 43 + 3 * c : 44 + 3 * c] = '\x02';
    files.push_back(empty);
  }
  // The two markers that open a code stream are followed by 60 bytes of 0x01 as a SIZ body.
  files.push_back(std::string("\xFF\x4F\xFF\x51", 4) + std::string(60, '\x01'));
  // The first 12 bytes of a JP2, its signature box, are followed by zeros where the next boxes
  // should be.
  files.push_back(files[0].substr(0, 12) + std::string(100, '\0'));
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string& file = files[f];
    // About 97 cuts are tried on each of the two genuine files. The forged files that follow are
    // read once, whole, since their step of size + 1 ends the loop after cut 0.
    const size_t stride = std::max<size_t>(1, file.size() / 97);
    for (size_t cut = 0; cut <= file.size(); cut += (f < 2 ? stride : file.size() + 1)) {
      SCOPED_TRACE(testing::Message() << "file " << f << " cut " << cut);
      const std::string bytes = f < 2 ? file.substr(0, cut) : file;
      InitJPEG2000Codec();
      TPVBitmap bitmap;
      // The bitmap starts as 2 x 2 pv8g so a failed read can be seen to have left it alone.
      ASSERT_TRUE(bitmap.Allocate(2, 2, pv8g));
      TIOParamsVals read(nullptr);
      TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
      bool aborting = false;
      TPVProgressRecord progress;
      progress.Aborting = &aborting;
      ReadJPEG2000Stream(&stream, bitmap, read, progress, false);
      // A cut file that still decodes is not checked. Only aborted reads and the forged files,
      // which must abort, are held to leaving the bitmap untouched.
      if (aborting || f >= 2) {
        EXPECT_TRUE(aborting);
        EXPECT_EQ(bitmap.Format, pv8g);
        EXPECT_EQ(bitmap.Width, 2);
      }
    }
  }
}

TEST(JPEG2000YCbCrTables, HoldTheRoundedContributions) {
  InitJPEG2000Codec();
  const TJPEG2000YCbCrTables& t = JPEG2000YCbCrTables;
  EXPECT_EQ(t.CrToRed[128], 0);
  EXPECT_EQ(t.CrToRed[255], 178);    // 127 x 1.402 = 178.05
  EXPECT_EQ(t.CrToRed[0], -179);     // -128 x 1.402 = -179.46
  EXPECT_EQ(t.CbToBlue[0], -227);    // -128 x 1.772 = -226.82
  EXPECT_EQ(t.CbToBlue[255], 225);   // 127 x 1.772 = 225.04
  EXPECT_EQ(t.CrToGreen[255], -91);  // 127 x 0.299 x 1.402 / 0.587 = 90.69
  EXPECT_EQ(t.CbToGreen[0], 44);     // -128 x 0.114 x 1.772 / 0.587 = -44.05
  // Against double precision everywhere but where a half lies between the two.
  for (int i = 0; i < 256; ++i) {
    const double r = i - 128;
    // Index i is the contribution of sample i centred on 128. The 0.5 + 1e-3 bound accepts
    // rounding either way where the product lies at a half.
    EXPECT_NEAR(t.CrToRed[i], r * 1.402, 0.5 + 1e-3) << i;
    EXPECT_NEAR(t.CbToBlue[i], r * 1.772, 0.5 + 1e-3) << i;
    EXPECT_NEAR(t.CrToGreen[i], -r * 0.299 * 1.402 / 0.587, 0.5 + 1e-3) << i;
    EXPECT_NEAR(t.CbToGreen[i], -r * 0.114 * 1.772 / 0.587, 0.5 + 1e-3) << i;
  }
}

TEST(TPVTmpStream, IsANewFileInTheTempFolderDeletedWhenFreed) {
  ScratchFolder folder("calmora-j2k");
  const std::string saved = TempFolder;
  // The trailing slash is added so TempFolder joins straight onto a file name.
  TempFolder = folder.Path() + "/";
  std::string first, second;
  {
    TPVTmpStream a;
    TPVTmpStream b;
    first = a.GetFileName();
    second = b.GetFileName();
    EXPECT_NE(first, second);
    EXPECT_EQ(std::filesystem::path(first).parent_path(), std::filesystem::path(folder.Path()));
    // rfind from position 0 finds only a match at the start, so this checks that the file name
    // begins with the fixed prefix.
    EXPECT_EQ(std::filesystem::path(first).filename().string().rfind("pictavo", 0), 0u);
    a.WriteBuffer("abc", 3);
    // The stream position must go back to 0 before the read, or ReadBuffer would start past the
    // three bytes just written.
    a.SetPosition(0);
    char back[3];
    a.ReadBuffer(back, 3);
    EXPECT_EQ(std::string(back, 3), "abc");
    EXPECT_TRUE(std::filesystem::exists(first));
  }
  // TempFolder is restored before the existence checks, so the global is put back even when one of
  // them fails.
  TempFolder = saved;
  // Both streams were destroyed at the end of the block, so neither file may remain.
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
}

}  // namespace
}  // namespace calmora::test

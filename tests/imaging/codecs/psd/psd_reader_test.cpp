// The reader against ImageMagick's decodes of files ImageMagick writes: composites of every
// mode it makes, layers at their places, and the layer-list rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "tests/imaging/codecs/psd/psd_test_support.h"

namespace calmora {
namespace {

using namespace test;

struct CompositeCase {
  const char* Name;
  const char* Arguments;  // what convert makes the file from
  int ModeByte;           // the colour mode at byte 25
  int Tolerance;
  // ImageMagick cannot read its own Indexed files back: the reference is then its decode of
  // the picture it wrote.
  bool ReferenceFromSource = false;
};

TEST(ReadPSDStream, CompositesEqualImageMagicksDecodes) {
  CALMORA_REQUIRE_TOOL("convert");
  const CompositeCase cases[] = {
      {"RGB 8", "rose: -depth 8", 3, 0},
      {"RGB 8 raw", "rose: -depth 8 -compress None", 3, 0},
      {"RGB 16", "rose: -depth 16", 3, 1},
      {"grey 8", "rose: -colorspace Gray -depth 8", 1, 0},
      {"grey 16", "rose: -colorspace Gray -depth 16", 1, 1},
      {"indexed", "rose: -depth 8 -type Palette", 2, 0, true},
      {"bitmap", "rose: -monochrome -depth 1", 0, 0},
      {"bitmap odd width", "-size 13x5 pattern:checkerboard -monochrome -depth 1", 0, 0},
  };
  for (const CompositeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder folder("calmora-psd");
    const std::string bytes = ConvertToBytes(folder, c.Arguments, "x.psd");
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[25]), c.ModeByte);
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const PsdRead read = ReadPSDBytes(bytes, &bitmap, params);
    ASSERT_FALSE(read.Aborting);
    EXPECT_EQ(bitmap.GetPixelFormat(), c.ModeByte == 0 ? pv1g : pv24RGB);
    TPVBitmap expected;
    if (c.ReferenceFromSource) {
      const std::string ref = ConvertToBytes(folder, c.Arguments, "ref.ppm");
      ASSERT_TRUE(LoadPNM(folder.File("ref.ppm"), expected));
    } else {
      ASSERT_TRUE(ReferenceDecode(folder.File("x.psd"), "0", expected));
    }
    ExpectSamePsdPixels(bitmap, expected, c.Name, c.Tolerance);
  }
}

TEST(ReadPSDStream, NativeCMYKAndLabSamplesAreTheChannelBytes) {
  CALMORA_REQUIRE_TOOL("convert");
  ScratchFolder folder("calmora-psd");
  // ImageMagick writes CMYK; ImageMagick 6 writes no Lab, so that file is made here. Raw
  // composites: the channel bytes end the file, channel after channel, row after row.
  const std::string cmyk = ConvertToBytes(
      folder, "-size 7x3 gradient:red-blue -colorspace CMYK -depth 8 -compress None", "c.psd");
  std::string lab = FlatPSD(9, 8, 3, 7, 3, PatternBytes(3 * 7 * 3));
  for (const auto& [name, bytes, channels, format] :
       {std::tuple{"CMYK", cmyk, 4, pvCMYK}, std::tuple{"Lab", lab, 3, pvCIELab}}) {
    SCOPED_TRACE(name);
    TIOParamsVals params(nullptr);
    params.NativePixelFormat = true;
    TPVBitmap bitmap;
    ASSERT_FALSE(ReadPSDBytes(bytes, &bitmap, params).Aborting);
    ASSERT_EQ(bitmap.GetPixelFormat(), format);
    const int fileChannels = static_cast<uint8_t>(bytes[13]);
    const size_t start = bytes.size() - static_cast<size_t>(fileChannels) * 7 * 3;
    for (int k = 0; k < channels; ++k)
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
          const auto stored = static_cast<uint8_t>(bytes[start + (k * 3 + y) * 7 + x]);
          const uint8_t expected =
              format == pvCIELab && k > 0 ? static_cast<uint8_t>(stored - 128) : stored;
          ASSERT_EQ(bitmap.GetScanline(y)[x * channels + k], expected) << k << " " << x << " " << y;
        }
  }
}

TEST(ReadPSDStream, LayersStandWhereImageMagickPutThem) {
  CALMORA_REQUIRE_TOOL("convert");
  const auto hook = UseFakeLayers();
  ScratchFolder folder("calmora-psd");
  const std::string bytes = ConvertToBytes(
      folder,
      "-size 100x80 xc:skyblue \\( rose: -repage +10+5 \\) \\( -size 20x20 xc:red -repage "
      "+50+40 \\) -depth 8",
      "L.psd");
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  bitmap.Allocate(3, 3, pv8g);
  bitmap.Fill(7);
  PsdRead read = ReadPSDBytes(bytes, &bitmap, params, true);
  ASSERT_FALSE(read.Aborting);
  ASSERT_EQ(read.Layers.size(), 2u);
  const int positions[2][4] = {{10, 5, 70, 46}, {50, 40, 20, 20}};
  for (int i = 0; i < 2; ++i) {
    FakeLayer& layer = Fake(read.Layers[static_cast<size_t>(i)]);
    EXPECT_EQ(layer.PosX, positions[i][0]);
    EXPECT_EQ(layer.PosY, positions[i][1]);
    EXPECT_EQ(layer.Bitmap->GetWidth(), positions[i][2]);
    EXPECT_EQ(layer.Bitmap->GetHeight(), positions[i][3]);
    EXPECT_EQ(layer.Bitmap->GetPixelFormat(), pv24RGB);
    EXPECT_FALSE(layer.IsMask);
    EXPECT_TRUE(layer.Visible);
    TPVBitmap expected;
    ASSERT_TRUE(ReferenceDecode(folder.File("L.psd"), std::to_string(i + 1), expected));
    ExpectSamePsdPixels(*layer.Bitmap, expected, "layer " + std::to_string(i + 1), 0, true);
  }
  // With layers the target is untouched.
  EXPECT_EQ(bitmap.GetWidth(), 3);
  EXPECT_EQ(bitmap.GetScanline(1)[1], 7);

  // Two layers without the flag: none in the list, the composite read.
  TPVBitmap composite;
  read = ReadPSDBytes(bytes, &composite, params, false);
  EXPECT_TRUE(read.Layers.empty());
  EXPECT_EQ(composite.GetWidth(), 100);
  TPVBitmap expected;
  ASSERT_TRUE(ReferenceDecode(folder.File("L.psd"), "0", expected));
  ExpectSamePsdPixels(composite, expected, "composite");
}

TEST(ReadPSDStream, OneLayerFillsTheListEvenWithoutTheFlag) {
  CALMORA_REQUIRE_TOOL("convert");
  const auto hook = UseFakeLayers();
  ScratchFolder folder("calmora-psd");
  const std::string bytes =
      ConvertToBytes(folder, "-size 40x30 xc:white \\( rose: -repage +3+4 \\) -depth 8", "one.psd");
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  const PsdRead read = ReadPSDBytes(bytes, &bitmap, params, false);
  ASSERT_EQ(read.Layers.size(), 1u);
  EXPECT_EQ(Fake(read.Layers[0]).PosX, 3);
  EXPECT_EQ(Fake(read.Layers[0]).PosY, 4);
  // The list was not empty but the flag was off: the composite was read too.
  EXPECT_EQ(bitmap.GetWidth(), 40);
}

TEST(ReadPSDStream, ParametersQueryReadsHeaderAndResources) {
  CALMORA_REQUIRE_TOOL("convert");
  ScratchFolder folder("calmora-psd");
  const std::string bytes =
      ConvertToBytes(folder, "rose: -depth 8 -density 150x75 -units PixelsPerInch", "p.psd");
  TIOParamsVals params(nullptr);
  const PsdRead read = ReadPSDBytes(bytes, nullptr, params, false, false);
  EXPECT_FALSE(read.Aborting);
  EXPECT_EQ(params.Width, 70);
  EXPECT_EQ(params.Height, 46);
  EXPECT_EQ(params.OriginalWidth, 70);
  EXPECT_EQ(params.BitsPerSample, 8);
  EXPECT_EQ(params.SamplesPerPixel, 3);
  EXPECT_EQ(params.DpiX, 150);
  EXPECT_EQ(params.DpiY, 75);
}

}  // namespace
}  // namespace calmora

namespace calmora {
namespace {

using namespace test;

// The largest difference of any sample between two pictures of one size.
int LargestDifference(TPVBitmap& a, TPVBitmap& b) {
  int largest = 0;
  for (int32_t y = 0; y < a.GetHeight(); ++y)
    for (int32_t x = 0; x < a.GetWidth(); ++x) {
      const TPVRGB p = a.GetPixelAsRGB(x, y);
      const TPVRGB q = b.GetPixelAsRGB(x, y);
      largest = std::max({largest, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
  return largest;
}

TEST(ReadPSDStream, ConvertedCMYKStaysNearImageMagick) {
  CALMORA_REQUIRE_TOOL("convert");
  ScratchFolder folder("calmora-psd");
  const std::string bytes = ConvertToBytes(
      folder, "-size 32x8 gradient:red-blue -colorspace CMYK -depth 8", "c.psd");
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  ASSERT_FALSE(ReadPSDBytes(bytes, &bitmap, params).Aborting);
  ASSERT_EQ(bitmap.GetPixelFormat(), pv24RGB);
  TPVBitmap expected;
  ASSERT_TRUE(ReferenceDecode(folder.File("c.psd"), "0", expected, "-colorspace sRGB -depth 8"));
  ASSERT_EQ(bitmap.GetWidth(), expected.GetWidth());
  // ImageMagick turns ink into light by arithmetic, the library through its CMYK profile: the
  // two part by up to 72 on this gradient (measured once); an inverted or shifted channel
  // would part by far more.
  EXPECT_LE(LargestDifference(bitmap, expected), 80);
}

}  // namespace
}  // namespace calmora

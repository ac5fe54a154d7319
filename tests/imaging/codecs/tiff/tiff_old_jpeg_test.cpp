// Old-style JPEG (compression 6) strips: each strip a JPEG datastream read into its place, and
// a strip cut short that still decoded more than half its rows counts as read; claims of sizes
// and lengths are checked before anything is allocated for them.
#include <gtest/gtest.h>

#include <chrono>

#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "tests/imaging/codecs/tiff/tiff_jpeg_test_data.h"

namespace calmora::test {
namespace {

using namespace tiff;

std::unique_ptr<TPVBitmap> Decode(const std::string& jpeg) {
  TPVMemStream stream(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  auto bitmap = std::make_unique<TPVBitmap>();
  TIOParamsVals params(nullptr);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  ReadJPEGStream(&stream, nullptr, *bitmap, params, progress, false, false, false, false, true,
                 false, -1, false);
  return bitmap;
}

TEST(TIFFOldJPEG, StripsLandInTheirRowsAndAHalfReadStripCounts) {
  CALMORA_REQUIRE_TOOL("convert");
  ScratchFolder folder("tiff-ojpeg");
  const std::string in = folder.File("in.ppm");
  ASSERT_TRUE(WriteFileBytes(in, PatternPPM(16, 32)));
  ASSERT_EQ(RunTool("convert " + in + " -crop 16x16+0+0 -quality 95 " + folder.File("a.jpg")).Status, 0);
  ASSERT_EQ(RunTool("convert " + in + " -crop 16x16+0+16 -quality 95 " + folder.File("b.jpg")).Status, 0);
  const std::string top = ReadFileBytes(folder.File("a.jpg"));
  const std::string bottom = ReadFileBytes(folder.File("b.jpg"));
  for (const bool cut : {false, true}) {
    // The cut keeps 85% of the second strip: most of its rows, not its end.
    const std::string second = cut ? bottom.substr(0, bottom.size() * 85 / 100) : bottom;
    TIFFBuilder b;
    TIFFDirectory& d = b.Image(16, 32, 8, 3, 6, {top, second}, 16);
    b.Shorts(d, kTagCompression, {6});
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const TIFFReadResult result = ReadTIFFBytes(b.Build(), bitmap, params);
    EXPECT_FALSE(result.Aborting) << cut;
    ASSERT_EQ(bitmap.GetHeight(), 32);
    const auto expectedTop = Decode(top);
    const auto expectedBottom = Decode(bottom);
    for (int32_t x = 0; x < 16; ++x) {
      EXPECT_EQ(bitmap.GetPixelAsRGB(x, 3), expectedTop->GetPixelAsRGB(x, 3));
      EXPECT_EQ(bitmap.GetPixelAsRGB(x, 17), expectedBottom->GetPixelAsRGB(x, 1));
    }
  }
}

// An interchange-format stream said to run far past the file's end is not asked for: each
// strip would otherwise cost that many bytes before the claim is checked.
TEST(TIFFOldJPEG, AnInterchangeLengthPastTheFileIsRefusedBeforeAllocating) {
  std::vector<std::string> strips;
  for (int32_t i = 0; i < 8; ++i) strips.push_back(JPEGStrip(4, static_cast<uint8_t>(i * 30)));
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(16, 32, 8, 3, 6, strips, 4);
  b.Shorts(d, kTagCompression, {6});
  b.Longs(d, kTagJPEGInterchangeFormat, {8});
  b.Longs(d, kTagJPEGInterchangeFormatLength, {0x7FFFFFFFu});
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  const auto start = std::chrono::steady_clock::now();
  const TIFFReadResult result = ReadTIFFBytes(b.Build(), bitmap, params);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(result.Aborting);
  ASSERT_EQ(bitmap.GetHeight(), 32);
  for (int32_t i = 0; i < 8; ++i) {
    const auto expected = Decode(strips[i]);
    EXPECT_EQ(bitmap.GetPixelAsRGB(5, 4 * i + 1), expected->GetPixelAsRGB(5, 1)) << "strip " << i;
  }
}

// Strips beyond the image's height are never decoded: the third strip of a two-strip image
// holds no JPEG data at all.
TEST(TIFFOldJPEG, StripsStopAtTheImagesHeight) {
  const std::string top = JPEGStrip(16, 40), bottom = JPEGStrip(16, 200);
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(16, 32, 8, 3, 6, {top, bottom, std::string(64, '\x5A')}, 16);
  b.Shorts(d, kTagCompression, {6});
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  EXPECT_FALSE(ReadTIFFBytes(b.Build(), bitmap, params).Aborting);
  ASSERT_EQ(bitmap.GetHeight(), 32);
  EXPECT_EQ(bitmap.GetPixelAsRGB(3, 20), Decode(bottom)->GetPixelAsRGB(3, 4));
}

// The size the tags claim passes the checks every other compression makes before the bitmap
// is allocated: JPEG strips carry at most four samples of 1 to 16 bits.
TEST(TIFFOldJPEG, StripsAreRefusedForSampleCountsNoOtherCompressionTakes) {
  const std::string strip = JPEGStrip(16, 90);
  struct Case {
    const char* Name;
    uint32_t Samples, Bits;
  };
  for (const Case& c : {Case{"five samples", 5, 8}, Case{"17 bits", 3, 17}}) {
    TIFFBuilder b;
    TIFFDirectory& d = b.Image(16, 16, 8, 3, 6, {strip}, 16);
    b.Shorts(d, kTagCompression, {6});
    b.Shorts(d, kTagSamplesPerPixel, {c.Samples});
    b.Shorts(d, kTagBitsPerSample, std::vector<uint32_t>(c.Samples, c.Bits));
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const TIFFReadResult result = ReadTIFFBytes(b.Build(), bitmap, params);
    EXPECT_TRUE(result.Aborting) << c.Name;
    EXPECT_TRUE(bitmap.IsEmpty()) << c.Name;
  }
}

// The alpha mask of an old-style JPEG image (all opaque: JPEG carries no alpha) has the size
// of the pixels the stream gives, not the size the tags claim, and is made only once they
// have been decoded.
TEST(TIFFOldJPEG, TheOpaqueMaskHasTheDecodedSize) {
  const std::string jpeg = JPEGStrip(8, 120);
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(8192, 8192, 8, 2, 1, {}, 8192);
  b.Shorts(d, kTagCompression, {6});
  b.Longs(d, kTagJPEGInterchangeFormat, {0});
  b.Raw(d, 0xC000, kTypeUndefined, static_cast<uint32_t>(jpeg.size()), jpeg);
  std::string file = b.Build();
  // The stream sits where the builder put the private tag's bytes: just after the header.
  ASSERT_EQ(file.substr(8, jpeg.size()), jpeg);
  b.Longs(d, kTagJPEGInterchangeFormat, {8});
  file = b.Build();
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  const TIFFReadResult result = ReadTIFFBytes(file, bitmap, params);
  ASSERT_FALSE(result.Aborting);
  ASSERT_EQ(bitmap.GetWidth(), 16);
  ASSERT_EQ(bitmap.GetHeight(), 8);
  ASSERT_NE(result.Mask, nullptr);
  EXPECT_EQ(result.Mask->Width, 16);
  EXPECT_EQ(result.Mask->Height, 8);
  EXPECT_EQ(result.Mask->GetPixel(15, 7), 255);
}

}  // namespace
}  // namespace calmora::test

// Old-style JPEG (compression 6) strips: each strip a JPEG datastream read into its place, and
// a strip cut short that still decoded more than half its rows counts as read.
#include <gtest/gtest.h>

#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"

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

}  // namespace
}  // namespace calmora::test

// TIFF saves and EXIF blocks through the I/O component: a TIFF saved by extension decodes in
// ImageMagick as the picture, and JPEG saves keep their EXIF block within the segment limit
// (without the thumbnail, or without the block) and say which it was; ImageMagick's TIFFs load
// through the table.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/core/metadata/marker_list.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/load_save/load_save_jpeg_markers.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

void Paint(TPVBitmap& bitmap, int32_t width, int32_t height, bool noise) {
  ASSERT_TRUE(bitmap.Allocate(width, height, pv24RGB));
  std::mt19937 random(3);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap.SetPixel24(x, y,
                        noise ? TPVRGB{static_cast<uint8_t>(random()),
                                       static_cast<uint8_t>(random()),
                                       static_cast<uint8_t>(random())}
                              : TPVRGB{static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5),
                                       static_cast<uint8_t>(x + y)});
}

class TIFFAndExifThroughIO : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }
  ScratchFolder folder_{"calmora-tiff-io"};
};

TEST_F(TIFFAndExifThroughIO, ATIFFSavedByExtensionDecodesAsThePicture) {
  CALMORA_REQUIRE_TOOL("convert");
  TPVBitmap picture;
  Paint(picture, 45, 31, false);
  const std::string path = folder_.File("picture.tif");
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&picture);
  io.Params->TIFF_Compression = 5;
  io.SaveToFile(Wide(path));
  ASSERT_FALSE(io.Aborting);
  const std::string ppm = folder_.File("picture.ppm");
  ASSERT_EQ(RunTool("convert " + ShellQuoted(path) + " -depth 8 " + ShellQuoted(ppm)).Status, 0);
  TPVBitmap decoded;
  ASSERT_TRUE(LoadPNM(ppm, decoded));
  ASSERT_EQ(decoded.GetWidth(), 45);
  for (int32_t y = 0; y < 31; ++y)
    for (int32_t x = 0; x < 45; ++x) ASSERT_EQ(decoded.GetPixel24(x, y), picture.GetPixel24(x, y));
}

// ImageMagick's TIFFs load through the table by content and by the TIFF method, the page the
// record names, and the load answers the page count.
TEST_F(TIFFAndExifThroughIO, ImageMagickTIFFsLoadThroughTheTable) {
  CALMORA_REQUIRE_TOOL("convert");
  TPVBitmap first, second;
  Paint(first, 37, 23, false);
  Paint(second, 37, 23, true);
  const std::string firstPPM = folder_.File("first.ppm"), secondPPM = folder_.File("second.ppm");
  ASSERT_TRUE(SavePNM(first, firstPPM));
  ASSERT_TRUE(SavePNM(second, secondPPM));
  for (const char* compression : {"None", "LZW", "Zip", "RLE"}) {
    SCOPED_TRACE(compression);
    const std::string path = folder_.File(std::string("pages-") + compression + ".tif");
    ASSERT_EQ(RunTool("convert " + ShellQuoted(firstPPM) + " " + ShellQuoted(secondPPM) +
                      " -compress " + compression + " " + ShellQuoted(path))
                  .Status,
              0);
    for (int32_t page = 0; page < 2; ++page) {
      TPVBitmap loaded;
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&loaded);
      io.Params->TIFF_ImageIndex = page;
      const int32_t pages = io.LoadFromFileTIFF(Wide(path));
      ASSERT_FALSE(io.Aborting);
      EXPECT_EQ(pages, 2);
      const TPVBitmap& expected = page == 0 ? first : second;
      ASSERT_EQ(loaded.GetWidth(), 37);
      ASSERT_EQ(loaded.GetHeight(), 23);
      for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x)
          ASSERT_EQ(loaded.GetPixelAsRGB(x, y), expected.GetPixelAsRGB(x, y)) << x << "," << y;
    }
    TPVBitmap detected;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&detected);
    io.LoadFromFile(Wide(path));
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(detected.GetPixelAsRGB(5, 7), first.GetPixelAsRGB(5, 7));
  }
}

// Saves the picture as JPEG with the record's EXIF data; the outcome and the file's EXIF APP1
// payload length (0 when none).
TPVExifBlockOutcome SaveJPEG(TPictavoIO& io, const std::string& path) {
  io.SaveToFile(Wide(path));
  return io.GetExifBlockOutcome();
}

TEST_F(TIFFAndExifThroughIO, JPEGSavesKeepTheExifBlockWithinTheSegmentLimit) {
  CALMORA_REQUIRE_TOOL("exiftool");
  TPVBitmap picture;
  Paint(picture, 64, 48, false);
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&picture);
  io.Params->EXIF_HasEXIFData = true;
  io.Params->EXIF_Make = "Calmora";

  // A small thumbnail: the whole block.
  io.Params->EXIF_Bitmap = std::make_unique<TPVBitmap>();
  Paint(*io.Params->EXIF_Bitmap, 32, 24, false);
  std::string path = folder_.File("small.jpg");
  EXPECT_EQ(SaveJPEG(io, path), TPVExifBlockOutcome::kBuilt);
  EXPECT_FALSE(io.Aborting);
  std::string tags = RunTool("exiftool -S -Make -ThumbnailLength " + ShellQuoted(path)).Output;
  EXPECT_NE(tags.find("Make: Calmora"), std::string::npos) << tags;
  EXPECT_NE(tags.find("ThumbnailLength"), std::string::npos) << tags;

  // A noisy 600 x 600 thumbnail does not fit a segment: the block goes without it.
  Paint(*io.Params->EXIF_Bitmap, 600, 600, true);
  path = folder_.File("noisy.jpg");
  EXPECT_EQ(SaveJPEG(io, path), TPVExifBlockOutcome::kBuiltWithoutThumbnail);
  EXPECT_FALSE(io.Aborting);
  tags = RunTool("exiftool -S -Make -ThumbnailLength " + ShellQuoted(path)).Output;
  EXPECT_NE(tags.find("Make: Calmora"), std::string::npos) << tags;
  EXPECT_EQ(tags.find("ThumbnailLength"), std::string::npos) << tags;
  EXPECT_EQ(RunTool("exiftool -validate -error " + ShellQuoted(path)).Output.find("Error"),
            std::string::npos);

  // A user comment alone too long for any segment: no EXIF block, and the save goes on.
  io.Params->EXIF_Bitmap.reset();
  io.Params->EXIF_UserComment = std::string(70000, 'c');
  path = folder_.File("long.jpg");
  EXPECT_EQ(SaveJPEG(io, path), TPVExifBlockOutcome::kLeftOut);
  EXPECT_FALSE(io.Aborting);
  tags = RunTool("exiftool -S -Make -ImageWidth " + ShellQuoted(path)).Output;
  EXPECT_EQ(tags.find("Make"), std::string::npos) << tags;
  EXPECT_NE(tags.find("ImageWidth: 64"), std::string::npos) << tags;
  EXPECT_EQ(RunTool("exiftool -validate -error " + ShellQuoted(path)).Output.find("Error"),
            std::string::npos);
  // The old EXIF marker went too: none is left in the record.
  for (int32_t i = 0; i < io.Params->JPEG_Markers.GetCount(); ++i)
    EXPECT_NE(io.Params->JPEG_Markers.GetMarkerType(i), 0xE1);

  // Any other save resets the outcome.
  io.SaveToFile(Wide(folder_.File("other.bmp")));
  EXPECT_EQ(io.GetExifBlockOutcome(), TPVExifBlockOutcome::kNone);
}

bool FailingBuilder(TIOParamsVals&, UniqueMallocBlock<uint8_t>&, int64_t&, bool) { return false; }

TEST_F(TIFFAndExifThroughIO, ABlockThatCannotBeBuiltFailsTheSave) {
  ScopedOverride<TPVBuildExifBlockProc> failing(BuildExifBlockProc, FailingBuilder);
  TPVBitmap picture;
  Paint(picture, 8, 8, false);
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&picture);
  io.Params->EXIF_HasEXIFData = true;
  EXPECT_EQ(SaveJPEG(io, folder_.File("failed.jpg")), TPVExifBlockOutcome::kFailed);
  EXPECT_TRUE(io.Aborting);
}

}  // namespace
}  // namespace calmora::test

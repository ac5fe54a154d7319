// ReadExifBlock on the APP1 payload of an exiftool-written JPEG (tags equal exiftool's reading,
// the thumbnail equal to the JPEG layer's decoding of it, turned), the shortest payloads, and
// ReadEmbeddedTIFFMetadata's choice of preview.
#include <gtest/gtest.h>

#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/params/exif_blocks.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"

namespace calmora::test {
namespace {

using namespace tiff;

// The payload of the first APP1 segment of a JPEG file, or empty.
std::string FirstApp1(const std::string& jpeg) {
  size_t at = 2;
  while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
    const uint8_t marker = uint8_t(jpeg[at + 1]);
    const size_t length = uint8_t(jpeg[at + 2]) << 8 | uint8_t(jpeg[at + 3]);
    if (marker == 0xE1) return jpeg.substr(at + 4, length - 2);
    at += 2 + length;
  }
  return {};
}

double ExifToolNumber(const std::string& file, const std::string& tag) {
  return std::stod(RunTool("exiftool -n -s3 -" + tag + " " + file, false).Output);
}

TEST(ReadExifBlock, TagsAndTurnedThumbnailOfAnExiftoolJPEG) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("exiftool");
  ScratchFolder folder("tiff-exif");
  const std::string in = folder.File("in.ppm"), jpeg = folder.File("photo.jpg"),
                    thumb = folder.File("thumb.jpg"), back = folder.File("back.jpg");
  ASSERT_TRUE(WriteFileBytes(in, PatternPPM(40, 30)));
  ASSERT_EQ(RunTool("convert " + in + " " + jpeg).Status, 0);
  ASSERT_EQ(RunTool("convert " + in + " -resize 16x12 " + thumb).Status, 0);
  const ToolResult set = RunTool(
      "exiftool -q -q -overwrite_original -ExposureTime=0.004 -FNumber=5.6 -Orientation#=6 "
      "-GPSLatitude=12.25 -GPSLatitudeRef=S -GPSAltitude=33 -Make=Phone "
      "'-ThumbnailImage<=" + thumb + "' " + jpeg);
  ASSERT_EQ(set.Status, 0) << set.Output;
  const std::string payload = FirstApp1(ReadFileBytes(jpeg));
  ASSERT_GT(payload.size(), 14u);

  TIOParamsVals params(nullptr);
  params.TIFF_LZWDecompress = DecompressTIFFLZW;
  ASSERT_TRUE(ReadExifBlock(payload.data(), static_cast<int64_t>(payload.size()), params));
  EXPECT_TRUE(params.EXIF_HasEXIFData);
  EXPECT_DOUBLE_EQ(params.EXIF_ExposureTime, ExifToolNumber(jpeg, "ExposureTime"));
  EXPECT_DOUBLE_EQ(params.EXIF_FNumber, ExifToolNumber(jpeg, "FNumber"));
  EXPECT_DOUBLE_EQ(params.EXIF_GPSAltitude, ExifToolNumber(jpeg, "GPSAltitude"));
  EXPECT_DOUBLE_EQ(params.EXIF_GPSLatitude[0] + params.EXIF_GPSLatitude[1] / 60 +
                       params.EXIF_GPSLatitude[2] / 3600,
                   std::abs(ExifToolNumber(jpeg, "GPSLatitude")));
  EXPECT_EQ(params.EXIF_GPSLatitudeRef.substr(0, 1), "S");
  EXPECT_EQ(params.EXIF_Make, "Phone");
  EXPECT_EQ(params.TIFF_Orientation, 6);

  // The thumbnail: the JPEG layer's decoding of the stored one, turned upright.
  ASSERT_EQ(RunTool("exiftool -b -ThumbnailImage " + jpeg + " > " + back).Status, 0);
  const std::string stored = ReadFileBytes(back);
  TPVMemStream stream(stored.data(), static_cast<int64_t>(stored.size()));
  TPVBitmap expected;
  TIOParamsVals scratch(nullptr);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  ReadJPEGStream(&stream, nullptr, expected, scratch, progress, false, false, false, false, true,
                 true, -1, false);
  ASSERT_FALSE(aborting);
  ApplyExifOrientation(expected, 6);
  ASSERT_TRUE(params.EXIF_Bitmap);
  const TPVBitmap& got = *params.EXIF_Bitmap;
  ASSERT_EQ(got.GetWidth(), 12);
  ASSERT_EQ(got.GetHeight(), 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 12; ++x)
      ASSERT_EQ(got.GetPixelAsRGB(x, y), expected.GetPixelAsRGB(x, y)) << x << "," << y;
}

TEST(ReadExifBlock, RefusesPayloadsTooShortForATIFFHeader) {
  TIFFBuilder b;
  const std::string header = std::string("Exif\0\0", 6) + "II" + b.U16(42) + b.U32(0);
  TIOParamsVals params(nullptr);
  params.EXIF_Make = "kept";
  EXPECT_FALSE(ReadExifBlock(header.data(), 13, params));
  EXPECT_EQ(params.EXIF_Make, "kept");
  EXPECT_FALSE(params.EXIF_HasEXIFData);
  // Fourteen bytes hold the header: bad TIFF data inside still answers true.
  EXPECT_TRUE(ReadExifBlock(header.data(), 14, params));
  EXPECT_TRUE(params.EXIF_HasEXIFData);
  EXPECT_FALSE(ReadExifBlock("XMP\0\0\0 and more bytes", 20, params));
}

// Two grey images of the given widths, all pixels 0x80, after 100 bytes of something else.
std::string TwoImages(int32_t first, int32_t second) {
  TIFFBuilder b;
  b.Image(first, 2, 8, 1, 1, {std::string(size_t(first) * 2, '\x80')}, 2);
  b.Image(second, 2, 8, 1, 1, {std::string(size_t(second) * 2, '\x80')}, 2);
  return std::string(100, 'x') + b.Build();
}

TEST(ReadEmbeddedTIFFMetadata, KeepsTheNarrowerImageAndThePosition) {
  const struct {
    int32_t First, Second, PreviewWidth;
  } cases[] = {{8, 4, 4}, {3, 6, 3}, {5, 5, 0}};
  for (const auto& c : cases) {
    // Offsets inside count from the TIFF header, which starts 100 bytes in.
    const std::string bytes = TwoImages(c.First, c.Second);
    TPVMemStream source(bytes.data(), static_cast<int64_t>(bytes.size()));
    source.Seek(100, soBeginning);
    TPVBufferedReadStream stream(&source, 1024, true);
    TIOParamsVals params(nullptr);
    EXPECT_TRUE(ReadEmbeddedTIFFMetadata(&stream, params));
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_TRUE(params.EXIF_HasEXIFData);
    ASSERT_TRUE(params.EXIF_Bitmap);
    EXPECT_EQ(params.EXIF_Bitmap->GetWidth(), c.PreviewWidth) << c.First << " " << c.Second;
  }
}

}  // namespace
}  // namespace calmora::test

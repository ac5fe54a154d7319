// TIFF saves and EXIF blocks through the I/O component: a TIFF saved by extension decodes in
// ImageMagick as the picture, and JPEG saves keep their EXIF block within the segment limit
// (without the thumbnail, or without the block) and say which it was; ImageMagick's TIFFs load
// through the table; a camera JPEG's EXIF saved as TIFF reads back in libtiff and exiftool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

// exiftool's reading of the first directory, the EXIF and the GPS directory: "Group:Name" to
// the value as a number or text (-n).
std::map<std::string, std::string> ExifToolTable(const std::string& path) {
  const ToolResult read =
      RunTool("exiftool -s -n -G1 -IFD0:all -ExifIFD:all -GPS:all " + ShellQuoted(path), false);
  std::map<std::string, std::string> table;
  std::istringstream lines(read.Output);
  for (std::string line; std::getline(lines, line);) {
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos)
      continue;
    std::istringstream name(line.substr(close + 1, colon - close - 1));
    std::string word;
    name >> word;
    table[line.substr(1, close - 1) + ":" + word] = line.substr(colon + 3);
  }
  return table;
}

// A camera-like JPEG: ImageMagick's picture with the EXIF tags exiftool sets from Tags.
std::string CameraJPEG(ScratchFolder& folder, const std::string& name, const std::string& tags) {
  const std::string path = folder.File(name);
  EXPECT_EQ(RunTool("convert -size 64x48 gradient:red-blue " + ShellQuoted(path)).Status, 0);
  const ToolResult set =
      RunTool("exiftool -q -q -overwrite_original " + tags + " " + ShellQuoted(path));
  EXPECT_EQ(set.Status, 0) << set.Output;
  return path;
}

// The JPEG loaded through the I/O component and saved as TIFF beside it.
std::string SavedAsTIFF(const std::string& jpeg) {
  TPVBitmap picture;
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&picture);
  io.LoadFromFile(Wide(jpeg));
  EXPECT_FALSE(io.Aborting);
  EXPECT_TRUE(io.Params->EXIF_HasEXIFData);
  const std::string tiff = jpeg + ".tif";
  io.SaveToFile(Wide(tiff));
  EXPECT_FALSE(io.Aborting);
  return tiff;
}

// Tags of every kind the EXIF directory holds: versions and scene bytes (UNDEFINED), pixel
// dimensions, ISO, rationals signed and unsigned, integers, texts; and a GPS position.
constexpr const char* kCameraTags =
    "-ExifVersion=0231 -FlashpixVersion=0100 -FileSource#=3 -SceneType#=1 -ISO=200 "
    "-ExifImageWidth=64 -ExifImageHeight=48 -GainControl#=1 -ExposureTime=0.004 -FNumber=5.6 "
    "-ExposureProgram#=2 -MeteringMode#=5 -Flash#=16 -FocalLength=35 -ColorSpace#=1 "
    "-ExposureCompensation=-0.7 -MaxApertureValue=2.8 -WhiteBalance#=1 -ExposureMode#=0 "
    "-DigitalZoomRatio=1.5 -FocalLengthIn35mmFormat=50 -SceneCaptureType#=0 -Contrast#=1 "
    "-Saturation#=2 -Sharpness#=0 -SubjectDistanceRange#=2 -SensingMethod#=2 "
    "'-DateTimeOriginal=2024:05:06 07:08:09' '-CreateDate=2024:05:06 07:08:10' "
    "-SubSecTimeOriginal=42 -Make=Phone '-Model=Cam 1' -Software=Snap -Artist=Someone "
    "'-Copyright=(c) Us' -XResolution=72 -YResolution=72 -ResolutionUnit=inches "
    "-GPSLatitude=48.5125 -GPSLatitudeRef=N -GPSLongitude=2.25 -GPSLongitudeRef=E "
    "-GPSAltitude=35.5 -GPSAltitudeRef=0 -GPSMapDatum=WGS-84 -GPSTimeStamp=10:20:30 "
    "-GPSDateStamp=2024:05:06";

// Source tags the record does not carry, and the reason.
const std::map<std::string, const char*> kNotCarried = {
    {"ExifIFD:ComponentsConfiguration", "exiftool adds it; the record has no field for it"},
};

// The warning lines of libtiff's reading of the file and of its EXIF directory.
std::vector<std::string> LibtiffWarnings(const std::string& path) {
  const ToolResult info = RunTool("tiffinfo -v " + ShellQuoted(path) + " 2>&1 >/dev/null", false);
  std::vector<std::string> warnings;
  std::istringstream lines(info.Output);
  for (std::string line; std::getline(lines, line);)
    if (line.find("Warning") != std::string::npos || line.find("Error") != std::string::npos)
      warnings.push_back(line);
  return warnings;
}

// libtiff has no complaint about our TIFF that it does not also make about exiftool's TIFF of
// the same tags. (The libtiff of the test machines types GainControl otherwise than the
// standard's SHORT, and so refuses the standard form wherever it meets it.)
void ExpectLibtiffTakesItAsExiftoolsOwn(ScratchFolder& folder, const std::string& tiff,
                                        const std::string& tags) {
  const std::string reference = folder.File("reference.tif");
  ASSERT_EQ(RunTool("convert -size 64x48 gradient:red-blue " + ShellQuoted(reference)).Status, 0);
  ASSERT_EQ(RunTool("exiftool -q -q -overwrite_original " + tags + " " + ShellQuoted(reference))
                .Status,
            0);
  const std::vector<std::string> tolerated = LibtiffWarnings(reference);
  for (const std::string& warning : LibtiffWarnings(tiff))
    EXPECT_NE(std::find(tolerated.begin(), tolerated.end(), warning), tolerated.end()) << warning;
}

// Equal texts, or numbers equal to the precision of a rational with a denominator of 10^6.
void ExpectSameValue(const std::string& tag, const std::string& saved, const std::string& source) {
  char* end = nullptr;
  const double number = std::strtod(source.c_str(), &end);
  if (source.empty() || *end != '\0' || source.find(' ') != std::string::npos) {
    EXPECT_EQ(saved, source) << tag;
    return;
  }
  EXPECT_NEAR(std::strtod(saved.c_str(), nullptr), number, 1e-6 * std::max(1.0, std::fabs(number)))
      << tag << ": " << saved << " for " << source;
}

TEST_F(TIFFAndExifThroughIO, AJPEGsExifSavedAsTIFFReadsBackInLibtiffAndExiftool) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("tiffinfo");
  const std::string jpeg = CameraJPEG(folder_, "camera.jpg", kCameraTags);
  const std::string tiff = SavedAsTIFF(jpeg);
  ExpectLibtiffTakesItAsExiftoolsOwn(folder_, tiff, kCameraTags);

  const auto source = ExifToolTable(jpeg), saved = ExifToolTable(tiff);
  ASSERT_GT(source.size(), 30u);
  for (const auto& [tag, value] : source) {
    if (kNotCarried.count(tag) != 0) continue;
    const auto found = saved.find(tag);
    ASSERT_NE(found, saved.end()) << tag << " is lost";
    ExpectSameValue(tag, found->second, value);
  }
  // Nothing the source lacks is made up: no colour tags of zeros, no empty rationals.
  for (const char* absent :
       {"IFD0:WhitePoint", "IFD0:PrimaryChromaticities", "IFD0:YCbCrCoefficients",
        "IFD0:ReferenceBlackWhite", "ExifIFD:ShutterSpeedValue", "ExifIFD:ApertureValue",
        "ExifIFD:BrightnessValue", "ExifIFD:SubjectDistance", "ExifIFD:CompressedBitsPerPixel",
        "ExifIFD:FocalPlaneXResolution", "ExifIFD:FocalPlaneYResolution",
        "ExifIFD:ExposureIndex"})
    EXPECT_EQ(saved.count(absent), 0u) << absent << " = " << saved.at(absent);
}

// The first directory's colour tags go through when the source has them, with their values.
TEST_F(TIFFAndExifThroughIO, ColourTagsOfTheSourceReachTheTIFF) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("tiffinfo");
  // Nothing else: tags the source lacks (gain control, exposure mode ...) stay out too.
  const std::string jpeg = CameraJPEG(
      folder_, "colour.jpg",
      "-Make=Phone '-IFD0:WhitePoint=0.3127 0.329' "
      "'-IFD0:PrimaryChromaticities=0.64 0.33 0.3 0.6 0.15 0.06' "
      "'-IFD0:YCbCrCoefficients=0.299 0.587 0.114' "
      "'-IFD0:ReferenceBlackWhite=0 255 128 255 128 255'");
  const std::string tiff = SavedAsTIFF(jpeg);
  for (const std::string& warning : LibtiffWarnings(tiff)) ADD_FAILURE() << warning;
  const auto source = ExifToolTable(jpeg), saved = ExifToolTable(tiff);
  for (const char* tag : {"IFD0:WhitePoint", "IFD0:PrimaryChromaticities",
                          "IFD0:YCbCrCoefficients", "IFD0:ReferenceBlackWhite"}) {
    ASSERT_EQ(source.count(tag), 1u) << tag;
    ASSERT_EQ(saved.count(tag), 1u) << tag;
    EXPECT_EQ(saved.at(tag), source.at(tag)) << tag;
  }
}

}  // namespace
}  // namespace calmora::test

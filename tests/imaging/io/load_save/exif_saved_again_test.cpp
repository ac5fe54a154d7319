// A photo loaded and saved again as JPEG and as TIFF keeps its EXIF and GPS values as exiftool
// reads them: every value the record carries comes back as the source held it (a 0 included),
// no field the source lacked appears beyond the ones the standard requires, those carry the
// values a save gives them (a JPEG's EXIF size is the saved picture's, its thumbnail says its
// resolution), and no value the standard forbids is written.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/exiftool_tags.h"
#include "tests/imaging/support/package_test_files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// The source files of the table: a camera and a phone photo of the gdk-pixbuf test package,
// and photos exiftool tags as each row says.
struct SourceRow {
  const char* Name;
  const char* PackageFile;  // or null: made from ImageMagick's picture and these assignments
  const char* Assignments;
  const char* Removals = nullptr;  // a second exiftool run, deleting what the first added
};

const SourceRow kSources[] = {
    {"camera", "bug143608-comment.jpg", nullptr},
    {"phone", "issue70.jpg", nullptr},
    {"camera, turned", "bug725582-testrotate.jpg", nullptr},
    {"zeros", nullptr,
     "-ExifByteOrder=II -ExposureTime=0 -FNumber=0 -ExposureCompensation=0 -BrightnessValue=0 "
     "-MaxApertureValue=1 -SubjectDistance=0 -FocalLength=0 -DigitalZoomRatio=0 "
     "-ShutterSpeedValue=1 -ApertureValue=1 -ExposureIndex=0 -FocalPlaneXResolution=0 "
     "-GPSAltitude=0 -GPSAltitudeRef=0 -GPSSpeed=0 -GPSTrack=0 -GPSImgDirection=0 "
     "-GPSDestBearing=0 -GPSDestDistance=0 -GPSDOP=0 -GPSLatitude=0 -GPSLatitudeRef=N "
     "-GPSLongitude=0 -GPSLongitudeRef=E -GPSTimeStamp=00:00:00"},
    {"negative bias, big-endian", nullptr,
     "-ExifByteOrder=MM -ExposureCompensation=-1.3 -BrightnessValue=-2.25 -ExposureTime=1/30 "
     "-ShutterSpeedValue=1/30 -Flash=0 -MeteringMode=5 -WhiteBalance=0 -ExposureMode=0 "
     "-ISO=400 -Make=Cam -Model=One"},
    {"only make and two exposure values", nullptr,
     "-Make=Calmora -ExposureTime=1/125 -FNumber=4"},
    {"GPS without version, little-endian", nullptr,
     "-ExifByteOrder=II -GPSImgDirection=109 -GPSImgDirectionRef=M", "-GPSVersionID="},
};

class ExifSavedAgain : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  // The source's path, made in the scratch folder for rows without a package file.
  std::string Source(const SourceRow& row, int index) {
    if (row.PackageFile != nullptr)
      return "/usr/libexec/installed-tests/gdk-pixbuf/" + std::string(row.PackageFile);
    const std::string path = folder_.File("source" + std::to_string(index) + ".jpg");
    EXPECT_EQ(RunTool("convert -size 24x16 gradient:red-blue " + ShellQuoted(path)).Status, 0);
    EXPECT_EQ(RunTool("exiftool -q -overwrite_original " + std::string(row.Assignments) + " " +
                      ShellQuoted(path))
                  .Status,
              0);
    if (row.Removals != nullptr) {
      EXPECT_EQ(RunTool("exiftool -q -overwrite_original " + std::string(row.Removals) + " " +
                        ShellQuoted(path))
                    .Status,
                0);
    }
    return path;
  }

  ScratchFolder folder_{"calmora-exif-again"};
};

TEST_F(ExifSavedAgain, EveryValueComesBackAsTheSourceHeldItAndNothingIsInvented) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  int index = 0;
  for (const SourceRow& row : kSources) {
    SCOPED_TRACE(row.Name);
    const std::string source = Source(row, index++);
    if (row.PackageFile != nullptr) {
      CALMORA_REQUIRE_PACKAGE_FILE(source);
    }
    const ExifTags original = ReadWithExiftool(source);
    ASSERT_FALSE(original.empty());
    if (row.Removals != nullptr) {
      ASSERT_EQ(original.count("GPS:GPSVersionID"), 0u);
    }
    for (const char* extension : {".jpg", ".tif"}) {
      SCOPED_TRACE(extension);
      TPVBitmap bitmap;
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&bitmap);
      io.LoadFromFile(Wide(source));
      ASSERT_FALSE(io.Aborting);
      const std::string saved = folder_.File("saved" + std::to_string(index) + extension);
      io.SaveToFile(Wide(saved));
      ASSERT_FALSE(io.Aborting);
      ExpectKeptAsTheSourceHeldThem(
          original, ReadWithExiftool(saved),
          {std::string(extension) == ".jpg", bitmap.GetWidth(), bitmap.GetHeight()});
    }
  }
}

// A record with no source: what the caller set is written, 0 included where it is not the
// field's reset value, and nothing else but the tags the standard requires of the EXIF
// directory, with the values a save gives them.
TEST_F(ExifSavedAgain, FieldsACallerSetsAreWrittenAndNoOthers) {
  CALMORA_REQUIRE_TOOL("exiftool");
  for (const char* extension : {".jpg", ".tif"}) {
    SCOPED_TRACE(extension);
    TPVBitmap bitmap(16, 8, pv24RGB);
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.Params->EXIF_HasEXIFData = true;
    io.Params->EXIF_Flash = 1;
    io.Params->EXIF_ExposureTime = 0.01;
    io.Params->EXIF_WhiteBalance = 0;
    const std::string saved = folder_.File(std::string("set") + extension);
    io.SaveToFile(Wide(saved));
    ASSERT_FALSE(io.Aborting);
    const ExifTags tags = ReadWithExiftool(saved);
    EXPECT_EQ(tags.count("ExifIFD:Flash") ? tags.at("ExifIFD:Flash") : "", "1");
    EXPECT_EQ(tags.count("ExifIFD:ExposureTime") ? tags.at("ExifIFD:ExposureTime") : "", "0.01");
    EXPECT_EQ(tags.count("ExifIFD:WhiteBalance") ? tags.at("ExifIFD:WhiteBalance") : "", "0");
    const SavedPicture picture{std::string(extension) == ".jpg", 16, 8};
    std::set<std::string> exif;
    for (const auto& [key, value] : tags)
      if (InSubDirectory(key)) exif.insert(key);
    std::set<std::string> expected{"ExifIFD:Flash", "ExifIFD:ExposureTime",
                                   "ExifIFD:WhiteBalance"};
    for (const RequiredTag& tag : kRequiredTags)
      if (RequiredFor(tag.Key, picture) != nullptr &&
          std::string(tag.Key).rfind("ExifIFD:", 0) == 0)
        expected.insert(tag.Key);
    EXPECT_EQ(exif, expected);
    // The required tags with the values a save gives them.
    const ExifTags set{{"ExifIFD:Flash", "1"},
                       {"ExifIFD:ExposureTime", "0.01"},
                       {"ExifIFD:WhiteBalance", "0"}};
    ExpectKeptAsTheSourceHeldThem(set, tags, picture);
  }
}

}  // namespace
}  // namespace calmora::test

// A photo loaded and saved again as JPEG and as TIFF keeps its EXIF and GPS values as exiftool
// reads them: every value the record carries comes back as the source held it (a 0 included),
// no field the source lacked appears beyond the ones the standard requires, and no value the
// standard forbids is written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/package_test_files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// "Group:Name" -> value of the main, EXIF, GPS and thumbnail directories, numbers unformatted.
using ExifTags = std::map<std::string, std::string>;

ExifTags ReadWithExiftool(const std::string& path) {
  const ToolResult result = RunTool(
      "exiftool -a -G1 -n -s -IFD0:all -ExifIFD:all -GPS:all -IFD1:all " + ShellQuoted(path),
      false);
  ExifTags tags;
  std::istringstream lines(result.Output);
  for (std::string line; std::getline(lines, line);) {
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos)
      continue;
    std::string name = line.substr(close + 1, colon - close - 1);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    tags[line.substr(1, close - 1) + ":" + name] = line.substr(colon + 3);
  }
  return tags;
}

// The tags the parameter record carries from a source to a save.
const std::set<std::string> kCarried = {
    "IFD0:Make", "IFD0:Model", "IFD0:Software", "IFD0:ModifyDate", "IFD0:Artist",
    "IFD0:Copyright", "IFD0:ImageDescription", "IFD0:WhitePoint", "IFD0:PrimaryChromaticities",
    "IFD0:YCbCrCoefficients", "IFD0:ReferenceBlackWhite",
    "ExifIFD:ExposureTime", "ExifIFD:FNumber", "ExifIFD:ExposureProgram", "ExifIFD:ISO",
    "ExifIFD:ExifVersion", "ExifIFD:DateTimeOriginal", "ExifIFD:CreateDate",
    "ExifIFD:CompressedBitsPerPixel", "ExifIFD:ShutterSpeedValue", "ExifIFD:ApertureValue",
    "ExifIFD:BrightnessValue", "ExifIFD:ExposureCompensation", "ExifIFD:MaxApertureValue",
    "ExifIFD:SubjectDistance", "ExifIFD:MeteringMode", "ExifIFD:LightSource", "ExifIFD:Flash",
    "ExifIFD:FocalLength", "ExifIFD:SubSecTime", "ExifIFD:SubSecTimeOriginal",
    "ExifIFD:SubSecTimeDigitized", "ExifIFD:FlashpixVersion", "ExifIFD:ColorSpace",
    "ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight", "ExifIFD:RelatedSoundFile",
    "ExifIFD:FocalPlaneXResolution", "ExifIFD:FocalPlaneYResolution",
    "ExifIFD:FocalPlaneResolutionUnit", "ExifIFD:ExposureIndex", "ExifIFD:SensingMethod",
    "ExifIFD:FileSource", "ExifIFD:SceneType", "ExifIFD:UserComment", "ExifIFD:ExposureMode",
    "ExifIFD:WhiteBalance", "ExifIFD:DigitalZoomRatio", "ExifIFD:FocalLengthIn35mmFormat",
    "ExifIFD:SceneCaptureType", "ExifIFD:GainControl", "ExifIFD:Contrast", "ExifIFD:Saturation",
    "ExifIFD:Sharpness", "ExifIFD:SubjectDistanceRange", "ExifIFD:ImageUniqueID",
    "GPS:GPSVersionID", "GPS:GPSLatitudeRef", "GPS:GPSLatitude", "GPS:GPSLongitudeRef",
    "GPS:GPSLongitude", "GPS:GPSAltitudeRef", "GPS:GPSAltitude", "GPS:GPSTimeStamp",
    "GPS:GPSSatellites", "GPS:GPSStatus", "GPS:GPSMeasureMode", "GPS:GPSDOP", "GPS:GPSSpeedRef",
    "GPS:GPSSpeed", "GPS:GPSTrackRef", "GPS:GPSTrack", "GPS:GPSImgDirectionRef",
    "GPS:GPSImgDirection", "GPS:GPSMapDatum", "GPS:GPSDestLatitudeRef", "GPS:GPSDestLatitude",
    "GPS:GPSDestLongitudeRef", "GPS:GPSDestLongitude", "GPS:GPSDestBearingRef",
    "GPS:GPSDestBearing", "GPS:GPSDestDistanceRef", "GPS:GPSDestDistance", "GPS:GPSDateStamp",
};

// What a save may add to a source that lacks it: the tags the standard requires.
const std::set<std::string> kRequired = {
    "ExifIFD:ExifVersion",   "ExifIFD:FlashpixVersion", "ExifIFD:ComponentsConfiguration",
    "ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight", "ExifIFD:ColorSpace",
    "GPS:GPSVersionID",
};

// Numbers (one or several, as exiftool lists them) within the writer's six-digit rationals;
// anything else exactly.
bool SameValue(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::vector<std::string> left, right;
  for (std::string word; a >> word;) left.push_back(word);
  for (std::string word; b >> word;) right.push_back(word);
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    char* endLeft = nullptr;
    char* endRight = nullptr;
    const double x = std::strtod(left[i].c_str(), &endLeft);
    const double y = std::strtod(right[i].c_str(), &endRight);
    if (*endLeft != '\0' || *endRight != '\0' || left[i].empty()) {
      if (left[i] != right[i]) return false;
    } else if (std::fabs(x - y) > 1e-5 * std::max(1.0, std::fabs(x))) {
      return false;
    }
  }
  return true;
}

bool InSubDirectory(const std::string& key) {
  return key.rfind("ExifIFD:", 0) == 0 || key.rfind("GPS:", 0) == 0;
}

// The comparison the whole table makes of a source and its save.
void ExpectKeptAsTheSourceHeldThem(const ExifTags& source, const ExifTags& saved) {
  for (const auto& [key, value] : source) {
    // An empty text (the phone's description is 32 zero bytes) holds nothing to keep.
    if (kCarried.count(key) == 0 || value.empty()) continue;
    const auto found = saved.find(key);
    if (found == saved.end()) {
      ADD_FAILURE() << key << " = " << value << " was lost";
      continue;
    }
    EXPECT_TRUE(SameValue(value, found->second))
        << key << ": source " << value << ", saved " << found->second;
  }
  for (const auto& [key, value] : saved) {
    if (source.count(key) != 0) continue;
    if (key.rfind("ExifIFD:MakerNote", 0) == 0) continue;
    if (kCarried.count(key) != 0 || InSubDirectory(key)) {
      EXPECT_EQ(kRequired.count(key), 1u) << key << " = " << value << " was invented";
    }
  }
  // Values the standard gives no meaning.
  for (const char* key : {"ExifIFD:ColorSpace", "ExifIFD:FocalPlaneResolutionUnit",
                          "ExifIFD:SensingMethod", "IFD1:XResolution", "IFD1:YResolution"}) {
    const auto found = saved.find(key);
    if (found != saved.end() && source.count(key) == 0) {
      EXPECT_NE(found->second, "0") << key;
    }
  }
  if (saved.count("ExifIFD:ColorSpace") != 0 && source.count("ExifIFD:ColorSpace") == 0) {
    EXPECT_EQ(saved.at("ExifIFD:ColorSpace"), "65535");
  }
  for (const char* key : {"IFD1:XResolution", "IFD1:YResolution"}) {
    if (saved.count(key) != 0) {
      EXPECT_NE(saved.at(key), "0") << key;
    }
  }
}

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
      ExpectKeptAsTheSourceHeldThem(original, ReadWithExiftool(saved));
    }
  }
}

// A record with no source: what the caller set is written, 0 included where it is not the
// field's reset value, and nothing else but the version the standard requires.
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
    std::set<std::string> exif;
    for (const auto& [key, value] : tags)
      if (InSubDirectory(key)) exif.insert(key);
    EXPECT_EQ(exif, (std::set<std::string>{"ExifIFD:Flash", "ExifIFD:ExposureTime",
                                           "ExifIFD:WhiteBalance", "ExifIFD:ExifVersion"}));
  }
}

}  // namespace
}  // namespace calmora::test

// Resolutions stated in centimetres are converted once, to the nearest dot per inch: 118.11 per
// cm loads as 300 dpi and is saved as 300 dpi (or as 118.11 per cm), whether a JPEG states it
// in its JFIF header or only in its EXIF block, or a TIFF in either byte order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/exiftool_tags.h"
#include "tests/imaging/support/tagged_picture.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// 118.11 and 59.055 per cm: 299.9994 and 149.9997 dpi. 118 and 59 per cm, all a JFIF header
// holds: 299.72 and 149.86 dpi.
constexpr int32_t kDpiX = 300;
constexpr int32_t kDpiY = 150;
const std::string kInExif = "-XResolution=118.11 -YResolution=59.055 -ResolutionUnit=cm";

struct CentimetreSource {
  const char* Name;
  const char* File;
  const char* Making;   // ImageMagick's arguments before the file name
  std::string Tagging;  // exiftool's assignments; empty: none
};

const CentimetreSource kSources[] = {
    {"JPEG without JFIF, its EXIF block in centimetres", "exif.jpg", "", "-JFIF:all= " + kInExif},
    {"JPEG whose JFIF header counts per centimetre", "jfif.jpg",
     "-units PixelsPerCentimeter -density 118x59", ""},
    {"little-endian TIFF in centimetres", "little.tif", "-depth 8 -define tiff:endian=lsb",
     kInExif},
    {"big-endian TIFF in centimetres", "big.tif", "-depth 8 -define tiff:endian=msb", kInExif},
};

// The resolutions the file states, with its byte order: "JFIF:XResolution" -> "300".
ExifTags ResolutionTags(const std::string& path) {
  return ReadTagsWithExiftool(
      path,
      "-JFIF:XResolution -JFIF:YResolution -JFIF:ResolutionUnit -IFD0:XResolution "
      "-IFD0:YResolution -IFD0:ResolutionUnit -File:ExifByteOrder");
}

// The resolution a directory states, in dots per inch; NaN when it states none. Units: JFIF 1
// inch, 2 centimetre; a TIFF directory 2 inch, 3 centimetre.
double DotsPerInch(const ExifTags& tags, const std::string& group, const char* axis) {
  const auto value = tags.find(group + ":" + axis + "Resolution");
  const auto unit = tags.find(group + ":ResolutionUnit");
  if (value == tags.end() || unit == tags.end()) return std::nan("");
  const int centimetre = group == "JFIF" ? 2 : 3;
  return std::stod(value->second) * (std::stoi(unit->second) == centimetre ? 2.54 : 1.0);
}

void ExpectStatedAt300By150(const ExifTags& tags, const std::string& group) {
  EXPECT_NEAR(DotsPerInch(tags, group, "X"), kDpiX, 0.01) << group;
  EXPECT_NEAR(DotsPerInch(tags, group, "Y"), kDpiY, 0.01) << group;
}

class CentimetreResolution : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  std::string MakeSource(const CentimetreSource& source) {
    const std::string path = folder_.File(source.File);
    MakeTaggedPicture(path, source.Making, source.Tagging);
    return path;
  }

  ScratchFolder folder_{"calmora-centimetres"};
};

TEST_F(CentimetreResolution, LoadsAndSavesAsTheNearestDotsPerInch) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  for (const CentimetreSource& row : kSources) {
    SCOPED_TRACE(row.Name);
    const std::string source = MakeSource(row);
    // The source states centimetres as the row says, and only there.
    const auto original = ResolutionTags(source);
    const bool jpeg = std::string(row.File).find(".jpg") != std::string::npos;
    const bool jfif = original.count("JFIF:ResolutionUnit") != 0;
    ASSERT_EQ(jfif, std::string(row.File) == "jfif.jpg");
    ASSERT_EQ(original.at(jfif ? "JFIF:ResolutionUnit" : "IFD0:ResolutionUnit"),
              jfif ? "2" : "3");
    if (!jpeg) {
      ASSERT_EQ(original.at("File:ExifByteOrder"),
                std::string(row.File) == "big.tif" ? "MM" : "II");
    }

    TPVBitmap bitmap;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.LoadFromFile(Wide(source));
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params->DpiX, kDpiX);
    EXPECT_EQ(io.Params->DpiY, kDpiY);
    for (const char* extension : {".jpg", ".tif"}) {
      SCOPED_TRACE(extension);
      const std::string saved = folder_.File(std::string("saved") + extension);
      io.SaveToFile(Wide(saved));
      ASSERT_FALSE(io.Aborting);

      // The header of the format states 300 x 150 dpi, and so does an EXIF block of a JPEG.
      const auto tags = ResolutionTags(saved);
      const bool savedJPEG = std::string(extension) == ".jpg";
      ASSERT_EQ(tags.count("JFIF:ResolutionUnit"), savedJPEG ? 1u : 0u);
      if (savedJPEG) ExpectStatedAt300By150(tags, "JFIF");
      ASSERT_TRUE(savedJPEG || tags.count("IFD0:ResolutionUnit") != 0);
      if (tags.count("IFD0:ResolutionUnit") != 0) ExpectStatedAt300By150(tags, "IFD0");
    }
  }
}

}  // namespace
}  // namespace calmora::test

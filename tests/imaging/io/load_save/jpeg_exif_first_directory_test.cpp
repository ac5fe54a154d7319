// The first directory of a saved JPEG's EXIF block describes the picture written: it states
// the resolution the JFIF header gives (the record's, the default one when the record has none,
// the largest the header holds when it is larger), in inches, and the centred chroma of our
// coder, so that exiftool's validation misses no tag the EXIF standard requires of a JPEG's IFD0.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

struct SourceRow {
  const char* Name;
  const char* File;
  const char* Making;   // ImageMagick's options
  const char* Tagging;  // exiftool's assignments
  bool SourceStatesResolution;  // in its EXIF data (a JPEG's JFIF header aside)
  bool SourceCoSited;           // its EXIF data names co-sited chroma (YCbCrPositioning 2)
  const char* Dpi;              // the resolution the saved JPEG states
};

const SourceRow kRows[] = {
    // A scanner's TIFF: texts of the main directory, and no resolution at all.
    {"scanner TIFF without resolution", "scan.tif", "-depth 8",
     "-Make=Calmora -Model=Scanner -XResolution= -YResolution= -ResolutionUnit=", false, false,
     "300"},
    {"TIFF at 150 dpi", "page.tif", "-depth 8",
     "-Make=Calmora -XResolution=150 -YResolution=150 -ResolutionUnit=inches", true, false,
     "150"},
    {"JPEG whose EXIF names co-sited chroma and no resolution", "cosited.jpg", "-density 96",
     "-Make=Cam -ExposureTime=1/60 -YCbCrPositioning#=2 -IFD0:XResolution= -IFD0:YResolution= "
     "-IFD0:ResolutionUnit=",
     false, true, "96"},
};

// exiftool's warnings of a file, with its validation.
std::vector<std::string> Warnings(const std::string& path) {
  std::vector<std::string> warnings;
  ReadWithExiftool(path, &warnings);
  return warnings;
}

class JPEGExifFirstDirectory : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  std::string MakeSource(const SourceRow& row) {
    const std::string path = folder_.File(row.File);
    MakeTaggedPicture(path, row.Making, row.Tagging);
    return path;
  }

  ScratchFolder folder_{"calmora-jpeg-ifd0"};
};

TEST_F(JPEGExifFirstDirectory, StatesTheJFIFResolutionAndCentredChromaAndValidates) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  for (const SourceRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    const std::string source = MakeSource(row);
    const ExifTags original = ReadWithExiftool(source);
    ASSERT_EQ(original.count("IFD0:Make"), 1u);
    ASSERT_EQ(original.count("IFD0:XResolution"), row.SourceStatesResolution ? 1u : 0u);
    if (row.SourceCoSited) {
      ASSERT_EQ(original.count("IFD0:YCbCrPositioning"), 1u);
      ASSERT_EQ(original.at("IFD0:YCbCrPositioning"), "2");
    }

    TPVBitmap bitmap;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.LoadFromFile(Wide(source));
    ASSERT_FALSE(io.Aborting);
    const std::string saved = folder_.File(std::string(row.File) + ".jpg");
    io.SaveToFile(Wide(saved));
    ASSERT_FALSE(io.Aborting);

    const ExifTags tags = ReadWithExiftool(saved);
    const std::map<std::string, std::string> expected = {
        {"IFD0:XResolution", row.Dpi},   {"IFD0:YResolution", row.Dpi},
        {"IFD0:ResolutionUnit", "2"},    {"IFD0:YCbCrPositioning", "1"},
        {"IFD0:Make", original.at("IFD0:Make")},
    };
    for (const auto& [key, value] : expected) {
      const auto found = tags.find(key);
      if (found == tags.end()) {
        ADD_FAILURE() << key << " is missing";
        continue;
      }
      EXPECT_EQ(found->second, value) << key;
    }
    // The JFIF header says the same.
    const ToolResult jfif =
        RunTool("exiftool -n -s3 -JFIF:XResolution " + ShellQuoted(saved), false);
    EXPECT_EQ(jfif.Output, std::string(row.Dpi) + "\n");
    for (const std::string& warning : Warnings(saved)) {
      EXPECT_EQ(warning.find("IFD0"), std::string::npos) << warning;
    }
  }
}

// The density of the JFIF header a JPEG of ours opens with: X and Y, or -1 when the bytes are
// no JFIF header in dots per inch.
std::pair<int32_t, int32_t> JFIFDotsPerInch(const std::string& jpeg) {
  if (jpeg.size() < 18 || jpeg.compare(0, 4, "\xFF\xD8\xFF\xE0") != 0 ||
      jpeg.compare(6, 5, std::string("JFIF\0", 5)) != 0 || jpeg[13] != 1)
    return {-1, -1};
  const auto at = [&](size_t i) {
    return static_cast<uint8_t>(jpeg[i]) << 8 | static_cast<uint8_t>(jpeg[i + 1]);
  };
  return {at(14), at(16)};
}

TEST_F(JPEGExifFirstDirectory, JFIFAndEXIFStateOneResolutionForAnyRecordedOne) {
  CALMORA_REQUIRE_TOOL("exiftool");
  struct Case {
    int32_t DpiX, DpiY;
    int32_t StatedX, StatedY;  // by both the JFIF header and IFD0
  };
  // 0 and below are no resolution (the default stands in); the header holds at most 65535.
  const Case cases[] = {{72, 96, 72, 96},   {70000, -5, 65535, 300},       {-5, 70000, 300, 65535},
                        {0, 1, 300, 1},     {65535, 65536, 65535, 65535}, {1, 0, 1, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.DpiX) + " x " + std::to_string(c.DpiY));
    TPVBitmap bitmap(8, 8, pv24RGB);
    bitmap.Fill(128);
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.Params->SetDpiX(c.DpiX);
    io.Params->SetDpiY(c.DpiY);
    io.Params->EXIF_HasEXIFData = true;
    io.Params->EXIF_Make = "Calmora";
    const std::string saved = folder_.File("dpi.jpg");
    io.SaveToFile(Wide(saved));
    ASSERT_FALSE(io.Aborting);

    const auto [jfifX, jfifY] = JFIFDotsPerInch(ReadFileBytes(saved));
    EXPECT_EQ(jfifX, c.StatedX);
    EXPECT_EQ(jfifY, c.StatedY);
    const ExifTags tags = ReadTagsWithExiftool(
        saved, "-IFD0:XResolution -IFD0:YResolution -IFD0:ResolutionUnit");
    const std::map<std::string, std::string> expected = {
        {"IFD0:XResolution", std::to_string(c.StatedX)},
        {"IFD0:YResolution", std::to_string(c.StatedY)},
        {"IFD0:ResolutionUnit", "2"}};
    EXPECT_EQ(tags, expected);
  }
}

}  // namespace
}  // namespace calmora::test

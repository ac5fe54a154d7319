// Colour profiles through loads and saves of the I/O component: a saved JPEG, TIFF or PSD
// carries a profile only of its own colour model, byte for byte where the model stays, and none
// that the load already applied; an RGB picture with its profile loads alike from TIFF and PSD.
// The saved files are judged by exiftool.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/core/color/color_rows.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/imaging/support/package_test_files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// Adobe RGB, and a CMYK profile large enough for three JPEG chunks.
const std::string kRGBProfile = "/usr/share/color/icc/ghostscript/a98.icc";
const std::string kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// The colour model a profile header names, or a file holds: "GRAY", "RGB ", "CMYK".
std::string ProfileModel(const std::string& profile) {
  return profile.size() >= 20 ? profile.substr(16, 4) : std::string();
}

struct Source {
  const char* Name;        // the file, made by ImageMagick
  const char* Options;     // from the pattern to the file's model
  const std::string* Profile;
};

const Source kSources[] = {{"rgb.jpg", "", &kRGBProfile},
                           {"rgb.tif", "", &kRGBProfile},
                           {"rgb.psd", "", &kRGBProfile},
                           {"cmyk.jpg", "-colorspace cmyk", &kCMYKProfile},
                           {"cmyk.tif", "-colorspace cmyk", &kCMYKProfile}};

struct Save {
  const char* Name;
  const char* Extension;
  int32_t Photometric;  // TIFF_Photometric for the save, -1 as loaded
  int32_t ColorSpace;   // JPEG_ColorSpace for the save, -1 as loaded
};

const Save kSaves[] = {{"as_loaded", "tif", -1, -1}, {"rgb", "tif", 2, -1},
                       {"cmyk", "tif", 5, -1},       {"grey", "tif", 1, -1},
                       {"as_loaded", "jpg", -1, -1}, {"grey", "jpg", -1, 1},
                       {"ycbcr", "jpg", -1, 2},      {"cmyk", "jpg", -1, 3},
                       {"as_loaded", "psd", -1, -1}};

class ProfilesFollowPixels : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  std::string MakeSource(const Source& source) {
    const std::string pattern = folder_.File("pattern.ppm");
    if (ReadFileBytes(pattern).empty()) WriteFileBytes(pattern, PatternPPM(kWidth, kHeight));
    const std::string path = folder_.File(source.Name);
    EXPECT_EQ(RunTool("convert " + ShellQuoted(pattern) + " " + source.Options + " -profile " +
                      ShellQuoted(*source.Profile) + " " + ShellQuoted(path))
                  .Status,
              0);
    return path;
  }

  ScratchFolder folder_{"calmora-profiles"};
};

// What exiftool reads of each file: the colour model of its pixels, by the file's own fields.
std::map<std::string, std::string> FileModels(const std::vector<std::string>& paths) {
  std::string command = "exiftool -q -T -n -FileName -PhotometricInterpretation "
                        "-ColorComponents -ColorMode";
  for (const std::string& path : paths) command += " " + ShellQuoted(path);
  const ToolResult result = RunTool(command, false);
  std::map<std::string, std::string> models;
  std::istringstream lines(result.Output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, photometric, components, mode;
    std::getline(fields, name, '\t');
    std::getline(fields, photometric, '\t');
    std::getline(fields, components, '\t');
    std::getline(fields, mode, '\t');
    std::string model;
    if (photometric == "0" || photometric == "1" || components == "1" || mode == "1")
      model = "GRAY";
    else if (photometric == "2" || photometric == "3" || photometric == "6" || components == "3" ||
             mode == "2" || mode == "3")
      model = "RGB ";
    else if (photometric == "5" || components == "4" || mode == "4")
      model = "CMYK";
    models[name] = model;
  }
  return models;
}

TEST_F(ProfilesFollowPixels, ASavedFileCarriesOnlyAProfileOfItsModelAndNeverAnAppliedOne) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_PACKAGE_FILE(kRGBProfile);
  CALMORA_REQUIRE_PACKAGE_FILE(kCMYKProfile);
  struct Saved {
    std::string Path;
    const Source* From;
    bool Converted;
  };
  std::vector<Saved> saved;
  for (const Source& source : kSources) {
    const std::string path = MakeSource(source);
    for (const bool conversion : {false, true}) {
      const ScopedOverride<bool> icc(ICCConversion, conversion);
      TPVBitmap picture;
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&picture);
      io.LoadFromFile(Wide(path));
      ASSERT_FALSE(io.Aborting) << source.Name;
      for (const Save& save : kSaves) {
        const std::string out = folder_.File(std::string(source.Name) + "_" +
                                             (conversion ? "converted_" : "kept_") + save.Name +
                                             "." + save.Extension);
        const uint8_t photometric = io.Params->TIFF_Photometric;
        const uint8_t colorSpace = io.Params->JPEG_ColorSpace;
        if (save.Photometric >= 0) io.Params->TIFF_Photometric = uint8_t(save.Photometric);
        if (save.ColorSpace >= 0) io.Params->JPEG_ColorSpace = uint8_t(save.ColorSpace);
        io.SaveToFile(Wide(out));
        io.Params->TIFF_Photometric = photometric;
        io.Params->JPEG_ColorSpace = colorSpace;
        ASSERT_FALSE(io.Aborting) << out;
        saved.push_back({out, &source, conversion});
      }
    }
  }
  std::vector<std::string> paths;
  for (const Saved& s : saved) paths.push_back(s.Path);
  const std::map<std::string, std::string> models = FileModels(paths);
  // Every profile a file holds, beside it.
  std::string extract = "exiftool -q -b -ICC_Profile -w %d%f.%e.icc";
  for (const std::string& path : paths) extract += " " + ShellQuoted(path);
  RunTool(extract, false);
  for (const Saved& s : saved) {
    const std::string name = s.Path.substr(s.Path.rfind('/') + 1);
    SCOPED_TRACE(name);
    ASSERT_EQ(models.count(name), 1u);
    const std::string model = models.at(name);
    ASSERT_FALSE(model.empty());
    const std::string profile = ReadFileBytes(s.Path + ".icc");
    const std::string source = ReadFileBytes(*s.From->Profile);
    if (!profile.empty()) {
      EXPECT_EQ(ProfileModel(profile), model);
    }
    if (s.Converted) {
      EXPECT_TRUE(profile.empty()) << "the profile applied on loading is embedded again";
      continue;
    }
    // JPEG saves keep the profile of the JPEG's own chunks; TIFF and PSD that of any source.
    const bool jpegSave = name.substr(name.size() - 4) == ".jpg";
    const bool jpegSource = std::string(s.From->Name).find(".jpg") != std::string::npos;
    if (model == ProfileModel(source) && (!jpegSave || jpegSource)) {
      EXPECT_TRUE(profile == source) << "the profile of the source's model is not kept as it was";
    }
  }
}

// The same picture with the same profile as TIFF and as PSD: equal pixels (within 2) with the
// conversion through the profile off and on; on, the pixels did change.
TEST_F(ProfilesFollowPixels, AnRGBPictureLoadsAlikeFromTIFFAndPSD) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_PACKAGE_FILE(kRGBProfile);
  const std::string tiff = MakeSource(kSources[1]), psd = MakeSource(kSources[2]);
  TPVBitmap loaded[2][2];  // [conversion][TIFF, PSD]
  for (const bool conversion : {false, true}) {
    const ScopedOverride<bool> icc(ICCConversion, conversion);
    for (int32_t f = 0; f < 2; ++f) {
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&loaded[conversion][f]);
      io.LoadFromFile(Wide(f == 0 ? tiff : psd));
      ASSERT_FALSE(io.Aborting);
      ASSERT_EQ(loaded[conversion][f].GetPixelFormat(), pv24RGB);
    }
  }
  int32_t changed = 0;
  for (const int32_t conversion : {0, 1}) {
    SCOPED_TRACE(conversion ? "conversion on" : "conversion off");
    int32_t differences = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const TPVRGB a = loaded[conversion][0].GetPixel24(x, y);
        const TPVRGB b = loaded[conversion][1].GetPixel24(x, y);
        if ((std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2) &&
            ++differences <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": TIFF " << int(a.r) << " " << int(a.g)
                        << " " << int(a.b) << ", PSD " << int(b.r) << " " << int(b.g) << " "
                        << int(b.b);
        if (conversion == 1) {
          const TPVRGB stored = loaded[0][1].GetPixel24(x, y);
          changed += std::abs(b.r - stored.r) > 2 || std::abs(b.g - stored.g) > 2 ||
                     std::abs(b.b - stored.b) > 2;
        }
      }
    EXPECT_EQ(differences, 0);
  }
  EXPECT_GT(changed, kWidth * kHeight / 4);
}

}  // namespace
}  // namespace calmora::test

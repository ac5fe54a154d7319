// The orientation and GIF colour key a save writes are those of the picture loaded last: caller
// steps on one component, judged by exiftool and by how a viewer shows the saved file
// (ImageMagick's -auto-orient). Nothing of an earlier file carries into the next picture, a
// picture the reader turned is saved upright, and a picture saved as loaded keeps both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/exiftool_tags.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// Which reader is asked to turn the picture upright while loading.
enum class TurnOnLoad { kNo, kJPEG, kTIFF };

// What the save holds.
struct SavedShape {
  bool Turned = false;       // orientation 6; otherwise none, or 1
  bool ExifBlock = false;    // a JPEG save holds an EXIF block
  bool Transparent = false;  // a GIF save has see-through pixels
};

struct CallerSteps {
  const char* Name;
  const char* First;  // loaded first on the component, or null
  const char* Saved;  // loaded next, then saved under each extension
  TurnOnLoad Turn;
  std::vector<std::string> SaveAs;
  SavedShape Shape;
};

// The sources, made in the scratch folder: a 40 x 20 picture with a blue quarter at its top
// left, stored turned (orientation 6, shown 20 x 40 with the quarter at the top right), as a
// JPEG and a TIFF; a GIF whose colour key is black; pictures without either, one of them a grey
// gradient with black pixels.
const CallerSteps kSteps[] = {
    {"a turned JPEG, then a PNG", "turned.jpg", "grey.png", TurnOnLoad::kNo, {".jpg", ".tif"}, {}},
    {"a turned TIFF, then a BMP", "turned.tif", "plain.bmp", TurnOnLoad::kNo, {".jpg", ".tif"}, {}},
    {"a transparent GIF, then an opaque PNG", "keyed.gif", "grey.png", TurnOnLoad::kNo, {".gif"},
     {}},
    {"a JPEG turned on load", nullptr, "turned.jpg", TurnOnLoad::kJPEG, {".jpg", ".tif"},
     {.ExifBlock = true}},
    {"a TIFF turned on load", nullptr, "turned.tif", TurnOnLoad::kTIFF, {".jpg", ".tif"}, {}},
    {"a JPEG turned on load, after a turned TIFF", "turned.tif", "turned.jpg", TurnOnLoad::kJPEG,
     {".jpg"}, {.ExifBlock = true}},
    // Guards: a picture saved as it was loaded keeps its orientation and its colour key.
    {"a turned JPEG saved again", nullptr, "turned.jpg", TurnOnLoad::kNo, {".jpg", ".tif"},
     {.Turned = true, .ExifBlock = true}},
    {"a turned TIFF saved again", nullptr, "turned.tif", TurnOnLoad::kNo, {".jpg", ".tif"},
     {.Turned = true, .ExifBlock = true}},
    {"a transparent GIF saved again", "grey.png", "keyed.gif", TurnOnLoad::kNo, {".gif"},
     {.Transparent = true}},
};

// The mean difference of the samples of two pictures of one size: JPEG coding moves a few
// levels; a picture turned or mirrored the wrong way moves a quarter of it by 255.
double MeanDifference(TPVBitmap& a, TPVBitmap& b) {
  double sum = 0;
  const int32_t width = a.GetWidth(), height = a.GetHeight();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* left = a.GetScanline(y);
    const uint8_t* right = b.GetScanline(y);
    for (int32_t i = 0; i < width * 3; ++i) sum += std::abs(int{left[i]} - int{right[i]});
  }
  return sum / (static_cast<double>(width) * height * 3);
}

// ImageMagick's "%[opaque]": true when no pixel is see-through.
bool HasSeeThroughPixels(const std::string& path) {
  const ToolResult result = RunTool("identify -format '%[opaque]' " + ShellQuoted(path), false);
  EXPECT_EQ(result.Status, 0) << path;
  std::string answer = result.Output;
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return answer.find("false") != std::string::npos;
}

class PictureOwnMetadata : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  void MakeSources() {
    const std::string quartered = "-size 40x20 xc:red -fill blue -draw 'rectangle 0,0 19,9' ";
    Make("convert " + quartered + "turned.jpg");
    Make("convert " + quartered + "-depth 8 turned.tif");
    Make("exiftool -q -overwrite_original -Orientation#=6 turned.jpg turned.tif");
    Make("convert -size 64x16 gradient:black-white -colors 16 -transparent black keyed.gif");
    Make("convert -size 64x16 gradient:black-white grey.png");
    Make("convert -size 30x12 gradient:green-yellow BMP3:plain.bmp");
  }

  void Make(const std::string& command) {
    const ToolResult result = RunTool("cd " + ShellQuoted(folder_.Path()) + " && " + command);
    ASSERT_EQ(result.Status, 0) << command << "\n" << result.Output;
  }

  // The caller's steps on one component; false when a load or the save failed.
  bool RunSteps(const CallerSteps& steps, const std::string& saved) {
    TPVBitmap bitmap;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.Params->JPEG_AdjustOrientation = steps.Turn == TurnOnLoad::kJPEG;
    io.Params->TIFF_AdjustOrientation = steps.Turn == TurnOnLoad::kTIFF;
    for (const char* name : {steps.First, steps.Saved}) {
      if (name == nullptr) continue;
      io.LoadFromFile(Wide(folder_.File(name)));
      if (io.Aborting) return false;
    }
    io.SaveToFile(Wide(saved));
    return !io.Aborting;
  }

  // The steps saved under the extension, judged by exiftool and as a viewer shows the file.
  void CheckSave(const CallerSteps& steps, const std::string& extension) {
    const std::string saved = folder_.File("saved" + extension);
    ASSERT_TRUE(RunSteps(steps, saved));

    const ExifTags tags = ReadWithExiftool(saved);
    const auto orientation = tags.find("IFD0:Orientation");
    if (steps.Shape.Turned) {
      ASSERT_NE(orientation, tags.end());
      EXPECT_EQ(orientation->second, "6");
    } else if (orientation != tags.end()) {
      EXPECT_EQ(orientation->second, "1");
    }
    if (extension == ".jpg") {
      const bool exif = ReadFileBytes(saved).find(std::string("Exif\0\0", 6)) != std::string::npos;
      EXPECT_EQ(exif, steps.Shape.ExifBlock);
    }
    if (extension == ".gif") {
      EXPECT_EQ(HasSeeThroughPixels(saved), steps.Shape.Transparent);
    }

    // The save shows as the picture it holds showed.
    TPVBitmap expected, shown;
    Shown(folder_.File(steps.Saved), expected);
    Shown(saved, shown);
    ASSERT_EQ(shown.GetWidth(), expected.GetWidth());
    ASSERT_EQ(shown.GetHeight(), expected.GetHeight());
    EXPECT_LT(MeanDifference(shown, expected), 8.0);
  }

  // The file as a viewer shows it: turned by its orientation, without alpha.
  void Shown(const std::string& path, TPVBitmap& shown) {
    const std::string ppm = path + ".shown.ppm";
    const ToolResult result = RunTool("convert " + ShellQuoted(path) +
                                      " -auto-orient -alpha off -depth 8 " + ShellQuoted(ppm));
    ASSERT_EQ(result.Status, 0) << path << "\n" << result.Output;
    std::string why;
    ASSERT_TRUE(LoadPNM(ppm, shown, &why)) << why;
  }

  ScratchFolder folder_{"calmora-own-metadata"};
};

TEST_F(PictureOwnMetadata, ASaveWritesTheOrientationAndColourKeyOfThePictureItSaves) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("identify");
  MakeSources();
  // The sources are what the rows say.
  for (const char* turned : {"turned.jpg", "turned.tif"}) {
    ASSERT_EQ(ReadWithExiftool(folder_.File(turned))["IFD0:Orientation"], "6") << turned;
    TPVBitmap shown;
    Shown(folder_.File(turned), shown);
    ASSERT_EQ(shown.GetWidth(), 20) << turned;
    ASSERT_EQ(shown.GetHeight(), 40) << turned;
  }
  ASSERT_TRUE(HasSeeThroughPixels(folder_.File("keyed.gif")));
  ASSERT_FALSE(HasSeeThroughPixels(folder_.File("grey.png")));

  for (const CallerSteps& steps : kSteps) {
    SCOPED_TRACE(steps.Name);
    for (const std::string& extension : steps.SaveAs) {
      SCOPED_TRACE(extension);
      CheckSave(steps, extension);
    }
  }
}

}  // namespace
}  // namespace calmora::test

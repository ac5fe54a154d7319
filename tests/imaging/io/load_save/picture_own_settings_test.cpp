// The settings a file gives (colour space, compression, byte order, interlace, background,
// version...) belong to that file's picture, as do those a writer writes back: caller steps on
// one component that loads files in a row. A picture saved after another file's is written
// byte for byte as when it is loaded alone; the caller's own settings survive loads; a file's
// settings hold for its own picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/codecs/tiff/ccitt_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/io/load_save/reference_read_back.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

// Files whose reader sets something a save would use, each made by ImageMagick (the output
// path stands for "%s") and then, where ImageMagick cannot say it, patched; the first test
// checks that each holds what its name says.
struct Source {
  const char* Name;
  const char* Command;
};

const Source kFirstFiles[] = {
    {"cmyk.jpg", "convert -size 24x16 gradient:red-blue -colorspace CMYK %s"},
    {"cmyk.tif", "convert -size 24x16 gradient:red-blue -colorspace CMYK -depth 8 %s"},
    {"lab.tif", "convert -size 24x16 gradient:red-blue -colorspace Lab -depth 8 %s"},
    {"jpeg.tif", "convert -size 24x16 gradient:red-blue -compress JPEG %s"},
    {"msb-lzw.tif",
     "convert -size 24x16 gradient:red-blue -define tiff:endian=msb -compress LZW %s"},
    {"g4.tif", "convert -size 24x16 pattern:checkerboard -monochrome -compress Group4 %s"},
    {"grey.tga", "convert -size 24x16 gradient:black-white -type Grayscale %s"},
    {"rle8.bmp", "convert -size 24x16 gradient:red-blue -colors 40 -compress RLE BMP3:%s"},
    {"interlaced.png", "convert -size 24x16 gradient:red-blue -interlace PNG %s"},
    {"background.gif", "convert -size 24x16 gradient:red-blue -colors 8 %s"},  // index 5 below
    {"old.gif", "convert -size 24x16 gradient:red-blue -colors 8 %s"},  // "GIF87a" below
};

// The pictures saved after a first file: opaque colours (without a background chunk, so that
// the component's background is the PNG's), a transparent half, black and white, a palette.
const Source kPictures[] = {
    {"opaque.png", "convert -size 24x16 gradient:green-yellow -define png:exclude-chunk=bKGD %s"},
    {"transparent.png",
     "convert -size 24x16 gradient:green-yellow \\( -size 24x16 xc:black -fill white "
     "-draw 'rectangle 0,0 11,15' \\) -alpha off -compose copy_opacity -composite PNG32:%s"},
    {"bw.png", "convert -size 24x16 pattern:checkerboard -monochrome %s"},
    {"palette.png", "convert -size 24x16 gradient:red-blue -colors 12 PNG8:%s"},
};

const char* const kSavedAs[] = {".tif", ".jpg", ".png", ".gif", ".bmp",
                                ".tga", ".psd", ".jp2", ".pcx"};

// ImageMagick's answer to a format string.
std::string Identify(const std::string& format, const std::string& path) {
  return RunTool("identify -format '" + format + "' " + ShellQuoted(path) + " 2>/dev/null", false)
      .Output;
}

// Where two saves part: "none", or the first differing byte and both sizes.
std::string Difference(const std::string& saved, const std::string& alone) {
  if (saved == alone) return "none";
  size_t at = 0;
  while (at < saved.size() && at < alone.size() && saved[at] == alone[at]) ++at;
  return "at byte " + std::to_string(at) + " of " + std::to_string(saved.size()) + " (alone " +
         std::to_string(alone.size()) + ")" + (saved == "(failed)" ? ", a step failed" : "");
}

void PrintTo(const Source& source, std::ostream* out) { *out << source.Name; }

// One component, as an application holds it: it loads, then saves, as the caller asks.
class Component {
 public:
  Component() { io_.SetAttachedBitmap(&bitmap_); }
  bool Load(const std::string& path) {
    io_.LoadFromFile(Wide(path));
    return !io_.Aborting;
  }
  bool Save(const std::string& path) {
    io_.SaveToFile(Wide(path));
    return !io_.Aborting;
  }
  TIOParamsVals& Params() { return *io_.Params; }
  void SetBackground(TColor colour) { io_.SetBackground(colour); }

 private:
  TPVBitmap bitmap_;
  TPictavoIO io_{nullptr};
};

class PictureOwnSettings : public ::testing::TestWithParam<Source> {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder("calmora-own-settings");
    ready_ = MakeSources();
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    CALMORA_REQUIRE_TOOL("convert");
    CALMORA_REQUIRE_TOOL("identify");
    CALMORA_REQUIRE_TOOL("tiffinfo");
    ASSERT_TRUE(ready_) << "the sources could not be made";
    InitIOUnit();
    BuildCCITTDecodeTrees();  // fax-coded TIFFs
  }
  void TearDown() override {
    FreeCCITTDecodeTrees();
    FinalizeIOUnit();
  }

  static std::string File(const std::string& name) { return folder_->File(name); }

  // The bytes of Picture saved under Extension, after First (null: alone) on the component.
  static std::string SavedBytes(const char* First, const std::string& Picture,
                                const std::string& Extension) {
    Component component;
    const std::string saved = File("saved" + Extension);
    if ((First != nullptr && !component.Load(File(First))) || !component.Load(File(Picture)) ||
        !component.Save(saved))
      return "(failed)";
    return ReadFileBytes(saved);
  }

 private:
  static bool MakeSources() {
    std::vector<Source> sources(std::begin(kFirstFiles), std::end(kFirstFiles));
    sources.insert(sources.end(), std::begin(kPictures), std::end(kPictures));
    for (const Source& source : sources) {
      std::string command = source.Command;
      command.replace(command.find("%s"), 2, ShellQuoted(File(source.Name)));
      if (RunTool(command).Status != 0) return false;
    }
    // A background index that is not the first entry, and the older signature.
    std::string gif = ReadFileBytes(File("background.gif"));
    if (gif.size() < 13) return false;
    gif[11] = 5;
    if (!WriteFileBytes(File("background.gif"), gif)) return false;
    gif = ReadFileBytes(File("old.gif"));
    if (gif.size() < 13) return false;
    gif.replace(3, 3, "87a");
    return WriteFileBytes(File("old.gif"), gif);
  }

  static ScratchFolder* folder_;
  static bool ready_;
};

ScratchFolder* PictureOwnSettings::folder_ = nullptr;
bool PictureOwnSettings::ready_ = false;

TEST_F(PictureOwnSettings, TheSourcesHoldWhatTheirNamesSay) {
  EXPECT_EQ(Identify("%[colorspace]", File("cmyk.jpg")), "CMYK");
  EXPECT_EQ(TiffinfoLine(File("cmyk.tif"), "Photometric Interpretation"), "separated");
  EXPECT_EQ(TiffinfoLine(File("lab.tif"), "Photometric Interpretation"), "CIE L*a*b*");
  EXPECT_EQ(TiffinfoLine(File("jpeg.tif"), "Compression Scheme"), "JPEG");
  EXPECT_EQ(TiffinfoLine(File("msb-lzw.tif"), "Compression Scheme"), "LZW");
  EXPECT_EQ(ReadFileBytes(File("msb-lzw.tif")).substr(0, 2), "MM");
  EXPECT_EQ(TiffinfoLine(File("g4.tif"), "Compression Scheme"), "CCITT Group 4");
  const std::string tga = ReadFileBytes(File("grey.tga"));
  ASSERT_GT(tga.size(), 2u);
  EXPECT_TRUE(tga[2] == 3 || tga[2] == 11) << int{tga[2]};  // grey, raw or run-length
  const std::string bmp = ReadFileBytes(File("rle8.bmp"));
  ASSERT_GT(bmp.size(), 34u);
  EXPECT_EQ(bmp[28], 8);  // bits per pixel
  EXPECT_EQ(bmp[30], 1);  // BI_RLE8
  const std::string png = ReadFileBytes(File("interlaced.png"));
  ASSERT_GT(png.size(), 28u);
  EXPECT_EQ(png[28], 1);  // IHDR's interlace method: Adam7
  EXPECT_EQ(ReadFileBytes(File("opaque.png")).find("bKGD"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(File("background.gif"))[11], 5);
  EXPECT_EQ(ReadFileBytes(File("old.gif")).substr(0, 6), "GIF87a");
}

TEST_P(PictureOwnSettings, APictureSavedAfterTheFileIsSavedAsWhenLoadedAlone) {
  const Source& first = GetParam();
  for (const Source& picture : kPictures) {
    for (const std::string extension : kSavedAs) {
      SCOPED_TRACE(std::string(picture.Name) + " saved as " + extension);
      const std::string alone = SavedBytes(nullptr, picture.Name, extension);
      ASSERT_NE(alone, "(failed)");
      EXPECT_EQ(Difference(SavedBytes(first.Name, picture.Name, extension), alone), "none");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FirstFiles, PictureOwnSettings, ::testing::ValuesIn(kFirstFiles),
                         [](const auto& testInfo) {
                           std::string name = testInfo.param.Name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// ---- Guards: what the caller sets survives loads; what a file sets holds for its picture ----

// One step of a caller on its component: load a file, change a setting, or save and judge.
using Judge = std::function<bool(const std::string& saved)>;
struct Step {
  const char* Load = nullptr;
  std::function<void(Component&)> Change;
  const char* SaveAs = nullptr;  // an extension
  Judge Holds;                   // judges the save
  const char* What = "";
};

Step LoadFile(const char* name) {
  Step step;
  step.Load = name;
  return step;
}
Step Set(std::function<void(TIOParamsVals&)> change) {
  Step step;
  step.Change = [change](Component& component) { change(component.Params()); };
  return step;
}
// The component's own background, as a caller without a view sets it (0x00BBGGRR).
Step SetBackground(TColor colour) {
  Step step;
  step.Change = [colour](Component& component) { component.SetBackground(colour); };
  return step;
}
Step Save(const char* extension, Judge holds, const char* what = "") {
  Step step;
  step.SaveAs = extension;
  step.Holds = std::move(holds);
  step.What = what;
  return step;
}

Judge TiffSays(const std::string& field, const std::string& value) {
  return [field, value](const std::string& path) { return TiffinfoLine(path, field) == value; };
}
Judge ImageMagickSays(const std::string& format,
                                                        const std::string& answer) {
  return [format, answer](const std::string& path) { return Identify(format, path) == answer; };
}
Judge PNGInterlaced(bool interlaced) {
  return [interlaced](const std::string& path) {
    const std::string png = ReadFileBytes(path);
    return png.size() > 28 && (png[28] == 1) == interlaced;
  };
}
Judge GIFVersion(const std::string& signature) {
  return [signature](const std::string& path) {
    return ReadFileBytes(path).substr(0, 6) == signature;
  };
}

// The bKGD chunk of a PNG of 8-bit RGB colours: three samples of 16 bits.
Judge PNGBackground(uint16_t red, uint16_t green, uint16_t blue) {
  return [=](const std::string& path) {
    const std::string png = ReadFileBytes(path);
    const size_t at = png.find("bKGD");
    if (at == std::string::npos || at < 4 || png.size() < at + 10) return false;
    const auto sample = [&](size_t i) {
      return uint16_t(uint8_t(png[at + 4 + 2 * i]) << 8 | uint8_t(png[at + 5 + 2 * i]));
    };
    return png.substr(at - 4, 4) == std::string("\0\0\0\6", 4) && sample(0) == red &&
           sample(1) == green && sample(2) == blue;
  };
}

struct CallerSteps {
  const char* Name;
  std::vector<Step> Steps;
};

const CallerSteps kGuards[] = {
    {"LZW set once holds for every load that does not set it",
     {Set([](TIOParamsVals& p) { p.TIFF_Compression = 5; }),
      LoadFile("opaque.png"), Save(".tif", TiffSays("Compression Scheme", "LZW")),
      LoadFile("cmyk.jpg"), Save(".tif", TiffSays("Compression Scheme", "LZW")),
      LoadFile("jpeg.tif"),
      Save(".tif", TiffSays("Compression Scheme", "JPEG"), "the file's own, for its picture"),
      LoadFile("opaque.png"),
      Save(".tif", TiffSays("Compression Scheme", "LZW"), "the caller's again after that file")}},
    {"JPEG quality 30 set once holds for every JPEG save",
     {Set([](TIOParamsVals& p) { p.JPEG_Quality = 30; }),
      LoadFile("opaque.png"), Save(".jpg", ImageMagickSays("%Q", "30")),
      LoadFile("cmyk.jpg"), Save(".jpg", ImageMagickSays("%Q %[colorspace]", "30 CMYK")),
      LoadFile("opaque.png"), Save(".jpg", ImageMagickSays("%Q %[colorspace]", "30 sRGB"))}},
    {"a grey JPEG asked for before a CMYK JPEG",
     {Set([](TIOParamsVals& p) { p.JPEG_ColorSpace = 1; }),
      LoadFile("cmyk.jpg"), Save(".jpg", ImageMagickSays("%[colorspace]", "CMYK")),
      LoadFile("opaque.png"), Save(".jpg", ImageMagickSays("%[colorspace]", "Gray"))}},
    {"G4 set once: what the writer used for a colour picture is no setting of the caller's",
     {Set([](TIOParamsVals& p) { p.TIFF_Compression = 4; }), LoadFile("opaque.png"),
      Save(".tif", TiffSays("Compression Scheme", "None")), LoadFile("bw.png"),
      Save(".tif", TiffSays("Compression Scheme", "CCITT Group 4"))}},
    {"a change after a load holds for its save and after later loads",
     {LoadFile("opaque.png"), Set([](TIOParamsVals& p) { p.TIFF_Compression = 8; }),
      Save(".tif", TiffSays("Compression Scheme", "PackBits")),
      LoadFile("g4.tif"), Save(".tif", TiffSays("Compression Scheme", "CCITT Group 4")),
      LoadFile("opaque.png"), Save(".tif", TiffSays("Compression Scheme", "PackBits"))}},
    {"a change of the file's own setting holds for its picture",
     {LoadFile("cmyk.tif"), Set([](TIOParamsVals& p) { p.TIFF_Photometric = 2; }),
      Save(".tif", TiffSays("Photometric Interpretation", "RGB color"))}},
    {"the component's background as the caller set it, after a GIF's and a PNG's",
     {SetBackground(0x0000FF), LoadFile("background.gif"), LoadFile("opaque.png"),
      Save(".png", PNGBackground(255, 0, 0)), LoadFile("interlaced.png"),
      LoadFile("opaque.png"), Save(".png", PNGBackground(255, 0, 0))}},
    {"a file's own settings hold for its picture saved again",
     {LoadFile("cmyk.tif"), Save(".tif", TiffSays("Photometric Interpretation", "separated")),
      LoadFile("jpeg.tif"), Save(".tif", TiffSays("Compression Scheme", "JPEG")),
      LoadFile("g4.tif"), Save(".tif", TiffSays("Compression Scheme", "CCITT Group 4")),
      LoadFile("msb-lzw.tif"), Save(".tif", TiffSays("Compression Scheme", "LZW")),
      LoadFile("cmyk.jpg"), Save(".jpg", ImageMagickSays("%[colorspace]", "CMYK")),
      LoadFile("interlaced.png"), Save(".png", PNGInterlaced(true)),
      LoadFile("old.gif"), Save(".gif", GIFVersion("GIF87a")),
      LoadFile("opaque.png"), Save(".png", PNGInterlaced(false)),
      Save(".gif", GIFVersion("GIF89a"))}},
};

TEST_F(PictureOwnSettings, CallersSettingsSurviveLoadsAndAFilesHoldForItsPicture) {
  for (const CallerSteps& guard : kGuards) {
    SCOPED_TRACE(guard.Name);
    Component component;
    int number = 0;
    for (const Step& step : guard.Steps) {
      SCOPED_TRACE("step " + std::to_string(++number) + " " + step.What);
      if (step.Load != nullptr) {
        ASSERT_TRUE(component.Load(File(step.Load))) << step.Load;
      }
      if (step.Change) step.Change(component);
      if (step.SaveAs == nullptr) continue;
      const std::string saved = File("guard" + std::to_string(number) + step.SaveAs);
      ASSERT_TRUE(component.Save(saved));
      EXPECT_TRUE(step.Holds(saved));
    }
  }
}

}  // namespace
}  // namespace calmora::test

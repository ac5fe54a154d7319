// Transparent files loaded through the I/O component and saved again keep their alpha, as
// ImageMagick reads it: PNG of every kind that carries alpha (RGBA and grey with alpha at 8 and
// 16 bits, a transparent colour or grey level, palettes with transparency) saved as PNG, TIFF
// and TGA, and the other formats read with alpha saved as PNG.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "tests/imaging/support/pnm.h"
#include "tests/imaging/support/transparent_png.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

const char* const kKinds[] = {"rgba8",
                              "rgba16",
                              "greyAlpha8",
                              "greyAlpha16",
                              "rgbTransparentColour",
                              "greyTransparentLevel",
                              "palette8Transparency",
                              "palette4Transparency"};

const char* const kTargets[] = {"png", "tif", "tga"};

class TransparencyThroughIO : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  // ImageMagick's own reading of a file as RGBA, so that a file without alpha reads opaque
  // (upright: it keeps a bottom-up TGA's rows as an orientation unless told).
  void ReadWithImageMagick(const std::string& path, TPVBitmap& bitmap) {
    const std::string pam = path + ".pam";
    const ToolResult result =
        RunTool("/usr/bin/convert " + ShellQuoted(path) +
                " -auto-orient -type TrueColorAlpha -depth 8 pam:" + ShellQuoted(pam));
    ASSERT_EQ(result.Status, 0) << path << "\n" << result.Output;
    std::string why;
    ASSERT_TRUE(LoadPNM(pam, bitmap, &why)) << path << ": " << why;
    ASSERT_TRUE(bitmap.HasAlphaChannel()) << path;
  }

  // Loads the file through the component and saves it under the other name, by its extension.
  static void LoadAndSave(const std::string& source, const std::string& saved,
                          bool bmpAlpha = false) {
    TPVBitmap picture;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture);
    io.Params->BMP_AlphaChannel = bmpAlpha;
    io.LoadFromFile(Wide(source));
    ASSERT_FALSE(io.Aborting) << source;
    io.SaveToFile(Wide(saved));
    ASSERT_FALSE(io.Aborting) << saved;
  }

  ScratchFolder folder_{"calmora-transparency-io"};
};

// Alpha everywhere, and the colour wherever a pixel's alpha is at least colourFrom.
void ExpectSameColoursAndAlpha(TPVBitmap& saved, TPVBitmap& source, const std::string& what,
                               uint8_t colourFrom = 1) {
  ASSERT_EQ(saved.GetWidth(), source.GetWidth()) << what;
  ASSERT_EQ(saved.GetHeight(), source.GetHeight()) << what;
  int32_t differences = 0;
  for (int32_t y = 0; y < source.GetHeight(); ++y) {
    for (int32_t x = 0; x < source.GetWidth(); ++x) {
      const uint8_t alpha = source.GetAlpha(x, y);
      const bool same =
          saved.GetAlpha(x, y) == alpha &&
          (alpha < colourFrom || saved.GetPixelAsRGB(x, y) == source.GetPixelAsRGB(x, y));
      if (!same && ++differences <= 3) {
        const TPVRGB ours = saved.GetPixelAsRGB(x, y);
        const TPVRGB theirs = source.GetPixelAsRGB(x, y);
        ADD_FAILURE() << what << " at " << x << "," << y << ": alpha " << int(saved.GetAlpha(x, y))
                      << " rgb " << int(ours.r) << " " << int(ours.g) << " " << int(ours.b)
                      << " against alpha " << int(alpha) << " rgb " << int(theirs.r) << " "
                      << int(theirs.g) << " " << int(theirs.b);
      }
    }
  }
  EXPECT_EQ(differences, 0) << what;
}

TEST_F(TransparencyThroughIO, EveryTransparentPNGKindKeepsItsAlphaSavedAsPNGTIFFAndTGA) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const char* kind : kKinds) {
    SCOPED_TRACE(kind);
    const std::string source = MakeTransparentPNG(folder_, kind);
    ASSERT_FALSE(source.empty());
    TPVBitmap expected;
    ASSERT_NO_FATAL_FAILURE(ReadWithImageMagick(source, expected));
    for (const char* target : kTargets) {
      const std::string what = std::string(kind) + " saved as " + target;
      const std::string saved = folder_.File(std::string(kind) + ".saved." + target);
      ASSERT_NO_FATAL_FAILURE(LoadAndSave(source, saved));
      TPVBitmap back;
      ASSERT_NO_FATAL_FAILURE(ReadWithImageMagick(saved, back));
      ExpectSameColoursAndAlpha(back, expected, what);
    }
  }
}

struct OtherSource {
  const char* Extension;  // ImageMagick writes the RGBA picture in this format
  bool BMPAlpha;          // the load asks for a BMP's alpha
};

// Formats whose readers give alpha. ImageMagick's PSD composite stores other colours under
// partial alpha, so colours are compared where the pixels are opaque.
const OtherSource kOtherSources[] = {
    {"psd", false}, {"tif", false}, {"tga", false}, {"ico", false}, {"gif", false}, {"bmp", true},
};

TEST_F(TransparencyThroughIO, OtherTransparentSourcesKeepTheirAlphaSavedAsPNG) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  const std::string png = MakeTransparentPNG(folder_, "rgba8");
  ASSERT_FALSE(png.empty());
  for (const OtherSource& c : kOtherSources) {
    SCOPED_TRACE(c.Extension);
    const std::string source = folder_.File(std::string("source.") + c.Extension);
    const ToolResult made =
        RunTool("/usr/bin/convert " + ShellQuoted(png) + " " + ShellQuoted(source));
    ASSERT_EQ(made.Status, 0) << made.Output;
    TPVBitmap expected;
    ASSERT_NO_FATAL_FAILURE(ReadWithImageMagick(source, expected));
    const std::string saved = folder_.File(std::string("source.") + c.Extension + ".png");
    ASSERT_NO_FATAL_FAILURE(LoadAndSave(source, saved, c.BMPAlpha));
    TPVBitmap back;
    ASSERT_NO_FATAL_FAILURE(ReadWithImageMagick(saved, back));
    ExpectSameColoursAndAlpha(back, expected, c.Extension, 255);
  }
}

}  // namespace
}  // namespace calmora::test

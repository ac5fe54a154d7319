// Transparent PNG files of every kind that carries alpha (RGBA and grey with alpha at 8 and 16
// bits, a transparent colour or grey level, palettes with transparency) loaded through the I/O
// component and saved again as PNG, TIFF and TGA keep their alpha, as ImageMagick reads it.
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

class TransparentPNGThroughIO : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  // ImageMagick's own reading of a file as RGBA, so that a file without alpha reads opaque.
  void ReadWithImageMagick(const std::string& path, TPVBitmap& bitmap) {
    const std::string pam = path + ".pam";
    const ToolResult result =
        RunTool("/usr/bin/convert " + ShellQuoted(path) + " -type TrueColorAlpha -depth 8 pam:" +
                ShellQuoted(pam));
    ASSERT_EQ(result.Status, 0) << path << "\n" << result.Output;
    std::string why;
    ASSERT_TRUE(LoadPNM(pam, bitmap, &why)) << path << ": " << why;
    ASSERT_TRUE(bitmap.HasAlphaChannel()) << path;
  }

  ScratchFolder folder_{"calmora-transparent-png-io"};
};

// Alpha everywhere, and the colour wherever a pixel is not fully transparent.
void ExpectSameColoursAndAlpha(TPVBitmap& saved, TPVBitmap& source, const std::string& what) {
  ASSERT_EQ(saved.GetWidth(), source.GetWidth()) << what;
  ASSERT_EQ(saved.GetHeight(), source.GetHeight()) << what;
  int32_t differences = 0;
  for (int32_t y = 0; y < source.GetHeight(); ++y) {
    for (int32_t x = 0; x < source.GetWidth(); ++x) {
      const uint8_t alpha = source.GetAlpha(x, y);
      const bool same = saved.GetAlpha(x, y) == alpha &&
                        (alpha == 0 || saved.GetPixelAsRGB(x, y) == source.GetPixelAsRGB(x, y));
      if (!same && ++differences <= 3) {
        const TPVRGB ours = saved.GetPixelAsRGB(x, y);
        const TPVRGB theirs = source.GetPixelAsRGB(x, y);
        ADD_FAILURE() << what << " at " << x << "," << y << ": alpha "
                      << int(saved.GetAlpha(x, y)) << " rgb " << int(ours.r) << " "
                      << int(ours.g) << " " << int(ours.b) << " against alpha " << int(alpha)
                      << " rgb " << int(theirs.r) << " " << int(theirs.g) << " "
                      << int(theirs.b);
      }
    }
  }
  EXPECT_EQ(differences, 0) << what;
}

TEST_F(TransparentPNGThroughIO, EveryTransparentKindKeepsItsAlphaSavedAsPNGTIFFAndTGA) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const char* kind : kKinds) {
    SCOPED_TRACE(kind);
    const std::string source = MakeTransparentPNG(folder_, kind);
    ASSERT_FALSE(source.empty());
    TPVBitmap expected;
    ReadWithImageMagick(source, expected);
    for (const char* target : kTargets) {
      const std::string what = std::string(kind) + " saved as " + target;
      TPVBitmap picture;
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&picture);
      io.LoadFromFile(Wide(source));
      ASSERT_FALSE(io.Aborting) << what;
      const std::string saved = folder_.File(std::string(kind) + ".saved." + target);
      io.SaveToFile(Wide(saved));
      ASSERT_FALSE(io.Aborting) << what;
      TPVBitmap back;
      ReadWithImageMagick(saved, back);
      ExpectSameColoursAndAlpha(back, expected, what);
    }
  }
}

}  // namespace
}  // namespace calmora::test

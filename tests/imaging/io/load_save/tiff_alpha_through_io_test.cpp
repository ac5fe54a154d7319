// TIFF files with alpha, made by ImageMagick, loaded through the I/O component and saved as PNG,
// TIFF and TGA: the alpha is kept and the colours are ImageMagick's decoding of the source;
// Deflate RGBA, premultiplied (associated) alpha at 8 and 16 bits and 16-bit RGBA.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

// Each byte becomes one UTF-16 unit, which keeps ASCII paths such as the scratch folder's as they
// are for the I/O component's file methods.
std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// One TIFF made from the same transparent PNG; its options pick depth, compression and whether the
// alpha is premultiplied.
struct TIFFSource {
  const char* Name;
  const char* Options;  // ImageMagick's options writing the RGBA picture as TIFF
  int32_t Tolerance;    // colour difference allowed: premultiplied samples lose precision
};

// Only the associated sources get a tolerance, since dividing premultiplied samples back by alpha
// rounds.
const TIFFSource kSources[] = {
    {"deflate_rgba8", "-depth 8 -compress zip", 0},
    {"lzw_rgba8", "-depth 8 -compress lzw", 0},
    {"rgba16", "-depth 16 -compress none", 0},
    {"deflate_rgba16", "-depth 16 -compress zip", 0},
    {"associated8", "-depth 8 -define tiff:alpha=associated -compress none", 2},
    {"associated8_deflate", "-depth 8 -define tiff:alpha=associated -compress zip", 2},
    {"associated16", "-depth 16 -define tiff:alpha=associated -compress none", 2},
};

// The saved name's extension picks the writer.
const char* const kTargets[] = {"png", "tif", "tga"};

class TIFFAlphaThroughIO : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  // ImageMagick's own reading of a file as 8-bit RGBA, upright.
  void ReadWithImageMagick(const std::string& path, TPVBitmap& bitmap) {
    // The PAM lands beside the file it reads, so the source's reading and each save's reading get
    // different paths.
    const std::string pam = path + ".pam";
    // -auto-orient applies any orientation tag, TrueColorAlpha asks for an alpha channel even
    // where all is opaque, and -depth 8 narrows 16-bit files, so both sides compare as 8-bit RGBA.
    const ToolResult result =
        RunTool("/usr/bin/convert " + ShellQuoted(path) +
                " -auto-orient -type TrueColorAlpha -depth 8 pam:" + ShellQuoted(pam));
    ASSERT_EQ(result.Status, 0) << path << "\n" << result.Output;
    std::string why;
    ASSERT_TRUE(LoadPNM(pam, bitmap, &why)) << path << ": " << why;
    // A reading without alpha means the file lost it.
    ASSERT_TRUE(bitmap.HasAlphaChannel()) << path;
  }

  // A fresh bitmap and TPictavoIO for every save, so nothing a load or an earlier save stored in
  // the record carries over.
  static void LoadAndSave(const std::string& source, const std::string& saved) {
    TPVBitmap picture;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture);
    io.LoadFromFile(Wide(source));
    // An ASSERT here leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(io.Aborting) << source;
    io.SaveToFile(Wide(saved));
    ASSERT_FALSE(io.Aborting) << saved;
  }

  ScratchFolder folder_{"calmora-tiff-alpha-io"};
};

// Alpha everywhere; the colour, within Tolerance, wherever the alpha is above 0.
void ExpectAlphaAndColours(TPVBitmap& saved, TPVBitmap& source, const std::string& what,
                           int32_t tolerance) {
  // Sizes first, so the loops never read outside either bitmap.
  ASSERT_EQ(saved.GetWidth(), source.GetWidth()) << what;
  ASSERT_EQ(saved.GetHeight(), source.GetHeight()) << what;
  int32_t differences = 0;
  for (int32_t y = 0; y < source.GetHeight(); ++y)
    for (int32_t x = 0; x < source.GetWidth(); ++x) {
      // The reference's alpha decides: where it is 0 the colour is not compared, as a fully
      // transparent pixel may hold any colour.
      const uint8_t alpha = source.GetAlpha(x, y);
      const TPVRGB ours = saved.GetPixelAsRGB(x, y), theirs = source.GetPixelAsRGB(x, y);
      // The uint8_t samples promote to int before subtracting, so nothing wraps: 118 against 120
      // passes at tolerance 2, 117 fails.
      const bool near = std::abs(ours.r - theirs.r) <= tolerance &&
                        std::abs(ours.g - theirs.g) <= tolerance &&
                        std::abs(ours.b - theirs.b) <= tolerance;
      const bool same = saved.GetAlpha(x, y) == alpha && (alpha == 0 || near);
      // Only the first three mismatches are printed; the count goes on for the total below.
      if (!same && ++differences <= 3)
        ADD_FAILURE() << what << " at " << x << "," << y << ": alpha " << int(saved.GetAlpha(x, y))
                      << " rgb " << int(ours.r) << " " << int(ours.g) << " " << int(ours.b)
                      << " against alpha " << int(alpha) << " rgb " << int(theirs.r) << " "
                      << int(theirs.g) << " " << int(theirs.b);
    }
  EXPECT_EQ(differences, 0) << what;
}

TEST_F(TIFFAlphaThroughIO, TIFFAlphaOfEveryKindIsKeptSavedAsPNGTIFFAndTGA) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  // One transparent PNG feeds every source.
  const std::string png = MakeTransparentPNG(folder_, "rgba8");
  ASSERT_FALSE(png.empty());
  for (const TIFFSource& c : kSources) {
    SCOPED_TRACE(c.Name);
    const std::string source = folder_.File(std::string(c.Name) + ".tif");
    const ToolResult made = RunTool("/usr/bin/convert " + ShellQuoted(png) + " " + c.Options +
                                    " " + ShellQuoted(source));
    ASSERT_EQ(made.Status, 0) << made.Output;
    TPVBitmap expected;
    // The source is judged by ImageMagick's decoding of it, not by the PNG, so both sides share
    // that decoder's rounding.
    ASSERT_NO_FATAL_FAILURE(ReadWithImageMagick(source, expected));
    for (const char* target : kTargets) {
      const std::string what = std::string(c.Name) + " saved as " + target;
      const std::string saved = folder_.File(std::string(c.Name) + ".saved." + target);
      ASSERT_NO_FATAL_FAILURE(LoadAndSave(source, saved));
      TPVBitmap back;
      ASSERT_NO_FATAL_FAILURE(ReadWithImageMagick(saved, back));
      // Not fatal, so the remaining targets and sources are still checked.
      ExpectAlphaAndColours(back, expected, what, c.Tolerance);
    }
  }
}

}  // namespace
}  // namespace calmora::test

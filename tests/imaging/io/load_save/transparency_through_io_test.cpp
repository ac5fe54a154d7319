// Transparent files loaded through the I/O component and saved again keep their alpha, as a
// reference tool reads it: one table of sources (PNG of every kind that carries alpha, icons,
// cursors and GIFs whose palette pixels are see-through, TIFF with alpha under every lossless
// compression, at 16 bits and premultiplied, and other formats read with alpha),
// each saved in the formats its row names. Sources whose alpha is all opaque keep one sample in
// the record, so that they still save as palette or grey.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/gif/gif_test_support.h"
#include "tests/imaging/codecs/ico/ico_test_support.h"
#include "tests/imaging/support/pnm.h"
#include "tests/imaging/support/transparent_png.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// ---- Sources ----

// Writes the source a row names into the folder and gives its path; empty after a failure.
using SourceMaker = std::string (*)(const ScratchFolder& folder, const std::string& kind);

// The kinds of transparent_png.h, plain or interlaced.
std::string PNGSource(const ScratchFolder& folder, const std::string& kind) {
  return MakeTransparentPNG(folder, kind);
}
std::string InterlacedPNGSource(const ScratchFolder& folder, const std::string& kind) {
  return MakeTransparentPNG(folder, kind, true);
}

// ImageMagick's conversion of the RGBA PNG into the format of the kind's extension.
std::string ConvertedSource(const ScratchFolder& folder, const std::string& extension) {
  const std::string png = MakeTransparentPNG(folder, "rgba8");
  const std::string source = folder.File("converted." + extension);
  const ToolResult made =
      RunTool("/usr/bin/convert " + ShellQuoted(png) + " " + ShellQuoted(source));
  if (png.empty() || made.Status != 0) {
    ADD_FAILURE() << extension << ": " << made.Output;
    return {};
  }
  return source;
}

// ImageMagick's TIFF of the PNG kind as a palette with an alpha sample (Photometric 3, two
// samples per pixel, the palette's depth as small as the colours allow).
std::string PaletteAlphaTIFFSource(const ScratchFolder& folder, const std::string& kind) {
  const std::string png = MakeTransparentPNG(folder, kind);
  const std::string source = folder.File(kind + ".palette-alpha.tif");
  const ToolResult made = RunTool("/usr/bin/convert " + ShellQuoted(png) +
                                  " -type PaletteAlpha " + ShellQuoted(source));
  if (png.empty() || made.Status != 0) {
    ADD_FAILURE() << kind << ": " << made.Output;
    return {};
  }
  return source;
}

// ImageMagick's TIFF of the RGBA PNG, written with the options the kind names: Deflate and LZW,
// 16-bit samples, and colours stored premultiplied by their alpha (associated alpha).
std::string TIFFSource(const ScratchFolder& folder, const std::string& kind) {
  struct Written {
    const char* Kind;
    const char* Options;
  };
  static const Written kWritten[] = {
      {"deflateRGBA8", "-depth 8 -compress zip"},
      {"lzwRGBA8", "-depth 8 -compress lzw"},
      {"rgba16", "-depth 16 -compress none"},
      {"deflateRGBA16", "-depth 16 -compress zip"},
      {"associated8", "-depth 8 -define tiff:alpha=associated -compress none"},
      {"associated8Deflate", "-depth 8 -define tiff:alpha=associated -compress zip"},
      {"associated16", "-depth 16 -define tiff:alpha=associated -compress none"},
  };
  const Written* written = nullptr;
  for (const Written& w : kWritten)
    if (kind == w.Kind) written = &w;
  const std::string png = MakeTransparentPNG(folder, "rgba8");
  const std::string source = folder.File(kind + ".tif");
  const ToolResult made =
      written == nullptr ? ToolResult{1, "no such kind"}
                         : RunTool("/usr/bin/convert " + ShellQuoted(png) + " " +
                                   written->Options + " " + ShellQuoted(source));
  if (png.empty() || made.Status != 0) {
    ADD_FAILURE() << kind << ": " << made.Output;
    return {};
  }
  return source;
}

// An icon ("ico") or cursor ("cur") of the kind's bit count (e.g. "cur4"): palette pixels, or
// black and white at one bit, under an AND mask that makes every third pixel transparent.
std::string IconSource(const ScratchFolder& folder, const std::string& kind) {
  const bool cursor = kind.substr(0, 3) == "cur";
  const int32_t bits = std::stoi(kind.substr(3));
  const IconImageLayout layout{.BitCount = bits, .BlackWhite = bits == 1};
  const std::string path = folder.File(kind + (cursor ? ".cur" : ".ico"));
  if (!WriteFileBytes(path, IconFile(cursor ? 2 : 1, {IconEntryOf(layout)}))) {
    ADD_FAILURE() << kind;
    return {};
  }
  return path;
}

// A GIF whose transparent index covers every third pixel: "gif1" black and white (a one-bit
// frame), "gif8" a 256-colour table.
std::string GIFSource(const ScratchFolder& folder, const std::string& kind) {
  constexpr int32_t kWidth = 9, kHeight = 6;
  const bool oneBit = kind == "gif1";
  std::vector<TPVRGB> table;
  for (int32_t i = 0; i < (oneBit ? 2 : 256); ++i) {
    const auto level = static_cast<uint8_t>(oneBit ? i * 255 : 0);
    table.push_back(oneBit ? TPVRGB{level, level, level}
                           : TPVRGB{static_cast<uint8_t>(i * 37 + 5),
                                    static_cast<uint8_t>(i * 91 + 60),
                                    static_cast<uint8_t>(255 - i * 13)});
  }
  const uint8_t transparent = oneBit ? 1 : 7;
  std::vector<uint8_t> indices;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool keyed = (x + y) % 3 == 0;
      indices.push_back(keyed ? transparent
                              : static_cast<uint8_t>(oneBit ? 0 : 10 + (x * 11 + y * 29) % 200));
    }
  }
  const std::string path = folder.File(kind + ".gif");
  const std::string gif = HandGif(kWidth, kHeight, table, indices,
                                  TransparentIndexBlock(transparent), oneBit ? 1 : 8);
  if (!WriteFileBytes(path, gif)) {
    ADD_FAILURE() << kind;
    return {};
  }
  return path;
}

// ---- The table ----

// Whose reading of the source the saved files must match. PNG sources may name a gamma, which
// ImageMagick applies and pngtopam leaves alone; the older rows' sources carry none.
enum class Reference { kImageMagick, kPngtopam };

constexpr const char* kEveryTarget = "png tif tga";

struct TransparentSource {
  const char* Kind;  // tells the maker what to write
  SourceMaker Make;
  Reference Expected;
  const char* Targets;     // the extensions saved to, by name
  uint8_t ColourFrom = 1;  // colours are compared where the source's alpha is at least this
  bool BMPAlpha = false;   // the load asks for a BMP's alpha
  int32_t Tolerance = 0;   // colour difference allowed: premultiplied samples lose precision
};

// ImageMagick's PSD composite stores other colours under partial alpha, so the converted
// sources compare colours where the pixels are opaque.
const TransparentSource kTransparentSources[] = {
    {"rgba8", PNGSource, Reference::kImageMagick, kEveryTarget},
    {"rgba16", PNGSource, Reference::kImageMagick, kEveryTarget},
    {"greyAlpha8", PNGSource, Reference::kImageMagick, kEveryTarget},
    {"greyAlpha16", PNGSource, Reference::kImageMagick, kEveryTarget},
    {"rgbTransparentColour", PNGSource, Reference::kImageMagick, kEveryTarget},
    {"greyTransparentLevel", PNGSource, Reference::kImageMagick, kEveryTarget},
    {"palette8Transparency", PNGSource, Reference::kImageMagick, kEveryTarget},
    {"palette4Transparency", PNGSource, Reference::kImageMagick, kEveryTarget},
    {"grey1TransparentLevel", PNGSource, Reference::kPngtopam, kEveryTarget},
    {"grey1TransparentLevel", InterlacedPNGSource, Reference::kPngtopam, kEveryTarget},
    {"palette1Transparency", PNGSource, Reference::kPngtopam, kEveryTarget},
    {"palette1Transparency", InterlacedPNGSource, Reference::kPngtopam, kEveryTarget},
    {"ico1", IconSource, Reference::kImageMagick, kEveryTarget},
    {"ico4", IconSource, Reference::kImageMagick, kEveryTarget},
    {"ico8", IconSource, Reference::kImageMagick, kEveryTarget},
    {"cur1", IconSource, Reference::kImageMagick, kEveryTarget},
    {"cur4", IconSource, Reference::kImageMagick, kEveryTarget},
    {"cur8", IconSource, Reference::kImageMagick, kEveryTarget},
    {"gif1", GIFSource, Reference::kImageMagick, kEveryTarget},
    {"gif8", GIFSource, Reference::kImageMagick, kEveryTarget},
    {"deflateRGBA8", TIFFSource, Reference::kImageMagick, kEveryTarget},
    {"lzwRGBA8", TIFFSource, Reference::kImageMagick, kEveryTarget},
    {"rgba16", TIFFSource, Reference::kImageMagick, kEveryTarget},
    {"deflateRGBA16", TIFFSource, Reference::kImageMagick, kEveryTarget},
    {"associated8", TIFFSource, Reference::kImageMagick, kEveryTarget, 1, false, 2},
    {"associated8Deflate", TIFFSource, Reference::kImageMagick, kEveryTarget, 1, false, 2},
    {"associated16", TIFFSource, Reference::kImageMagick, kEveryTarget, 1, false, 2},
    // ImageMagick's palette entries and its own reading of them differ by a level under
    // partial alpha: colours are compared where the pixels are opaque.
    {"rgba8", PaletteAlphaTIFFSource, Reference::kImageMagick, kEveryTarget, 255},
    {"psd", ConvertedSource, Reference::kImageMagick, "png", 255},
    {"tif", ConvertedSource, Reference::kImageMagick, "png", 255},
    {"tga", ConvertedSource, Reference::kImageMagick, "png", 255},
    {"ico", ConvertedSource, Reference::kImageMagick, "png", 255},
    {"gif", ConvertedSource, Reference::kImageMagick, "png", 255},
    {"bmp", ConvertedSource, Reference::kImageMagick, "png", 255, true},
};

class TransparencyThroughIO : public ::testing::Test {
 public:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  // The tool's reading of a file as RGBA, so that a file without alpha reads opaque
  // (ImageMagick upright: it keeps a bottom-up TGA's rows as an orientation unless told).
  static void ReadWith(Reference tool, const std::string& path, TPVBitmap& bitmap) {
    const std::string pam = path + ".pam";
    const std::string command =
        tool == Reference::kPngtopam
            ? "pngtopam -alphapam " + ShellQuoted(path) + " > " + ShellQuoted(pam)
            : "/usr/bin/convert " + ShellQuoted(path) +
                  " -auto-orient -type TrueColorAlpha -depth 8 pam:" + ShellQuoted(pam);
    const ToolResult result = RunTool(command);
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

 protected:
  ScratchFolder folder_{"calmora-transparency-io"};
};

bool AnySeeThroughPixel(TPVBitmap& bitmap) {
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
      if (bitmap.GetAlpha(x, y) != 255) return true;
  return false;
}

// Alpha everywhere, and the colour (within tolerance) wherever a pixel's alpha is at least
// colourFrom.
void ExpectSameColoursAndAlpha(TPVBitmap& saved, TPVBitmap& source, const std::string& what,
                               uint8_t colourFrom, int32_t tolerance) {
  ASSERT_EQ(saved.GetWidth(), source.GetWidth()) << what;
  ASSERT_EQ(saved.GetHeight(), source.GetHeight()) << what;
  int32_t differences = 0;
  for (int32_t y = 0; y < source.GetHeight(); ++y) {
    for (int32_t x = 0; x < source.GetWidth(); ++x) {
      const uint8_t alpha = source.GetAlpha(x, y);
      const TPVRGB ours = saved.GetPixelAsRGB(x, y);
      const TPVRGB theirs = source.GetPixelAsRGB(x, y);
      const bool near = std::abs(ours.r - theirs.r) <= tolerance &&
                        std::abs(ours.g - theirs.g) <= tolerance &&
                        std::abs(ours.b - theirs.b) <= tolerance;
      const bool same = saved.GetAlpha(x, y) == alpha && (alpha < colourFrom || near);
      if (!same && ++differences <= 3) {
        ADD_FAILURE() << what << " at " << x << "," << y << ": alpha " << int(saved.GetAlpha(x, y))
                      << " rgb " << int(ours.r) << " " << int(ours.g) << " " << int(ours.b)
                      << " against alpha " << int(alpha) << " rgb " << int(theirs.r) << " "
                      << int(theirs.g) << " " << int(theirs.b);
      }
    }
  }
  EXPECT_EQ(differences, 0) << what;
}

// One row: the source made, read by its reference, loaded and saved in each target, and each
// saved file read back by ImageMagick. A fatal failure ends the row, not the table.
void CheckSource(const ScratchFolder& folder, const TransparentSource& row) {
  const std::string source = row.Make(folder, row.Kind);
  ASSERT_FALSE(source.empty());
  SCOPED_TRACE(source);
  TPVBitmap expected;
  ASSERT_NO_FATAL_FAILURE(TransparencyThroughIO::ReadWith(row.Expected, source, expected));
  ASSERT_TRUE(AnySeeThroughPixel(expected));
  std::istringstream targets(row.Targets);
  for (std::string target; targets >> target;) {
    const std::string what = source + " saved as " + target;
    const std::string saved = source + ".saved." + target;
    ASSERT_NO_FATAL_FAILURE(TransparencyThroughIO::LoadAndSave(source, saved, row.BMPAlpha));
    TPVBitmap back;
    ASSERT_NO_FATAL_FAILURE(TransparencyThroughIO::ReadWith(Reference::kImageMagick, saved, back));
    ExpectSameColoursAndAlpha(back, expected, what, row.ColourFrom, row.Tolerance);
  }
}

TEST_F(TransparencyThroughIO, EveryTransparentSourceKeepsItsAlphaInEveryTargetOfItsRow) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  CALMORA_REQUIRE_TOOL("/usr/bin/pngtopam");
  for (const TransparentSource& row : kTransparentSources) {
    SCOPED_TRACE(row.Kind);
    CheckSource(folder_, row);
  }
}

// A cursor whose AND mask hides nothing (the cursor reader hands over its mask all the same).
std::string OpaqueCursorSource(const ScratchFolder& folder, const std::string& kind) {
  const IconImageLayout layout{.BitCount = 4, .AndBits = false};
  const std::string path = folder.File(kind + ".cur");
  if (!WriteFileBytes(path, IconFile(2, {IconEntryOf(layout)}))) {
    ADD_FAILURE() << kind;
    return {};
  }
  return path;
}

// An animated GIF without transparency, whose frames are composed on a canvas with alpha.
std::string OpaqueAnimationSource(const ScratchFolder& folder, const std::string& kind) {
  const std::string path = folder.File(kind + ".gif");
  const ToolResult made = RunTool("/usr/bin/convert -size 5x4 xc:red xc:blue -delay 10 " +
                                  ShellQuoted(path));
  if (made.Status != 0) {
    ADD_FAILURE() << kind << ": " << made.Output;
    return {};
  }
  return path;
}

struct PlaneCase {
  const char* Kind;
  SourceMaker Make;
  bool SeeThrough;          // the loaded alpha plane holds a pixel below 255
  int32_t SamplesPerPixel;  // in the record after the load
};

// What the record and the plane's Opaque say after a load: a plane that hides nothing is opaque
// and leaves one sample, so that the source still saves as palette; an animation's frame is the
// colour picture composed, of three samples; a palette TIFF with an alpha sample already counts
// it, as two samples.
const PlaneCase kPlaneCases[] = {
    {"opaqueCursor", OpaqueCursorSource, false, 1},
    {"opaqueAnimation", OpaqueAnimationSource, false, 3},
    {"rgba8", PaletteAlphaTIFFSource, true, 2},
};

TEST_F(TransparencyThroughIO, TheAlphaPlaneAndTheRecordFollowTheLoadedPixels) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const PlaneCase& c : kPlaneCases) {
    SCOPED_TRACE(c.Kind);
    const std::string source = c.Make(folder_, c.Kind);
    ASSERT_FALSE(source.empty());
    TPVBitmap picture;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture);
    io.LoadFromFile(Wide(source));
    ASSERT_FALSE(io.Aborting);
    ASSERT_TRUE(picture.HasAlphaChannel());
    EXPECT_EQ(AnySeeThroughPixel(picture), c.SeeThrough);
    EXPECT_EQ(picture.GetAlphaChannel()->Opaque, !c.SeeThrough);
    EXPECT_EQ(io.Params->SamplesPerPixel, c.SamplesPerPixel);
  }
}

}  // namespace
}  // namespace calmora::test

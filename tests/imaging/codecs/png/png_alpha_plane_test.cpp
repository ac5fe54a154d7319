// What the PNG reader says of the alpha it delivers: the alpha plane is opaque exactly when no
// pixel came out below 255 (plain and interlaced, in memory and in a temporary file, whole or cut
// short), a transparent colour, grey level or palette entry counts as an alpha sample in the
// record, and one-bit files with such an entry give alpha as libpng's pngtopam reads it.
#include <gtest/gtest.h>

#include <string>

#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/alpha_compare.h"
#include "tests/imaging/support/pnm.h"
#include "tests/imaging/codecs/png/png_test_support.h"
#include "tests/imaging/support/transparent_png.h"

namespace calmora {
namespace {

struct AlphaPlaneCase {
  const char* Kind;
  bool PlaneOpaque;
  int32_t BitsPerSample, SamplesPerPixel;
};

const AlphaPlaneCase kAlphaPlaneCases[] = {
    {"rgba8", false, 8, 4},
    {"rgba16", false, 16, 4},
    {"greyAlpha8", false, 8, 2},
    {"greyAlpha16", false, 16, 2},
    {"rgbTransparentColour", false, 8, 4},
    {"greyTransparentLevel", false, 8, 2},
    {"palette8Transparency", false, 8, 4},
    {"palette4Transparency", false, 8, 4},
    {"grey1TransparentLevel", false, 8, 2},
    {"palette1Transparency", false, 8, 4},
    // Alpha in name only.
    {"rgbaOpaque", true, 8, 4},
    {"rgbUnusedTransparentColour", true, 8, 4},
};

TEST(PngReadAlphaPlane, OpaqueOnlyWithoutSeeThroughPixelsAndCountedInTheRecord) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  test::ScratchFolder folder;
  for (const AlphaPlaneCase& c : kAlphaPlaneCases) {
    for (const bool interlaced : {false, true}) {
      for (const test::Storage storage : {test::Storage::Memory, test::Storage::TemporaryFile}) {
        const std::string what = std::string(c.Kind) + (interlaced ? " interlaced" : "") +
                                 (storage == test::Storage::Memory ? " in memory" : " in a file");
        const auto scope = test::UseStorage(storage);
        const std::string path = test::MakeTransparentPNG(folder, c.Kind, interlaced);
        ASSERT_FALSE(path.empty()) << what;
        const std::string png = test::ReadFileBytes(path);
        TPVBitmap bitmap;
        TIOParamsVals params(nullptr);
        ASSERT_FALSE(test::ReadPng(png, bitmap, params)) << what;
        ASSERT_TRUE(bitmap.HasAlphaChannel()) << what;
        EXPECT_EQ(bitmap.GetAlphaChannel()->Opaque, c.PlaneOpaque) << what;
        EXPECT_EQ(params.BitsPerSample, c.BitsPerSample) << what;
        EXPECT_EQ(params.SamplesPerPixel, c.SamplesPerPixel) << what;

        TPVBitmap untouched;
        TIOParamsVals only(nullptr);
        ASSERT_FALSE(test::ReadPng(png, untouched, only, true)) << what;
        EXPECT_EQ(only.BitsPerSample, c.BitsPerSample) << what;
        EXPECT_EQ(only.SamplesPerPixel, c.SamplesPerPixel) << what;
      }
    }
  }
}

// pngtopam's reading of the file with its alpha, as a bitmap with an alpha plane.
void ReadWithPngtopam(const std::string& path, TPVBitmap& bitmap) {
  const std::string pam = path + ".pam";
  const test::ToolResult result = test::RunTool("pngtopam -alphapam " + test::ShellQuoted(path) +
                                                " > " + test::ShellQuoted(pam));
  ASSERT_EQ(result.Status, 0) << path << "\n" << result.Output;
  std::string why;
  ASSERT_TRUE(test::LoadPNM(pam, bitmap, &why)) << path << ": " << why;
  ASSERT_TRUE(bitmap.HasAlphaChannel()) << path;
}

TEST(PngReadAlphaPlane, OneBitFilesWithATransparentEntryGiveTheirAlpha) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("/usr/bin/pngtopam");
  test::ScratchFolder folder;
  for (const char* kind : {"grey1TransparentLevel", "palette1Transparency"}) {
    for (const bool interlaced : {false, true}) {
      const std::string what = std::string(kind) + (interlaced ? " interlaced" : "");
      const std::string path = test::MakeTransparentPNG(folder, kind, interlaced);
      ASSERT_FALSE(path.empty()) << what;
      TPVBitmap expected;
      ASSERT_NO_FATAL_FAILURE(ReadWithPngtopam(path, expected));
      TPVBitmap bitmap;
      TIOParamsVals params(nullptr);
      ASSERT_FALSE(test::ReadPng(test::ReadFileBytes(path), bitmap, params)) << what;
      ASSERT_TRUE(bitmap.HasAlphaChannel()) << what;
      EXPECT_FALSE(bitmap.GetAlphaChannel()->Opaque) << what;
      test::ExpectSameAlphaAndShownColours(bitmap, expected, what);
    }
  }
}

// An interlaced file whose data ends after five of its seven passes: the pixels those passes
// wrote stay, (0, 0) among them, and it is transparent in every kind here.
TEST(PngReadAlphaPlane, CutInterlacedFileIsJudgedOnThePixelsItDecoded) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  test::ScratchFolder folder;
  for (const char* kind : {"rgba8", "palette8Transparency", "grey1TransparentLevel"}) {
    for (const test::Storage storage : {test::Storage::Memory, test::Storage::TemporaryFile}) {
      const std::string what =
          std::string(kind) + (storage == test::Storage::Memory ? " in memory" : " in a file");
      const auto scope = test::UseStorage(storage);
      const std::string path = test::MakeTransparentPNG(folder, kind, true, 5);
      ASSERT_FALSE(path.empty()) << what;
      TPVBitmap bitmap;
      TIOParamsVals params(nullptr);
      EXPECT_TRUE(test::ReadPng(test::ReadFileBytes(path), bitmap, params)) << what;
      ASSERT_TRUE(bitmap.HasAlphaChannel()) << what;
      EXPECT_EQ(bitmap.GetAlpha(0, 0), 0) << what;
      EXPECT_FALSE(bitmap.GetAlphaChannel()->Opaque) << what;
    }
  }
}

}  // namespace
}  // namespace calmora

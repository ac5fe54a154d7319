// What the PNG reader says of the alpha it delivers: the alpha plane is opaque exactly when no
// pixel came out below 255 (plain and interlaced, in memory and in a temporary file), and a
// transparent colour, grey level or palette entry counts as an alpha sample in the record.
#include <gtest/gtest.h>

#include <string>

#include "imaging/params/io_params.h"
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

}  // namespace
}  // namespace calmora

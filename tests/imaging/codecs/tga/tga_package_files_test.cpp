// ReadTGAStream over the Targa files of the test-data packages: files with an expected decode
// match it (colour and alpha), damaged files end with Aborting, and the others decode as
// ImageMagick and tgatoppm do.
#include <gtest/gtest.h>

#include <string>

#include "imaging/core/bitmap/bitmap_pixels.h"
#include "tests/imaging/codecs/tga/tga_test_support.h"
#include "tests/imaging/support/package_test_files.h"

namespace calmora {
namespace {

// Colour where the expected pixel is wholly opaque, alpha everywhere (no mask reads as opaque).
// Samples are compared through their top `bits` bits: 16-bit files hold 5-bit samples, which
// decoders widen in different ways.
void ExpectDecodeAsExpected(const TPVBitmap& actual, const TPVMask* mask, TPVBitmap& expected,
                            const std::string& what, int bits = 8, bool compareAlpha = true) {
  ASSERT_EQ(actual.GetWidth(), expected.GetWidth()) << what;
  ASSERT_EQ(actual.GetHeight(), expected.GetHeight()) << what;
  const int shift = 8 - bits;
  for (int32_t y = 0; y < actual.GetHeight(); ++y) {
    for (int32_t x = 0; x < actual.GetWidth(); ++x) {
      const int e = expected.HasAlphaChannel() ? expected.GetAlpha(x, y) : 255;
      const int a = mask ? mask->GetPixel(x, y) : 255;
      if (compareAlpha && a != e) {
        ADD_FAILURE() << what << ": alpha at " << x << "," << y << " " << a << " against " << e;
        return;
      }
      if (e != 255) continue;
      const TPVRGB ac = actual.GetPixelAsRGB(x, y);
      const TPVRGB ec = expected.GetPixelAsRGB(x, y);
      if (ac.r >> shift != ec.r >> shift || ac.g >> shift != ec.g >> shift ||
          ac.b >> shift != ec.b >> shift) {
        ADD_FAILURE() << what << ": colour at " << x << "," << y << " " << int(ac.r) << " "
                      << int(ac.g) << " " << int(ac.b) << " against " << int(ec.r) << " "
                      << int(ec.g) << " " << int(ec.b);
        return;
      }
    }
  }
}

struct ExpectedDecode {
  const char* Name;  // under test-images/reftests; the expected decode is Name + ".ref.png"
  int Bits;          // significant bits of each sample
  bool CompareAlpha = true;
};

// The gray-16bpp files hold a grey and an alpha byte per pixel. In colormap-too-small.tga many
// indexes lie past the map: they take the built-in colour cube here, opaque, where the
// package's loader makes them transparent; the pixels of the map are compared.

const ExpectedDecode kExpectedDecodes[] = {
    {"tga/gtk-logo-16bpp-bottom-left.tga", 5},
    {"tga/gtk-logo-16bpp-bottom-right.tga", 5},
    {"tga/gtk-logo-16bpp-top-left.tga", 5},
    {"tga/gtk-logo-16bpp-top-right.tga", 5},
    {"tga/gtk-logo-24bpp-bottom-left.tga", 8},
    {"tga/gtk-logo-24bpp-bottom-right.tga", 8},
    {"tga/gtk-logo-24bpp-top-left.tga", 8},
    {"tga/gtk-logo-24bpp-top-right.tga", 8},
    {"tga/gtk-logo-32bpp-bottom-left.tga", 8},
    {"tga/gtk-logo-32bpp-bottom-right.tga", 8},
    {"tga/gtk-logo-32bpp-top-left.tga", 8},
    {"tga/gtk-logo-32bpp-top-right.tga", 8},
    {"tga/gtk-logo-cmap-8bpp-bottom-left.tga", 8},
    {"tga/gtk-logo-cmap-8bpp-bottom-right.tga", 8},
    {"tga/gtk-logo-cmap-8bpp-top-left.tga", 8},
    {"tga/gtk-logo-cmap-8bpp-top-right.tga", 8},
    {"tga/gtk-logo-cmap-rle-8bpp-bottom-left.tga", 8},
    {"tga/gtk-logo-cmap-rle-8bpp-bottom-right.tga", 8},
    {"tga/gtk-logo-cmap-rle-8bpp-top-left.tga", 8},
    {"tga/gtk-logo-cmap-rle-8bpp-top-right.tga", 8},
    {"tga/gtk-logo-gray-16bpp-bottom-left.tga", 8},
    {"tga/gtk-logo-gray-16bpp-bottom-right.tga", 8},
    {"tga/gtk-logo-gray-16bpp-top-left.tga", 8},
    {"tga/gtk-logo-gray-16bpp-top-right.tga", 8},
    {"tga/gtk-logo-gray-8bpp-bottom-left.tga", 8},
    {"tga/gtk-logo-gray-8bpp-bottom-right.tga", 8},
    {"tga/gtk-logo-gray-8bpp-top-left.tga", 8},
    {"tga/gtk-logo-gray-8bpp-top-right.tga", 8},
    {"tga/gtk-logo-gray-rle-16bpp-bottom-left.tga", 8},
    {"tga/gtk-logo-gray-rle-16bpp-bottom-right.tga", 8},
    {"tga/gtk-logo-gray-rle-16bpp-top-left.tga", 8},
    {"tga/gtk-logo-gray-rle-16bpp-top-right.tga", 8},
    {"tga/gtk-logo-gray-rle-8bpp-bottom-left.tga", 8},
    {"tga/gtk-logo-gray-rle-8bpp-bottom-right.tga", 8},
    {"tga/gtk-logo-gray-rle-8bpp-top-left.tga", 8},
    {"tga/gtk-logo-gray-rle-8bpp-top-right.tga", 8},
    {"tga/gtk-logo-rle-24bpp-bottom-left.tga", 8},
    {"tga/gtk-logo-rle-24bpp-bottom-right.tga", 8},
    {"tga/gtk-logo-rle-24bpp-top-left.tga", 8},
    {"tga/gtk-logo-rle-24bpp-top-right.tga", 8},
    {"tga/gtk-logo-rle-32bpp-bottom-left.tga", 8},
    {"tga/gtk-logo-rle-32bpp-bottom-right.tga", 8},
    {"tga/gtk-logo-rle-32bpp-top-left.tga", 8},
    {"tga/gtk-logo-rle-32bpp-top-right.tga", 8},
    {"colormap-too-small.tga", 8, false},
    {"rle-too-many-pixels.tga", 8},
    {"rle-too-many-pixels-2.tga", 8},
};

TEST(TGAPackageFiles, DecodeAsTheirExpectedPictures) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const ExpectedDecode& file : kExpectedDecodes) {
    const std::string path = test::GdkPixbufTestImage(std::string("reftests/") + file.Name);
    CALMORA_REQUIRE_PACKAGE_FILE(path);
    CALMORA_REQUIRE_PACKAGE_FILE(path + ".ref.png");
    TPVBitmap expected;
    ASSERT_TRUE(test::LoadThroughImageMagick(path + ".ref.png", expected)) << file.Name;
    const std::string bytes = test::ReadFileBytes(path);
    for (const bool inFile : {false, true}) {
      const auto scope = test::UseTgaStorage(inFile);
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      const test::TgaRead read = test::ReadTGABytes(bytes, bitmap, params);
      ASSERT_FALSE(read.Aborting) << file.Name;
      ExpectDecodeAsExpected(bitmap, read.Mask.get(), expected, file.Name, file.Bits,
                             file.CompareAlpha);
    }
  }
}

// The library's samples show one picture in every format, sample.png among them.
TEST(TGAPackageFiles, TheSampleShowsTheSamplePicture) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  const std::string png = test::SDLImageTestFile("sample.png");
  const std::string path = test::SDLImageTestFile("sample.tga");
  CALMORA_REQUIRE_PACKAGE_FILE(png);
  CALMORA_REQUIRE_PACKAGE_FILE(path);
  TPVBitmap expected;
  ASSERT_TRUE(test::LoadThroughImageMagick(png, expected));
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  const test::TgaRead read = test::ReadTGABytes(test::ReadFileBytes(path), bitmap, params);
  ASSERT_FALSE(read.Aborting);
  ExpectDecodeAsExpected(bitmap, read.Mask.get(), expected, "sample.tga");
}

// Damaged files: each load ends with Aborting. A parameter read looks at the header alone, so
// it ends with Aborting only where the header is bad (a colour-mapped image without a map, an
// empty file); where the data behind a sound header are missing it answers.
const test::DamagedPackageFile kDamagedFiles[] = {
    {"fail/DoS.tga", true},
    {"fail/androstanRezeptor.tga", false},
    {"fail/colormap-image-without-colormap.tga", true},
    {"fail/empty-file.tga", true},
    {"fail/overflow.tga", false},
};

TEST(TGAPackageFiles, DamagedFilesEndWithAborting) {
  const auto read = [](const std::string& bytes, TPVBitmap& bitmap, TIOParamsVals& params,
                       bool paramsOnly) {
    return test::ReadTGABytes(bytes, bitmap, params, paramsOnly).Aborting;
  };
  test::ExpectDamagedPackageFilesAbort(kDamagedFiles, read);
}

// Files without an expected decode: equal to ImageMagick's and tgatoppm's decodes.
const char* const kOtherFiles[] = {
    "gdk-pixbuf/test-images/randomly-modified/valid.1.tga",
    "gdk-pixbuf/test-images/randomly-modified/valid.2.tga",
    "SDL2_image/sample.tga",
};

TEST(TGAPackageFiles, OtherFilesDecodeAsImageMagickAndTgatoppm) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  CALMORA_REQUIRE_TOOL("tgatoppm");
  for (const char* name : kOtherFiles) {
    const std::string path = std::string("/usr/libexec/installed-tests/") + name;
    CALMORA_REQUIRE_PACKAGE_FILE(path);
    TPVBitmap magick, netpbm;
    ASSERT_TRUE(test::LoadThroughImageMagick("tga:" + path, magick, " -auto-orient")) << name;
    ASSERT_TRUE(test::TgaReference("tgatoppm", path, netpbm)) << name;
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const test::TgaRead read = test::ReadTGABytes(test::ReadFileBytes(path), bitmap, params);
    ASSERT_FALSE(read.Aborting) << name;
    ExpectDecodeAsExpected(bitmap, read.Mask.get(), magick, std::string(name) + " ImageMagick");
    test::ExpectSameTgaPixels(bitmap, netpbm, std::string(name) + " tgatoppm");
  }
}

}  // namespace
}  // namespace calmora

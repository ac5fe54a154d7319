// Files of the test-data packages through the I/O component: the library samples show the one
// picture they all show, files the packages damage on purpose end as a failed load, and their
// valid files load as ImageMagick decodes them.
#include <gtest/gtest.h>

#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/package_test_files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/qt_test_app.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

class PackageFilesThroughIO : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }
};

// Loads the file through a component attached to the bitmap, found by its content or by its
// name; true when the load failed.
bool LoadFailed(const std::string& path, TPVBitmap& bitmap, bool byContent = false) {
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&bitmap);
  if (byContent)
    io.LoadFromFileAuto(Wide(path));
  else
    io.LoadFromFile(Wide(path));
  return io.Aborting;
}

// Colours equal wherever the loaded picture is opaque; with `alpha`, transparency equal too.
void ExpectSamePicture(TPVBitmap& loaded, TPVBitmap& expected, const std::string& what,
                       bool alpha) {
  ASSERT_EQ(loaded.GetWidth(), expected.GetWidth()) << what;
  ASSERT_EQ(loaded.GetHeight(), expected.GetHeight()) << what;
  for (int32_t y = 0; y < loaded.GetHeight(); ++y)
    for (int32_t x = 0; x < loaded.GetWidth(); ++x) {
      const int a = loaded.HasAlphaChannel() ? loaded.GetAlpha(x, y) : 255;
      if (alpha) {
        const int e = expected.HasAlphaChannel() ? expected.GetAlpha(x, y) : 255;
        ASSERT_EQ(a, e) << what << ": alpha at " << x << "," << y;
      }
      if (a != 255) continue;
      ASSERT_EQ(loaded.GetPixelAsRGB(x, y), expected.GetPixelAsRGB(x, y))
          << what << ": colour at " << x << "," << y;
    }
}

// The samples of the image library's tests: one picture in many formats, sample.png among them;
// they load by content (the .pnm name is no format's).
TEST_F(PackageFilesThroughIO, LibrarySamplesShowTheSamplePicture) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  const std::string png = SDLImageTestFile("sample.png");
  CALMORA_REQUIRE_PACKAGE_FILE(png);
  TPVBitmap expected;
  ASSERT_TRUE(LoadThroughImageMagick(png, expected));
  for (const char* name : {"sample.bmp", "sample.pnm", "sample.tif", "sample.pcx", "sample.tga",
                           "sample.ico", "sample.cur", "sample.png"}) {
    const std::string path = SDLImageTestFile(name);
    CALMORA_REQUIRE_PACKAGE_FILE(path);
    TPVBitmap loaded;
    ASSERT_FALSE(LoadFailed(path, loaded, true)) << name;
    ExpectSamePicture(loaded, expected, name, false);
  }
}

// Files the package holds as ones its loaders must refuse (its icon and Targa ones are in the
// codecs' own tests). Left out: invalid.2.ppm, a comment glued to the maxval, where readers
// differ on the byte the pixels start at (netpbm reads it, starting after the comment); and a
// TIFF whose 32800 x 65527 bilevel claim loads as an empty page of that size.
const char* const kDamagedFiles[] = {
    "fail/bug776694.bmp",
    "fail/bug777315.bmp",
    "fail/invalid.1.bmp",
    "fail/bug780269.tif",
    "fail/invalid.1.ppm",
    "fail/invalid.3.ppm",
    "fail/invalid.5.ppm",
    "fail/invalid.6.ppm",
    "fail/invalid.7.ppm",
    "fail/invalid.8.ppm",
    "fail/invalid.1.gif",
    "fail/invalid.2.gif",
    "fail/invalid.3.gif",
    "fail/invalid.4.gif",
    "fail/bug778584.gif",
    "fail/bug785973.gif",
    "fail/hang_114.gif",
    "fail/overflow-codes.gif",
    "fail/overflow-codes-max.gif",
};

TEST_F(PackageFilesThroughIO, DamagedFilesEndAsAFailedLoad) {
  for (const char* name : kDamagedFiles) {
    const std::string path = GdkPixbufTestImage(name);
    CALMORA_REQUIRE_PACKAGE_FILE(path);
    TPVBitmap loaded;
    EXPECT_TRUE(LoadFailed(path, loaded)) << name;
  }
}

// Valid files among those the package damages at random for its own tests.
const char* const kValidFiles[] = {
    "randomly-modified/valid.1.bmp", "randomly-modified/valid.1.gif",
    "randomly-modified/valid.1.ppm", "randomly-modified/valid.2.ppm",
    "randomly-modified/valid.3.ppm", "randomly-modified/valid.4.ppm",
    "randomly-modified/valid.1.tiff", "randomly-modified/valid.1.tga",
    "randomly-modified/valid.2.tga",
};

TEST_F(PackageFilesThroughIO, ValidFilesLoadAsImageMagickDecodesThem) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const char* name : kValidFiles) {
    const std::string path = GdkPixbufTestImage(name);
    CALMORA_REQUIRE_PACKAGE_FILE(path);
    TPVBitmap expected;
    ASSERT_TRUE(LoadThroughImageMagick(path + "[0]", expected, " -auto-orient")) << name;
    TPVBitmap loaded;
    ASSERT_FALSE(LoadFailed(path, loaded)) << name;
    ExpectSamePicture(loaded, expected, name, true);
  }
}

}  // namespace
}  // namespace calmora::test

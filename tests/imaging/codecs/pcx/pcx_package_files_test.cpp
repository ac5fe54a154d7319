// ReadPCXStream over the PCX file of the test-data packages: the sample shows the picture the
// library's other samples show, as pcxtoppm and ImageMagick decode it too; every cut of it ends
// with Aborting or a picture of the right size, never a read past the data.
#include <gtest/gtest.h>

#include <string>

#include "tests/imaging/codecs/pcx/pcx_test_support.h"
#include "tests/imaging/support/package_test_files.h"

namespace calmora {
namespace {

TEST(PCXPackageFiles, TheSampleShowsTheSamplePictureAsTheToolsDo) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  CALMORA_REQUIRE_TOOL("pcxtoppm");
  const std::string png = test::SDLImageTestFile("sample.png");
  const std::string path = test::SDLImageTestFile("sample.pcx");
  CALMORA_REQUIRE_PACKAGE_FILE(png);
  CALMORA_REQUIRE_PACKAGE_FILE(path);
  TPVBitmap expected, netpbm, magick;
  ASSERT_TRUE(test::LoadThroughImageMagick(png, expected));
  ASSERT_TRUE(test::ReferenceDecode("pcxtoppm", path, netpbm));
  ASSERT_TRUE(test::ReferenceDecode("/usr/bin/convert", path, magick, "pcx:", " ppm:-"));
  for (const test::PcxStorage storage : {test::PcxStorage::Memory, test::PcxStorage::TemporaryFile}) {
    const auto scope = test::UsePcxStorage(storage);
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    ASSERT_FALSE(test::ReadPCXBytes(test::ReadFileBytes(path), bitmap, params).Aborting);
    test::ExpectSamePixels(bitmap, expected, "sample.png");
    test::ExpectSamePixels(bitmap, netpbm, "pcxtoppm");
    test::ExpectSamePixels(bitmap, magick, "ImageMagick");
  }
}

// The sample cut after every length up to its header and at steps through its lines: a header
// cut short is bad data; a cut in the lines keeps the picture's size.
TEST(PCXPackageFiles, TheSampleCutShortNeverReadsPastItsData) {
  const std::string path = test::SDLImageTestFile("sample.pcx");
  CALMORA_REQUIRE_PACKAGE_FILE(path);
  const std::string bytes = test::ReadFileBytes(path);
  for (size_t length = 0; length < bytes.size(); length += length < 130 ? 1 : 97) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const bool aborting = test::ReadPCXBytes(bytes.substr(0, length), bitmap, params).Aborting;
    if (length < 128) {
      EXPECT_TRUE(aborting) << length;
    } else if (!aborting) {
      EXPECT_EQ(bitmap.GetWidth(), 23) << length;
      EXPECT_EQ(bitmap.GetHeight(), 42) << length;
    }
  }
}

}  // namespace
}  // namespace calmora

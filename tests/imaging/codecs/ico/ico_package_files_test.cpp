// ReadICOStream and ReadCURStream over the icon and cursor files of the test-data packages:
// files with an expected decode match it (colour and alpha), damaged files end with Aborting,
// and the others decode as ImageMagick and winicontopam do.
#include <gtest/gtest.h>

#include <string>

#include "tests/imaging/codecs/ico/ico_test_support.h"
#include "tests/imaging/support/package_test_files.h"

namespace calmora {
namespace {

struct ExpectedDecode {
  const char* Name;  // under test-images/reftests; the expected decode is Name + ".ref.png"
  int32_t Index;     // the image the expected decode shows
};

// The second file holds 18 images, one of them PNG; the expected decode is its 128-pixel one.
const ExpectedDecode kExpectedDecodes[] = {{"squares.ico", 0}, {"bug785447.ico", 9}};

TEST(ICOPackageFiles, DecodeAsTheirExpectedPictures) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const ExpectedDecode& file : kExpectedDecodes) {
    const std::string path = test::GdkPixbufTestImage(std::string("reftests/") + file.Name);
    CALMORA_REQUIRE_PACKAGE_FILE(path);
    CALMORA_REQUIRE_PACKAGE_FILE(path + ".ref.png");
    TPVBitmap expected;
    ASSERT_TRUE(test::LoadThroughImageMagick(path + ".ref.png", expected)) << file.Name;
    TIOParamsVals params(nullptr);
    params.ICO_ImageIndex = file.Index;
    TPVBitmap bitmap;
    test::IconRead read = test::ReadIconBytes(test::ReadFileBytes(path), bitmap, params);
    ASSERT_FALSE(read.Aborting) << file.Name;
    test::ExpectSameIcon(bitmap, read.Mask.get(), expected, file.Name);
  }
}

// The library's samples show one picture in every format, sample.png among them: an icon's and
// a cursor's colours equal it wherever they are opaque.
TEST(ICOPackageFiles, SamplesShowTheSamplePicture) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  const std::string png = test::SDLImageTestFile("sample.png");
  CALMORA_REQUIRE_PACKAGE_FILE(png);
  TPVBitmap expected;
  ASSERT_TRUE(test::LoadThroughImageMagick(png, expected));
  for (const test::IconKind kind : {test::IconKind::kIcon, test::IconKind::kCursor}) {
    const std::string name = kind == test::IconKind::kIcon ? "sample.ico" : "sample.cur";
    const std::string path = test::SDLImageTestFile(name);
    CALMORA_REQUIRE_PACKAGE_FILE(path);
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    test::IconRead read = test::ReadIconBytes(test::ReadFileBytes(path), bitmap, params, kind);
    ASSERT_FALSE(read.Aborting) << name;
    test::ExpectSameIcon(bitmap, read.Mask.get(), expected, name, false);
  }
}

// Damaged files: each load ends with Aborting. A parameter read ends so too where the
// directory or header is bad; the 32-bit image cut short (the last) has sound ones, and its
// parameters are answered. The last three are among the files the package damages at random
// for its own test; ImageMagick refuses the first two of them too.
const test::DamagedPackageFile kDamagedFiles[] = {
    {"fail/bug778204.ico", true},
    {"fail/bug779012.ico", true},
    {"fail/invalid.3.ico", true},
    {"randomly-modified/bad-header.ico", true},
    {"randomly-modified/bug776040.ico", true},
    {"randomly-modified/crash.ico", false},
};

TEST(ICOPackageFiles, DamagedFilesEndWithAborting) {
  const auto read = [](const std::string& bytes, TPVBitmap& bitmap, TIOParamsVals& params,
                       bool paramsOnly) {
    return test::ReadIconBytes(bytes, bitmap, params, test::IconKind::kIcon, paramsOnly)
        .Aborting;
  };
  test::ExpectDamagedPackageFilesAbort(kDamagedFiles, read);
}

struct OtherFile {
  const char* Path;  // under /usr/libexec/installed-tests/
  test::IconKind Kind;
  bool Winicontopam;  // winicontopam reads it
};

// The first file's information header holds a compression value no icon uses; icon images
// are laid out by their bit count alone, so, as for ImageMagick, the value does not matter
// (winicontopam refuses it; the package's own loader counts it as damage). The second one's
// header claims a size far from its directory entry's (16 x 16), which ImageMagick and we go
// by; winicontopam tries the header's size.
const OtherFile kOtherFiles[] = {
    {"gdk-pixbuf/test-images/fail/invalid.1.ico", test::IconKind::kIcon, false},
    {"gdk-pixbuf/test-images/randomly-modified/invalid.2.ico", test::IconKind::kIcon, false},
    {"SDL2_image/sample.ico", test::IconKind::kIcon, true},
    {"SDL2_image/sample.cur", test::IconKind::kCursor, false},
};

// Files without an expected decode, every image: equal to ImageMagick's decode and, where it
// reads them, to winicontopam's.
TEST(ICOPackageFiles, OtherFilesDecodeAsImageMagickAndWinicontopam) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  CALMORA_REQUIRE_TOOL("winicontopam");
  for (const OtherFile& file : kOtherFiles) {
    const std::string path = std::string("/usr/libexec/installed-tests/") + file.Path;
    CALMORA_REQUIRE_PACKAGE_FILE(path);
    const std::string bytes = test::ReadFileBytes(path);
    const bool icon = file.Kind == test::IconKind::kIcon;
    const int32_t count = static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8;
    for (int32_t i = 0; i < count; ++i) {
      const std::string what = std::string(file.Path) + " image " + std::to_string(i);
      TIOParamsVals params(nullptr);
      (icon ? params.ICO_ImageIndex : params.CUR_ImageIndex) = i;
      TPVBitmap bitmap;
      test::IconRead read = test::ReadIconBytes(bytes, bitmap, params, file.Kind);
      ASSERT_FALSE(read.Aborting) << what;
      TPVBitmap magick;
      ASSERT_TRUE(test::LoadThroughImageMagick(
          std::string(icon ? "ico:" : "cur:") + path + "[" + std::to_string(i) + "]", magick))
          << what;
      test::ExpectSameIcon(bitmap, read.Mask.get(), magick, what + " ImageMagick");
      if (!file.Winicontopam) continue;
      TPVBitmap netpbm;
      ASSERT_TRUE(test::IconReference("winicontopam -image=" + std::to_string(i) + " IN > OUT",
                                      bytes, netpbm))
          << what;
      test::ExpectSameIcon(bitmap, read.Mask.get(), netpbm, what + " winicontopam");
    }
  }
}

}  // namespace
}  // namespace calmora

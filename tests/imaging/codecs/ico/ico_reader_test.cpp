// ReadICOStream and ReadCURStream against winicontopam and ImageMagick: icons that
// pamtowinicon and ImageMagick write, and files of our own builder in every depth (1 to 32
// bits, AND masks, cursors) that the tools read but do not write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imaging/codecs/ico/ico_test_support.h"

namespace calmora {
namespace {

// Each picture holds no more colours than the depth its fixture names: two each for the first two,
// at most 16 for kColors16 (i % 4 follows from i % 16), at most 200 for kColors200, and any number
// for kTrueColor.
enum class Picture { kBlackWhite, kRedBlue, kColors16, kColors200, kTrueColor };
enum class PictureAlpha { kNone, kBinary, kVaried };

// A 37 x 23 picture with its alpha channel, as a PAM file for the tools.
std::string PicturePAM(test::ScratchFolder& folder, Picture picture, PictureAlpha alpha) {
  TPVBitmap bitmap;
  bitmap.Allocate(37, 23, pv24RGB);
  // Only pictures with alpha ask for the alpha plane; for the others nothing is written to it.
  TPVBitmap* plane = alpha == PictureAlpha::kNone ? nullptr : bitmap.GetAlphaChannel();
  for (int32_t y = 0; y < 23; ++y) {
    for (int32_t x = 0; x < 37; ++x) {
      // Since 7 and 3 are odd, i % 2 equals (x + y) % 2, so the two-colour pictures are
      // checkerboards.
      const int32_t i = x * 7 + y * 3;
      TPVRGB c = test::IconTrueColorAt(x, y);
      switch (picture) {
        case Picture::kBlackWhite: c = i % 2 ? TPVRGB{255, 255, 255} : TPVRGB{0, 0, 0}; break;
        case Picture::kRedBlue: c = i % 2 ? TPVRGB{0, 0, 255} : TPVRGB{255, 0, 0}; break;
        case Picture::kColors16: c = TPVRGB{uint8_t(i % 16 * 16), uint8_t(i % 4 * 60), 99}; break;
        case Picture::kColors200:
          c = TPVRGB{uint8_t(i % 200), uint8_t(i % 200 * 7 % 256), uint8_t(255 - i % 200)};
          break;
        // True colour keeps the shared formula, which the builder's 24- and 32-bit images also
        // use.
        case Picture::kTrueColor: break;
      }
      bitmap.SetPixel24(x, y, c);
      if (plane) {
        // Binary alpha makes every pixel with (x + y) % 5 == 0 wholly transparent, such as (0,0)
        // and (2,3); varied alpha runs through 0..255.
        plane->GetScanline(y)[x] = alpha == PictureAlpha::kBinary
                                       ? ((x + y) % 5 == 0 ? 0 : 255)
                                       : static_cast<uint8_t>((x * 13 + y * 5) % 256);
      }
    }
  }
  const std::string path = folder.File("in.pam");
  EXPECT_TRUE(test::SavePNM(bitmap, path));
  return path;
}

struct ToolFixture {
  const char* Name;
  Picture Source;
  PictureAlpha Alpha;
  const char* Command;  // IN and OUT
  bool ZeroAlpha = false;  // 32-bit pixels whose alpha bytes are all 0
};

// The auto-resize command asks for three sizes, so its file has three images, and each one is
// checked.
const ToolFixture kToolFixtures[] = {
    {"pamtowinicon 1 bit", Picture::kBlackWhite, PictureAlpha::kBinary, "pamtowinicon IN > OUT"},
    {"pamtowinicon 1 bit, red and blue", Picture::kRedBlue, PictureAlpha::kBinary,
     "pamtowinicon IN > OUT"},
    {"pamtowinicon 4 bits", Picture::kColors16, PictureAlpha::kBinary, "pamtowinicon IN > OUT"},
    {"pamtowinicon 8 bits", Picture::kColors200, PictureAlpha::kBinary, "pamtowinicon IN > OUT"},
    {"pamtowinicon true colour", Picture::kTrueColor, PictureAlpha::kNone,
     "pamtowinicon IN > OUT", true},
    {"pamtowinicon alpha", Picture::kTrueColor, PictureAlpha::kVaried, "pamtowinicon IN > OUT"},
    {"ImageMagick", Picture::kColors16, PictureAlpha::kBinary, "/usr/bin/convert IN ico:OUT"},
    {"ImageMagick auto-resize", Picture::kTrueColor, PictureAlpha::kVaried,
     "/usr/bin/convert IN -define icon:auto-resize=16,32,48 ico:OUT"},
};

// Every image of the file, by index, against both tools. ImageMagick takes alpha bytes that
// are all 0 as they stand; winicontopam, as we do, takes the AND mask then.
void ExpectIconMatchesTools(const std::string& bytes, const std::string& name,
                            bool zeroAlpha = false) {
  // Bytes 4 and 5 hold the little-endian image count, for example 3 for the auto-resize fixture;
  // every index from 0 is decoded on its own.
  const int32_t count = static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8;
  ASSERT_GT(count, 0) << name;
  for (int32_t i = 0; i < count; ++i) {
    const std::string what = name + " image " + std::to_string(i);
    TIOParamsVals params(nullptr);
    params.ICO_ImageIndex = i;
    TPVBitmap bitmap;
    test::IconRead read = test::ReadIconBytes(bytes, bitmap, params);
    ASSERT_FALSE(read.Aborting) << what;
    TPVBitmap magick;
    ASSERT_TRUE(test::IconReference(
        "/usr/bin/convert 'ico:IN[" + std::to_string(i) + "]' -depth 8 pam:OUT", bytes, magick))
        << what;
    // With zero alpha, ImageMagick's decode is transparent where ours follows the AND mask, so
    // only the colours of pixels opaque in ours are compared.
    test::ExpectSameIcon(bitmap, read.Mask.get(), magick, what + " ImageMagick", !zeroAlpha);
    TPVBitmap netpbm;
    ASSERT_TRUE(test::IconReference("winicontopam -image=" + std::to_string(i) + " IN > OUT",
                                    bytes, netpbm))
        << what;
    // winicontopam agrees with our transparency in every case, so alpha is always compared here.
    test::ExpectSameIcon(bitmap, read.Mask.get(), netpbm, what + " winicontopam");
  }
}

TEST(ReadICOStream, DecodesToolIconsAsWinicontopamAndImageMagickDo) {
  CALMORA_REQUIRE_TOOL("pamtowinicon");
  CALMORA_REQUIRE_TOOL("winicontopam");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const ToolFixture& fixture : kToolFixtures) {
    test::ScratchFolder folder("calmora-ico");
    std::string command = fixture.Command;
    // The placeholders are replaced with shell-quoted paths in a scratch folder that each fixture
    // gets anew.
    command.replace(command.find("IN"), 2,
                    test::ShellQuoted(PicturePAM(folder, fixture.Source, fixture.Alpha)));
    command.replace(command.find("OUT"), 3, test::ShellQuoted(folder.File("out.ico")));
    // The tool's error output is dropped; only a nonzero status fails the fixture.
    ASSERT_EQ(test::RunTool(command + " 2>/dev/null", false).Status, 0) << fixture.Name;
    ExpectIconMatchesTools(test::ReadFileBytes(folder.File("out.ico")), fixture.Name,
                           fixture.ZeroAlpha);
  }
}

struct BuiltFixture {
  const char* Name;
  test::IconImageLayout Layout;
};

// Widths are chosen against the 32-bit row padding: width 33 at 1 bit needs (33 + 31) / 32 x 4 = 8
// bytes a row, and width 1 at 4 bits fills half of one byte in a 4-byte row.
const BuiltFixture kBuiltFixtures[] = {
    {"1 bit black and white", {.Width = 13, .BitCount = 1, .BlackWhite = true}},
    {"1 bit coloured table", {.Width = 13, .BitCount = 1}},
    {"1 bit, 33 wide", {.Width = 33, .Height = 3, .BitCount = 1, .BlackWhite = true}},
    {"4 bits", {.Width = 11, .BitCount = 4}},
    {"4 bits, odd width 1", {.Width = 1, .Height = 4, .BitCount = 4}},
    {"8 bits", {.Width = 9, .BitCount = 8}},
    {"8 bits, nothing transparent", {.Width = 9, .BitCount = 8, .AndBits = false}},
    {"24 bits", {.Width = 10, .BitCount = 24, .AndBits = false}},
    // AND masks at widths whose mask rows are padded to 32 bits.
    {"24 bits, AND mask, 13 wide", {.Width = 13, .Height = 7, .BitCount = 24}},
    {"24 bits, AND mask, 21 wide", {.Width = 21, .Height = 9, .BitCount = 24}},
    {"32 bits with alpha", {.Width = 10, .BitCount = 32, .Alpha = test::IconAlpha::kVaried}},
    {"32 bits, alpha all zero", {.Width = 10, .BitCount = 32, .Alpha = test::IconAlpha::kZero}},
    {"32 bits opaque", {.Width = 10, .BitCount = 32, .AndBits = false}},
};

TEST(ReadICOStream, DecodesEveryDepthAsWinicontopamAndImageMagickDo) {
  CALMORA_REQUIRE_TOOL("winicontopam");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const BuiltFixture& fixture : kBuiltFixtures) {
    // Each layout becomes a type-1 file of a single image, placed at the offset the builder picks.
    const std::string bytes = test::IconFile(1, {test::IconEntryOf(fixture.Layout)});
    // Alpha is left uncompared against ImageMagick only for the all-zero alpha layout.
    ExpectIconMatchesTools(bytes, fixture.Name, fixture.Layout.Alpha == test::IconAlpha::kZero);
  }
}

// winicontopam reads no cursors; ImageMagick does.
TEST(ReadCURStream, DecodesEveryDepthAsImageMagickDoes) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const BuiltFixture& fixture : kBuiltFixtures) {
    test::IconEntryLayout entry = test::IconEntryOf(fixture.Layout);
    // A cursor's words 4 and 6 hold the hot spot, here (2, 1), in place of planes and bit count.
    entry.Word4 = 2;
    entry.Word6 = 1;
    const std::string bytes = test::IconFile(2, {entry});
    const std::string what = std::string("cursor ") + fixture.Name;
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    test::IconRead read = test::ReadIconBytes(bytes, bitmap, params, test::IconKind::kCursor);
    ASSERT_FALSE(read.Aborting) << what;
    ASSERT_NE(read.Mask, nullptr) << what << ": a cursor always has its mask";
    TPVBitmap magick;
    ASSERT_TRUE(
        test::IconReference("/usr/bin/convert 'cur:IN[0]' -depth 8 pam:OUT", bytes, magick))
        << what;
    // Alpha is compared unless every alpha byte is zero, as for icons.
    test::ExpectSameIcon(bitmap, read.Mask.get(), magick, what,
                         fixture.Layout.Alpha != test::IconAlpha::kZero);
    // The parameters report the image's bit count as bits per sample with one sample per pixel, at
    // 24 and 32 bits too.
    EXPECT_EQ(params.BitsPerSample, fixture.Layout.BitCount) << what;
    EXPECT_EQ(params.SamplesPerPixel, 1) << what;
  }
}

}  // namespace
}  // namespace calmora

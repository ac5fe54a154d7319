// A paletted picture whose pixels use entries past those the record's depth holds (a 256-entry
// palette, pixels of entries 100 to 103, 4 bits of one sample) saved through the I/O component:
// every writer of one-sample files writes the picture's own colours, which fit the depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "imaging/base/color_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/io/load_save/reference_read_back.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

constexpr int32_t kWidth = 24;
constexpr int32_t kHeight = 16;
constexpr int32_t kFirstEntry = 100;

// Every entry a colour of its own, none of them grey.
TPVRGB EntryColour(int32_t i) {
  return MakeRGB(static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i * 11),
                 static_cast<uint8_t>(i * 91 + 40));
}

int32_t EntryAt(int32_t x, int32_t y) { return kFirstEntry + (x / 3 + y * 5 + x * y) % 4; }

// Made again for each save: a save that needs 24-bit pixels converts the attached picture.
void MakePicture(TPVBitmap& picture) {
  ASSERT_TRUE(picture.Allocate(kWidth, kHeight, pv8p));
  for (int32_t i = 0; i < 256; ++i) picture.SetPaletteColor(i, EntryColour(i));
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      picture.GetScanline(y)[x] = static_cast<uint8_t>(EntryAt(x, y));
}

class PalettePastTheDepth : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitIOUnit(); }
  static void TearDownTestSuite() { FinalizeIOUnit(); }
};

TEST_F(PalettePastTheDepth, EveryWriterKeepsThePicturesColours) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("pcxtoppm");
  CALMORA_REQUIRE_TOOL("tiffinfo");
  TPVBitmap expected(kWidth, kHeight, pv24RGB);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      reinterpret_cast<TPVRGB*>(expected.GetScanline(y))[x] = EntryColour(EntryAt(x, y));
  ScratchFolder folder("calmora-palette-past-depth");
  for (const std::string target : {"tif", "gif", "bmp", "png", "tga", "pcx"}) {
    SCOPED_TRACE(target);
    const std::string saved = folder.File("high_entries." + target);
    TPVBitmap picture;
    MakePicture(picture);
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture);
    io.Params->BitsPerSample = 4;
    io.Params->SamplesPerPixel = 1;
    io.SaveToFile(Wide(saved));
    ASSERT_FALSE(io.Aborting);
    if (target == "tif") {
      EXPECT_EQ(TiffinfoLine(saved, "Bits/Sample"), "4");
    }
    ExpectReadBackAs(saved, expected);
  }
}

}  // namespace
}  // namespace calmora::test

// A fax coding asked for a one-bit TIFF (TIFF_Compression 1 to 4) keeps the black and white
// output it needs: a picture of two other colours is written black and white (its darker colour
// black) with that coding, the record keeps the request, and so the black-and-white picture saved
// next on the same component is coded alike. Without a fax request the two colours stay a
// palette. tiffinfo names the coding; Pillow reads the pixels.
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

constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 24;
const TPVRGB kYellow = MakeRGB(255, 220, 0);
const TPVRGB kBlue = MakeRGB(20, 40, 160);
const TPVRGB kBlack = MakeRGB(0, 0, 0);
const TPVRGB kWhite = MakeRGB(255, 255, 255);

// A pattern of the two colours, the second where it marks.
void Paint(TPVBitmap& picture, TPVRGB first, TPVRGB second) {
  ASSERT_TRUE(picture.Allocate(kWidth, kHeight, pv24RGB));
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      reinterpret_cast<TPVRGB*>(picture.GetScanline(y))[x] =
          (x / 3 + y * 5 + x * y) % 3 == 0 ? second : first;
}

struct FaxCase {
  uint8_t Code;        // TIFF_Compression
  const char* Scheme;  // tiffinfo's name of the coding
};

const FaxCase kFaxCases[] = {
    {1, "CCITT RLE"},
    {2, "CCITT Group 3"},
    {3, "CCITT Group 3"},
    {4, "CCITT Group 4"},
};

class FaxRequestKept : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitIOUnit(); }
  static void TearDownTestSuite() { FinalizeIOUnit(); }
};

TEST_F(FaxRequestKept, TwoColoursAreCodedBlackAndWhiteAndTheNextSaveToo) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("tiffinfo");
  ScratchFolder folder("calmora-fax-request");
  TPVBitmap asBlackAndWhite, blackAndWhite;
  Paint(asBlackAndWhite, kWhite, kBlack);  // yellow is the lighter colour, blue the darker
  Paint(blackAndWhite, kBlack, kWhite);
  for (const FaxCase& fax : kFaxCases) {
    SCOPED_TRACE(fax.Code);
    TPVBitmap twoColours;
    Paint(twoColours, kYellow, kBlue);
    TPictavoIO io(nullptr);
    io.Params->BitsPerSample = 1;
    io.Params->SamplesPerPixel = 1;
    io.Params->TIFF_Compression = fax.Code;
    const struct {
      TPVBitmap* Picture;
      TPVBitmap* Expected;
      std::string Name;
    } saves[] = {{&twoColours, &asBlackAndWhite, "two_colours"},
                 {&blackAndWhite, &blackAndWhite, "black_and_white"}};
    for (const auto& save : saves) {
      SCOPED_TRACE(save.Name);
      const std::string saved = folder.File(save.Name + std::to_string(fax.Code) + ".tif");
      io.SetAttachedBitmap(save.Picture);
      io.SaveToFile(Wide(saved));
      ASSERT_FALSE(io.Aborting);
      EXPECT_EQ(int{io.Params->TIFF_Compression}, int{fax.Code});
      EXPECT_EQ(TiffinfoLine(saved, "Compression Scheme"), fax.Scheme);
      EXPECT_EQ(TiffinfoLine(saved, "Photometric Interpretation"), "min-is-white");
      ExpectReadBackAs(saved, *save.Expected);
    }
  }
}

TEST_F(FaxRequestKept, WithoutOneTwoColoursStayAPalette) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("tiffinfo");
  ScratchFolder folder("calmora-fax-request");
  TPVBitmap twoColours;
  Paint(twoColours, kYellow, kBlue);
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&twoColours);
  io.Params->BitsPerSample = 1;
  io.Params->SamplesPerPixel = 1;
  io.Params->TIFF_Compression = 0;
  const std::string saved = folder.File("two_colours.tif");
  io.SaveToFile(Wide(saved));
  ASSERT_FALSE(io.Aborting);
  EXPECT_EQ(TiffinfoLine(saved, "Compression Scheme"), "None");
  EXPECT_EQ(TiffinfoLine(saved, "Photometric Interpretation"), "palette color (RGB from colormap)");
  ExpectReadBackAs(saved, twoColours);
}

}  // namespace
}  // namespace calmora::test

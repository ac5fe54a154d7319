// Pictures of one or two colours saved through the I/O component as one-bit icons and read back
// by Pillow: black stays black and other colours stay themselves, in the icon's colour table.
// Transparent pixels need a black entry under their AND bits (a set AND bit over any other
// colour changes the screen instead of leaving it): where the darker colour is not black, such
// an icon is written black and white, the darker colour black.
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
const TPVRGB kBlack = MakeRGB(0, 0, 0);
const TPVRGB kWhite = MakeRGB(255, 255, 255);
const TPVRGB kRed = MakeRGB(255, 0, 0);
const TPVRGB kYellow = MakeRGB(255, 220, 0);
const TPVRGB kBlue = MakeRGB(20, 40, 160);

bool Marked(int32_t x, int32_t y) { return (x / 3 + y * 5 + x * y) % 3 == 0; }
bool Transparent(int32_t x, int32_t y) { return (x + 2 * y) % 7 == 0; }

struct IconCase {
  const char* Name;
  TPVRGB First, Second;  // the picture's colours: Second where a pixel is marked
  bool WithTransparency;
  TPVRGB ReadFirst, ReadSecond;  // the colours read back
};

const IconCase kIcons[] = {
    {"all_black", kBlack, kBlack, false, kBlack, kBlack},
    {"all_red", kRed, kRed, false, kRed, kRed},
    {"yellow_and_blue", kYellow, kBlue, false, kYellow, kBlue},
    {"red_and_black_transparent", kRed, kBlack, true, kRed, kBlack},
    {"yellow_and_blue_transparent", kYellow, kBlue, true, kWhite, kBlack},
};

class OneBitIcons : public ::testing::TestWithParam<IconCase> {
 protected:
  static void SetUpTestSuite() { InitIOUnit(); }
  static void TearDownTestSuite() { FinalizeIOUnit(); }
};

TEST_P(OneBitIcons, KeepThePicturesColours) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  const IconCase& icon = GetParam();
  TPVBitmap picture(kWidth, kHeight, pv24RGB), expected(kWidth, kHeight, pv24RGB);
  TPVBitmap* alpha = icon.WithTransparency ? picture.GetAlphaChannel() : nullptr;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool marked = Marked(x, y);
      reinterpret_cast<TPVRGB*>(picture.GetScanline(y))[x] = marked ? icon.Second : icon.First;
      const bool clear = alpha != nullptr && Transparent(x, y);
      if (alpha != nullptr) alpha->GetScanline(y)[x] = clear ? 0 : 255;
      // Pillow gives a transparent pixel the colour of its bits: black.
      reinterpret_cast<TPVRGB*>(expected.GetScanline(y))[x] =
          clear ? kBlack : marked ? icon.ReadSecond : icon.ReadFirst;
    }
  ScratchFolder folder("calmora-one-bit-icons");
  const std::string saved = folder.File(std::string(icon.Name) + ".ico");
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&picture);
  io.Params->ICO_Sizes = {};
  io.Params->ICO_Sizes[0] = {kWidth, kHeight};
  io.Params->ICO_BitCounts = {};
  io.Params->ICO_BitCounts[0] = 1;
  io.SaveToFile(Wide(saved));
  ASSERT_FALSE(io.Aborting);
  ExpectReadBackAs(saved, expected);
}

std::string CaseName(const ::testing::TestParamInfo<IconCase>& icon) { return icon.param.Name; }

INSTANTIATE_TEST_SUITE_P(Pictures, OneBitIcons, ::testing::ValuesIn(kIcons), CaseName);

}  // namespace
}  // namespace calmora::test

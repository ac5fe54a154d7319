// ChooseIndexedOutput and the survey behind it: black and white, grey or palette for each kind of
// picture at one bit and above, whether the output keeps every colour, the picture's own colours
// in order of first appearance, and which paletted pictures keep their indexes.
#include "imaging/proc/colors/indexed_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imaging/base/color_helpers.h"
#include "tests/imaging/proc/colors/color_tool_bitmaps.h"

namespace calmora {
namespace {

using test::FillRGB;

const TPVRGB kBlack = MakeRGB(0, 0, 0);
const TPVRGB kWhite = MakeRGB(255, 255, 255);
const TPVRGB kYellow = MakeRGB(255, 255, 0);
const TPVRGB kBlue = MakeRGB(0, 0, 255);

TPVRGB Grey(int level) {
  const auto v = static_cast<uint8_t>(level);
  return TPVRGB{v, v, v};
}

std::unique_ptr<TPVBitmap> Picture(const std::function<TPVRGB(int32_t, int32_t)>& color) {
  auto bitmap = std::make_unique<TPVBitmap>(16, 8, pv24RGB);
  FillRGB(*bitmap, color);
  return bitmap;
}

struct ChoiceCase {
  const char* Name;
  std::function<TPVRGB(int32_t, int32_t)> Color;
  int32_t Levels;
  TPVIndexedKind Kind;
  bool Exact;
  std::vector<TPVRGB> Colors;  // the own colours a palette keeps
};

TEST(ChooseIndexedOutput, EachKindOfPictureAtOneBitAndAbove) {
  using K = TPVIndexedKind;
  const auto chequer = [](TPVRGB a, TPVRGB b) {
    return [=](int32_t x, int32_t y) { return (x + y) % 2 ? b : a; };
  };
  const auto greyRamp = [](int32_t x, int32_t) { return Grey(17 * x); };  // 16 levels
  const auto colourful = [](int32_t x, int32_t y) {
    return MakeRGB(static_cast<uint8_t>(x * 15), static_cast<uint8_t>(y * 30), 7);
  };
  const ChoiceCase cases[] = {
      {"black and white", chequer(kBlack, kWhite), 2, K::Bilevel, true, {}},
      {"white only", [&](int32_t, int32_t) { return kWhite; }, 2, K::Bilevel, true, {}},
      {"black only", [&](int32_t, int32_t) { return kBlack; }, 2, K::Bilevel, true, {}},
      {"two colours", chequer(kYellow, kBlue), 2, K::Palette, true, {kYellow, kBlue}},
      {"one colour", [&](int32_t, int32_t) { return kBlue; }, 2, K::Palette, true, {kBlue}},
      {"two greys", chequer(Grey(30), Grey(200)), 2, K::Palette, true, {Grey(30), Grey(200)}},
      {"three colours at one bit", [](int32_t x, int32_t) { return Grey(x % 3 * 100); }, 2,
       K::Bilevel, false, {}},
      {"black and white at 16", chequer(kBlack, kWhite), 16, K::Grey, true, {}},
      {"greys on the ramp", greyRamp, 16, K::Grey, true, {}},
      {"greys off the ramp that fit", chequer(Grey(30), Grey(200)), 16, K::Palette, true,
       {Grey(30), Grey(200)}},
      {"more greys than the ramp", greyRamp, 4, K::Grey, false, {}},
      {"every grey at 256", [](int32_t x, int32_t y) { return Grey(x * 8 + y); }, 256, K::Grey,
       true, {}},
      {"colours that fit", chequer(kYellow, kBlue), 16, K::Palette, true, {kYellow, kBlue}},
      {"more colours than fit", colourful, 16, K::Palette, false, {}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto picture = Picture(c.Color);
    const TPVIndexedOutput output = ChooseIndexedOutput(*picture, c.Levels);
    EXPECT_EQ(output.Levels, c.Levels);
    EXPECT_EQ(output.Kind, c.Kind);
    EXPECT_EQ(output.Exact, c.Exact);
    EXPECT_EQ(output.OwnColors(), !c.Colors.empty());
    if (output.OwnColors()) {
      EXPECT_EQ(output.Survey.Colors, c.Colors);
    }
  }
}

TEST(ChooseIndexedOutput, OneBitAndPalettedPicturesKeepTheirOwnLayout) {
  TPVBitmap bits(9, 2, pv1g);
  bits.Fill(0);
  EXPECT_EQ(ChooseIndexedOutput(bits, 2).Kind, TPVIndexedKind::Bilevel);
  EXPECT_EQ(ChooseIndexedOutput(bits, 16).Kind, TPVIndexedKind::Grey);
  EXPECT_TRUE(ChooseIndexedOutput(bits, 16).Exact);

  // A pv8p picture is grey only with the ramp itself as its palette: its indexes are the levels.
  TPVBitmap indexed(4, 4, pv8p);
  indexed.Fill(0);
  for (int32_t i = 0; i < 256; ++i) indexed.SetPaletteColor(i, Grey(i));
  EXPECT_EQ(ChooseIndexedOutput(indexed, 256).Kind, TPVIndexedKind::Grey);
  indexed.SetPaletteColor(3, kBlue);
  EXPECT_EQ(ChooseIndexedOutput(indexed, 256).Kind, TPVIndexedKind::Palette);
  EXPECT_TRUE(ChooseIndexedOutput(indexed, 256).OwnIndexes);
  // At one bit its colours decide, as any picture's: all of index 0, black.
  EXPECT_EQ(ChooseIndexedOutput(indexed, 2).Kind, TPVIndexedKind::Bilevel);
}

// A pv8p picture whose palette is longer than the entries the file holds is chosen for by the
// colours its pixels use: its own colours when they fit, the ramp for greys on it or for more
// greys than it holds, its indexes (into its first entries) for more colours than fit.
TEST(ChooseIndexedOutput, APaletteLongerThanTheDepthGoesByTheColoursUsed) {
  using K = TPVIndexedKind;
  struct UsedCase {
    const char* Name;
    std::function<int32_t(int32_t, int32_t)> Entry;  // the index of pixel x, y
    TPVIndexedKind Kind;
    bool GreyRamp, OwnIndexes, Exact;
  };
  const UsedCase cases[] = {
      {"four high entries", [](int32_t x, int32_t) { return 100 + x % 4; }, K::Palette, false,
       false, true},
      {"greys on the ramp", [](int32_t x, int32_t) { return 200 + x % 2; }, K::Grey, true, false,
       true},
      {"every entry", [](int32_t x, int32_t y) { return x * 8 + y; }, K::Palette, false, true,
       false},
  };
  for (const UsedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPVBitmap indexed(16, 8, pv8p);
    for (int32_t i = 0; i < 256; ++i)
      indexed.SetPaletteColor(i, i >= 200 ? Grey((i - 200) * 255) : MakeRGB(uint8_t(i), 40, 90));
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 16; ++x) indexed.GetScanline(y)[x] = uint8_t(c.Entry(x, y));
    const TPVIndexedOutput output = ChooseIndexedOutput(indexed, 16);
    EXPECT_EQ(output.Kind, c.Kind);
    EXPECT_EQ(output.GreyRamp, c.GreyRamp);
    EXPECT_EQ(output.OwnIndexes, c.OwnIndexes);
    EXPECT_EQ(output.Exact, c.Exact);
  }
}

// Greys past the levels do not end the survey of a colour picture's format: a colour in the
// last pixel still makes the picture colour (a palette, not the grey ramp).
TEST(SurveyColors, AColourAfterTooManyGreysStillCounts) {
  auto picture = Picture([](int32_t x, int32_t y) {
    return x == 15 && y == 7 ? kYellow : Grey(x * 16 + y);
  });
  const TPVColorSurvey survey = SurveyColors(*picture, 4);
  EXPECT_TRUE(survey.Read);
  EXPECT_TRUE(survey.TooMany);
  EXPECT_FALSE(survey.Grey);
  EXPECT_TRUE(survey.Colors.empty());
  EXPECT_EQ(ChooseIndexedOutput(*picture, 4).Kind, TPVIndexedKind::Palette);
}

// Past too many greys the rest of each row is checked in blocks of pixels: one channel off in
// any pixel, in a block or in the row's tail, in the row where the colours ran over or a later
// one, makes the picture colour.
TEST(SurveyColors, OneChannelOffAnywhereIsSeen) {
  constexpr int32_t kWidth = 40;  // two blocks of 16 pixels and a tail
  for (int32_t row = 0; row < 2; ++row)
    for (int32_t at = 0; at < kWidth; ++at)
      for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(testing::Message() << row << " " << at << " " << channel);
        TPVBitmap picture(kWidth, 2, pv24RGB);
        FillRGB(picture, [&](int32_t x, int32_t y) {
          TPVRGB c = y == 0 ? Grey(x * 5) : Grey(9);
          if (y == row && x == at) (channel == 0 ? c.b : channel == 1 ? c.g : c.r) ^= 1;
          return c;
        });
        EXPECT_FALSE(SurveyColors(picture, 4).Grey);
      }
  TPVBitmap grey(kWidth, 2, pv24RGB);
  FillRGB(grey, [](int32_t x, int32_t y) { return Grey(y == 0 ? x * 5 : 9); });
  EXPECT_TRUE(SurveyColors(grey, 4).Grey);
}

}  // namespace
}  // namespace calmora

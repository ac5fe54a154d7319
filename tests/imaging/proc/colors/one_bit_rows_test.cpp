// OneBitRows: for each kind of picture, the bits and the two colours a one-bit file stores, with
// the picture's own colours or black and white only.
#include "imaging/proc/colors/one_bit_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imaging/base/color_helpers.h"
#include "tests/imaging/proc/colors/color_tool_bitmaps.h"

namespace calmora {
namespace {

using test::BitAt;
using test::FillRGB;

const TPVRGB kBlack = MakeRGB(0, 0, 0);
const TPVRGB kWhite = MakeRGB(255, 255, 255);
const TPVRGB kYellow = MakeRGB(255, 255, 0);
const TPVRGB kBlue = MakeRGB(0, 0, 255);
const TPVRGB kNavy = MakeRGB(0, 0, 90);

bool Marked(int32_t x, int32_t y) { return (x + 2 * y) % 3 == 0; }

struct RowsCase {
  const char* Name;
  TPVRGB Marked, Other;  // the picture's colours
  TPVOneBitColors Wanted;
  bool OwnColors;
  TPVRGB Color0, Color1;     // what clear and set bits stand for
  bool MarkedBit, OtherBit;  // the bits of the two kinds of pixel
};

TEST(OneBitRows, EachPictureOfOneOrTwoColours) {
  using W = TPVOneBitColors;
  const RowsCase cases[] = {
      {"black and white", kBlack, kWhite, W::Own, false, kBlack, kWhite, false, true},
      {"black only", kBlack, kBlack, W::Own, false, kBlack, kWhite, false, false},
      {"white only", kWhite, kWhite, W::Own, false, kBlack, kWhite, true, true},
      {"blue only", kBlue, kBlue, W::Own, true, kBlue, kBlue, false, false},
      {"two colours, the darker clear", kYellow, kBlue, W::Own, true, kBlue, kYellow, true,
       false},
      {"two colours as black and white", kYellow, kBlue, W::BlackAndWhite, false, kBlack, kWhite,
       true, false},
      {"a light colour as white", kYellow, kYellow, W::BlackAndWhite, false, kBlack, kWhite, true,
       true},
      {"a dark colour as black", kNavy, kNavy, W::BlackAndWhite, false, kBlack, kWhite, false,
       false},
      {"black only as black and white", kBlack, kBlack, W::BlackAndWhite, false, kBlack, kWhite,
       false, false},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPVBitmap picture(11, 5, pv24RGB);
    FillRGB(picture, [&](int32_t x, int32_t y) { return Marked(x, y) ? c.Marked : c.Other; });
    const TPVOneBitRows rows = OneBitRows(picture, c.Wanted);
    ASSERT_NE(rows.Bits, nullptr);
    ASSERT_EQ(rows.Bits->GetPixelFormat(), pv1g);
    EXPECT_EQ(rows.OwnColors, c.OwnColors);
    EXPECT_EQ(rows.Colors[0], c.Color0);
    EXPECT_EQ(rows.Colors[1], c.Color1);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 11; ++x)
        ASSERT_EQ(BitAt(*rows.Bits, x, y), Marked(x, y) ? c.MarkedBit : c.OtherBit)
            << x << "," << y;
  }
}

// A pv1g picture is its own rows; a picture of more colours is reduced to black and white by its
// own conversion.
TEST(OneBitRows, OneBitPicturesAndManyColours) {
  TPVBitmap bits(9, 2, pv1g);
  bits.Fill(0);
  const TPVOneBitRows own = OneBitRows(bits);
  EXPECT_EQ(own.Bits, &bits);
  EXPECT_EQ(own.Made, nullptr);
  EXPECT_FALSE(own.OwnColors);

  TPVBitmap greys(9, 2, pv24RGB);
  FillRGB(greys, [](int32_t x, int32_t) {
    const auto level = static_cast<uint8_t>(x * 30);
    return TPVRGB{level, level, level};
  });
  TPVBitmap expected;
  ASSERT_TRUE(expected.Assign(&greys));
  ASSERT_TRUE(expected.SetPixelFormat(pv1g));
  const TPVOneBitRows reduced = OneBitRows(greys);
  ASSERT_NE(reduced.Bits, nullptr);
  EXPECT_FALSE(reduced.OwnColors);
  EXPECT_EQ(reduced.Colors[0], kBlack);
  EXPECT_EQ(reduced.Colors[1], kWhite);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 9; ++x)
      EXPECT_EQ(BitAt(*reduced.Bits, x, y), BitAt(expected, x, y)) << x << "," << y;
  EXPECT_EQ(greys.GetPixelFormat(), pv24RGB);  // only read
}

}  // namespace
}  // namespace calmora

// TPVIndexedRows: the entries every pixel of a row gets in each format, through the choice: a
// paletted picture's own indexes where its palette fits, its colours where the palette is
// longer than the entries, the ramp's entries for greys, the nearest entry for the rest.
#include "imaging/proc/colors/indexed_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/base/color_helpers.h"
#include "tests/imaging/proc/colors/color_tool_bitmaps.h"

namespace calmora {
namespace {

using test::FillRGB;

TPVRGB EntryColour(int32_t i) {
  return MakeRGB(static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i * 11),
                 static_cast<uint8_t>(i * 91 + 40));
}

void MakePaletted(TPVBitmap& picture, int32_t first) {
  ASSERT_TRUE(picture.Allocate(8, 3, pv8p));
  for (int32_t i = 0; i < 256; ++i) picture.SetPaletteColor(i, EntryColour(i));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 8; ++x) picture.GetScanline(y)[x] = static_cast<uint8_t>(first + x % 4);
}

std::vector<uint8_t> RowOf(TPVIndexedRows& rows, int32_t y, int32_t width) {
  std::vector<uint8_t> indexes(static_cast<size_t>(width), 0xEE);
  EXPECT_TRUE(rows.Row(y, indexes.data()));
  return indexes;
}

// Entries past the 16 a 4-bit file holds: the four colours used become the palette, in order.
TEST(IndexedRows, PalettedPixelsPastTheEntriesTakeTheirColours) {
  TPVBitmap picture;
  MakePaletted(picture, 100);
  TPVIndexedRows rows(picture, 16);
  EXPECT_FALSE(rows.Grey());
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(rows.Palette()[i], EntryColour(100 + i)) << i;
  EXPECT_EQ(RowOf(rows, 2, 8), (std::vector<uint8_t>{0, 1, 2, 3, 0, 1, 2, 3}));
}

// A palette that fits keeps the picture's indexes.
TEST(IndexedRows, APaletteThatFitsKeepsItsIndexes) {
  TPVBitmap picture;
  MakePaletted(picture, 100);
  TPVIndexedRows rows(picture, 256);
  EXPECT_TRUE(rows.Output().OwnIndexes);
  EXPECT_EQ(rows.Palette()[101], EntryColour(101));
  EXPECT_EQ(RowOf(rows, 0, 8), (std::vector<uint8_t>{100, 101, 102, 103, 100, 101, 102, 103}));
}

// Greys of every level, one byte or three a pixel, take the nearest entry of the 16-entry ramp;
// a pv1g picture's bits are black and white.
TEST(IndexedRows, GreysTakeTheRampsNearestEntry) {
  TPVBitmap grey(256, 1, pv8g), colour(256, 1, pv24RGB);
  for (int32_t x = 0; x < 256; ++x) grey.GetScanline(0)[x] = static_cast<uint8_t>(x);
  FillRGB(colour, [](int32_t x, int32_t) {
    const auto level = static_cast<uint8_t>(x);
    return TPVRGB{level, level, level};
  });
  for (TPVBitmap* picture : {&grey, &colour}) {
    TPVIndexedRows rows(*picture, 16);
    EXPECT_TRUE(rows.Grey());
    const std::vector<uint8_t> indexes = RowOf(rows, 0, 256);
    for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(indexes[x], (x + 8) / 17) << x;
  }
  TPVBitmap bits(10, 1, pv1g);
  bits.Fill(0);
  bits.GetScanline(0)[0] = 0xA0;
  TPVIndexedRows rows(bits, 4);
  EXPECT_EQ(RowOf(rows, 0, 10), (std::vector<uint8_t>{3, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
}

// More colours than the entries: the quantiser's entries, each pixel the index it gives.
TEST(IndexedRows, ManyColoursTakeTheQuantisersEntries) {
  TPVBitmap picture(64, 4, pv24RGB);
  FillRGB(picture, [](int32_t x, int32_t y) {
    return MakeRGB(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 60), 30);
  });
  TPVIndexedRows rows(picture, 16);
  EXPECT_FALSE(rows.Grey());
  for (int32_t y = 0; y < 4; ++y) {
    const std::vector<uint8_t> indexes = RowOf(rows, y, 64);
    for (int32_t x = 0; x < 64; ++x) {
      ASSERT_LT(indexes[x], 16);
      ASSERT_EQ(indexes[x], rows.Quantizer().RGBIndex(test::RGBAt(picture, x, y)));
    }
  }
}

}  // namespace
}  // namespace calmora

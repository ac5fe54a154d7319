// The CCITT row decoders on hand-made code streams: plain rows, EOLs with and without fill,
// makeup runs past the width, every two-dimensional mode, uncompressed mode, data that ends
// mid-row and codes that are not there. Each case runs in both fill orders into a row buffer of
// exactly its size, so a write past the row is a sanitizer report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/codecs/tiff/ccitt_codec.h"
#include "tests/imaging/codecs/tiff/ccitt_test_files.h"

namespace calmora {
namespace {

using test::StreamBytes;

class CCITTDecode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildCCITTDecodeTrees(); }
  static void TearDownTestSuite() { FreeCCITTDecodeTrees(); }
};

// '1' white, '0' black, as the decoders deliver them.
std::vector<uint8_t> PackedRow(const std::string& pixels) {
  std::vector<uint8_t> row((pixels.size() + 7) / 8, 0);
  for (size_t x = 0; x < pixels.size(); ++x)
    if (pixels[x] == '1') row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
  return row;
}

std::string Pixels(const std::vector<uint8_t>& row, int32_t width) {
  std::string text;
  for (int32_t x = 0; x < width; ++x) text += ((row[x / 8] >> (7 - x % 8)) & 1) ? '1' : '0';
  return text;
}

struct Case1D {
  const char* Name;
  std::string Bits;
  int64_t BitPos;
  std::string Row;  // expected; its length is the width
  int64_t End;      // expected bit position after the row
};

// White 4, black 4, white 8: the row most cases decode.
const std::string kRow16 = "1011" "011" "10011";
const std::string kPixels16 = "1111000011111111";
const std::string kEOL = "000000000001";

const Case1D k1DCases[] = {
    {"plain", kRow16, 0, kPixels16, 12},
    {"opens_with_eol", kEOL + kRow16, 0, kPixels16, 24},
    {"eol_after_20_fill_zeros", std::string(20, '0') + kEOL + kRow16, 0, kPixels16, 44},
    {"eol_after_20_fill_zeros_unaligned", "101" + std::string(20, '0') + kEOL + kRow16, 3,
     kPixels16, 47},
    // More fill than the table knows: the zeros are skipped bit by bit, then the EOL is seen.
    {"eol_after_21_fill_zeros", std::string(21, '0') + kEOL + kRow16, 0, kPixels16, 45},
    {"opens_with_two_eols", kEOL + kEOL + kRow16, 0, kPixels16, 36},
    {"code_without_pixels", "1011" "000000001" "011" "10011", 0, kPixels16, 21},
    {"white_makeup_past_the_width", "11011" "00110101", 0, "1111111111", 13},
    {"black_makeup_past_the_width", "0111" "0000001111" "0000110111", 0, "1100000000", 24},
    {"eol_while_black_paints_the_rest", "1011" + kEOL, 0, "1111000000000000", 16},
    {"data_ends_while_black", "1011", 0, "1111000000000000", 8},
    {"data_ends_while_white", "1011" "011", 0, "1111000011111111", 8},
    {"empty_data", "", 0, "11111111111", 0},
};

TEST_F(CCITTDecode, OneDimensionalRows) {
  for (const Case1D& c : k1DCases)
    for (int32_t fill : {1, 2}) {
      SCOPED_TRACE(std::string(c.Name) + " fill " + std::to_string(fill));
      const std::vector<uint8_t> data = StreamBytes(c.Bits, fill);
      const int32_t width = static_cast<int32_t>(c.Row.size());
      std::vector<uint8_t> row((width + 7) / 8, 0x5A);
      EXPECT_EQ(DecodeCCITTRow1D(row.data(), data.data(), data.size(), width, c.BitPos, fill),
                c.End);
      EXPECT_EQ(Pixels(row, width), c.Row);
    }
}

TEST_F(CCITTDecode, ByteAlignedRowsAnswerTheBytesUsed) {
  const std::vector<uint8_t> data = StreamBytes(kRow16 + "0000" + "0111" "0000111", 1);
  std::vector<uint8_t> row(2);
  EXPECT_EQ(DecodeCCITTRowRLE(row.data(), data.data(), data.size(), 16, 1), 2);
  EXPECT_EQ(Pixels(row, 16), kPixels16);
  // The second row (white 2, black 12, then the data ends) reads to the end of the data and
  // no further.
  EXPECT_EQ(DecodeCCITTRowRLE(row.data(), data.data() + 2, data.size() - 2, 16, 1), 2);
  EXPECT_EQ(Pixels(row, 16), "1100000000000011");
}

TEST_F(CCITTDecode, RunsPast2560MakeA5200PixelRow) {
  // White 2561 = makeup 2560 + 1; black 2639 = makeup 2560 + makeup 64 + 15.
  const std::string bits = "000000011111" "000111" "000000011111" "0000001111" "000011000";
  for (int32_t fill : {1, 2}) {
    const std::vector<uint8_t> data = StreamBytes(bits, fill);
    std::vector<uint8_t> row(650);
    EXPECT_EQ(DecodeCCITTRow1D(row.data(), data.data(), data.size(), 5200, 0, fill), 49);
    EXPECT_EQ(Pixels(row, 5200), std::string(2561, '1') + std::string(2639, '0'));
  }
}

struct Case2D {
  const char* Name;
  std::string Ref;
  std::string Bits;
  bool FillBeforeEOL;
  std::string Row;
  int64_t End;
};

const std::string kWhite16(16, '1');

const Case2D k2DCases[] = {
    {"v0_on_white", kWhite16, "1", false, kWhite16, 1},
    {"horizontal", kWhite16, "001" "1011" "011" "1", false, kPixels16, 11},
    {"horizontal_run_clamped", kWhite16, "001" "00111" "00001101000", false,
     "1111111111000000", 19},
    // No white code where a run must be: nothing painted, a0 kept at 4 (the VL1 after it ends
    // the black at b1 - 1 = 15), the search going on one bit after the bad spot.
    {"horizontal_without_a_code", "1111000000000000", "1" "001" + std::string(37, '0') + "010",
     false, "1111000000000001", 48},
    {"pass_while_white", "1111000011111111", "0001" "1", false, kWhite16, 5},
    {"vl2_pass_v0_while_black", "1111000011110000", "000010" "0001" "1", false,
     "1100000000000000", 11},
    {"vr3", "1111000011111111", "1" "0000011" "1", false, "1111000000011111", 9},
    {"eol_tag_1_row_is_one_dimensional", kWhite16, kEOL + "1" + kRow16, true, kPixels16, 25},
    {"fill_then_eol_tag_0", kWhite16, "0000" + kEOL + "0" "1", true, kWhite16, 18},
    // An EOL after pixels belongs to the next row: black to the end, the position before it.
    {"eol_ends_the_row", "1111000011111111", "1" + kEOL, false, "1111000000000000", 1},
    {"data_ends_mid_row", "1111000011111111", "1", false, kWhite16, 8},
    {"uncompressed_mode", kWhite16,
     "0000001111" "1" "00001" "000001" "00000001" "1" "1", false, "0111101111110000", 32},
    {"twelve_zeros_skipped", kWhite16, std::string(12, '0') + "1", false, kWhite16, 13},
};

TEST_F(CCITTDecode, TwoDimensionalRows) {
  for (const Case2D& c : k2DCases)
    for (int32_t fill : {1, 2}) {
      SCOPED_TRACE(std::string(c.Name) + " fill " + std::to_string(fill));
      const std::vector<uint8_t> data = StreamBytes(c.Bits, fill);
      const int32_t width = static_cast<int32_t>(c.Row.size());
      std::vector<uint8_t> ref = PackedRow(c.Ref);
      std::vector<uint8_t> row((width + 7) / 8, 0x5A);
      EXPECT_EQ(DecodeCCITTRow2D(row.data(), data.data(), data.size(), width, ref.data(), 0,
                                 fill, c.FillBeforeEOL),
                c.End);
      EXPECT_EQ(Pixels(row, width), c.Row);
      EXPECT_EQ(Pixels(ref, width), c.Row) << "the reference row follows the decoded row";
    }
}

TEST_F(CCITTDecode, DataEndingWithFillEndsTheRowAsAnEOL) {
  // With fill allowed, zeros to the end of the data count as fill before an EOL: the black
  // run started by V0 reaches the end of the row, and the position goes back before the fill.
  const std::vector<uint8_t> data = StreamBytes("1", 1);
  std::vector<uint8_t> ref = PackedRow("1111000011111111");
  std::vector<uint8_t> row(2);
  EXPECT_EQ(DecodeCCITTRow2D(row.data(), data.data(), data.size(), 16, ref.data(), 0, 1, true), 1);
  EXPECT_EQ(Pixels(row, 16), "1111000000000000");
}

TEST_F(CCITTDecode, RowsAfterTheLastEndAtTheEndOfTheData) {
  // Rows asked for past the end of a strip meet only EOLs and padding: each call returns
  // white, within the data, and the position comes to rest at its end.
  const std::vector<uint8_t> data = StreamBytes(kEOL + kEOL + kEOL, 1);  // 36 bits in 5 bytes
  std::vector<uint8_t> ref(2, 0xFF), row(2, 0);
  EXPECT_EQ(DecodeCCITTRow1D(row.data(), data.data(), data.size(), 16, 0, 1), 40);
  EXPECT_EQ(Pixels(row, 16), kWhite16);
  int64_t pos = 0;
  for (int32_t i = 0; i < 3; ++i) {
    pos = DecodeCCITTRow2D(row.data(), data.data(), data.size(), 16, ref.data(), pos, 1, true);
    EXPECT_EQ(pos, 40);
    EXPECT_EQ(Pixels(row, 16), kWhite16);
  }
}

TEST_F(CCITTDecode, NoDecoderWalksMissingTrees) {
  FreeCCITTDecodeTrees();
  const std::vector<uint8_t> data = StreamBytes(kRow16, 1);
  std::vector<uint8_t> row(2, 0), ref(2, 0);
  EXPECT_EQ(DecodeCCITTRow1D(row.data(), data.data(), data.size(), 16, 0, 1), 16);
  EXPECT_EQ(Pixels(row, 16), kWhite16);
  EXPECT_EQ(DecodeCCITTRowRLE(row.data(), data.data(), data.size(), 16, 1), 2);
  EXPECT_EQ(DecodeCCITTRow2D(row.data(), data.data(), data.size(), 16, ref.data(), 0, 1, false),
            16);
  EXPECT_EQ(Pixels(ref, 16), kWhite16);
  BuildCCITTDecodeTrees();
}

TEST_F(CCITTDecode, NothingToDecode) {
  std::vector<uint8_t> row(1, 0x5A), ref(1, 0xFF);
  const uint8_t byte = 0xFF;
  EXPECT_EQ(DecodeCCITTRow1D(row.data(), &byte, 1, 0, 5, 1), 5);
  EXPECT_EQ(DecodeCCITTRowRLE(row.data(), &byte, 1, -3, 1), 0);
  EXPECT_EQ(DecodeCCITTRow2D(row.data(), &byte, 1, 0, ref.data(), 3, 1, false), 3);
  EXPECT_EQ(row[0], 0x5A);
  EXPECT_EQ(DecodeCCITTRow1D(nullptr, &byte, 1, 8, 0, 1), 0);
  // A null reference row is taken as white.
  const std::vector<uint8_t> data = StreamBytes("1", 1);
  EXPECT_EQ(DecodeCCITTRow2D(row.data(), data.data(), 1, 8, nullptr, 0, 1, false), 1);
  EXPECT_EQ(row[0], 0xFF);
}

}  // namespace
}  // namespace calmora

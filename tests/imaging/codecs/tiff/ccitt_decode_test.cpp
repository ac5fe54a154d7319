// The CCITT row decoders on hand-made code streams: plain rows, EOLs with and without fill,
// makeup runs past the width, every two-dimensional mode, uncompressed mode, data that ends
// mid-row and codes that are not there. Each case runs in both fill orders into a row buffer of
// exactly its size, so a write past the row is a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "imaging/codecs/tiff/ccitt_codec.h"
#include "tests/imaging/codecs/tiff/ccitt_test_files.h"

namespace calmora {
namespace {

using test::StreamBytes;

class CCITTDecode : public test::CCITTTreesTest {};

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

// Rows repeating the one above, each with more changes than a 32-bit window has V0 codes,
// then rows that move and differ: the page comes back as coded.
TEST_F(CCITTDecode, RepeatedRowsOfManyChangesComeBackAsCoded) {
  for (int32_t fill : {1, 2}) {
    SCOPED_TRACE("fill " + std::to_string(fill));
    const int32_t width = 203;
    const size_t rowBytes = (width + 7) / 8;
    // Coded rows: 1 black. Stripes of three, the same stripes a pixel on, then others.
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < 12; ++y) {
      std::vector<uint8_t> row(rowBytes, 0);
      const int32_t shift = y < 5 ? 0 : y < 8 ? 1 : y % 3;
      const int32_t period = y < 10 ? 6 : 10;
      for (int32_t x = 0; x < width; ++x)
        if ((x + shift) % period < 3) row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
      rows.push_back(row);
    }
    std::vector<uint8_t> coded(rows.size() * width * 4, 0);
    int64_t bitPos = 0;
    std::vector<uint8_t> above((width + 31) / 32 * 4, 0);
    for (const std::vector<uint8_t>& row : rows) {
      EncodeCCITTRow2DCodes(row.data(), above.data(), coded.data(), bitPos, width, fill);
      std::copy(row.begin(), row.end(), above.begin());
    }
    std::vector<uint8_t> ref(rowBytes, 0xFF);
    int64_t pos = 0;
    for (size_t y = 0; y < rows.size(); ++y) {
      SCOPED_TRACE("row " + std::to_string(y));
      std::vector<uint8_t> row(rowBytes);
      pos = DecodeCCITTRow2D(row.data(), coded.data(), static_cast<int64_t>(coded.size()), width,
                             ref.data(), pos, fill, false);
      std::vector<uint8_t> expected = rows[y];
      for (uint8_t& b : expected) b = static_cast<uint8_t>(~b);
      if (width % 8 != 0) {  // the bits after the last pixel are not compared
        row.back() |= static_cast<uint8_t>(0xFFu >> (width % 8));
        expected.back() |= static_cast<uint8_t>(0xFFu >> (width % 8));
      }
      EXPECT_EQ(row, expected);
    }
    EXPECT_EQ(pos, bitPos);
  }
}

// The same reference bytes at another width end the row at that width: V0 codes against a
// white row go to its right edge, and no further codes are read.
TEST_F(CCITTDecode, WhiteReferenceBytesEndTheRowAtItsOwnWidth) {
  const std::vector<uint8_t> data = StreamBytes("11111111", 1);
  for (int32_t width : {197, 200, 197}) {
    SCOPED_TRACE("width " + std::to_string(width));
    std::vector<uint8_t> ref(25, 0xFF);
    std::vector<uint8_t> row(25, 0);
    EXPECT_EQ(DecodeCCITTRow2D(row.data(), data.data(), static_cast<int64_t>(data.size()), width,
                               ref.data(), 0, 1, false),
              1);
    EXPECT_EQ(Pixels(row, width), std::string(width, '1'));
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

// Random bytes in every decoder, in buffers of exactly their size: rows end within the data,
// answers never go back or past the end, and the reference row follows the decoded row.
TEST_F(CCITTDecode, RandomDataStaysWithinItsBuffers) {
  std::mt19937 random(2024);
  for (int32_t trial = 0; trial < 3000; ++trial) {
    const int32_t width = 1 + static_cast<int32_t>(random() % 120);
    std::vector<uint8_t> data(random() % 48);
    const uint32_t style = random() % 3;  // random, mostly zeros, mostly ones
    for (uint8_t& b : data)
      b = style == 0 ? static_cast<uint8_t>(random())
                     : static_cast<uint8_t>((style == 1 ? 0x00 : 0xFF) ^ (1u << (random() % 8)));
    const int64_t length = static_cast<int64_t>(data.size());
    const int32_t fill = 1 + static_cast<int32_t>(random() % 2);
    std::vector<uint8_t> ref((width + 7) / 8, 0xFF);
    int64_t pos1 = 0, pos2 = 0, bytePos = 0;
    for (int32_t y = 0; y < 12; ++y) {
      std::vector<uint8_t> row((width + 7) / 8);
      const int64_t next1 = DecodeCCITTRow1D(row.data(), data.data(), length, width, pos1, fill);
      ASSERT_GE(next1, pos1);
      ASSERT_LE(next1, std::max(pos1, length * 8));
      pos1 = next1;
      const int64_t next2 = DecodeCCITTRow2D(row.data(), data.data(), length, width, ref.data(),
                                             pos2, fill, (trial & 1) != 0);
      ASSERT_GE(next2, pos2);
      ASSERT_LE(next2, std::max(pos2, length * 8));
      ASSERT_EQ(row, ref);
      pos2 = next2;
      const int64_t used = DecodeCCITTRowRLE(row.data(), data.data() + bytePos, length - bytePos,
                                             width, fill);
      ASSERT_GE(used, 0);
      ASSERT_LE(used, length - bytePos);
      bytePos += used;
    }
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

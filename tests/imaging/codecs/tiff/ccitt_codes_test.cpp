// The CCITT codec's tables, decode trees and bit access: every code is found again at every bit
// offset in both fill orders, the trees can be missing without harm, and the row helpers agree
// with a pixel-by-pixel model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "imaging/base/row_bits.h"
#include "imaging/codecs/tiff/ccitt_codec.h"
#include "tests/imaging/codecs/tiff/ccitt_test_files.h"

namespace calmora {
namespace {

using test::StreamBytes;

// The decode trees are global and shared by every test in this suite: they are built once before
// the first test and freed after the last, so any test that frees them has to build them again
// before it ends.
class CCITTCodes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildCCITTDecodeTrees(); }
  static void TearDownTestSuite() { FreeCCITTDecodeTrees(); }
};

// Spells the low `Length` bits of `Code` from the most significant one down, so Code 0b0111 with
// Length 4 gives "0111". A Length of 0 gives an empty string.
std::string CodeBits(const TCCITTCode& code) {
  std::string bits;
  for (int32_t k = code.Length - 1; k >= 0; --k) bits += ((code.Code >> k) & 1) ? '1' : '0';
  return bits;
}

// Entries 64 to 103 are makeup runs in steps of 64: entry 64 is 64 and entry 103 is (103 - 63) *
// 64 = 2560. Entry 104 is checked only by its bits, not its Run.
TEST_F(CCITTCodes, RunTablesHoldTheirRunsInOrder) {
  for (int32_t color : {kCCITTWhite, kCCITTBlack}) {
    const TCCITTCode* codes = CCITTRunCodes(color);
    for (int32_t j = 0; j < 64; ++j) EXPECT_EQ(codes[j].Run, j);
    for (int32_t j = 64; j < 104; ++j) EXPECT_EQ(codes[j].Run, (j - 63) * 64);
    EXPECT_EQ(CodeBits(codes[104]), "000000000001");
    // Entries 105 to 107 have Run -1 and are 8, 9 and 10 zeros followed by a one.
    for (int32_t j = 105; j < 108; ++j) {
      EXPECT_EQ(codes[j].Run, -1);
      EXPECT_EQ(CodeBits(codes[j]), std::string(j - 105 + 8, '0') + "1");
    }
    // Entries 108 to 127 have Run -3 and are 12 to 31 zeros followed by a one. For example, j =
    // 108 gives 11 + 1 = 12 zeros, and entry 127 is 32 bits long.
    for (int32_t j = 108; j < 128; ++j) {
      EXPECT_EQ(codes[j].Run, -3);
      EXPECT_EQ(CodeBits(codes[j]), std::string(11 + j - 107, '0') + "1");
    }
  }
  // The extended makeup codes are the same for both colours.
  for (int32_t j = 91; j < 104; ++j)
    EXPECT_EQ(CodeBits(kCCITTWhiteRunCodes[j]), CodeBits(kCCITTBlackRunCodes[j]));
  // A few codes checked against the recommendation's tables by hand.
  EXPECT_EQ(CodeBits(kCCITTWhiteRunCodes[0]), "00110101");
  EXPECT_EQ(CodeBits(kCCITTWhiteRunCodes[63]), "00110100");
  // Index 90 holds the makeup run (90 - 63) * 64.
  EXPECT_EQ(CodeBits(kCCITTWhiteRunCodes[63 + 27]), "010011011");  // 1728
  EXPECT_EQ(CodeBits(kCCITTBlackRunCodes[0]), "0000110111");
  EXPECT_EQ(CodeBits(kCCITTBlackRunCodes[2]), "11");
  EXPECT_EQ(CodeBits(kCCITTBlackRunCodes[63 + 1]), "0000001111");  // 64
  EXPECT_EQ(CodeBits(kCCITTBlackRunCodes[103]), "000000011111");   // 2560
}

// `rfind(x, 0)` returns 0 only when codes[j] starts with codes[i]. Checking every ordered pair
// therefore proves that no code is a prefix of another and that no two codes are equal, so a walk
// down the tree can stop at exactly one entry.
TEST_F(CCITTCodes, RunCodesArePrefixFree) {
  for (int32_t color : {kCCITTWhite, kCCITTBlack}) {
    const TCCITTCode* codes = CCITTRunCodes(color);
    for (int32_t i = 0; i < kCCITTRunCodeCount; ++i)
      for (int32_t j = 0; j < kCCITTRunCodeCount; ++j) {
        if (i == j) continue;
        EXPECT_NE(CodeBits(codes[j]).rfind(CodeBits(codes[i]), 0), 0u) << color << " " << i;
      }
  }
}

// Every code, behind a lead of `offset` ones and followed by ones, decodes to its own entry.
TEST_F(CCITTCodes, EveryRunCodeDecodesAtEveryOffsetAndFillOrder) {
  for (int32_t fill : {1, 2})
    for (int32_t color : {kCCITTWhite, kCCITTBlack})
      for (int32_t j = 0; j < kCCITTRunCodeCount; ++j)
        for (int32_t offset = 0; offset < 8; ++offset) {
          // The leading ones must be skipped through `offset`, and the trailing ones make sure the
          // decoder stops at the code's own length instead of reading on. The result is the table
          // index, not the run length.
          const std::string bits =
              std::string(offset, '1') + CodeBits(CCITTRunCodes(color)[j]) + "11111111";
          const std::vector<uint8_t> data = StreamBytes(bits, fill);
          ASSERT_EQ(DecodeCCITTRunCode(data.data(), data.size(), offset, fill, color), j)
              << "fill " << fill << " colour " << color << " entry " << j << " at " << offset;
        }
}

// Index 0 is left out of the loop. Here the lead before each code is zeros, and a final one
// follows the code.
TEST_F(CCITTCodes, ModeCodesDecodeToTheirIndex) {
  for (int32_t fill : {1, 2})
    for (int32_t i = 1; i < kCCITTModeCodeCount; ++i)
      for (int32_t offset = 0; offset < 8; ++offset) {
        const std::string bits = std::string(offset, '0') + CodeBits(kCCITTModeCodes[i]) + "1";
        const std::vector<uint8_t> data = StreamBytes(bits, fill);
        EXPECT_EQ(DecodeCCITTModeCode(data.data(), data.size(), offset, fill), i) << i;
      }
  const std::vector<uint8_t> zeros(4, 0);
  // 32 zero bits match no mode code and give 0, the index the loop above skips.
  EXPECT_EQ(DecodeCCITTModeCode(zeros.data(), zeros.size(), 0, 1), 0);
  EXPECT_EQ(kCCITTModeCodes[3].Run, -3);  // VL3: a1 = b1 - 3
  // Index 9 is VR3 with Run 3. In the loop below, encoder index d + 5 pairs with decoder index 6 -
  // d, so for d = -3, encoder entry 2 must match decoder entry 9.
  EXPECT_EQ(kCCITTModeCodes[9].Run, 3);
  // The encoder's vertical codes are the decoder's, indexed by b1 - a1 + 5.
  for (int32_t d = -3; d <= 3; ++d)
    EXPECT_EQ(CodeBits(kCCITTEncoderModeCodes[d + 5]), CodeBits(kCCITTModeCodes[6 - d]));
}

// A start at the very end of the data (bit 16 of 2 bytes), or empty data, gives
// kCCITTLongestEOLIndex rather than kCCITTNoCode.
TEST_F(CCITTCodes, RunCodeLookupAtTheEndAndOnGarbage) {
  const std::vector<uint8_t> ones(2, 0xFF);
  EXPECT_EQ(DecodeCCITTRunCode(ones.data(), 2, 16, 1, kCCITTWhite), kCCITTLongestEOLIndex);
  EXPECT_EQ(DecodeCCITTRunCode(nullptr, 0, 0, 1, kCCITTBlack), kCCITTLongestEOLIndex);
  // 32 zeros form no code in either table.
  const std::vector<uint8_t> zeros(6, 0);
  EXPECT_EQ(DecodeCCITTRunCode(zeros.data(), 6, 3, 1, kCCITTWhite), kCCITTNoCode);
  EXPECT_EQ(DecodeCCITTRunCode(zeros.data(), 6, 0, 2, kCCITTBlack), kCCITTNoCode);
}

// The window is the 32 bits starting at bit p, first bit highest, with zeros once past the data.
TEST_F(CCITTCodes, WindowReadsThe32BitsFromAnyPosition) {
  const std::vector<uint8_t> data = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  const uint64_t all = 0x123456789ABCull;  // 48 bits
  for (int64_t p = 0; p < 48; ++p) {
    // Shifting left by 16 puts the 48 bits at the top of the word, shifting by p drops the first p
    // bits, and shifting right by 32 keeps the next 32. For p = 40 this gives 0xBC000000.
    const uint32_t expected = static_cast<uint32_t>(((all << 16) << p) >> 32);
    EXPECT_EQ(ReadCCITTWindow(data.data(), data.size(), p, 1), expected) << p;
    EXPECT_EQ(ReadCCITTBits(data.data(), data.size(), p, 5, 1), expected >> 27) << p;
  }
  // Fill order 2 reads the same stream from bit-reversed bytes.
  std::vector<uint8_t> reversed = data;
  for (uint8_t& b : reversed) ReverseByteBits(b);
  for (int64_t p = 0; p < 48; ++p)
    EXPECT_EQ(ReadCCITTWindow(reversed.data(), reversed.size(), p, 2),
              ReadCCITTWindow(data.data(), data.size(), p, 1));
  // A position at the end of the data, or a negative one, reads as 0.
  EXPECT_EQ(ReadCCITTWindow(data.data(), data.size(), 48, 1), 0u);
  EXPECT_EQ(ReadCCITTWindow(data.data(), data.size(), -1, 1), 0u);
}

// Starting at bit 1, each stream holds g - 1 zeros and then a one, and the answer is g, the number
// of bits through that one. For g = 3, "1001" read from bit 1 sees "001" and gives 3.
TEST_F(CCITTCodes, UncompressedCodePlace) {
  for (int32_t g = 1; g <= 11; ++g) {
    const std::vector<uint8_t> data = StreamBytes("1" + std::string(g - 1, '0') + "1", 1);
    EXPECT_EQ(ScanUncompressedCode(data.data(), data.size(), 1, 1), g);
  }
  const std::vector<uint8_t> zeros = StreamBytes("000000000001", 1);
  // Eleven zeros before the one (12 bits) give 0, so the count tops out at 11.
  EXPECT_EQ(ScanUncompressedCode(zeros.data(), zeros.size(), 0, 1), 0);
}

// With the trees freed, lookups find no tree and return kCCITTNoCode instead of walking one. The
// trees are rebuilt at the end because the rest of the suite needs them.
TEST_F(CCITTCodes, MissingTreesFindNoCode) {
  FreeCCITTDecodeTrees();
  EXPECT_EQ(CCITTDecodeTree(kCCITTWhite), nullptr);
  const std::vector<uint8_t> data = StreamBytes("0111", 1);  // white 2
  EXPECT_EQ(DecodeCCITTRunCode(data.data(), data.size(), 0, 1, kCCITTWhite), kCCITTNoCode);
  FreeCCITTDecodeTrees();  // twice is harmless
  BuildCCITTDecodeTrees();
  BuildCCITTDecodeTrees();  // building again replaces, no leak
  // Index 2 is also white run 2, since entries 0 to 63 hold runs equal to their index.
  EXPECT_EQ(DecodeCCITTRunCode(data.data(), data.size(), 0, 1, kCCITTWhite), 2);
}

// Lengths 0 and 33 are refused. 0b101 with length 3 is inserted as the path 1, 0, 1 from the root,
// highest bit first, with the value stored at the leaf. Nodes along the path keep kCCITTNoCode.
TEST_F(CCITTCodes, InsertRefusesImpossibleLengths) {
  TCCITTTreeNode root;
  EXPECT_FALSE(InsertCCITTCode(root, 1, 0, 5));
  EXPECT_FALSE(InsertCCITTCode(root, 1, 33, 5));
  EXPECT_TRUE(InsertCCITTCode(root, 0b101, 3, 7));
  EXPECT_EQ(root.Child[1]->Child[0]->Child[1]->Value, 7);
  EXPECT_EQ(root.Child[1]->Value, kCCITTNoCode);
  // The root is a local object, so only the nodes below it are freed, and its child pointers are
  // reset to null.
  FreeCCITTTree(root);
  EXPECT_EQ(root.Child[1], nullptr);
}

// Returns the first x from start up to width whose bit equals value, first pixel in the highest
// bit. Positions below 0 read as 1, so start -2 with value 1 returns -2. Returns width if no such
// bit is found, including when start is at or past width.
int32_t ModelFind(const std::vector<uint8_t>& row, int32_t start, int32_t width, int32_t value) {
  for (int32_t x = start; x < width; ++x) {
    const int32_t bit = x < 0 ? 1 : (row[x >> 3] >> (7 - (x & 7))) & 1;
    if (bit == value) return x;
  }
  return width;
}

TEST_F(CCITTCodes, FindRowChangeAndClearRowBitsAgreeWithAPixelModel) {
  // The fixed seed makes every trial repeatable.
  std::mt19937 random(7);
  for (int32_t trial = 0; trial < 3000; ++trial) {
    const int32_t width = 1 + static_cast<int32_t>(random() % 70);
    std::vector<uint8_t> row((width + 7) / 8);
    const uint32_t style = random() % 3;  // random bytes, or long runs of 0 or 255
    // About a quarter of the bytes are 0x5A to break up the long runs. The spare bits after width
    // in the last byte are filled too, so the search has to stop at width whatever those bits
    // hold.
    for (uint8_t& b : row)
      b = style == 0 ? static_cast<uint8_t>(random()) : (random() % 4 == 0 ? 0x5A : (style == 1 ? 0 : 0xFF));
    // start runs from -3 to width + 2, covering starts before the row and past its end.
    const int32_t start = static_cast<int32_t>(random() % (width + 6)) - 3;
    for (int32_t value : {0, 1})
      ASSERT_EQ(FindRowChange(row.data(), start, width, value), ModelFind(row, start, width, value))
          << "width " << width << " start " << start << " value " << value;

    // count runs from -2 to width + 7. The model clears only [max(start, 0), min(start + count,
    // width)), so a negative or oversized count, and the padding bits after width, must leave the
    // bytes unchanged.
    const int32_t count = static_cast<int32_t>(random() % (width + 10)) - 2;
    std::vector<uint8_t> expected = row;
    for (int32_t x = std::max(start, 0); x < std::min(start + count, width); ++x)
      expected[x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
    ClearRowBits(row.data(), start, count, width);
    ASSERT_EQ(row, expected) << "width " << width << " start " << start << " count " << count;
  }
}

}  // namespace
}  // namespace calmora

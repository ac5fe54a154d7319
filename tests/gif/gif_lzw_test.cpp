#include "gif/gif_lzw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/gif/gif_test_support.h"

namespace calmora::gif {
namespace {

using test::ModelLzwDecode;
using test::PackDibRows;
using test::RandomIndices;
using test::UnpackDibRows;

std::string Encode(const std::vector<uint8_t>& indices, int32_t width, int32_t height,
                   int32_t bits, bool interlaced = false) {
  std::vector<uint8_t> rows = PackDibRows(indices, width, height, bits);
  TMemoryStream out;
  EncodeFrameLzw(out, width, height, bits, interlaced, nullptr, rows.data());
  return test::StreamBytes(out);
}

std::vector<uint8_t> Decode(const std::string& coded, int32_t width, int32_t height,
                            int32_t bits, bool& corrupt, bool interlaced = false,
                            int32_t colorBits = 8) {
  std::vector<uint8_t> rows(static_cast<size_t>(DibStride(width, bits) * height), 0);
  DecodeFrameLzw(reinterpret_cast<const uint8_t*>(coded.data()),
                 static_cast<int64_t>(coded.size()), width, height, bits, interlaced, nullptr,
                 corrupt, rows.data(), colorBits);
  return UnpackDibRows(rows.data(), width, height, bits);
}

// Sub-blocks of coded data: each length byte, then the data, ending with the zero block.
std::vector<size_t> SubBlockLengths(const std::string& coded) {
  std::vector<size_t> lengths;
  size_t at = 1;
  while (at < coded.size()) {
    size_t length = static_cast<uint8_t>(coded[at]);
    lengths.push_back(length);
    at += 1 + length;
    if (length == 0) break;
  }
  EXPECT_EQ(at, coded.size());
  return lengths;
}

// Coded data from codes of a fixed width schedule: codes are packed least significant bit
// first into one sub-block run.
std::string Pack(int minimum, const std::vector<std::pair<int, int>>& codes) {
  std::string data;
  uint32_t buffer = 0;
  int bits = 0;
  for (auto [code, size] : codes) {
    buffer |= static_cast<uint32_t>(code) << bits;
    bits += size;
    while (bits >= 8) {
      data += static_cast<char>(buffer & 0xFF);
      buffer >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) data += static_cast<char>(buffer & 0xFF);
  std::string coded(1, static_cast<char>(minimum));
  for (size_t at = 0; at < data.size(); at += 255) {
    std::string piece = data.substr(at, 255);
    coded += static_cast<char>(piece.size());
    coded += piece;
  }
  coded += '\0';
  return coded;
}

struct RoundTrip {
  int32_t Bits;
  int32_t Width;
  int32_t Height;
  uint8_t MinimumCodeSize;
};

class LzwRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(LzwRoundTrip, EncodedDataDecodesToTheSameIndicesHereAndInTheModel) {
  const RoundTrip c = GetParam();
  for (uint32_t seed : {1u, 2u}) {
    // Random pixels, and runs of few values that grow long strings.
    std::vector<uint8_t> indices = RandomIndices(c.Width * c.Height, c.Bits, seed);
    if (seed == 2) {
      for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>((i / 97) % 2);
    }
    std::string coded = Encode(indices, c.Width, c.Height, c.Bits);
    EXPECT_EQ(static_cast<uint8_t>(coded[0]), c.MinimumCodeSize);
    std::vector<size_t> lengths = SubBlockLengths(coded);
    ASSERT_GE(lengths.size(), 2u);
    EXPECT_EQ(lengths.back(), 0u);
    for (size_t i = 0; i + 2 < lengths.size(); ++i) EXPECT_EQ(lengths[i], 255u) << i;
    EXPECT_EQ(ModelLzwDecode(coded, indices.size()), indices);
    bool corrupt = true;
    EXPECT_EQ(Decode(coded, c.Width, c.Height, c.Bits, corrupt, false, c.Bits), indices);
    EXPECT_FALSE(corrupt);
  }
}

INSTANTIATE_TEST_SUITE_P(Bits, LzwRoundTrip,
                         ::testing::Values(RoundTrip{1, 300, 200, 2}, RoundTrip{4, 300, 200, 4},
                                           RoundTrip{8, 300, 200, 8}, RoundTrip{8, 1, 1, 8},
                                           RoundTrip{1, 13, 3, 2}, RoundTrip{4, 7, 5, 4}));

TEST(GifLzw, AFullTableIsClearedBeforeTheNextCodeWouldBe4094) {
  std::vector<uint8_t> indices = RandomIndices(300 * 200, 8, 7);
  std::string coded = Encode(indices, 300, 200, 8);
  // Walk the codes as the decoder does and find the clear codes after the first.
  std::string data;
  for (size_t at = 1; at < coded.size();) {
    size_t length = static_cast<uint8_t>(coded[at]);
    data += coded.substr(at + 1, length);
    at += 1 + length;
  }
  int size = 9;
  int next = 258;
  size_t bit = 0;
  int clears = 0;
  int highest = 0;
  bool first = true;
  while (bit + static_cast<size_t>(size) <= data.size() * 8) {
    int code = 0;
    for (int i = 0; i < size; ++i, ++bit) code |= ((static_cast<uint8_t>(data[bit / 8]) >> (bit % 8)) & 1) << i;
    if (code == 257) break;
    if (code == 256) {
      ++clears;
      size = 9;
      next = 258;
      first = true;
      continue;
    }
    highest = std::max(highest, code);
    if (!first) ++next;
    first = false;
    if (next >= (1 << size) && size < 12) ++size;
  }
  EXPECT_GE(clears, 2);
  EXPECT_LT(highest, 4094);
}

TEST(GifLzw, InterlacedRowsFollowTheFourPasses) {
  int32_t pass = 0;
  std::vector<int32_t> order{0};
  for (int32_t row = 0; (row = NextInterlacedRow(row, 20, pass)) < 20;) order.push_back(row);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 8, 16, 4, 12, 2, 6, 10, 14, 18, 1, 3, 5, 7, 9, 11,
                                          13, 15, 17, 19}));
  // Three rows: 0, then pass 1 and 2 have nothing but row 2, then row 1.
  pass = 0;
  order = {0};
  for (int32_t row = 0; (row = NextInterlacedRow(row, 3, pass)) < 3;) order.push_back(row);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 1}));
  // Coded in that order, the rows come back in place.
  std::vector<uint8_t> indices{1, 1, 2, 2, 3, 3};
  std::string coded = Encode(indices, 2, 3, 8, true);
  bool corrupt = false;
  EXPECT_EQ(Decode(coded, 2, 3, 8, corrupt, true), indices);
  EXPECT_EQ(ModelLzwDecode(coded, 6), (std::vector<uint8_t>{1, 1, 3, 3, 2, 2}));
}

TEST(GifLzw, ACodeEqualToTheNextFreeCodeRepeatsTheLastStringAndItsFirstPixel) {
  // clear, 1, 6 (= next free: "1 1"), 7 (= next free: "1 1 1"), end; minimum code size 2.
  std::string coded = Pack(2, {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}});
  bool corrupt = false;
  EXPECT_EQ(Decode(coded, 6, 1, 8, corrupt, false, 2), (std::vector<uint8_t>(6, 1)));
  EXPECT_FALSE(corrupt);
  EXPECT_EQ(ModelLzwDecode(coded, 6), (std::vector<uint8_t>(6, 1)));
}

TEST(GifLzw, TopDownRowsAreTheBottomUpRowsInTheOtherOrder) {
  for (int32_t bits : {1, 4, 8}) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, interlaced " << interlaced);
      const int32_t width = 37;
      const int32_t height = 11;
      std::vector<uint8_t> indices = RandomIndices(width * height, bits, 3);
      for (size_t i = 0; i < indices.size(); i += 5) indices[i] = 0;
      std::vector<uint8_t> rows = PackDibRows(indices, width, height, bits);
      TMemoryStream out;
      EncodeFrameLzw(out, width, height, bits, interlaced, nullptr, rows.data());
      const std::string coded = test::StreamBytes(out);
      const int64_t stride = DibStride(width, bits);
      std::vector<uint8_t> topDown(rows.size(), 0);
      bool corrupt = true;
      DecodeFrameLzw(reinterpret_cast<const uint8_t*>(coded.data()),
                     static_cast<int64_t>(coded.size()), width, height, bits, interlaced, nullptr,
                     corrupt, topDown.data(), bits, true);
      EXPECT_FALSE(corrupt);
      for (int32_t y = 0; y < height; ++y) {
        EXPECT_TRUE(std::equal(topDown.begin() + y * stride, topDown.begin() + (y + 1) * stride,
                               rows.begin() + (height - 1 - y) * stride))
            << "row " << y;
      }
    }
  }
}

struct CorruptCase {
  const char* Name;
  std::string Coded;
  int32_t Width;
  int32_t Height;
  int32_t ColorBits;
  std::vector<uint8_t> Expected;
  bool Corrupt;
};

std::string CutData() {
  std::string full = Encode(std::vector<uint8_t>(64, 1), 8, 8, 8);
  return full.substr(0, 5);  // the code size, a length byte and three of its bytes
}

TEST(GifLzw, CorruptDataLeavesUnreachedRowsAtZero) {
  // Three data bytes: the clear code, the 1, and six bits of the next code (258, the string
  // "1 1") that zero filler bits complete as the literal 2.
  std::vector<uint8_t> cutExpected(64, 0);
  cutExpected[0] = 1;
  cutExpected[1] = 2;
  const CorruptCase cases[] = {
      // 12 is taken as 9: the pixel after the clear code is stored, the next code ends it.
      {"code size 12", Pack(12, {{512, 10}, {3, 10}, {0, 10}, {0, 10}}), 4, 1, 8,
       {3, 0, 0, 0}, true},
      // Entry 7 gets itself as prefix (its last code was the undefined 7): a chain that
      // never ends.
      {"chain over 4096", Pack(2, {{4, 3}, {1, 3}, {7, 3}, {1, 3}, {7, 4}, {1, 4}}), 8, 1, 2,
       {1, 1, 1, 1, 0, 0, 0, 0}, true},
      {"end code before the last row", Pack(2, {{4, 3}, {2, 3}, {2, 3}, {5, 3}}), 4, 2, 2,
       {2, 2, 0, 0, 0, 0, 0, 0}, false},
      // A wide row: the strings are copied in blocks that run on past them, and what runs on
      // must not stay once the end code comes.
      {"end code inside a wide row", Pack(2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}), 20, 1, 2,
       {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"cut data", CutData(), 8, 8, 8, cutExpected, false},
      // Code 6 is a string even though a 256-colour table has an entry 6.
      {"strings under a larger colour table", Pack(2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}), 4, 1,
       8, {1, 1, 1, 0}, false},
      {"no data", std::string(), 2, 2, 8, {0, 0, 0, 0}, true},
      {"code size only", std::string("\x08", 1), 2, 2, 8, {0, 0, 0, 0}, false},
  };
  for (const CorruptCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool corrupt = !c.Corrupt;
    EXPECT_EQ(Decode(c.Coded, c.Width, c.Height, 8, corrupt, false, c.ColorBits), c.Expected);
    EXPECT_EQ(corrupt, c.Corrupt);
  }
  EXPECT_EQ(ModelLzwDecode(CutData(), 64), (std::vector<uint8_t>{1}));
}

}  // namespace
}  // namespace calmora::gif

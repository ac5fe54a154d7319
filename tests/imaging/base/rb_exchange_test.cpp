// The red-blue exchange of 24-bit rows over every row length up to three of its sixteen-pixel
// groups and a part group: copied, in place and between overlapping ranges, with the byte past
// the row left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/base/bit_helpers.h"

namespace calmora {
namespace {

std::vector<uint8_t> Bytes(int32_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return bytes;
}

std::vector<uint8_t> Exchanged(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out(pixels);
  for (size_t i = 0; i + 2 < out.size(); i += 3) std::swap(out[i], out[i + 2]);
  return out;
}

TEST(RBExchange, EveryRowLengthCopiedInPlaceAndOverlappingAndNothingPast) {
  for (int32_t width = 0; width <= 51; ++width) {
    SCOPED_TRACE(width);
    const std::vector<uint8_t> source = Bytes(3 * width);
    // A guard byte past the row must stay as it was.
    std::vector<uint8_t> copied(3 * width + 1, 0xA5);
    CopySwapRB(copied.data(), source.data(), width);
    EXPECT_EQ(copied.back(), 0xA5);
    copied.pop_back();
    EXPECT_EQ(copied, Exchanged(source));

    std::vector<uint8_t> inPlace = source;
    inPlace.push_back(0x5A);
    SwapRBInPlace(inPlace.data(), width);
    EXPECT_EQ(inPlace.back(), 0x5A);
    inPlace.pop_back();
    EXPECT_EQ(inPlace, Exchanged(source));

    // Moved by one pixel within one buffer, both ways.
    for (const int32_t shift : {3, -3}) {
      std::vector<uint8_t> buffer(3 * width + 3, 0);
      const size_t from = shift > 0 ? 0 : 3, to = from + shift;
      std::copy(source.begin(), source.end(), buffer.begin() + from);
      CopySwapRB(buffer.data() + to, buffer.data() + from, width);
      EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + to, buffer.begin() + to + 3 * width),
                Exchanged(source));
    }
  }
}

}  // namespace
}  // namespace calmora

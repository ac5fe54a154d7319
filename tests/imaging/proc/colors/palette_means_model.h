// A model of palette entries that are the mean colours of the pixels they take: the pixels of a
// pv24RGB bitmap summed per index a quantiser gives them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/base/color_helpers.h"
#include "imaging/proc/colors/quantizer.h"
#include "tests/imaging/proc/colors/color_tool_bitmaps.h"

namespace calmora::test {

// Every entry the quantiser gives pixels of the bitmap is their mean colour, rounded to the
// nearest (halves to even); every index lies below colours.
inline void ExpectEntriesAreTheMeansOfTheirPixels(const TPVBitmap& bitmap,
                                                  const TPVQuantizer& quantizer,
                                                  const TPVRGB* palette, int32_t colours) {
  std::vector<std::array<int64_t, 4>> sums(static_cast<size_t>(colours), std::array<int64_t, 4>{});
  for (int32_t y = 0; y < bitmap.Height; ++y)
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      const TPVRGB c = RGBAt(bitmap, x, y);
      const int32_t index = quantizer.RGBIndex(c);
      if (index < 0 || index >= colours) {
        ADD_FAILURE() << "index " << index << " at " << x << "," << y;
        return;
      }
      auto& sum = sums[static_cast<size_t>(index)];
      sum[0] += c.r;
      sum[1] += c.g;
      sum[2] += c.b;
      ++sum[3];
    }
  for (size_t i = 0; i < sums.size(); ++i) {
    if (sums[i][3] == 0) continue;
    const auto mean = [&](int k) {
      return static_cast<uint8_t>(
          std::nearbyint(static_cast<double>(sums[i][k]) / static_cast<double>(sums[i][3])));
    };
    EXPECT_EQ(palette[i], MakeRGB(mean(0), mean(1), mean(2))) << "entry " << i;
  }
}

}  // namespace calmora::test

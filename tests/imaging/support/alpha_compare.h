// Comparing a decoded picture with a reference one that has an alpha plane.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"

namespace calmora::test {

// Every pixel's alpha equal, and its colour where the reference does not hide it wholly (the
// colour under alpha 0 is the writer's own choice).
inline void ExpectSameAlphaAndShownColours(TPVBitmap& actual, TPVBitmap& expected,
                                           const std::string& what) {
  ASSERT_EQ(actual.GetWidth(), expected.GetWidth()) << what;
  ASSERT_EQ(actual.GetHeight(), expected.GetHeight()) << what;
  for (int32_t y = 0; y < expected.GetHeight(); ++y) {
    for (int32_t x = 0; x < expected.GetWidth(); ++x) {
      const uint8_t alpha = expected.GetAlpha(x, y);
      ASSERT_EQ(actual.GetAlpha(x, y), alpha) << what << " at " << x << "," << y;
      if (alpha == 0) continue;
      ASSERT_EQ(actual.GetPixelAsRGB(x, y), expected.GetPixelAsRGB(x, y))
          << what << " at " << x << "," << y;
    }
  }
}

}  // namespace calmora::test

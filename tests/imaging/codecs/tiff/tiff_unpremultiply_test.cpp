// UnpremultiplyTIFFSample against a whole-number model: every pair of 8-bit colour and alpha,
// and a spread of 16-bit pairs.
#include <gtest/gtest.h>

#include <cstdint>

#include "imaging/codecs/tiff/tiff_row_convert.h"
#include "tests/imaging/codecs/tiff/unpremultiply_model.h"

namespace calmora::test {
namespace {

TEST(TIFFUnpremultiply, EveryEightBitPairRoundsToNearestAndClamps) {
  int32_t differences = 0;
  for (uint32_t alpha = 0; alpha <= 255; ++alpha)
    for (uint32_t colour = 0; colour <= 255; ++colour) {
      const uint32_t ours = UnpremultiplyTIFFSample(colour, alpha, 255);
      const uint32_t model = ModelUnpremultiply(colour, alpha, 255);
      if (ours != model && ++differences <= 5)
        ADD_FAILURE() << colour << " at alpha " << alpha << ": " << ours << ", not " << model;
    }
  EXPECT_EQ(differences, 0);
  // The values a reader meets: 120 at alpha 153 was 200; 64 at 128 is 127.5, a half that goes
  // to the even 128; a colour above its alpha and any colour at alpha 0 clamp.
  EXPECT_EQ(UnpremultiplyTIFFSample(120, 153, 255), 200u);
  EXPECT_EQ(UnpremultiplyTIFFSample(64, 128, 255), 128u);
  EXPECT_EQ(UnpremultiplyTIFFSample(1, 2, 255), 128u);
  EXPECT_EQ(UnpremultiplyTIFFSample(200, 100, 255), 255u);
  EXPECT_EQ(UnpremultiplyTIFFSample(40, 0, 255), 255u);
  EXPECT_EQ(UnpremultiplyTIFFSample(0, 0, 255), 0u);
}

TEST(TIFFUnpremultiply, SixteenBitSamplesAgreeWithTheModel) {
  int32_t differences = 0;
  for (uint32_t alpha : {0u, 1u, 2u, 255u, 256u, 257u, 32768u, 39321u, 65534u, 65535u})
    for (uint32_t colour = 0; colour <= 65535; colour += 97) {
      const uint32_t ours = UnpremultiplyTIFFSample(colour, alpha, 65535);
      const uint32_t model = ModelUnpremultiply(colour, alpha, 65535);
      if (ours != model && ++differences <= 5)
        ADD_FAILURE() << colour << " at alpha " << alpha << ": " << ours << ", not " << model;
    }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace calmora::test

// The colour space of a profile's header, and the test writers make before they embed a
// profile: raw bytes, not applied, of the pixels' colour space.
#include "imaging/core/color/icc_space.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/core/color/icc.h"
#include "tests/imaging/core/color/icc_test_profiles.h"

namespace calmora {
namespace {

// Twenty bytes of header naming the space, as a profile begins.
std::vector<uint8_t> Header(const std::string& space) {
  std::vector<uint8_t> bytes(20, 0);
  std::copy(space.begin(), space.end(), bytes.begin() + 16);
  return bytes;
}

TEST(ICCSpace, TheHeaderNamesTheSpace) {
  struct Case {
    std::vector<uint8_t> Profile;
    TPVICCSpace Space;
  };
  const Case cases[] = {
      {test::MakeRGBProfile(2.2, "rgb", "none"), TPVICCSpace::RGB},
      {test::MakeGrayProfile(), TPVICCSpace::Grey},
      {test::MakeLabProfile(), TPVICCSpace::Lab},
      {Header("CMYK"), TPVICCSpace::CMYK},
      {Header("6CLR"), TPVICCSpace::Other},
      {std::vector<uint8_t>(19, 0), TPVICCSpace::Unknown},
      {{}, TPVICCSpace::Unknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ICCProfileSpace(c.Profile.data(), static_cast<int64_t>(c.Profile.size())), c.Space);
  EXPECT_EQ(ICCProfileSpace(nullptr, 20), TPVICCSpace::Unknown);
}

TEST(ICCSpace, AProfileFitsOnlyPixelsOfItsSpaceUntilApplied) {
  const std::vector<uint8_t> rgb = test::MakeRGBProfile(2.2, "rgb", "none");
  TPVICC profile;
  EXPECT_FALSE(ICCProfileFitsPixels(&profile, TPVICCSpace::RGB));  // no bytes
  EXPECT_FALSE(ICCProfileFitsPixels(nullptr, TPVICCSpace::RGB));
  profile.LoadFromBuffer(rgb.data(), static_cast<int32_t>(rgb.size()));
  EXPECT_TRUE(ICCProfileFitsPixels(&profile, TPVICCSpace::RGB));
  for (const TPVICCSpace other : {TPVICCSpace::Grey, TPVICCSpace::CMYK, TPVICCSpace::Lab,
                                  TPVICCSpace::Other, TPVICCSpace::Unknown})
    EXPECT_FALSE(ICCProfileFitsPixels(&profile, other));
  profile.Applied = true;
  EXPECT_FALSE(ICCProfileFitsPixels(&profile, TPVICCSpace::RGB));
}

}  // namespace
}  // namespace calmora

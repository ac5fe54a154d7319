// The colour space of an ICC profile's header, and the test the writers share before they
// embed one.
#include "imaging/core/color/icc_space.h"

#include <cstring>

#include "imaging/core/color/icc.h"

namespace calmora {

namespace {

constexpr int64_t kSpaceOffset = 16;  // the header's data colour space signature

}  // namespace

TPVICCSpace ICCProfileSpace(const uint8_t* Profile, int64_t Size) {
  if (Profile == nullptr || Size < kSpaceOffset + 4) return TPVICCSpace::Unknown;
  const uint8_t* space = Profile + kSpaceOffset;
  if (std::memcmp(space, "GRAY", 4) == 0) return TPVICCSpace::Grey;
  if (std::memcmp(space, "RGB ", 4) == 0) return TPVICCSpace::RGB;
  if (std::memcmp(space, "CMYK", 4) == 0) return TPVICCSpace::CMYK;
  if (std::memcmp(space, "Lab ", 4) == 0) return TPVICCSpace::Lab;
  return TPVICCSpace::Other;
}

bool ICCProfileFitsPixels(const TPVICC* Profile, TPVICCSpace Pixels) {
  if (Profile == nullptr || Profile->RawProfile == nullptr || Profile->RawSize <= 0 ||
      Profile->Applied)
    return false;
  return ICCProfileSpace(Profile->RawProfile.get(), Profile->RawSize) == Pixels;
}

}  // namespace calmora

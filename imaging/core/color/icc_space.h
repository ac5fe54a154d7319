// The colour space an ICC profile describes, as its header names it, and whether a writer may
// embed a profile with the pixels it writes: a profile describes pixels of its own colour space
// only, and one already applied describes pixels that are no longer there.
#pragma once

#include <cstdint>

namespace calmora {

class TPVICC;

enum class TPVICCSpace : uint8_t {
  Unknown,  // no header to read
  Grey,
  RGB,
  CMYK,
  Lab,
  Other,  // any other space a profile may name
};

// The data colour space of the profile's header (bytes 16 to 19); Unknown for fewer than 20
// bytes.
TPVICCSpace ICCProfileSpace(const uint8_t* Profile, int64_t Size);

// True when Profile holds raw bytes, has not been applied to the pixels, and describes
// pixels of the space Pixels.
bool ICCProfileFitsPixels(const TPVICC* Profile, TPVICCSpace Pixels);

}  // namespace calmora

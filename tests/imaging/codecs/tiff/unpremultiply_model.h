// The expected result of dividing a premultiplied colour sample by its alpha, worked out in
// whole numbers, independently of the reader's floating-point rounding.
#pragma once

#include <algorithm>
#include <cstdint>

namespace calmora::test {

// Colour x Maximum / Alpha in whole numbers: the remainder decides the rounding, a half goes to
// the even neighbour; alpha 0 leaves black black and makes any other colour the maximum.
inline uint32_t ModelUnpremultiply(uint32_t colour, uint32_t alpha, uint32_t maximum) {
  if (alpha == 0) return colour == 0 ? 0 : maximum;
  const uint64_t scaled = uint64_t{colour} * maximum;
  uint64_t quotient = scaled / alpha;
  const uint64_t twice = 2 * (scaled % alpha);
  if (twice > alpha || (twice == alpha && quotient % 2 == 1)) ++quotient;
  return static_cast<uint32_t>(std::min<uint64_t>(quotient, maximum));
}

}  // namespace calmora::test

// Sums and differences of object coordinates kept within int32: objects read from a file may
// lie next to the limits, where a plain int32 sum would overflow.
#pragma once

#include <cstdint>
#include <limits>

namespace calmora::vect_saturate {

inline int32_t Clamp64(int64_t Value) {
  constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(Value < kLow ? kLow : (Value > kHigh ? kHigh : Value));
}

inline int32_t Add(int32_t A, int32_t B) {
  return Clamp64(static_cast<int64_t>(A) + static_cast<int64_t>(B));
}

inline int32_t Sub(int32_t A, int32_t B) {
  return Clamp64(static_cast<int64_t>(A) - static_cast<int64_t>(B));
}

}  // namespace calmora::vect_saturate

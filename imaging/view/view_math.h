// The view's rounding: Trunc toward zero and Round to nearest with halves to even, both kept
// within int32 (a result beyond it saturates, NaN gives 0) so that no geometry overflows.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace calmora::view_math {

inline int32_t Saturate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

inline int32_t Trunc(double value) { return Saturate(std::trunc(value)); }

// The default rounding mode rounds halves to even.
inline int32_t Round(double value) { return Saturate(std::nearbyint(value)); }

}  // namespace calmora::view_math

// Whole dots per inch from a resolution per centimetre (rounded) or per inch (truncated).
#include "imaging/core/dots_per_inch.h"

#include <cmath>
#include <limits>

namespace calmora {

namespace {

constexpr double kCentimetresPerInch = 2.54;

// A whole number of a file's making: anything at all, a plain conversion of which could be
// undefined.
int32_t Saturated(double whole) {
  if (!(whole > 0)) return 0;
  if (whole >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(whole);
}

}  // namespace

int32_t DotsPerInchFromCentimetres(double PerCentimetre) {
  return Saturated(std::nearbyint(PerCentimetre * kCentimetresPerInch));
}

int32_t WholeDotsPerInch(double DotsPerInch) { return Saturated(std::trunc(DotsPerInch)); }

}  // namespace calmora

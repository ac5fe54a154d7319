// Whole dots per inch, the unit the parameter record keeps, from the resolutions files state:
// per centimetre (converted, to the nearest dot) or per inch with a fraction (truncated).
#pragma once

#include <cstdint>

namespace calmora {

// Dots per inch of a resolution in dots per centimetre, to the nearest whole dot: 118.11 per cm
// is the 300 dpi a camera meant (299.9994), where truncating would give 299. 0 (no resolution)
// for NaN, 0 and below; past int32 it saturates.
int32_t DotsPerInchFromCentimetres(double PerCentimetre);

// The whole dots per inch of a resolution in dots per inch, its fraction dropped; 0, and
// saturation, as above.
int32_t WholeDotsPerInch(double DotsPerInch);

}  // namespace calmora

// The measure units' display names, shown after measured lengths and areas.
#pragma once

#include <array>
#include <cstddef>

#include "imaging/view/vect_objects.h"

namespace calmora {

// Indexed by TPVUnits.
inline constexpr std::array<const char*, 8> UnitNames{
    "pixels", "inches", "km", "mt", "cm", "mm", "microns", "nanometers"};

// The unit's name; an empty text for a value outside the units (a unit read from elsewhere).
inline const char* UnitName(TPVUnits Unit) {
  const auto index = static_cast<size_t>(Unit);
  return index < UnitNames.size() ? UnitNames[index] : "";
}

}  // namespace calmora

// The grey ramp of a palette of N levels: from black to white in even steps, so that a file of
// fewer than 256 grey levels still holds white, and its readers' scaling gives each level back.
#pragma once

#include <array>
#include <cstdint>

namespace calmora {

// Entry i of the ramp of Levels entries: round(255 x i / (Levels - 1)); black for a ramp of one.
uint8_t GreyRampLevel(int32_t Index, int32_t Levels);

// For each grey level, the ramp entry nearest to it (the lower of two equally near).
class TGreyRampIndex {
 public:
  explicit TGreyRampIndex(int32_t Levels);

  int32_t Nearest(uint8_t Level) const { return nearest_[Level]; }
  // True when the level is an entry of the ramp.
  bool Holds(uint8_t Level) const { return GreyRampLevel(nearest_[Level], levels_) == Level; }

 private:
  int32_t levels_;
  std::array<int32_t, 256> nearest_{};
};

}  // namespace calmora

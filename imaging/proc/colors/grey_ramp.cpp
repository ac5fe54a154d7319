// The grey ramp: its levels and the nearest entry of each grey.
#include "imaging/proc/colors/grey_ramp.h"

#include <cmath>
#include <cstdlib>

namespace calmora {

uint8_t GreyRampLevel(int32_t Index, int32_t Levels) {
  if (Levels < 2) return 0;
  return static_cast<uint8_t>(std::lrint(255.0 * Index / (Levels - 1)));
}

TGreyRampIndex::TGreyRampIndex(int32_t Levels) : levels_(Levels < 1 ? 1 : Levels) {
  for (int32_t level = 0; level < 256; ++level) {
    // The entry at the level's place on an unrounded ramp, or one of its neighbours: rounding
    // moves each entry by half a level at most.
    const int64_t guess = int64_t{level} * (levels_ - 1) / 255;
    int32_t best = -1;
    for (int64_t i = guess - 1; i <= guess + 1; ++i) {
      if (i < 0 || i >= levels_) continue;
      const int32_t entry = static_cast<int32_t>(i);
      if (best < 0 || std::abs(GreyRampLevel(entry, levels_) - level) <
                          std::abs(GreyRampLevel(best, levels_) - level))
        best = entry;
    }
    nearest_[level] = best;
  }
}

}  // namespace calmora

// The rings of bitmap frames walked, counted so that tests can see that a hostile pen width
// costs no more than the destination's pixels (the other loops draw on a canvas, whose
// OnChange counts them).
#pragma once

#include <cstdint>

namespace calmora::vect_draw_work {

// Process-wide and unguarded: drawing runs on the GUI thread only.
int64_t& FrameRings();

}  // namespace calmora::vect_draw_work

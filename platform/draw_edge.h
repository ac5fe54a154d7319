// The sunken three-dimensional edge of the platform's DrawEdge (EDGE_SUNKEN, BF_RECT), in the
// colours of the controls' own sunken frame: an outer ring shadow (160) above and left, white
// below and right, and an inner ring dark shadow (105) above and left, light (227) below and
// right.
#pragma once

#include <cstdint>

namespace calmora::platform {

class TCanvas;

inline constexpr uint32_t kEdgeOuterShadow = 0xA0A0A0;
inline constexpr uint32_t kEdgeOuterLight = 0xFFFFFF;
inline constexpr uint32_t kEdgeInnerShadow = 0x696969;
inline constexpr uint32_t kEdgeInnerLight = 0xE3E3E3;

// The two rings on the border of [Left, Right) x [Top, Bottom), clipped to the canvas's
// bitmap; the inside is left alone, and so is the canvas's brush.
void DrawSunkenEdge(TCanvas& Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);

}  // namespace calmora::platform

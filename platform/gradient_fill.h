// A two-colour gradient over a rectangle of a canvas, in place of the system's GradientFill of
// two vertices: each vertex holds 16-bit channels (the 8-bit colour shifted left by 8) and every
// row (vertical) or column (horizontal) takes the channel interpolated from the first edge to
// the second, its upper 8 bits written.
#pragma once

#include <cstdint>

namespace calmora::platform {

class TCanvas;

// The gradient needs no library here: the loader of the system's gradient entry always finds
// it.
inline bool LoadMsImg32() { return true; }

// Fills [Left, Right) x [Top, Bottom), clipped to the canvas's bitmap: vertical runs from
// Color1 on the top row to Color2 toward the bottom, otherwise from Color1 in the left column
// to Color2 toward the right. Colours are plain RGB (0x00BBGGRR); the caller resolves system
// colours. Answers true, as the gradient cannot fail (an empty rectangle paints nothing). The
// canvas's brush is kept.
bool GradientFillRect(TCanvas& Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                      uint32_t Color1, bool Vertical, uint32_t Color2);

// The channel (0..255) that position Step of Span takes between two 8-bit channels: the
// 16-bit vertex channels interpolated and their upper 8 bits.
uint8_t GradientChannel(uint8_t From, uint8_t To, int64_t Step, int64_t Span);

}  // namespace calmora::platform

// The platform's line walker: the pixels of a one-pixel line, in order, handed to a callback.
#pragma once

#include <cstdint>
#include <functional>

namespace calmora::platform {

// Calls Plot for every pixel of the line from (X1, Y1) toward (X2, Y2), the end point left
// out: exactly the pixels, in the same order, that TCanvas::LineTo sets with a one-pixel
// solid pen. Nothing when both points are the same.
void LineDDA(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
             const std::function<void(int32_t X, int32_t Y)>& Plot);

}  // namespace calmora::platform

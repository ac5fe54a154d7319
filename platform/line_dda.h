// The platform's line walker: the pixels of a one-pixel line, in order, handed to a callback;
// and the same walk over only the stretch that crosses a rectangle.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "platform/region.h"

namespace calmora::platform {

// Calls Plot for every pixel of the line from (X1, Y1) toward (X2, Y2), the end point left
// out: exactly the pixels, in the same order, that TCanvas::LineTo sets with a one-pixel
// solid pen. Nothing when both points are the same.
void LineDDA(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
             const std::function<void(int32_t X, int32_t Y)>& Plot);

// Calls Plot(X, Y, Index) for the dots of the LineDDA walk from (X1, Y1) toward (X2, Y2) that
// lie in Clip, Index counting the dots from the line's start. A point may lie billions of
// pixels off the area drawn on (zoomed in, or loaded from a file), and walking to it would
// take as many steps as it is far; so only the stretch of the walk over Clip is visited. The
// walk steps its major axis every dot, and after n dots its minor axis has moved by
// n x minor / major rounded to nearest, halves away from the start: that is where its error
// term leaves it.
template <typename PlotDot>
void LineDDAInside(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const TRegionRect& Clip,
                   PlotDot&& Plot) {
  const int64_t width = std::llabs(int64_t{X2} - X1);
  const int64_t height = std::llabs(int64_t{Y2} - Y1);
  const bool alongX = width >= height;
  const int64_t major = alongX ? width : height;
  const int64_t minor = alongX ? height : width;
  if (major == 0) return;
  const int64_t majorStart = alongX ? X1 : Y1, minorStart = alongX ? Y1 : X1;
  const int64_t majorStep = (alongX ? X1 < X2 : Y1 < Y2) ? 1 : -1;
  const int64_t minorStep = (alongX ? Y1 < Y2 : X1 < X2) ? 1 : -1;
  const int64_t majorLow = alongX ? Clip.Left : Clip.Top;
  const int64_t majorHigh = alongX ? Clip.Right : Clip.Bottom;  // exclusive
  const int64_t minorLow = alongX ? Clip.Top : Clip.Left;
  const int64_t minorHigh = alongX ? Clip.Bottom : Clip.Right;  // exclusive
  // The dots whose major coordinate lies in the clip, within the line's 0 .. major - 1.
  int64_t first = 0, last = 0;  // last exclusive
  if (majorStep > 0) {
    first = majorLow - majorStart;
    last = majorHigh - majorStart;
  } else {
    first = majorStart - majorHigh + 1;
    last = majorStart - majorLow + 1;
  }
  first = std::max<int64_t>(first, 0);
  last = std::min(last, major);
  if (first >= last) return;
  // Minor offset after n dots: (2 n minor + major) div (2 major), kept as quotient and
  // remainder from the first visited dot on.
  const int64_t divisor = 2 * major;
  const __int128 start = static_cast<__int128>(2 * minor) * first + major;
  auto offset = static_cast<int64_t>(start / divisor);
  auto remainder = static_cast<int64_t>(start % divisor);
  for (int64_t n = first; n < last; ++n) {
    const int64_t minorAt = minorStart + minorStep * offset;
    if (minorAt >= minorLow && minorAt < minorHigh) {
      const auto majorAt = static_cast<int32_t>(majorStart + majorStep * n);
      if (alongX)
        Plot(majorAt, static_cast<int32_t>(minorAt), n);
      else
        Plot(static_cast<int32_t>(minorAt), majorAt, n);
    }
    remainder += 2 * minor;
    if (remainder >= divisor) {
      remainder -= divisor;
      ++offset;
    }
  }
}

}  // namespace calmora::platform

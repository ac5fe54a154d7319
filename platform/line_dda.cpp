#include "platform/line_dda.h"

#include <cstdlib>

namespace calmora::platform {

// The same integer walk as TCanvas::LineTo's one-pixel pen, so a dashed outline drawn dot by
// dot covers the pixels a solid line would.
void LineDDA(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
             const std::function<void(int32_t X, int32_t Y)>& Plot) {
  const int64_t dx = std::llabs(int64_t{X2} - X1);
  const int64_t dy = -std::llabs(int64_t{Y2} - Y1);
  const int32_t stepX = X1 < X2 ? 1 : -1;
  const int32_t stepY = Y1 < Y2 ? 1 : -1;
  int64_t error = dx + dy;
  int32_t x = X1;
  int32_t y = Y1;
  while (x != X2 || y != Y2) {
    Plot(x, y);
    const int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y += stepY;
    }
  }
}

}  // namespace calmora::platform

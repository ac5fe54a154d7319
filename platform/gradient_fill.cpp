// The two-vertex gradient: one solid line per row or column, in the colour interpolated on
// 16-bit channels.
#include "platform/gradient_fill.h"

#include <algorithm>

#include "platform/canvas.h"
#include "platform/device_bitmap.h"

namespace calmora::platform {

uint8_t GradientChannel(uint8_t From, uint8_t To, int64_t Step, int64_t Span) {
  const int64_t from = int64_t{From} << 8;
  const int64_t to = int64_t{To} << 8;
  const int64_t value = Span > 0 ? from + (to - from) * Step / Span : from;
  return static_cast<uint8_t>(value >> 8);
}

bool GradientFillRect(TCanvas& Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                      uint32_t Color1, bool Vertical, uint32_t Color2) {
  if (Right <= Left || Bottom <= Top) return true;
  const TBrush saved = Canvas.Brush;
  Canvas.Brush.Style = bsSolid;
  const int64_t span = Vertical ? int64_t{Bottom} - Top : int64_t{Right} - Left;
  // Only the lines inside the bitmap are painted; their colours keep their place in the span.
  const int32_t origin = Vertical ? Top : Left;
  const int32_t stop = Vertical ? Bottom : Right;
  const int32_t limit = Vertical ? Canvas.GetBitmap().GetHeight() : Canvas.GetBitmap().GetWidth();
  const int32_t first = std::max(origin, 0);
  const int32_t end = std::min(stop, limit);
  for (int32_t line = first; line < end; ++line) {
    const int64_t step = int64_t{line} - origin;
    uint32_t color = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const auto a = static_cast<uint8_t>(Color1 >> shift);
      const auto b = static_cast<uint8_t>(Color2 >> shift);
      color |= uint32_t{GradientChannel(a, b, step, span)} << shift;
    }
    Canvas.Brush.Color = color;
    if (Vertical)
      Canvas.FillRect(Left, line, Right, line + 1);
    else
      Canvas.FillRect(line, Top, line + 1, Bottom);
  }
  Canvas.Brush = saved;
  return true;
}

}  // namespace calmora::platform

// The sunken edge: two rings of one-pixel lines, each drawn top and left first, then bottom and
// right, so the lower-left and upper-right corners take the second colour as the platform's.
#include "platform/draw_edge.h"

#include "platform/canvas.h"

namespace calmora::platform {

namespace {

void Ring(TCanvas& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom,
          uint32_t topLeft, uint32_t bottomRight) {
  if (right - left < 1 || bottom - top < 1) return;
  canvas.Brush.Color = topLeft;
  canvas.FillRect(left, top, right, top + 1);
  canvas.FillRect(left, top, left + 1, bottom);
  canvas.Brush.Color = bottomRight;
  canvas.FillRect(left, bottom - 1, right, bottom);
  canvas.FillRect(right - 1, top, right, bottom);
}

}  // namespace

void DrawSunkenEdge(TCanvas& Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  const TBrush saved = Canvas.Brush;
  Canvas.Brush.Style = bsSolid;
  Ring(Canvas, Left, Top, Right, Bottom, kEdgeOuterShadow, kEdgeOuterLight);
  Ring(Canvas, Left + 1, Top + 1, Right - 1, Bottom - 1, kEdgeInnerShadow, kEdgeInnerLight);
  Canvas.Brush = saved;
}

}  // namespace calmora::platform

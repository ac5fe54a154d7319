// A plain painting of the view until the composition with back buffer, backgrounds and layers
// takes over: the background colour, then the visible part of the current bitmap stretched to
// its place without a filter.
#include "imaging/base/color_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/render/blend_operations.h"
#include "imaging/view/pictavo_view.h"
#include "platform/canvas.h"

namespace calmora {

void TPictavoView::Paint() {
  // While the paint lock is held nothing new is shown.
  if (PaintLock > 0) return;
  platform::TCanvas* canvas = GetCanvas();
  platform::TBitmap& client = GetClientBitmap();
  canvas->Brush.Color = ColorToRGB(GetBackground());
  canvas->Brush.Style = platform::bsSolid;
  canvas->FillRect(0, 0, client.GetWidth(), client.GetHeight());
  ComputeVisibleRect();
  UpdateZoomTables();
  if (SrcWidth > 0 && SrcHeight > 0 && DstWidth > 0 && DstHeight > 0)
    CurrentBitmap->DrawToTBitmap(&client, OffsetX, OffsetY, DstWidth, DstHeight, SrcX, SrcY,
                                 SrcWidth, SrcHeight, 255, rfNone, pvboNormal);
  BackBufferDirty = false;
  FullRepaint = false;
  if (OnPaint) OnPaint(this);
}

}  // namespace calmora

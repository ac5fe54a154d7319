// A plain painting of the view until the composition with backgrounds and layers takes over:
// the back buffer gets the background colour and the visible part of the current bitmap
// stretched to its place without a filter, and is copied to the client area.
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
  const int32_t width = client.GetWidth();
  const int32_t height = client.GetHeight();
  if (width <= 0 || height <= 0) return;
  ComputeVisibleRect();
  UpdateZoomTables();
  if (!BackBuffer) return;
  BackBuffer->Allocate(width, height, pv24RGB);
  BackBuffer->Fill(static_cast<double>(ColorToRGB(GetBackground())));
  if (SrcWidth > 0 && SrcHeight > 0 && DstWidth > 0 && DstHeight > 0)
    CurrentBitmap->DrawToBitmap(*BackBuffer, OffsetX, OffsetY, DstWidth, DstHeight, SrcX, SrcY,
                                SrcWidth, SrcHeight, 255, rfNone, pvboNormal);
  if (platform::TCanvas* buffer = BackBuffer->GetCanvas())
    canvas->CopyRect(0, 0, width, height, *buffer, 0, 0, width, height);
  BackBufferDirty = false;
  FullRepaint = false;
  if (OnPaint) OnPaint(this);
}

}  // namespace calmora

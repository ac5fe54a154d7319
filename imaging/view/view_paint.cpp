// Painting the view: the layers are composed into the client-sized back buffer once and reused
// until something marks it dirty; each paint copies the update rectangle to the client area and
// draws the version caption, the interaction hint and the video position on top.
#include <algorithm>
#include <exception>
#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/drawing/drawing_helpers.h"
#include "imaging/io/acquisition/media_graph.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/view_background.h"
#include "imaging/view/view_math.h"
#include "imaging/view/view_unit.h"
#include "platform/canvas.h"
#include "platform/canvas_blit.h"

namespace calmora {

using view_math::Trunc;

namespace {

// The media object of the view's I/O component when it shows video now.
TPVDirectShow* PlayingVideo(TPictavoIO* io) {
  if (io == nullptr) return nullptr;
  TPVDirectShow* media = io->GetDirectShow();
  if (media == nullptr || !media->RenderVideo || media->GetState() == 0) return nullptr;
  return media;
}

}  // namespace

void TPictavoView::Paint() {
  if (!HandleAllocated() || !HasParentWindow()) return;
  const int32_t viewWidth = GetViewWidth();
  const int32_t viewHeight = GetViewHeight();
  if (viewWidth == 0 || viewHeight == 0) return;
  platform::TCanvas* canvas = GetCanvas();
  if (GetComponentState().Contains(platform::csDesigning)) {
    PaintViewBackground(GetComponentState(), *canvas, nullptr, BackgroundStyle, GetBackground(), 0,
                        0, width(), height(), 0, 0, 0, 0, ChessboardSize, ChessboardBrushStyle,
                        GradientEndColor, WallPaper.get(), WallPaperStyle);
  } else {
    try {
      if (PaintLock == 0) {
        // The canvas keeps no clip region of its own: every paint updates the whole view.
        const TRect rect{0, 0, viewWidth, viewHeight};
        // Outline drawings that come from timers or scrolls wait while the frame is composed.
        struct TCanvasLockGuard {
          platform::TCanvas& Canvas;
          explicit TCanvasLockGuard(platform::TCanvas& C) : Canvas(C) { Canvas.Lock(); }
          ~TCanvasLockGuard() { Canvas.Unlock(); }
        } lock(*canvas);
        DrawBackBuffer(rect);
        if (OnDrawCanvas) OnDrawCanvas(this, *canvas, TRect{0, 0, viewWidth, viewHeight});
      }
      FullRepaint = false;
      if (!MovingRectSelection) DrawSelection(this, false);
      if (OnPaint) OnPaint(this);
    } catch (const std::exception&) {
      // A failed composition or copy shows what the client area had; the rest still runs.
    }
  }
  if (DrawVersion) DrawVersionCaption();
  if (!HintText.empty() && EnableInteractionHints) {
    int32_t x = HintX, y = HintY;
    DrawInfoBox(*canvas, x, y, HintText, HintTemplate);
  }
  if (TPVDirectShow* media = PlayingVideo(IO)) {
    int32_t videoWidth = 0, videoHeight = 0;
    media->GetNativeVideoSize(videoWidth, videoHeight);
    const TPVLayer& layer = *GetCurrentLayerObject();
    if (videoWidth > 0 && videoHeight > 0 && layer.Bitmap->GetWidth() > 0 &&
        layer.Bitmap->GetHeight() > 0) {
      const double sx = static_cast<double>(layer.Bitmap->GetWidth()) / videoWidth;
      const double sy = static_cast<double>(layer.Bitmap->GetHeight()) / videoHeight;
      const TRect source{Trunc(layer.DrawnSrcX / sx), Trunc(layer.DrawnSrcY / sy),
                         Trunc((layer.DrawnSrcX + layer.DrawnSrcWidth) / sx),
                         Trunc((layer.DrawnSrcY + layer.DrawnSrcHeight) / sy)};
      const TRect destination{layer.DrawnDestX, layer.DrawnDestY,
                              layer.DrawnDestX + layer.DrawnDestWidth,
                              layer.DrawnDestY + layer.DrawnDestHeight};
      media->SetVideoPosition(source, destination);
    }
  }
  if (HasOwner && CursorPending) {
    SetCursor(Cursor);
    CursorPending = false;
  }
}

void TPictavoView::DrawBackBuffer(const TRect& Rect) {
  if (!HasParentWindow() || !BackBuffer) return;
  const int32_t viewWidth = GetViewWidth();
  const int32_t viewHeight = GetViewHeight();
  if (BackBuffer->GetWidth() != viewWidth || BackBuffer->GetHeight() != viewHeight) {
    BackBuffer->Allocate(viewWidth, viewHeight, pv24RGB);
    BackBufferRows.clear();
    BackBufferDirty = true;
  }
  if (BackBufferDirty) {
    const TRect clip{Rect.Left, Rect.Top, Rect.Right - 1, Rect.Bottom - 1};
    PaintLayersTo(*BackBuffer, &BackBufferRows, true, true, &clip);
    if (OnDrawBackBuffer) OnDrawBackBuffer(this);
    BackBufferDirty = false;
  }
  // Every screen depth gets the same plain copy: the client bitmap is shown by the toolkit,
  // which does its own colour reduction. A playing video's rectangle is drawn over later by
  // the media object.
  const int32_t w = std::min(Rect.Right - Rect.Left, viewWidth);
  const int32_t h = std::min(Rect.Bottom - Rect.Top, viewHeight);
  platform::TCanvas* from = BackBuffer->GetCanvas();
  if (from != nullptr && w > 0 && h > 0)
    platform::BitBlt(*GetCanvas(), Rect.Left, Rect.Top, w, h, *from, Rect.Left, Rect.Top);
  if (PolySelecting) DrawRubberBand();
}

void TPictavoView::DrawVersionCaption() {
  platform::TCanvas& canvas = *GetCanvas();
  canvas.Font.Name = "Arial";
  canvas.Font.Size = 10;  // 13 pixels at 96 pixels per inch
  canvas.Font.Color = 0;
  canvas.Brush.Style = platform::bsSolid;
  canvas.Brush.Color = 0xFFFFFF;
  const std::string text = "Pictavo Version 3.0.2 - 23/10/2008";
  canvas.TextOut(GetViewWidth() - canvas.TextWidth(text),
                 GetViewHeight() - canvas.TextHeight(text), text);
}

void TPictavoView::DrawRubberBand() {
  if (!PolySelecting || LassoSelecting || CurrentPolygon == nullptr ||
      CurrentPolygon->Points.empty())
    return;
  platform::TCanvas& canvas = *GetCanvas();
  canvas.Pen.Mode = platform::pmNot;
  canvas.Pen.Width = 1;
  canvas.Pen.Style = platform::psSolid;
  const TPVLayer& layer = *GetCurrentLayerObject();
  const TPoint& last = CurrentPolygon->Points.back();
  canvas.MoveTo(RubberX, RubberY);
  canvas.LineTo(layer.ConvXBmp2Scr(last.x), layer.ConvYBmp2Scr(last.y));
}

}  // namespace calmora

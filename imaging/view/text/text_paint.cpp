// The memo's painting: the background behind the box, the layout on the back buffer, the
// back buffer shown, and the caret placed where the layout put it.
#include <cmath>

#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/text/text_control.h"
#include "imaging/view/view_math.h"
#include "platform/canvas.h"
#include "platform/caret.h"

namespace calmora {

// The caret is destroyed before drawing and recreated only after the finished buffer reaches the
// screen, at the stored CaretX, CaretY and CaretHeight.
void TPVTextControl::Paint() {
  // The test !(Zoom > 0.0) also rejects a NaN zoom, and the divisions below need a positive Zoom.
  if (!isVisible() || parentWidget() == nullptr || !(Zoom > 0.0)) return;
  platform::DestroyCaretOf(this);
  const int32_t clientWidth = GetClientWidth();
  const int32_t clientHeight = GetClientHeight();
  if (BackBuffer->GetWidth() != clientWidth || BackBuffer->GetHeight() != clientHeight)
    BackBuffer->SetSize(clientWidth, clientHeight);
  PaintBackground();
  {
    TPVCanvas canvas(*BackBuffer->GetCanvas(), false, GdiPlusAvailable());
    // Layout gets the client size in unzoomed units: at Zoom 2 a 400x300 client lays out 200x150.
    LayoutText(canvas, 0, 0, view_math::Trunc(clientWidth / Zoom),
               view_math::Trunc(clientHeight / Zoom));
  }
  // The scope above has already ended the TPVCanvas before this copy.
  GetCanvas()->CopyRect(0, 0, clientWidth, clientHeight, *BackBuffer->GetCanvas(), 0, 0,
                        clientWidth, clientHeight);
  platform::CreateCaret(this, 0, CaretHeight);
  platform::SetCaretPos(CaretX, CaretY);
  platform::ShowCaret(this);
}

void TPVTextControl::PaintBackground() {
  const int32_t width = BackBuffer->GetWidth();
  const int32_t height = BackBuffer->GetHeight();
  if (width <= 0 || height <= 0) return;
  platform::TCanvas& canvas = *BackBuffer->GetCanvas();
  // A box that is not solid first gets Background's pixels under the control's position.
  if (BoxBrush.Style != platform::bsSolid && Background != nullptr)
    canvas.CopyRect(0, 0, width, height, *Background->GetCanvas(), x(), y(), x() + width,
                    y() + height);
  // A clear brush leaves only that copy; any other style paints over it.
  if (BoxBrush.Style == platform::bsClear) return;
  canvas.Brush = BoxBrush;
  canvas.FillRect(0, 0, width, height);
}

}  // namespace calmora

// Memo objects drawn through a temporary memo control that is lent the object's containers
// for one layout, so that drawn and edited memos are laid out by the same code.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "imaging/base/color_helpers.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/text/text_control.h"
#include "imaging/view/vect_draw_text_font.h"
#include "imaging/view/vect_draw_text_parts.h"
#include "imaging/view/view_math.h"

namespace calmora {

void DrawMemoObject(TPVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                    TPVVObject& Obj, double zy, bool DrawingAlpha, const LOGFONTA& Fallback) {
  TPVTextControl control(nullptr);
  control.Lend(Obj.Text, Obj.MemoFormats, Obj.MemoCharFormats);
  control.Zoom = zy;
  ApplyMemoLook(control, Obj, Fallback);
  control.KeepColors = DrawingAlpha;
  control.Background = nullptr;
  control.PrepareText();
  // A coverage pass writes every character in the grey the object's colours became.
  if (DrawingAlpha) Canvas.GetFont().Color = ColorToRGB(static_cast<TColor>(Obj.PenColor));
  // The size in bitmap pixels: the control's zoom makes destination pixels of them.
  const int32_t width = view_math::Saturate(std::abs(static_cast<double>(Obj.X2) - Obj.X1) + 1);
  const int32_t height = view_math::Saturate(std::abs(static_cast<double>(Obj.Y2) - Obj.Y1) + 1);
  control.LayoutText(Canvas, std::min(X1, X2), std::min(Y1, Y2), width, height);
  // The object keeps what the control may have made or grown; the control lets go of it.
  control.TakeBack();
}

}  // namespace calmora

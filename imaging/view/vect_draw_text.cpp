// Text objects drawn between their mapped corners: the box, then the one line of text in its
// font's code page, placed by alignment and escapement or laid along its curve; an edited
// object shows only a frame around its editor. Memos go to vect_draw_text_memo.cpp.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "imaging/base/color_helpers.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_draw_text_font.h"
#include "imaging/view/vect_draw_text_parts.h"
#include "imaging/view/view_math.h"
#include "platform/canvas.h"
#include "platform/log_font.h"

namespace calmora {

namespace {

using view_math::Round;
using view_math::Saturate;
using view_math::Trunc;

// The offsets of a plain text from the box's top-left: vertically centred, horizontally by
// TextAlign (0 left, 1 right, 2 and 3 centred) and moved off a drawn outline by its width.
TPoint PlainTextOffset(const TPVVObject& Obj, double BoxWidth, double BoxHeight, double tw,
                       double th, double a, double zx) {
  const double sinA = std::sin(a), cosA = std::cos(a);
  const int32_t dy = Trunc(BoxHeight - cosA * th + sinA * tw) / 2;
  const int32_t outline =
      Obj.PenStyle != platform::psClear ? Round(zx * (static_cast<double>(Obj.PenWidth) + 1))
                                        : 0;
  int32_t dx = 0;
  switch (Obj.TextAlign) {
    case 0: dx = Saturate(std::abs(static_cast<double>(Trunc(sinA * th))) + outline); break;
    case 1: dx = Saturate(static_cast<double>(Trunc(BoxWidth - cosA * tw)) - outline); break;
    case 2:
    case 3: dx = Trunc(BoxWidth - cosA * tw - sinA * th) / 2; break;
    default: break;
  }
  return TPoint{dx, dy};
}

}  // namespace

void TPictavoVect::DrawTextObject(TPVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2,
                                  int32_t Y2, TPVVObject& Obj, int32_t hobj, double zx,
                                  double zy, bool DrawingAlpha, TRect& DrawnRect) {
  platform::TCanvas& canvas = *Canvas.Canvas;
  if (Obj.Kind == pvvkMemo) {
    // The editor shows an edited memo, over the place where it would be drawn.
    if (hobj != EditedObject)
      DrawMemoObject(Canvas, X1, Y1, X2, Y2, Obj, zy, DrawingAlpha,
                     platform::LogFontOf(canvas.Font));
    return;
  }
  if (Obj.Kind != pvvkText || !Obj.Text) return;
  if (hobj == EditedObject) {
    // A frame around the editor, which lies over the box.
    Canvas.Brush->SetStyle(platform::bsClear);
    Canvas.RectangleCoords(Saturate(X1 - 1.0), Saturate(Y1 - 1.0), Saturate(X2 + 1.0),
                           Saturate(Y2 + 1.0));
    return;
  }

  const LOGFONTA record = TextObjectLogFont(Obj, platform::LogFontOf(canvas.Font), zy, Y2 - Y1);
  const platform::TSelectedLogFont selected(canvas, record);
  canvas.Font.Color = ColorToRGB(static_cast<TColor>(Obj.PenColor));
  if (Obj.CurvePointCount() > 0) {
    DrawCurvedText(Canvas, X1, Y1, X2, Y2, Obj, DrawnRect);
    return;
  }

  const std::string& text = *Obj.Text;
  const platform::TTextCoding coding = TextObjectCoding(Obj);
  const double tw = Canvas.TextWidth(text, coding);
  const double th = Canvas.TextHeight(text, coding);
  const double a = record.lfEscapement / 10.0 * std::numbers::pi / 180;
  const TPoint offset = PlainTextOffset(Obj, static_cast<double>(X2) - X1,
                                        static_cast<double>(Y2) - Y1, tw, th, a, zx);
  Canvas.RectangleCoords(X1, Y1, Saturate(X2 + 1.0), Saturate(Y2 + 1.0));
  Canvas.Brush->SetStyle(platform::bsClear);
  Canvas.TextRect(TRect{X1, Y1, X2, Y2}, Saturate(static_cast<double>(X1) + offset.x),
                  Saturate(static_cast<double>(Y1) + offset.y), text, coding);
}

}  // namespace calmora

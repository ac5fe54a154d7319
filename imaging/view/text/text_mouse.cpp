// The memo's mouse: placing the caret, selecting by dragging or with Shift, and selecting a
// word by double click.
#include "imaging/view/text/text_control.h"

namespace calmora {

namespace {

bool IsBlank(uint8_t c) { return c <= 32; }

bool ButtonsDown(platform::TShiftState Shift) {
  return Shift.Contains(platform::ssLeft) || Shift.Contains(platform::ssRight) ||
         Shift.Contains(platform::ssMiddle);
}

}  // namespace

void TPVTextControl::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift,
                               int32_t X, int32_t Y) {
  platform::TCustomControl::MouseDown(Button, Shift, X, Y);
  if (!Focused()) SetFocus();
  if (Shift.Contains(platform::ssShift)) {
    CaretFromPoint(AnchorX, AnchorY);
    const int32_t remembered = CaretIndex;
    CaretFromPoint(X, Y);
    if (remembered != CaretIndex) {
      ExtendSelection(remembered, Shift);
      Update();
    }
    AnchorX = X;
    AnchorY = Y;
  } else {
    AnchorX = X;
    AnchorY = Y;
    ClearSelection();
    CaretFromPoint(X, Y);
  }
  Update();
  DoCursorMoved();
}

void TPVTextControl::MouseMove(platform::TShiftState Shift, int32_t X, int32_t Y) {
  platform::TCustomControl::MouseMove(Shift, X, Y);
  // The control has the mouse from a press until every button is up.
  if (!ButtonsDown(Shift)) return;
  ClearSelection();
  CaretFromPoint(AnchorX, AnchorY);
  const int32_t remembered = CaretIndex;
  CaretFromPoint(X, Y);
  if (remembered != CaretIndex) {
    // A drag selects from the anchor whichever way it goes.
    platform::TShiftState extend = Shift;
    extend.Include(platform::ssShift);
    ExtendSelection(remembered, extend);
    Update();
  }
  DoCursorMoved();
}

void TPVTextControl::MouseUp(platform::TMouseButton Button, platform::TShiftState Shift,
                             int32_t X, int32_t Y) {
  platform::TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TPVTextControl::WMLButtonDblClk(platform::TShiftState Shift, int32_t X, int32_t Y) {
  platform::TCustomControl::WMLButtonDblClk(Shift, X, Y);
  if (TextLength == 0) return;
  ClearSelection();
  WordLeft();
  const int32_t start = CaretIndex;
  WordRight();
  while (CaretIndex > 0 && IsBlank(CharAt(CaretIndex))) --CaretIndex;
  ++CaretIndex;
  GetCharFormat(CaretIndex - 1, CurrentFormat);
  platform::TShiftState extend = Shift;
  extend.Include(platform::ssShift);
  ExtendSelection(start, extend);
  Update();
}

}  // namespace calmora

// The system caret over a control's client bitmap: its pixels are inverted through the
// control's canvas, which shows the change without repainting the control.
#include "platform/caret.h"

#include <QPainter>

#include "platform/canvas.h"
#include "platform/custom_control.h"
#include "platform/repeating_timer.h"

namespace calmora::platform {

namespace {

TCaretState& Caret() {
  static TCaretState caret;
  return caret;
}

// Inverting twice puts the pixels back, so drawing and erasing are the same step.
void Invert() {
  TCaretState& caret = Caret();
  if (caret.Owner == nullptr || caret.Width <= 0 || caret.Height <= 0) return;
  caret.Owner->GetCanvas()->Paint([&](QPainter& painter) {
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(caret.X, caret.Y, caret.Width, caret.Height, Qt::black);
  });
  caret.Inverted = !caret.Inverted;
}

void Blink(TObject*) {
  if (Caret().Shown) Invert();
}

}  // namespace

TRepeatingTimer& CaretBlinkTimer() {
  static TRepeatingTimer* timer = [] {
    auto* made = new TRepeatingTimer(nullptr);  // lives as long as the program
    made->SetInterval(kCaretBlinkTime);
    made->SetEnabled(false);
    made->OnTimer = Blink;
    return made;
  }();
  return *timer;
}

void CreateCaret(TCustomControl* Control, int32_t Width, int32_t Height) {
  DestroyCaret();
  if (Control == nullptr) return;
  TCaretState& caret = Caret();
  caret = TCaretState{};
  caret.Owner = Control;
  caret.Width = Width == 0 ? 1 : Width;
  caret.Height = Height;
}

void SetCaretPos(int32_t X, int32_t Y) {
  TCaretState& caret = Caret();
  if (caret.Owner == nullptr) return;
  const bool inverted = caret.Inverted;
  if (inverted) Invert();
  caret.X = X;
  caret.Y = Y;
  if (inverted) Invert();
}

void ShowCaret(TCustomControl* Control) {
  TCaretState& caret = Caret();
  if (caret.Owner == nullptr || caret.Owner != Control || caret.Shown) return;
  caret.Shown = true;
  if (!caret.Inverted) Invert();
  // Each show starts a new blink period, the caret visible.
  CaretBlinkTimer().SetEnabled(false);
  CaretBlinkTimer().SetEnabled(true);
}

void HideCaret(TCustomControl* Control) {
  TCaretState& caret = Caret();
  if (caret.Owner == nullptr || caret.Owner != Control) return;
  caret.Shown = false;
  if (caret.Inverted) Invert();
  CaretBlinkTimer().SetEnabled(false);
}

void DestroyCaret() {
  TCaretState& caret = Caret();
  if (caret.Owner == nullptr) return;
  if (caret.Inverted) Invert();
  caret = TCaretState{};
  CaretBlinkTimer().SetEnabled(false);
}

void DestroyCaretOf(TCustomControl* Control) {
  if (Control != nullptr && Caret().Owner == Control) DestroyCaret();
}

TCaretState CaretState() { return Caret(); }

}  // namespace calmora::platform

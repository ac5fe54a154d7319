// The system caret, one for the whole program as the platform keeps one per GUI thread: a
// blinking rectangle inverted on a control's client bitmap. Blinking turns the inversion on
// and off on a repeating timer; hiding or destroying the caret puts the pixels back.
#pragma once

#include <cstdint>

namespace calmora::platform {

class TCustomControl;
class TRepeatingTimer;

// The platform's caret blink time, in milliseconds.
inline constexpr uint32_t kCaretBlinkTime = 530;

// Makes the caret for the control (hidden, at 0, 0), destroying any other first. A width of 0
// is the system's default width, 1 pixel.
void CreateCaret(TCustomControl* Control, int32_t Width, int32_t Height);
// Moves the caret (client pixels); a shown caret is drawn at once at its new place.
void SetCaretPos(int32_t X, int32_t Y);
// Shows or hides the control's caret; nothing when the control has none.
void ShowCaret(TCustomControl* Control);
void HideCaret(TCustomControl* Control);
// Destroys the caret, putting its pixels back.
void DestroyCaret();
// Destroys the caret when it belongs to the control (a control going away calls it).
void DestroyCaretOf(TCustomControl* Control);

// What tests look at.
struct TCaretState {
  TCustomControl* Owner = nullptr;  // null: no caret
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  bool Shown = false;     // between ShowCaret and HideCaret
  bool Inverted = false;  // the blink phase in which its pixels are inverted
};
TCaretState CaretState();
// The blink timer, which tests tick by hand.
TRepeatingTimer& CaretBlinkTimer();

}  // namespace calmora::platform

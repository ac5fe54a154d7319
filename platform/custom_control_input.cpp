// The custom control's input: the toolkit's mouse and key events become the control's virtual
// calls in client coordinates, with the platform's shift states, key codes and 8-bit
// characters, and messages posted to it reach its handler.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>

#include "platform/code_page_1252.h"
#include "platform/control_messages.h"
#include "platform/custom_control.h"
#include "platform/posted_messages.h"

namespace calmora::platform {

namespace {

// Maps only the left, right and middle buttons; any other button returns false, and the callers
// then drop the event without calling a virtual.
bool ButtonOf(Qt::MouseButton button, TMouseButton& result) {
  switch (button) {
    case Qt::LeftButton: result = mbLeft; return true;
    case Qt::RightButton: result = mbRight; return true;
    case Qt::MiddleButton: result = mbMiddle; return true;
    default: return false;
  }
}

// The shift state combines the keyboard modifiers with the mouse buttons held at the time of the
// event.
TShiftState MouseShift(const QMouseEvent* event) {
  return ShiftStateOf(static_cast<unsigned>(event->modifiers().toInt()),
                      static_cast<unsigned>(event->buttons().toInt()));
}

}  // namespace

// Floors rather than truncates, so a position of -0.5 becomes -1 and not 0; subtracting
// FrameWidth_ moves the origin to the client area, so 10.7 with a frame of 2 gives 8.
void TCustomControl::ClientPosition(const QMouseEvent* event, int32_t& X, int32_t& Y) const {
  const QPointF at = event->position();
  X = static_cast<int32_t>(std::floor(at.x())) - FrameWidth_;
  Y = static_cast<int32_t>(std::floor(at.y())) - FrameWidth_;
}

bool TCustomControl::ButtonAndPosition(const QMouseEvent* event, TMouseButton& Button,
                                       int32_t& X, int32_t& Y) const {
  if (!ButtonOf(event->button(), Button)) return false;
  ClientPosition(event, X, Y);
  return true;
}

// ---- The virtuals' bases ----

void TCustomControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TCustomControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TCustomControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TCustomControl::Click() {
  if (OnClick) OnClick(this);
}

void TCustomControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// DblClick fires before the press, and only with csClickEvents; the press that follows carries
// ssDouble so handlers can tell it from a first click.
void TCustomControl::WMLButtonDblClk(TShiftState Shift, int32_t X, int32_t Y) {
  if (ControlStyle.Contains(csClickEvents)) DblClick();
  Shift.Include(ssDouble);
  MouseDown(mbLeft, Shift, X, Y);
}

void TCustomControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TCustomControl::WMKeyDown(uint16_t& Key, TShiftState Shift) { KeyDown(Key, Shift); }

void TCustomControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TCustomControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

bool TCustomControl::WantSpecialKey(uint16_t, TShiftState) { return false; }

// A handled OnMouseWheel stops everything else; otherwise the delta is added to WheelAccumulator_
// and each whole WHEEL_DELTA fires one up or down event, so with 120 per notch two deltas of 60
// give one up event and -250 gives two down events, leaving -10 for later.
bool TCustomControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, int32_t X, int32_t Y) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, X, Y, handled);
  if (handled) return true;
  WheelAccumulator_ += WheelDelta;
  while (std::abs(WheelAccumulator_) >= WHEEL_DELTA) {
    const bool down = WheelAccumulator_ < 0;
    WheelAccumulator_ += down ? WHEEL_DELTA : -WHEEL_DELTA;
    // Cleared for each notch, so the result is that of the last notch only, and false when no
    // whole notch was reached.
    handled = false;
    const TMouseWheelUpDownEvent& event = down ? OnMouseWheelDown : OnMouseWheelUp;
    if (event) event(this, Shift, X, Y, handled);
  }
  return handled;
}

void TCustomControl::PostedMessage(uint32_t, intptr_t, intptr_t) {}

// ---- The toolkit's events ----

bool TCustomControl::event(QEvent* event) {
  // The key stays unhandled here unless it is a dialog key and WantSpecialKey claims it; anything
  // else falls through to QWidget::event.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Asked before the toolkit's own handling, which moves the focus on Tab.
    if (IsDialogKey(key->key()) && WantSpecialKey(KeyCodeOf(*key), KeyShiftOf(*key))) {
      HandleKeyPress(key);
      key->accept();
      return true;
    }
  }
  // Only user-range events that are TPostedMessage go to PostedMessage; other user events reach
  // QWidget::event.
  const auto type = static_cast<uint32_t>(event->type());
  if (type >= static_cast<uint32_t>(QEvent::User) &&
      type <= static_cast<uint32_t>(QEvent::MaxUser)) {
    if (auto* message = dynamic_cast<TPostedMessage*>(event)) {
      PostedMessage(type, message->WParam, message->LParam);
      return true;
    }
  }
  return QWidget::event(event);
}

void TCustomControl::mousePressEvent(QMouseEvent* event) {
  TMouseButton button;
  int32_t x = 0;
  int32_t y = 0;
  if (!ButtonAndPosition(event, button, x, y)) return;
  // Clicked_ is set only by a left press with csClickEvents; the matching release is the only
  // place that reads it.
  if (button == mbLeft && ControlStyle.Contains(csClickEvents)) Clicked_ = true;
  MouseDown(button, MouseShift(event), x, y);
}

void TCustomControl::mouseMoveEvent(QMouseEvent* event) {
  int32_t x = 0;
  int32_t y = 0;
  ClientPosition(event, x, y);
  MouseMove(MouseShift(event), x, y);
}

void TCustomControl::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton button;
  int32_t x = 0;
  int32_t y = 0;
  if (!ButtonAndPosition(event, button, x, y)) return;
  // Clicked_ is cleared even when the release lands outside, so a later release cannot click
  // without a new press.
  if (button == mbLeft && Clicked_) {
    Clicked_ = false;
    // Click needs the release inside [0, client width) x [0, client height), so a press dragged
    // off the control and released there does not click.
    if (x >= 0 && y >= 0 && x < GetClientWidth() && y < GetClientHeight()) Click();
  }
  MouseUp(button, MouseShift(event), x, y);
}

void TCustomControl::mouseDoubleClickEvent(QMouseEvent* event) {
  // Without double clicks the second click is a press like the first.
  if (!ControlStyle.Contains(csDoubleClicks)) {
    mousePressEvent(event);
    return;
  }
  TMouseButton button;
  int32_t x = 0;
  int32_t y = 0;
  if (!ButtonAndPosition(event, button, x, y)) return;
  TShiftState shift = MouseShift(event);
  // A left double click goes through WMLButtonDblClk, which also raises DblClick; other buttons
  // only get a press with ssDouble.
  if (button == mbLeft) {
    WMLButtonDblClk(shift, x, y);
    return;
  }
  shift.Include(ssDouble);
  MouseDown(button, shift, x, y);
}

void TCustomControl::keyPressEvent(QKeyEvent* event) { HandleKeyPress(event); }

void TCustomControl::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats its presses only, as on the platform.
  if (event->isAutoRepeat()) return;
  uint16_t key = KeyCodeOf(*event);
  // A key with no platform code is ignored so it passes on to the parent.
  if (key == 0) {
    event->ignore();
    return;
  }
  KeyUp(key, KeyShiftOf(*event));
}

void TCustomControl::wheelEvent(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  // The vertical delta is preferred; a purely horizontal wheel, such as (120, 0), uses its x delta
  // of 120 instead.
  const int32_t delta = angle.y() != 0 ? angle.y() : angle.x();
  // The wheel virtuals receive screen coordinates, unlike the mouse virtuals, which receive client
  // coordinates.
  const QPointF screen = event->globalPosition();
  const TShiftState shift = ShiftStateOf(static_cast<unsigned>(event->modifiers().toInt()),
                                         static_cast<unsigned>(event->buttons().toInt()));
  // Not handled, it goes on to the parent, as the platform passes it on.
  if (DoMouseWheel(shift, delta, static_cast<int32_t>(std::floor(screen.x())),
                   static_cast<int32_t>(std::floor(screen.y()))))
    event->accept();
  else
    event->ignore();
}

void TCustomControl::HandleKeyPress(QKeyEvent* event) {
  uint16_t key = KeyCodeOf(*event);
  // Key down comes first and the typed characters after it, the platform's order; a key with code
  // 0 still types its text.
  if (key != 0) WMKeyDown(key, KeyShiftOf(*event));
  // Delete types no character on the platform, whatever text the toolkit gives it.
  if (event->key() == Qt::Key_Delete) return;
  // Each character of the text becomes one KeyPress; characters with no code page 1252 byte are
  // skipped, so a string of several characters can produce several presses or none.
  for (const char32_t character : event->text().toUcs4()) {
    const std::optional<uint8_t> byte = UnicodeToCp1252(character);
    if (!byte) continue;
    char typed = static_cast<char>(*byte);
    KeyPress(typed);
  }
}

}  // namespace calmora::platform

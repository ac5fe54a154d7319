// The toolkit's custom control over a QWidget: a component whose client area is one of our
// device bitmaps, drawn through its canvas at any time and shown at the next paint, inside a
// frame its CreateParams chooses, with the platform's two window scroll bars beside it. It is
// the one place where the toolkit's events become the control's calls: paints of an invalid
// region, mouse and keys with the platform's shift states and key codes, posted messages.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/component.h"
#include "platform/device_bitmap.h"
#include "platform/key_codes.h"
#include "platform/region.h"
#include "platform/scroll_bars.h"
#include "platform/window_params.h"

class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;
class QScrollBar;

namespace calmora::platform {

class TCanvas;

enum TControlStyleFlag : uint8_t {
  csAcceptsControls,
  csCaptureMouse,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,  // the control paints all of its area: nothing is erased first
  csDoubleClicks,
  csReplicatable,
  csNeedsBorderPaint,
};

struct TControlStyle {
  uint16_t Bits = 0;
  bool Contains(TControlStyleFlag flag) const { return (Bits >> flag) & 1u; }
  void Include(TControlStyleFlag flag) { Bits = static_cast<uint16_t>(Bits | (1u << flag)); }
  void Exclude(TControlStyleFlag flag) { Bits = static_cast<uint16_t>(Bits & ~(1u << flag)); }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
// WheelDelta is signed, WHEEL_DELTA (120) a notch away from the user; X and Y are the pointer's
// screen position. Handled set stops what would follow.
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta,
                                            int32_t X, int32_t Y, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y, bool& Handled)>;
// Key is a virtual-key code; a handler may change it (0: nothing more is done with it).
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
// Key is the character's byte in code page 1252; a handler may change it (0: dropped).
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// The window is made when first needed (HandleNeeded): then CreateParams decides its frame
// and whether a resize repaints all of it. Sizes set through SetBounds, frame changes and
// scroll bars shown or hidden reach Resize before they return, hidden or shown.
//
// The client bitmap is the screen. Invalidate and InvalidateRect add to an invalid region
// (making the window, showing it, a new client size and a new frame add all of it); a paint
// runs Paint only when that region is not empty, with the canvas clipped to it, and then shows
// the bitmap. Drawing on the canvas outside Paint is only shown: nothing paints over it unless
// something invalidated that area.
//
// Input: mouse positions are client coordinates; the control has the mouse from a press until
// every button is up. A double click of the left button calls WMLButtonDblClk, which calls
// MouseDown with ssDouble; the presses and releases around it come as the toolkit delivers
// them. Keys arrive as KeyDown and KeyUp with virtual-key codes and as KeyPress with the
// character's code-page-1252 byte (a character the code page cannot write sends none). Tab,
// the arrows, Enter and Esc ask WantSpecialKey first; a key the control does not want goes the
// toolkit's way (Tab moves the focus) before it reaches KeyDown.
class TCustomControl : public QWidget, public TComponent {
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;

  // ---- The window ----
  bool HandleAllocated() const { return HandleAllocated_; }
  void HandleNeeded();
  // Asks CreateParams again and applies the answer, when the window exists.
  void RecreateWnd();
  // The frame's width in pixels on each side (0, 1 or 2).
  int32_t GetFrameWidth();

  TControlStyle ControlStyle;
  bool GetCtl3D() const { return Ctl3D_; }
  // Stores the value (ParentCtl3D becomes false) and recreates the window when it changes.
  void SetCtl3D(bool value);
  bool GetParentCtl3D() const { return ParentCtl3D_; }
  void SetParentCtl3D(bool value) { ParentCtl3D_ = value; }

  // ---- Size and client area ----
  // Moves and resizes the control; the new client size reaches Resize before this returns.
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  // The area inside the frame and beside the visible scroll bars.
  int32_t GetClientWidth();
  int32_t GetClientHeight();
  // The client area's pixels, as large as the client area.
  TBitmap& GetClientBitmap();
  // Its canvas: drawing on it shows at the next paint, which it asks for.
  TCanvas* GetCanvas();

  // ---- Painting ----
  // Paints what needs painting now; TPictavoView re-lays itself out here.
  virtual void Update();
  // Adds the whole control to the invalid region and asks for a paint.
  void Invalidate();
  // Adds the client rectangle [Left, Right) x [Top, Bottom) to the invalid region and asks for
  // a paint; an empty rectangle adds nothing.
  void InvalidateRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // What the next paint repaints, in client coordinates.
  TRegion GetInvalidRegion();

  // ---- Focus ----
  // The control and every parent are visible and enabled.
  bool CanFocus() const;
  // Takes the keyboard focus; nothing for a control that cannot take it.
  void SetFocus();
  bool Focused() const { return hasFocus(); }

  // ---- Scroll bars (scroll_bars.cpp reads and writes them) ----
  TScrollBarState& ScrollBarState(int32_t bar) { return Bars_[bar == SB_VERT ? 1 : 0]; }
  // Mirrors a bar's state into its widget; showing or hiding it lays the control out again.
  void ScrollBarChanged(int32_t bar);
  // The bar's widget, for what tests and screenshots look at.
  QScrollBar* ScrollBarWidget(int32_t bar) const { return BarWidgets_[bar == SB_VERT ? 1 : 0]; }

  // Events: the control got or lost the focus; its client size changed.
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TNotifyEvent OnResize;
  // Input events, each fired by the virtual of the same name's base.
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;

  // The wheel turned (the pointer at X, Y on the screen): OnMouseWheel, and unless that
  // handled it, OnMouseWheelDown or OnMouseWheelUp once for every whole notch turned so far.
  // True when one of them handled it. A control that handles the wheel message itself (the
  // control messages' OnWheel) runs this first.
  virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, int32_t X, int32_t Y);

 protected:
  virtual void CreateParams(TCreateParams& Params);
  // Draws the client area into the client bitmap (on its canvas) just before it is shown.
  virtual void Paint() {}
  virtual void Resize();
  // The mouse came into or left the control's window.
  virtual void CMMouseEnter() {}
  virtual void CMMouseLeave() {}
  virtual void DoEnter();
  virtual void DoExit();
  // ---- Input (custom_control_input.cpp); each base fires its event ----
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // The left button went down and up inside the client area (before that MouseUp).
  virtual void Click();
  virtual void DblClick();
  // The left button's double click: DblClick, then MouseDown with ssDouble added.
  virtual void WMLButtonDblClk(TShiftState Shift, int32_t X, int32_t Y);
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  // The key-down message itself, which the base turns into KeyDown: a control that handles
  // the message adds its own work around the whole key handling.
  virtual void WMKeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // Tab, an arrow, Enter or Esc: true keeps the key from the focus chain and dialog keys.
  virtual bool WantSpecialKey(uint16_t Key, TShiftState Shift);
  // A message posted with PostMessageTo that no installed handler took.
  virtual void PostedMessage(uint32_t Message, intptr_t WParam, intptr_t LParam);

  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Places the bars and fits the client bitmap; Resize when the client size changed.
  void LayOut();
  void DrawFrame(QPainter& painter) const;
  // The thickness of a scroll bar, as the style draws it.
  int32_t BarExtent() const;
  // A key press: KeyDown, then KeyPress for each character it types.
  void HandleKeyPress(QKeyEvent* event);
  // The event's position in client coordinates.
  void ClientPosition(const QMouseEvent* event, int32_t& X, int32_t& Y) const;
  // The event's button and client position; false for a button the platform has no code for.
  bool ButtonAndPosition(const QMouseEvent* event, TMouseButton& Button, int32_t& X,
                         int32_t& Y) const;

  bool HandleAllocated_ = false;
  bool Ctl3D_ = true;
  bool ParentCtl3D_ = true;
  int32_t FrameWidth_ = 0;
  bool Painting_ = false;
  // The invalid region: all of the control, or the rectangles added since the last paint.
  bool InvalidAll_ = true;
  TRegion Invalid_;
  // The left button went down on the control (a Click may follow its release).
  bool Clicked_ = false;
  // The part of a notch turned and not yet reported as up or down.
  int32_t WheelAccumulator_ = 0;
  TBitmap ClientBitmap_;
  TScrollBarState Bars_[2];
  QScrollBar* BarWidgets_[2] = {nullptr, nullptr};
};

}  // namespace calmora::platform

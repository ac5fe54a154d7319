// The toolkit's single-line edit control over a QLineEdit: its text is one-byte code page bytes
// at our side (code page 1252 unless its owner names another), keys arrive as virtual-key codes
// and 8-bit characters as on the custom control, and it keeps the one level of undo the
// platform's edit control has (the text before the last change).
#pragma once

#include <QLineEdit>
#include <cstdint>
#include <string>

#include "platform/code_pages.h"
#include "platform/component.h"
#include "platform/custom_control.h"
#include "platform/graphics_tools.h"
#include "platform/key_codes.h"
#include "platform/window_params.h"

class QKeyEvent;

namespace calmora::platform {

// Keys: KeyDown gets the virtual-key code first; a handler that sets it to 0 takes the key
// whole (no character follows and the edit does nothing with it). Each character the key types
// then reaches KeyPress as its byte in the control's code page: a character the code page
// cannot write is neither reported nor inserted, and a byte KeyPress sets to 0 is dropped. Tab,
// the arrows, Enter and Esc ask WantSpecialKey first; a Tab the control does not want moves the
// focus and reaches neither. Keys the edit handles are never passed on to the parent widget.
//
// Changes: every change of the text, typed or set, runs Change (OnChange). Undo puts back the
// text before the last change, itself a change (a second Undo redoes); setting the text leaves
// nothing to undo.
class TEdit : public QLineEdit, public TComponent {
 public:
  explicit TEdit(TComponent* AOwner);
  ~TEdit() override;

  // ---- Text ----
  // The text's bytes in the code page. While the control shows the text SetText last gave it
  // (untouched, or put back by Undo) they are the very bytes it was given, also those the code
  // page leaves unassigned (which all show as U+FFFD); else each character's byte.
  std::string GetText() const;
  // Bytes in the code page, shown as its characters.
  void SetText(const std::string& Bytes);
  // The code page of the text, of what is typed and pasted and of the bytes KeyPress reports;
  // tcCp1252 until set. Set it before the text: the text shown stays as it is, its bytes read
  // in the new code page from then on.
  TTextCoding GetCoding() const { return coding_; }
  void SetCoding(TTextCoding Coding);
  // The platform's WM_UNDO.
  void Undo();
  // Whether Undo would change the text.
  bool CanUndo() const { return undoText_ != text(); }

  // ---- Look ----
  const TFont& GetFont() const { return font_; }
  void SetFont(const TFont& Font);
  // The background, 0x00BBGGRR.
  uint32_t GetColor() const { return color_; }
  void SetColor(uint32_t Color);
  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  // bsNone: no frame; any other style: the toolkit's frame.
  void SetBorderStyle(TBorderStyle Style);
  // The 3-D look is the toolkit's own here; the setting is kept for those who read it.
  bool GetCtl3D() const { return ctl3D_; }
  void SetCtl3D(bool Value) { ctl3D_ = Value; }
  // On: the height follows the font at each font change.
  bool GetAutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);

  // ---- Place ----
  void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height);
  // The control goes into the parent's client area. It is visible unless hidden (show() and
  // hide() set that), as a control is, and shows once its parent does.
  void SetParentWidget(QWidget* Parent);
  void setVisible(bool visible) override;
  // Takes the keyboard focus; a hidden control takes it when it is shown.
  void SetFocus();

  TNotifyEvent OnChange;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

 protected:
  // Each base fires its event.
  virtual void Change();
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // Tab, an arrow, Enter or Esc: true keeps the key from the focus chain.
  virtual bool WantSpecialKey(uint16_t Key, TShiftState Shift);

  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void HandleKeyPress(QKeyEvent* event);
  // The characters typed by one key, each through KeyPress, inserted at the cursor.
  void TypeCharacters(const QString& typed);
  void TextChanged(const QString& now);
  // Replaces the whole text as one change: Undo's, or the program's (undoable false).
  void ReplaceText(const QString& now, bool undoable);
  void ApplyPalette();

  TFont font_;
  uint32_t color_ = 0xFFFFFF;
  TBorderStyle borderStyle_ = bsSingle;
  bool ctl3D_ = true;
  bool autoSize_ = true;
  // The text as last reported, and the text before the last change.
  QString shownText_;
  QString undoText_;
  // The text is being replaced by ReplaceText, which reports the change itself.
  bool replacing_ = false;
  bool visible_ = true;
  TTextCoding coding_ = tcCp1252;
  // The bytes SetText was last given and the text they showed as: one character can stand for
  // several bytes, so only these give the bytes back exactly.
  std::string setBytes_;
  QString setShown_;
};

}  // namespace calmora::platform

// The memo's keys: editing and caret keys by key code, the editor's shortcuts, typed
// characters and the special keys it wants before the focus chain takes them.
#include <cstdlib>

#include "imaging/view/text/text_control.h"
#include "imaging/view/vect_unit.h"
#include "platform/dialogs.h"
#include "platform/font_dialog.h"

namespace calmora {

namespace {

using platform::ssCtrl;
using platform::ssShift;

// The toolkit font of a record, for presetting the font dialog.
platform::TFont FontOfFormat(const TPVTextFormat& record, const platform::TFont& base) {
  platform::TFont font = base;
  font.Name = TextFormatFaceName(record);
  // A positive height is the cell height: the size is taken from its magnitude either way, so
  // the dialog never starts at a negative size; no height keeps the base's size.
  if (record.FontHeight != 0)
    font.Size = FontSizeForHeight(-std::abs(record.FontHeight), font.PixelsPerInch);
  font.Bold = (record.FontStyle & kTextStyleBold) != 0;
  font.Italic = (record.FontStyle & kTextStyleItalic) != 0;
  font.Underline = (record.FontStyle & kTextStyleUnderline) != 0;
  font.StrikeOut = (record.FontStyle & kTextStyleStrikeOut) != 0;
  font.Color = static_cast<uint32_t>(record.FontColor);
  return font;
}

}  // namespace

// The six movement keys; true when the key was one of them.
bool TPVTextControl::MoveKey(uint16_t Key, platform::TShiftState Shift) {
  const int32_t old = CaretIndex;
  const bool ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case platform::VK_END: ctrl ? void(CaretIndex = TextLength) : void(LineEnd()); break;
    case platform::VK_HOME: ctrl ? void(CaretIndex = 0) : void(LineHome()); break;
    case platform::VK_LEFT: ctrl ? void(WordLeft()) : void(CaretLeft()); break;
    case platform::VK_UP: LineUp(); break;
    case platform::VK_RIGHT: ctrl ? void(WordRight()) : void(CaretRight()); break;
    case platform::VK_DOWN: LineDown(); break;
    default: return false;
  }
  if (CaretIndex != old) {
    // Typing goes on in the format of the character before the caret.
    GetCharFormat(CaretIndex - 1, CurrentFormat);
    ExtendSelection(old, Shift);
    Update();
  }
  return true;
}

void TPVTextControl::KeyDown(uint16_t& Key, platform::TShiftState Shift) {
  if (MoveKey(Key, Shift)) {
    platform::TCustomControl::KeyDown(Key, Shift);
    return;
  }
  switch (Key) {
    case platform::VK_BACK:
      if (SelStart < SelEnd) {
        DeleteSelection();
        Update();
      } else if (CaretLeft()) {
        CaretIndex = DeleteChar(CaretIndex);
        Update();
      }
      break;
    case platform::VK_RETURN:
      InsertChar('\n');
      Update();
      break;
    case platform::VK_INSERT:
      InsertMode = !InsertMode;
      break;
    case platform::VK_DELETE:
      if (SelStart < SelEnd) DeleteSelection();
      else CaretIndex = DeleteChar(CaretIndex);
      Update();
      break;
    case platform::VK_F1:
      if (Shift.Contains(ssShift)) {
        ShrinkFont();
        Update();
      }
      break;
    case platform::VK_F1 + 1:
      if (Shift.Contains(ssShift)) {
        GrowFont();
        Update();
      }
      break;
    default: {
      platform::TShortCut shortCut = static_cast<platform::TShortCut>(Key & 0xFF);
      if (Shift.Contains(ssShift)) shortCut |= platform::scShift;
      if (Shift.Contains(ssCtrl)) shortCut |= platform::scCtrl;
      if (Shift.Contains(platform::ssAlt)) shortCut |= platform::scAlt;
      int32_t which = -1;
      for (size_t s = 0; s < TextEditorShortcuts.size(); ++s)
        if (TextEditorShortcuts[s] != 0 && TextEditorShortcuts[s] == shortCut) {
          which = static_cast<int32_t>(s);
          break;
        }
      switch (which) {
        case 0: SetParagraphAlignment(0); Update(); break;
        case 1: SetParagraphAlignment(2); Update(); break;
        case 2: SetParagraphAlignment(1); Update(); break;
        case 3: SetParagraphAlignment(3); Update(); break;
        case 4: CopyToClipboard(); break;
        case 5: CopyToClipboard(); DeleteSelection(); Update(); break;
        case 6: DeleteSelection(); PasteFromClipboard(); Update(); break;
        case 7:
          if (!UniformFormat) {
            platform::TFont font;
            if (platform::RunFontDialog(this, FontOfFormat(CurrentFormat, DefaultFont), font)) {
              ApplyFont(font);
              Update();
            }
          }
          break;
        case 8: ToggleStyle(0); Update(); break;
        case 9: ToggleStyle(1); Update(); break;
        case 10: ToggleStyle(2); Update(); break;
        case 11:
          if (!UniformFormat) {
            uint32_t color = 0;
            if (platform::RunColorDialog(this, static_cast<uint32_t>(CurrentFormat.BackColor),
                                         color)) {
              ApplyBackColor(color);
              Update();
            }
          }
          break;
        default: break;
      }
      break;
    }
  }
  platform::TCustomControl::KeyDown(Key, Shift);
}

void TPVTextControl::KeyUp(uint16_t& Key, platform::TShiftState Shift) {
  platform::TCustomControl::KeyUp(Key, Shift);
}

void TPVTextControl::KeyPress(char& Key) {
  const auto c = static_cast<uint8_t>(Key);
  if (c >= 32 && c != 127) {
    DeleteSelection();
    if (!InsertMode) DeleteChar(CaretIndex);
    InsertChar(Key);
  }
  // Typing repaints at once: only the changed tail is measured again.
  Paint();
  platform::TCustomControl::KeyPress(Key);
}

bool TPVTextControl::WantSpecialKey(uint16_t Key, platform::TShiftState Shift) {
  if (Key != platform::VK_TAB && (Key < platform::VK_PRIOR || Key > platform::VK_DOWN))
    return platform::TCustomControl::WantSpecialKey(Key, Shift);
  uint16_t key = Key;
  KeyUp(key, Shift);
  return true;
}

}  // namespace calmora

// The vector view's keyboard, focus and size handling: F2 and Esc open and close the in-place
// text editor, the single selected user object gets the keys, and a resize ends the mouse's
// work.
#include "imaging/view/pictavo_vect.h"

namespace calmora {

namespace {

constexpr uint16_t kEditKey = platform::VK_F1 + 1;  // F2

bool IsArrowKey(uint16_t Key) { return Key >= platform::VK_LEFT && Key <= platform::VK_DOWN; }

}  // namespace

void TPictavoVect::KeyDown(uint16_t& Key, platform::TShiftState Shift) {
  if (Key == platform::VK_ESCAPE) {
    EndTextEdit();
    EditedObject = -1;
  } else if (Key == kEditKey && SelectionCount() > 0) {
    const int32_t first = Selection().front();
    const TPVVObject* obj = GetObject(first);
    if (obj != nullptr && (obj->Kind == pvvkText || obj->Kind == pvvkMemo)) {
      EditedObject = first;
      StartTextEdit();
    }
  }
  TPictavoView::KeyDown(Key, Shift);
}

void TPictavoVect::WMKeyDown(uint16_t& Key, platform::TShiftState Shift) {
  TPictavoView::WMKeyDown(Key, Shift);
  if (SelectionCount() != 1) return;
  TPVVObject* obj = GetObject(Selection().front());
  if (obj != nullptr && obj->Kind == pvvkUser && obj->UserObject)
    obj->UserObject->KeyDown(Key, Shift);
}

bool TPictavoVect::WantSpecialKey(uint16_t Key, platform::TShiftState Shift) {
  // The view's special-key event is asked first, as for any view; the arrows are the view's
  // whatever it answers.
  const bool wanted = TPictavoView::WantSpecialKey(Key, Shift);
  return wanted || ((WMGetDlgCode() & DLGC_WANTARROWS) != 0 && IsArrowKey(Key));
}

void TPictavoVect::DoEnter() {
  TPictavoView::DoEnter();
  if (IsTextEditing()) FocusTextEditor();
  Invalidate();
}

void TPictavoVect::Resize() {
  TPictavoView::Resize();
  ResetMouseState();
  // A size change that the layout made (a scroll bar came or went) is laid out by that pass.
  if (!Updating) Update();
}

}  // namespace calmora

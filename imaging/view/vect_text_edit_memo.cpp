// In-place editing of memo objects: the memo control is lent the object's own text, format
// list and format index, so the object holds the current text at every keystroke; it lies over
// the object's box at the view's zoom and gives the containers back when the edit ends.
#include <cstdint>

#include "imaging/view/pictavo_vect.h"
#include "imaging/view/text/text_control.h"
#include "imaging/view/vect_draw_text_font.h"
#include "imaging/view/view_math.h"
#include "platform/canvas.h"
#include "platform/log_font.h"

namespace calmora {

void TPictavoVect::StartMemoEdit(TPVVObject& Obj) {
  MemoEdit->Background = GetBackBufferTBitmap();
  MemoEdit->setParent(this);
  LayoutTextEditor();
  MemoEdit->OnKeyDown = [this](TObject* Sender, uint16_t& Key, platform::TShiftState Shift) {
    MemoEditKeyDown(Sender, Key, Shift);
  };
  MemoEdit->Lend(Obj.Text, Obj.MemoFormats, Obj.MemoCharFormats);
  MemoEdit->PrepareText();
  MemoEdit->show();
  // The control takes the focus only once it is shown.
  MemoEdit->SetFocus();
  DoActivateTextEdit();
}

void TPictavoVect::LayoutMemoEditor(const TPVVObject& Obj, int32_t X1, int32_t Y1, int32_t X2,
                                    int32_t Y2) {
  MemoEdit->SetBounds(X1, Y1, X2 - X1 + 1, Y2 - Y1 + 1);
  ApplyMemoLook(*MemoEdit, Obj, platform::LogFontOf(GetCanvas()->Font));
  MemoEdit->DefaultFont.Charset = GetCanvas()->Font.Charset;
  MemoEdit->Zoom = ZoomY / 100;
  MemoEdit->Update();
}

void TPictavoVect::EndMemoEdit(TPVVObject* Obj) {
  const bool destroying = GetComponentState().Contains(platform::csDestroying);
  if (Obj != nullptr) {
    MemoEdit->PurgeFormats();
    if (Obj->AutoSize && !destroying)
      Obj->Y2 = view_math::Trunc(Obj->Y1 + MemoEdit->GetClientHeight() / ZoomFactorY);
  }
  // The object has held the containers all along: the control only lets go of them.
  MemoEdit->TakeBack();
  MemoEdit->OnKeyDown = nullptr;
  MemoEdit->hide();
}

void TPictavoVect::MemoEditKeyDown(TObject* Sender, uint16_t& Key, platform::TShiftState Shift) {
  DoTextKeyDown(Sender, Key, Shift);
  // Esc closes and keeps what was typed; Enter is a new paragraph, the memo's own.
  if (Key == platform::VK_ESCAPE) {
    Key = 0;
    ResetMouseState();
  }
}

platform::TNotifyEvent TPictavoVect::GetOnTextEditCursorMoved() const {
  return MemoEdit->OnCursorMoved;
}

void TPictavoVect::SetOnTextEditCursorMoved(const platform::TNotifyEvent& Value) {
  MemoEdit->OnCursorMoved = Value;
}

}  // namespace calmora

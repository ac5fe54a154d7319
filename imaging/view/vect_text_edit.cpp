// In-place editing of text objects: the hidden single-line editor laid exactly over the edited
// object, following zoom and scrolling, growing an auto-sized box as the text is typed, and
// writing the text back when Enter, Esc or the view ends the edit. The memo's editor has its
// part in vect_text_edit_memo.cpp.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/base/color_helpers.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/text/pv_edit.h"
#include "imaging/view/text/text_control.h"
#include "imaging/view/vect_draw_text_font.h"
#include "imaging/view/view_math.h"
#include "platform/canvas.h"
#include "platform/system_info.h"

namespace calmora {

namespace {

using view_math::Trunc;

// The font of the user's language, for the editors: Greek and Russian users get their
// character set; others keep the one the font has.
std::optional<uint8_t> UserCharset() {
  if (platform::ThreadLocaleIsGreek()) return platform::GREEK_CHARSET;
  if (platform::ThreadLocaleIsRussian()) return platform::RUSSIAN_CHARSET;
  return std::nullopt;
}

// Measures with the editor's font on the view's canvas and puts the canvas's font back: the
// view draws its own texts (the measure hint) with it. Texts are read in the object's code
// page, so that an auto-sized box fits the text as it is drawn.
class EditorFontOnCanvas {
 public:
  EditorFontOnCanvas(platform::TCanvas& Canvas, const platform::TFont& Font,
                     const TPVVObject& Obj)
      : canvas_(Canvas), savedFont_(Canvas.Font), savedRecord_(Canvas.SelectLogFont(std::nullopt)),
        coding_(TextObjectCoding(Obj)) {
    canvas_.Font = Font;
  }
  ~EditorFontOnCanvas() {
    canvas_.Font = savedFont_;
    canvas_.SelectLogFont(savedRecord_);
  }
  EditorFontOnCanvas(const EditorFontOnCanvas&) = delete;
  EditorFontOnCanvas& operator=(const EditorFontOnCanvas&) = delete;
  int32_t Width(const std::string& Bytes) const {
    return canvas_.TextWidth(Bytes, coding_);
  }

 private:
  platform::TCanvas& canvas_;
  platform::TFont savedFont_;
  std::optional<LOGFONTA> savedRecord_;
  platform::TTextCoding coding_;
};

}  // namespace

// ---- Opening ----

void TPictavoVect::StartTextEdit() {
  // A view whose size changed lays itself out on its next drawing, and a new size ends the
  // mouse's work: were that to happen while the editor opens, it would close the edit half
  // made and write the empty editor's text into the object. Lay out first.
  const int32_t edited = EditedObject;
  GetCanvas();
  EditedObject = edited;
  TPVVObject* obj = GetObject(EditedObject);
  if (obj == nullptr || !obj->TextEditable ||
      (obj->Kind != pvvkText && obj->Kind != pvvkMemo)) {
    EditedObject = -1;
    return;
  }
  // Another object's editor still open is closed for that object first.
  if (TextEditorObject >= 0 && TextEditorObject != EditedObject) EndTextEdit();
  TextEditorObject = EditedObject;
  if (const std::optional<uint8_t> charset = UserCharset()) GetCanvas()->Font.Charset = *charset;
  if (obj->Kind == pvvkMemo) {
    StartMemoEdit(*obj);
    return;
  }
  TextEdit->SetParentWidget(this);
  TextEdit->SetAutoSize(false);
  TextEdit->SetBorderStyle(platform::bsNone);
  TextEdit->SetCtl3D(false);
  LayoutTextEditor();
  TextEdit->SetFocus();
  TextEdit->OnKeyDown = [this](TObject* Sender, uint16_t& Key, platform::TShiftState Shift) {
    TextEditKeyDown(Sender, Key, Shift);
  };
  TextEdit->OnChange = [this](TObject* Sender) { TextEditChange(Sender); };
  // The editor reads and writes the text in the code page it is drawn in. Setting the text is
  // a change: an auto-sized box fits it at once.
  TextEdit->SetCoding(TextObjectCoding(*obj));
  TextEdit->SetText(obj->Text ? *obj->Text : std::string());
  TextEdit->show();
  DoActivateTextEdit();
}

// ---- Placing ----

void TPictavoVect::LayoutTextEditor() {
  if (EditedObject < 0 || TextEditorObject != EditedObject) return;
  const TPVVObject* obj = GetObject(EditedObject);
  if (obj == nullptr) return;
  const int32_t x1 = XBmp2Scr(obj->X1), y1 = YBmp2Scr(obj->Y1);
  const int32_t x2 = XBmp2Scr(obj->X2), y2 = YBmp2Scr(obj->Y2);
  if (obj->Kind == pvvkMemo) {
    LayoutMemoEditor(*obj, x1, y1, x2, y2);
    return;
  }
  if (obj->Kind != pvvkText) return;
  TextEdit->SetBounds(x1, y1, x2 - x1, y2 - y1);
  TextEdit->SetColor(ColorToRGB(static_cast<TColor>(
      obj->BrushStyle != platform::bsSolid ? GetBackground() : obj->BrushColor)));

  const LOGFONTA record =
      TextObjectLogFont(*obj, platform::LogFontOf(GetCanvas()->Font), ZoomFactorY, y2 - y1);
  platform::TFont font =
      FontOfLogFont(record, record.lfHeight, ColorToRGB(static_cast<TColor>(obj->PenColor)));
  font.Charset = GetCanvas()->Font.Charset;
  TextEdit->SetFont(font);
}

void TPictavoVect::FocusTextEditor() {
  const TPVVObject* obj = TextEditorObject >= 0 ? GetObject(TextEditorObject) : nullptr;
  if (obj == nullptr) return;
  if (obj->Kind == pvvkMemo)
    MemoEdit->SetFocus();
  else
    TextEdit->SetFocus();
}

// ---- Typing ----

void TPictavoVect::TextEditChange(TObject* /*Sender*/) {
  TPVVObject* obj = TextEditorObject >= 0 ? GetObject(TextEditorObject) : nullptr;
  if (obj == nullptr || !obj->AutoSize) return;
  int32_t w = 0, m = 0;
  {
    const EditorFontOnCanvas measure(*GetCanvas(), TextEdit->GetFont(), *obj);
    w = measure.Width(TextEdit->GetText());
    m = measure.Width("M");
  }
  TextEdit->resize(w, TextEdit->height());
  // The box stays one "M" wider than the text, so that the next character has room.
  obj->X2 = Trunc(obj->X1 + (static_cast<double>(w) + m) / ZoomFactorX);
  Update();
}

void TPictavoVect::TextEditKeyDown(TObject* Sender, uint16_t& Key, platform::TShiftState Shift) {
  DoTextKeyDown(Sender, Key, Shift);
  if (Key == platform::VK_RETURN) {
    Key = 0;
    // Ending the edit announces the change already: one notice for one edit.
    ResetMouseState();
  } else if (Key == platform::VK_ESCAPE) {
    Key = 0;
    TextEdit->Undo();
    ResetMouseState();
  }
}

// ---- Closing ----

void TPictavoVect::EndTextEdit() {
  if (EditedObject < 0 || TextEditorObject < 0) return;
  TPVVObject* obj = GetObject(TextEditorObject);
  // The memo editor is shown exactly while it holds a memo's containers.
  const bool memo = !MemoEdit->isHidden();
  const bool destroying = GetComponentState().Contains(platform::csDestroying);
  TextEditorObject = -1;
  if (memo) {
    EndMemoEdit(obj);
  } else {
    if (obj != nullptr && obj->Kind == pvvkText) {
      const std::string text = TextEdit->GetText();
      obj->Text.emplace(text);
      if (obj->AutoSize && !destroying) {
        const EditorFontOnCanvas measure(*GetCanvas(), TextEdit->GetFont(), *obj);
        obj->X2 = Trunc(obj->X1 + measure.Width(text) / ZoomFactorX);
      }
    }
    TextEdit->OnKeyDown = nullptr;
    TextEdit->OnChange = nullptr;
    TextEdit->hide();
  }
  DoDeactivateTextEdit();
  if (!destroying) SetFocus();
  DoVectorialChanged();
}

}  // namespace calmora

// The single-line edit control: one-byte code page text over the toolkit's line edit, the
// platform's key order (key down, then the typed characters), one level of undo, and the look
// (font, colours, frame) a caller sets field by field.
#include "platform/edit_control.h"

#include <QKeyEvent>
#include <QPalette>
#include <QValidator>
#include <functional>
#include <optional>
#include <utility>

#include "platform/code_pages.h"
#include "platform/font_names.h"
#include "platform/toolkit_styles.h"

namespace calmora::platform {

namespace {

// Keeps out of the text every character the edit does not keep, whatever brought it in (typing,
// pasting, dropping): the bytes at our side must stand for what is shown.
class CodePageValidator : public QValidator {
 public:
  CodePageValidator(QObject* parent, std::function<bool(char32_t)> keeps)
      : QValidator(parent), keeps_(std::move(keeps)) {}
  State validate(QString& input, int& pos) const override {
    QString kept;
    int keptPos = 0;
    const QList<uint> characters = input.toUcs4();
    int utf16 = 0;
    for (const uint character : characters) {
      const int units = character > 0xFFFF ? 2 : 1;
      const bool writable = keeps_(character);
      const char32_t code = character;
      if (writable) kept += QString::fromUcs4(&code, 1);
      if (utf16 < pos && writable) keptPos += units;
      utf16 += units;
    }
    if (kept != input) {
      input = kept;
      pos = keptPos;
    }
    return Acceptable;
  }

 private:
  std::function<bool(char32_t)> keeps_;
};

// A character that types itself into the text (a tab does too), not an editing command.
bool IsTypedCharacter(char32_t character) {
  return character == U'\t' || (character >= 32 && character != 127);
}

}  // namespace

TEdit::TEdit(TComponent* AOwner) : QLineEdit(nullptr), TComponent(AOwner) {
  // What the program sets (SetText, Undo) is shown whole, U+FFFD of the bytes the code page
  // leaves unassigned too: GetText gives those bytes back while the text stays unchanged. What
  // is typed or pasted keeps only the characters the code page writes.
  setValidator(new CodePageValidator(this, [this](char32_t character) {
    return replacing_ || CodePageByte(coding_, character).has_value();
  }));
  // The toolkit's menu would undo through its own history, not the one level kept here.
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& now) { TextChanged(now); });
  ApplyPalette();
  setFont(ToolkitFont(font_));
}

TEdit::~TEdit() { Destroying(); }

// ---- Text ----

std::string TEdit::GetText() const {
  const QString now = text();
  if (now == setShown_) return setBytes_;
  std::string bytes;
  for (const char32_t character : now.toUcs4()) {
    const std::optional<uint8_t> byte = CodePageByte(coding_, character);
    if (byte) bytes.push_back(static_cast<char>(*byte));
  }
  return bytes;
}

void TEdit::SetText(const std::string& Bytes) {
  setBytes_ = Bytes;
  setShown_ = QString::fromStdU16String(CodePageText(coding_, Bytes));
  ReplaceText(setShown_, false);
}

void TEdit::SetCoding(TTextCoding Coding) {
  coding_ = Coding;
  // The bytes last set were another code page's.
  setBytes_.clear();
  setShown_.clear();
}

void TEdit::Undo() { ReplaceText(undoText_, true); }

void TEdit::ReplaceText(const QString& now, bool undoable) {
  const QString before = text();
  replacing_ = true;
  setText(now);
  replacing_ = false;
  shownText_ = text();
  undoText_ = undoable ? before : shownText_;
  // Setting the text is a change even when it stays the same, as the platform reports it.
  Change();
}

void TEdit::TextChanged(const QString& now) {
  if (replacing_ || now == shownText_) return;
  undoText_ = shownText_;
  shownText_ = now;
  Change();
}

// ---- Look and place ----

void TEdit::SetFont(const TFont& Font) {
  font_ = Font;
  setFont(ToolkitFont(font_));
  ApplyPalette();
  if (autoSize_) resize(width(), sizeHint().height());
}

void TEdit::SetColor(uint32_t Color) {
  color_ = Color;
  ApplyPalette();
}

void TEdit::ApplyPalette() {
  QPalette colours = palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    colours.setColor(group, QPalette::Base, ToolkitColor(color_));
    colours.setColor(group, QPalette::Text, ToolkitColor(font_.Color));
  }
  setPalette(colours);
}

void TEdit::SetBorderStyle(TBorderStyle Style) {
  borderStyle_ = Style;
  setFrame(Style != bsNone);
}

void TEdit::SetAutoSize(bool Value) {
  autoSize_ = Value;
  if (autoSize_) resize(width(), sizeHint().height());
}

void TEdit::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  setGeometry(Left, Top, Width < 0 ? 0 : Width, Height < 0 ? 0 : Height);
}

void TEdit::SetParentWidget(QWidget* Parent) {
  // A widget given a new parent is hidden by the toolkit; the control keeps its own state.
  const bool visible = visible_;
  setParent(Parent);
  setVisible(visible);
}

void TEdit::setVisible(bool visible) {
  visible_ = visible;
  QLineEdit::setVisible(visible);
}

void TEdit::SetFocus() { setFocus(Qt::OtherFocusReason); }

// ---- Events ----

void TEdit::Change() {
  if (OnChange) OnChange(this);
}

void TEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TEdit::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

bool TEdit::WantSpecialKey(uint16_t, TShiftState) { return false; }

// ---- The toolkit's key events ----

bool TEdit::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Asked before the toolkit's own handling, which moves the focus on Tab.
    if (IsDialogKey(key->key()) && WantSpecialKey(KeyCodeOf(*key), KeyShiftOf(*key))) {
      HandleKeyPress(key);
      key->accept();
      return true;
    }
  }
  return QLineEdit::event(event);
}

void TEdit::keyPressEvent(QKeyEvent* event) {
  HandleKeyPress(event);
  event->accept();
}

void TEdit::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats its presses only, as on the platform.
  if (event->isAutoRepeat()) return;
  uint16_t key = KeyCodeOf(*event);
  if (key != 0) KeyUp(key, KeyShiftOf(*event));
  event->accept();
}

void TEdit::HandleKeyPress(QKeyEvent* event) {
  uint16_t key = KeyCodeOf(*event);
  if (key != 0) {
    KeyDown(key, KeyShiftOf(*event));
    if (key == 0) return;
  }
  // The one level of undo kept here, not the toolkit's history.
  if (event->matches(QKeySequence::Undo)) {
    Undo();
    return;
  }
  if (event->matches(QKeySequence::Redo)) return;
  const QString typed = event->text();
  const QList<uint> characters = typed.toUcs4();
  if (!characters.isEmpty() && IsTypedCharacter(characters.front())) {
    TypeCharacters(typed);
    return;
  }
  // An editing key: Backspace, Enter and the control characters are reported as characters
  // first, as the platform does; Delete types none.
  if (characters.size() == 1 && event->key() != Qt::Key_Delete) {
    char byte = static_cast<char>(characters.front());
    KeyPress(byte);
    if (byte == 0) return;
  }
  QLineEdit::keyPressEvent(event);
}

void TEdit::TypeCharacters(const QString& typed) {
  for (const char32_t character : typed.toUcs4()) {
    const std::optional<uint8_t> byte = CodePageByte(coding_, character);
    if (!byte) continue;
    char key = static_cast<char>(*byte);
    KeyPress(key);
    const auto kept = static_cast<uint8_t>(key);
    const char32_t shown = CodePageCharacter(coding_, kept);
    if (kept == 0 || !IsTypedCharacter(shown)) continue;
    insert(QString::fromUcs4(&shown, 1));
  }
}

}  // namespace calmora::platform

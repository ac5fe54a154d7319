// Helpers of the memo editor's tests: the editor's statics, a control shown inside a parent
// window (painting needs one), and records built field by field.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>

#include "imaging/view/text/text_control.h"
#include "imaging/view/text/text_control_unit.h"
#include "imaging/view/vect_unit.h"
#include "platform/shortcuts.h"
#include "tests/support/qt_test_app.h"

namespace calmora::test {

// The clipboard format and the twelve shortcuts, as the library's set-up makes them.
inline void EnsureTextEditorStatics() {
  if (TextMemoClipboardFormat == 0) InitTextControlUnit();
  const char keys[] = {'L', 'E', 'R', 'J', 'C', 'X', 'V', 'F', 'B', 'I', 'U', 'G'};
  for (size_t i = 0; i < TextEditorShortcuts.size(); ++i)
    TextEditorShortcuts[i] = platform::CtrlShortCut(keys[i]);
}

// A control in a shown parent window, with its own (unlent) containers.
struct ShownTextControl {
  explicit ShownTextControl(int width = 300, int height = 200) {
    EnsureTextEditorStatics();
    window.resize(width + 20, height + 20);
    control = std::make_unique<TPVTextControl>(nullptr);
    control->setParent(&window);
    control->SetBounds(10, 10, width, height);
    window.show();
    control->show();
    (void)QTest::qWaitForWindowExposed(&window);
    control->PrepareText();
  }
  ~ShownTextControl() { control.reset(); }
  QWidget window;
  std::unique_ptr<TPVTextControl> control;
};

// Types each character as the toolkit delivers a key that writes it (any character, unlike
// QTest's key clicks, which know only ASCII).
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
  }
}

// Ctrl with a letter key, with the control character the platforms' keyboards type for it
// (QTest would type the letter itself).
inline void CtrlKey(QWidget* widget, char letter) {
  const int key = Qt::Key_A + (letter - 'A');
  const QString text(QChar(static_cast<char16_t>(letter & 0x1F)));
  QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier, text);
  QApplication::sendEvent(widget, &release);
}

inline TPVTextFormat MakeFormat(const std::string& name, int32_t height, uint8_t style,
                                int32_t color, int32_t back, uint8_t backStyle,
                                uint8_t alignment) {
  TPVTextFormat record;
  SetTextFormatFontName(record, name);
  record.FontHeight = height;
  record.FontStyle = style;
  record.FontColor = color;
  record.BackColor = back;
  record.BackStyle = backStyle;
  record.Alignment = alignment;
  return record;
}

}  // namespace calmora::test

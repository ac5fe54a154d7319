// Key presses that type and paste text.
#include "tests/support/typed_text.h"

#include <QTest>
#include <QWidget>

namespace calmora::test {

void TypeByKeys(QWidget* Widget, const QString& Text) {
  for (const char32_t character : Text.toUcs4()) {
    const QString typed = QString::fromUcs4(&character, 1);
    // The key is the capital's first UTF-16 unit. For 'a' that is Qt::Key_A (0x41), and the
    // event's text is still "a".
    QTest::sendKeyEvent(QTest::Click, Widget, static_cast<Qt::Key>(typed.toUpper()[0].unicode()),
                        typed, Qt::NoModifier);
  }
}

void PasteByKeys(QWidget* Widget) {
  QTest::sendKeyEvent(QTest::Click, Widget, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
}

QString WithLetterInTheMiddle(const char* Utf8, char32_t Letter) {
  QString text = QString::fromUtf8(Utf8);
  // The index counts UTF-16 units. For example, "abcd" becomes "ab", then the letter, then "cd".
  text.insert(text.size() / 2, QString::fromUcs4(&Letter, 1));
  return text;
}

}  // namespace calmora::test

// Text typed and pasted into a control as a keyboard gives it, for tests of the controls that
// take text: one key press a character, and Ctrl+V with its control character.
#pragma once

#include <QString>

class QWidget;

namespace calmora::test {

// A key press for each character, its key the character's capital, its text the character.
void TypeByKeys(QWidget* Widget, const QString& Text);

// Ctrl+V, its text the control character 0x16 as the platform's keyboard gives it.
void PasteByKeys(QWidget* Widget);

// The UTF-8 text with one more character in its middle.
QString WithLetterInTheMiddle(const char* Utf8, char32_t Letter);

}  // namespace calmora::test

// The toolkit's keys as virtual-key codes: letters, digits and function keys by arithmetic, the
// rest through one table; punctuation by the key that types it on a US keyboard, so a shifted
// character gives the code of its unshifted key. Also what the controls read of a key event.
#include "platform/key_codes.h"

#include <QKeyEvent>
#include <Qt>

namespace calmora::platform {

namespace {

// One row of the lookup table: a toolkit key and the virtual-key code it stands for. Several
// toolkit keys may share a code.
struct TKeyPair {
  int Qt;
  uint16_t Code;
};

// Searched front to back only after the arithmetic ranges in VirtualKeyOf have missed. Shifted and
// unshifted punctuation share a row pair so that both give the unshifted key's code (':' and ';'
// give VK_OEM_1). Return and Enter share VK_RETURN, and Alt and AltGr share VK_MENU.
constexpr TKeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},     {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},        {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},      {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},        {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},           {Qt::Key_AltGr, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},        {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},      {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},       {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},            {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},          {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},        {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_SNAPSHOT},     {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},      {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},          {Qt::Key_Super_L, VK_LWIN},
    {Qt::Key_Menu, VK_APPS},          {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},  {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},        {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},      {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},     {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS}, {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD}, {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},     {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},   {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},          {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},   {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
};

// The digits' shifted characters on a US keyboard, ')' for 0 through '(' for 9.
constexpr int kShiftedDigits[10] = {Qt::Key_ParenRight, Qt::Key_Exclam,    Qt::Key_At,
                                    Qt::Key_NumberSign, Qt::Key_Dollar,    Qt::Key_Percent,
                                    Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,
                                    Qt::Key_ParenLeft};

// The number pad's keys other than the digits.
uint16_t KeypadCode(int key) {
  // Returns 0 for any other key, so VirtualKeyOf falls through to the ordinary mapping. 0 is never
  // a real code.
  switch (key) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Comma: return VK_SEPARATOR;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    default: return 0;
  }
}

}  // namespace

// Keypad digits are tested before plain digits. Otherwise Qt::Key_5 on the pad would return '5'
// instead of VK_NUMPAD0 + 5 = 0x65.
uint16_t VirtualKeyOf(int qtKey, bool keypad) {
  if (keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
      return static_cast<uint16_t>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
    // The keypad's '*' must be caught here. Off the pad, Qt::Key_Asterisk matches the
    // shifted-digit list and gives '8'.
    if (const uint16_t code = KeypadCode(qtKey)) return code;
    // Enter, the arrows and the rest of the pad have their ordinary codes.
  }
  // The toolkit's letter and digit keys carry their upper-case ASCII values, so they pass through
  // unchanged ('A' is 0x41 either way).
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<uint16_t>(qtKey);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint16_t>(qtKey);
  // F-keys are consecutive in both numberings, so Qt::Key_F3 gives VK_F1 + 2 = 0x72.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
    return static_cast<uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
  // A shifted digit gives its digit key's code: '!' sits at index 1 and so gives '1'.
  for (int digit = 0; digit < 10; ++digit)
    if (kShiftedDigits[digit] == qtKey) return static_cast<uint16_t>('0' + digit);
  for (const TKeyPair& pair : kKeys)
    if (pair.Qt == qtKey) return pair.Code;
  // This covers keys found by none of the rules above.
  return 0;
}

// Only Shift, Alt and Ctrl are read among the modifiers, and only left, right and middle among the
// buttons. ssDouble is never set here.
TShiftState ShiftStateOf(unsigned modifiers, unsigned buttons) {
  TShiftState shift;
  if (modifiers & Qt::ShiftModifier) shift.Include(ssShift);
  if (modifiers & Qt::AltModifier) shift.Include(ssAlt);
  if (modifiers & Qt::ControlModifier) shift.Include(ssCtrl);
  if (buttons & Qt::LeftButton) shift.Include(ssLeft);
  if (buttons & Qt::RightButton) shift.Include(ssRight);
  if (buttons & Qt::MiddleButton) shift.Include(ssMiddle);
  return shift;
}

// The keypad modifier alone decides whether pad codes are used. A key such as Enter on the pad
// still ends in its ordinary code.
uint16_t KeyCodeOf(const QKeyEvent& event) {
  return VirtualKeyOf(event.key(), (event.modifiers() & Qt::KeypadModifier) != 0);
}

TShiftState KeyShiftOf(const QKeyEvent& event) {
  // Buttons are passed as 0, so a key's shift state never holds mouse flags.
  return ShiftStateOf(static_cast<unsigned>(event.modifiers().toInt()), 0);
}

bool IsDialogKey(int qtKey) {
  // Backtab is listed because Shift+Tab arrives as Qt::Key_Backtab, not as Tab.
  switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}

}  // namespace calmora::platform

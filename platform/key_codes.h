// Keys and shift states as the platform reports them to controls: virtual-key codes, the shift
// state of a key or mouse message, and their translation from the toolkit's keys, modifiers
// and buttons.
#pragma once

#include <cstdint>

class QKeyEvent;

namespace calmora::platform {

// The shift state's members, numbered as the toolkit numbers them.
enum TShiftFlag : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

struct TShiftState {
  uint16_t Bits = 0;
  bool Contains(TShiftFlag flag) const { return (Bits >> flag) & 1u; }
  void Include(TShiftFlag flag) { Bits = static_cast<uint16_t>(Bits | (1u << flag)); }
  void Exclude(TShiftFlag flag) { Bits = static_cast<uint16_t>(Bits & ~(1u << flag)); }
  bool IsEmpty() const { return Bits == 0; }
  friend bool operator==(const TShiftState&, const TShiftState&) = default;
};

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A', '0').
inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_CLEAR = 0x0C;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_SHIFT = 0x10;
inline constexpr uint16_t VK_CONTROL = 0x11;
inline constexpr uint16_t VK_MENU = 0x12;
inline constexpr uint16_t VK_PAUSE = 0x13;
inline constexpr uint16_t VK_CAPITAL = 0x14;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_PRIOR = 0x21;
inline constexpr uint16_t VK_NEXT = 0x22;
inline constexpr uint16_t VK_END = 0x23;
inline constexpr uint16_t VK_HOME = 0x24;
inline constexpr uint16_t VK_LEFT = 0x25;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_RIGHT = 0x27;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_SNAPSHOT = 0x2C;
inline constexpr uint16_t VK_INSERT = 0x2D;
inline constexpr uint16_t VK_DELETE = 0x2E;
inline constexpr uint16_t VK_HELP = 0x2F;
inline constexpr uint16_t VK_LWIN = 0x5B;
inline constexpr uint16_t VK_APPS = 0x5D;
inline constexpr uint16_t VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69
inline constexpr uint16_t VK_MULTIPLY = 0x6A;
inline constexpr uint16_t VK_ADD = 0x6B;
inline constexpr uint16_t VK_SEPARATOR = 0x6C;
inline constexpr uint16_t VK_SUBTRACT = 0x6D;
inline constexpr uint16_t VK_DECIMAL = 0x6E;
inline constexpr uint16_t VK_DIVIDE = 0x6F;
inline constexpr uint16_t VK_F1 = 0x70;  // .. VK_F24 = 0x87
inline constexpr uint16_t VK_NUMLOCK = 0x90;
inline constexpr uint16_t VK_SCROLL = 0x91;
inline constexpr uint16_t VK_OEM_1 = 0xBA;  // ; :
inline constexpr uint16_t VK_OEM_PLUS = 0xBB;
inline constexpr uint16_t VK_OEM_COMMA = 0xBC;
inline constexpr uint16_t VK_OEM_MINUS = 0xBD;
inline constexpr uint16_t VK_OEM_PERIOD = 0xBE;
inline constexpr uint16_t VK_OEM_2 = 0xBF;  // / ?
inline constexpr uint16_t VK_OEM_3 = 0xC0;  // ` ~
inline constexpr uint16_t VK_OEM_4 = 0xDB;  // [ {
inline constexpr uint16_t VK_OEM_5 = 0xDC;  // \ |
inline constexpr uint16_t VK_OEM_6 = 0xDD;  // ] }
inline constexpr uint16_t VK_OEM_7 = 0xDE;  // ' "

// The virtual-key code of a toolkit key (Qt::Key); keypad says the key is on the number pad
// (the toolkit's keypad modifier). 0 for a key the platform has no code for.
uint16_t VirtualKeyOf(int qtKey, bool keypad);

// The shift state of the toolkit's keyboard modifiers and mouse buttons (Qt::KeyboardModifiers
// and Qt::MouseButtons as their integer values).
TShiftState ShiftStateOf(unsigned modifiers, unsigned buttons);

// A key event's virtual-key code and shift state, as the controls receive them.
uint16_t KeyCodeOf(const QKeyEvent& event);
TShiftState KeyShiftOf(const QKeyEvent& event);
// The toolkit keys a dialog may take before a control unless the control wants them: Tab, the
// arrows, Enter and Esc.
bool IsDialogKey(int qtKey);

}  // namespace calmora::platform

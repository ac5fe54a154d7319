// The text objects' in-place editor: which keys it claims and the tab it drops.
#include "imaging/view/text/pv_edit.h"

namespace calmora {

bool TPVEdit::WantSpecialKey(uint16_t Key, platform::TShiftState Shift) {
  const bool wanted =
      Key == platform::VK_TAB || (Key >= platform::VK_PRIOR && Key <= platform::VK_DOWN);
  if (wanted) {
    uint16_t key = Key;
    KeyUp(key, Shift);
  }
  return wanted;
}

void TPVEdit::KeyPress(char& Key) {
  if (Key == '\t') {
    Key = 0;
    return;
  }
  platform::TEdit::KeyPress(Key);
}

}  // namespace calmora

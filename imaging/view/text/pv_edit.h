// TPVEdit, the hidden single-line editor the vector view lays over a text object while its text
// is edited: an edit control that keeps Tab and the navigation keys for itself.
#pragma once

#include <cstdint>

#include "platform/edit_control.h"

namespace calmora {

class TPVEdit : public platform::TEdit {
 public:
  explicit TPVEdit(platform::TComponent* AOwner) : platform::TEdit(AOwner) {}

 protected:
  // Tab and the keys 33 to 40 (Page Up, Page Down, End, Home, the arrows) are the editor's,
  // never the focus chain's; KeyUp runs with the key when it is claimed.
  bool WantSpecialKey(uint16_t Key, platform::TShiftState Shift) override;
  // A tab would make a text that one line cannot show: it is dropped.
  void KeyPress(char& Key) override;
};

}  // namespace calmora

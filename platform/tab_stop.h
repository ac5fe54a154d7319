// Whether Tab stops at a control: with it the control takes the focus from the keyboard as well
// as from a click, without it only from a click (the default of our controls).
#pragma once

namespace calmora::platform {

class TCustomControl;

void SetTabStop(TCustomControl* Control, bool Value);
bool GetTabStop(TCustomControl* Control);

}  // namespace calmora::platform

// Tab stops over the toolkit's focus policy.
#include "platform/tab_stop.h"

#include "platform/custom_control.h"

namespace calmora::platform {

void SetTabStop(TCustomControl* Control, bool Value) {
  Control->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

bool GetTabStop(TCustomControl* Control) {
  return (Control->focusPolicy() & Qt::TabFocus) != 0;
}

}  // namespace calmora::platform

// The view's keyboard and mouse: which special keys it takes. The mouse's selection, layer and
// interaction work, and the cursor's changes with the keys, come with those parts; until then
// the control's bases fire the events.
#include "imaging/view/pictavo_view.h"

namespace calmora {

bool TPictavoView::WantSpecialKey(uint16_t Key, platform::TShiftState Shift) {
  if (TPVView::WantSpecialKey(Key, Shift)) return true;
  return CMWantSpecialKey(Key, Shift.Bits) != 0;
}

}  // namespace calmora

// User objects (kind pvvkUser) get the mouse while it is over them: presses and releases
// exactly on them, and entering, leaving and moving over them as the pointer goes.
#include <cstdint>

#include "imaging/view/pictavo_vect.h"

namespace calmora {

int32_t TPictavoVect::UserObjectAt(int32_t X, int32_t Y) {
  double distance = 0.0;
  const int32_t h = FindObjectAtClient(X, Y, distance);
  if (h < 0 || distance != 0) return -1;
  const TPVVObject* obj = GetObject(h);
  return obj != nullptr && obj->Kind == pvvkUser && obj->UserObject ? h : -1;
}

void TPictavoVect::HoverUserObjects(platform::TShiftState Shift, int32_t X, int32_t Y) {
  const int32_t h = UserObjectAt(X, Y);
  if (h != HoverUserObject) {
    // The object left may have been removed meanwhile, or replaced by another kind.
    const TPVVObject* previous = HoverUserObject >= 0 ? GetObject(HoverUserObject) : nullptr;
    if (previous != nullptr && previous->Kind == pvvkUser && previous->UserObject)
      previous->UserObject->MouseLeave();
    if (h >= 0) GetObject(h)->UserObject->MouseEnter();
    HoverUserObject = h;
  }
  if (h >= 0) GetObject(h)->UserObject->MouseMove(Shift, X, Y);
}

}  // namespace calmora

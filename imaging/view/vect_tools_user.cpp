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

TPVVUserObject* TPictavoVect::UserObjectOf(int32_t hobj) {
  TPVVObject* obj = hobj >= 0 ? GetObject(hobj) : nullptr;
  return obj != nullptr && obj->Kind == pvvkUser ? obj->UserObject.get() : nullptr;
}

void TPictavoVect::HoverUserObjects(platform::TShiftState Shift, int32_t X, int32_t Y) {
  const int32_t h = UserObjectAt(X, Y);
  if (h != HoverUserObject) {
    // The object left may have been removed meanwhile, or replaced by another kind; each
    // handler may remove objects, so every object is looked up again after one ran.
    const int32_t previous = HoverUserObject;
    HoverUserObject = h;
    if (TPVVUserObject* left = UserObjectOf(previous)) left->MouseLeave();
    // A handler that removed the objects reset the hover: what lay under the pointer is gone.
    if (HoverUserObject != h) return;
    if (TPVVUserObject* entered = UserObjectOf(h)) entered->MouseEnter();
    if (HoverUserObject != h) return;
  }
  if (TPVVUserObject* over = UserObjectOf(h)) over->MouseMove(Shift, X, Y);
}

}  // namespace calmora

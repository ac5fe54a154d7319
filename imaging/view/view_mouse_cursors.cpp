// The view's cursor ids: the default cursor, and the interaction cursors that the mouse
// gestures show and take back. Only a view with an owner changes its cursor during gestures.
#include "imaging/view/pictavo_view.h"

namespace calmora {

void TPictavoView::SetCursor(int16_t Value) {
  DefaultCursor = Value;
  Cursor = Value;
}

void TPictavoView::SetInteractionCursor(int16_t Value) {
  if (!HasOwner) return;
  Cursor = Value;
}

void TPictavoView::RestoreCursor() { SetInteractionCursor(DefaultCursor); }

}  // namespace calmora

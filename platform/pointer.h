// The mouse pointer: its position on the screen (the toolkit's cursor position, which tests
// move with QCursor::setPos) and that position in a control's client coordinates.
#pragma once

#include <cstdint>

namespace calmora::platform {

class TCustomControl;

void GetCursorPos(int32_t& X, int32_t& Y);
// A screen point into the control's client area (inside its frame).
void ScreenToClient(TCustomControl& Control, int32_t& X, int32_t& Y);

}  // namespace calmora::platform

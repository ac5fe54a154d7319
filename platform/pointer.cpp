// The pointer's position through the toolkit's cursor.
#include "platform/pointer.h"

#include <QCursor>
#include <QPoint>

#include "platform/custom_control.h"

namespace calmora::platform {

void GetCursorPos(int32_t& X, int32_t& Y) {
  const QPoint at = QCursor::pos();
  X = at.x();
  Y = at.y();
}

// mapFromGlobal yields widget coordinates, frame included; subtracting the frame width on both
// axes gives client ones, so frame 2 turns (10, 5) into (8, 3).
void ScreenToClient(TCustomControl& Control, int32_t& X, int32_t& Y) {
  const QPoint local = Control.mapFromGlobal(QPoint(X, Y));
  X = local.x() - Control.GetFrameWidth();
  Y = local.y() - Control.GetFrameWidth();
}

}  // namespace calmora::platform

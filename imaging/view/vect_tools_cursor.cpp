// The pointer's shape over the vector objects while no button is held: the grip under it with
// the selection tool, a polyline point or segment while points are edited.
#include <cstdint>

#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_hits_grips.h"

namespace calmora {

namespace {

// The cursor of each grip code 0 to 12 (0: the view's default).
constexpr int16_t kGripCursors[vect_grips::kCount] = {0,    1786, 1786, 1790, 1788, 1788, 1789,
                                      1789, 1787, 1787, 1788, 1788, 1788};
constexpr int16_t kPointCursor = 1790;
constexpr int16_t kInsertPointCursor = 1791;
constexpr int16_t kDeletePointCursor = 1792;

}  // namespace

void TPictavoVect::ToolCursor(platform::TShiftState Shift, int32_t X, int32_t Y) {
  if (HasTool(pvvtEditPolyline)) {
    if (FindPolylinePoint(X, Y) >= 0)
      SetInteractionCursor(Shift.Contains(platform::ssCtrl) ? kDeletePointCursor : kPointCursor);
    else if (FindPolylineSegment(X, Y) >= 0)
      SetInteractionCursor(kInsertPointCursor);
    else
      RestoreCursor();
  } else if (HasTool(pvvtSelect)) {
    int32_t code = 0;
    FindGripAt(X, Y, code);
    if (code > 0 && code < vect_grips::kCount)
      SetInteractionCursor(kGripCursors[code]);
    else
      RestoreCursor();
  }
}

}  // namespace calmora

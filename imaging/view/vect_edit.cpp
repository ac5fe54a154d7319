// Selecting, moving and resizing vector objects: the selection a click or a rubber band
// makes, and the geometric edits a drag applies to one object.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/base/numeric_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_saturate.h"
#include "imaging/view/view_math.h"
#include "platform/canvas.h"

namespace calmora {

using view_math::Round;

namespace {

// Kinds whose corners are a start and an end point, never reordered.
bool KeepsCornerOrder(TPVVObjKind Kind) {
  // Callers that need a box order a copy of these corners, never the object's own ones.
  return Kind == pvvkLine || Kind == pvvkRuler || Kind == pvvkPolyline || Kind == pvvkAngle ||
         Kind == pvvkLineLabel;
}

}  // namespace

// Selects by click. A miss clears the selection unless Shift is held. An unselected object is
// selected, replacing the selection unless Shift is held. Shift on a selected object deselects it.
// A plain click on a selected object makes it the only selection. When SelectOnMouseDown is set, a
// press on a selected object only marks the choice for the release.
void TPictavoVect::SelectAt(platform::TShiftState Shift, int32_t X, int32_t Y,
                            bool AtMouseDown) {
  const bool shift = Shift.Contains(platform::ssShift);
  double distance = 0.0;
  // X and Y are screen coordinates turned into bitmap ones. Only selectable objects count, and a
  // miss gives a negative handle.
  const int32_t h = FindObjectAt(XScr2Bmp(X), YScr2Bmp(Y), true, distance);
  if (h < 0) {
    if (!shift) DeselectAll();
    return;
  }
  const bool selected = IsObjectSelected(h);
  if (selected && SelectOnMouseDown && AtMouseDown) {
    // Pressing on a selected object may start a drag of the whole selection: the choice
    // waits for the release.
    DeferredSelect = true;
    return;
  }
  // Every other path clears the mark, so SelectMouseUp does not make this selection again.
  DeferredSelect = false;
  platform::TCanvas& canvas = *GetCanvas();
  DrawSelectionGrips(canvas);
  if (!selected) {
    if (!shift) SelectionClear();
    SelectObject(h);
    DoUserSelectObject(h);
  } else if (shift) {
    DoUserDeselectObject(h);
    DeselectObject(h);
  } else {
    // A copy, so the loop walks a fixed list although the selection is cleared and rebuilt next; h
    // stays selected and gets no user-select event.
    const std::vector<int32_t> others = Selection();
    for (int32_t other : others)
      if (other != h) DoUserDeselectObject(other);
    SelectionClear();
    SelectObject(h);
  }
  DrawSelectionGrips(canvas);
}

// Adds each object whose corner box lies wholly inside the rectangle, edges included, or only hobj
// when it is not PVV_NONE. Example: the rectangle (10,10)-(100,100) takes a box at (20,20)-(90,90)
// but not one reaching x=101. Objects already selected are skipped, so none is added twice.
void TPictavoVect::SelectObjectsInRect(int32_t hobj, int32_t X1, int32_t Y1, int32_t X2,
                                       int32_t Y2) {
  // A band may be dragged in any direction; ordering makes X1,Y1 its top-left.
  OrderCorners(X1, Y1, X2, Y2);
  const std::vector<int32_t> order = DrawOrder();
  for (int32_t h : order) {
    if (hobj != PVV_NONE && h != hobj) continue;
    const TPVVObject* obj = GetObject(h);
    if (obj == nullptr || IsObjectSelected(h)) continue;
    int32_t x1 = obj->X1, y1 = obj->Y1, x2 = obj->X2, y2 = obj->Y2;
    // A line drawn from (50,40) to (20,10) is tested as (20,10)-(50,40).
    if (KeepsCornerOrder(obj->Kind)) OrderCorners(x1, y1, x2, y2);
    if (x1 >= X1 && y1 >= Y1 && x2 <= X2 && y2 <= Y2) SelectionAdd(h);
  }
}

void TPictavoVect::MoveObject(int32_t hobj, int32_t Dx, int32_t Dy) {
  TPVVObject* obj = GetObject(hobj);
  if (obj == nullptr) return;
  obj->X1 = vect_saturate::Add(obj->X1, Dx);
  obj->Y1 = vect_saturate::Add(obj->Y1, Dy);
  obj->X2 = vect_saturate::Add(obj->X2, Dx);
  obj->Y2 = vect_saturate::Add(obj->Y2, Dy);
  // An angle's points are stored apart from its corners, so they move too; unset points keep their
  // marker.
  if (obj->Kind != pvvkAngle) return;
  for (TPoint& p : obj->AnglePoints)
    if (p.x != UnsetAnglePoint)
      p = TPoint{vect_saturate::Add(p.x, Dx), vect_saturate::Add(p.y, Dy)};
}

// Each delta moves its own corner. With KeepAspect the height is then set from the new width and
// the ratio of ResizeStartRect, which SelectMouseDown records at the press.
void TPictavoVect::ResizeObject(int32_t hobj, int32_t Dx1, int32_t Dy1, int32_t Dx2,
                                int32_t Dy2, bool KeepAspect, int32_t Grip) {
  TPVVObject* obj = GetObject(hobj);
  if (obj == nullptr) return;
  obj->X1 = vect_saturate::Add(obj->X1, Dx1);
  obj->Y1 = vect_saturate::Add(obj->Y1, Dy1);
  obj->X2 = vect_saturate::Add(obj->X2, Dx2);
  obj->Y2 = vect_saturate::Add(obj->Y2, Dy2);
  if (!KeepAspect) return;
  const TRect& start = obj->ResizeStartRect;
  const double startWidth = static_cast<double>(start.Right) - start.Left;
  const double startHeight = static_cast<double>(start.Bottom) - start.Top;
  const double width = static_cast<double>(obj->X2) - obj->X1;
  // A zero start width would divide by zero. A zero new width or start height leaves the corners
  // as the deltas set them.
  if (width * startHeight == 0 || startWidth == 0) return;
  // The height follows the width in the proportions the object had when it was grabbed.
  const int32_t height = Round(width * startHeight / startWidth);
  // Grips 1 and 4 recompute Y1 from Y2, and grips 2 and 5 recompute Y2 from Y1. Example: a start
  // of 100x50 and a new width of 60 give a height of 30, so grip 2 sets Y2 = Y1 + 30.
  if (Grip == 1 || Grip == 4)
    obj->Y1 = vect_saturate::Sub(obj->Y2, height);
  else if (Grip == 2 || Grip == 5)
    obj->Y2 = vect_saturate::Add(obj->Y1, height);
}

// Starts inverted, with left and top at the image's size and right and bottom at 0, so the first
// object's corners replace it. Both corners of each object are taken, so unordered corners still
// give a proper box. With nothing selected the box stays inverted.
void TPictavoVect::GetSelectionBox(TRect& Box) {
  const TPVBitmap* image = GetPVBitmap();
  Box = TRect{image != nullptr ? image->GetWidth() : 0, image != nullptr ? image->GetHeight() : 0,
              0, 0};
  for (int32_t h : Selection()) {
    const TPVVObject* obj = GetObject(h);
    if (obj == nullptr) continue;
    Box.Left = std::min({Box.Left, obj->X1, obj->X2});
    Box.Top = std::min({Box.Top, obj->Y1, obj->Y2});
    Box.Right = std::max({Box.Right, obj->X1, obj->X2});
    Box.Bottom = std::max({Box.Bottom, obj->Y1, obj->Y2});
  }
}

}  // namespace calmora

// The selection tool's gesture: a press picks an object or a grip, a drag moves or resizes
// every selected object (or draws a rubber band that selects), the release settles the
// corners and makes a selection that had to wait.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/base/geometry/geometry.h"
#include "imaging/base/numeric_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_hits_grips.h"
#include "imaging/view/view_math.h"
#include "platform/canvas.h"

namespace calmora {

using vect_grips::IsLineKind;
using vect_grips::kBody;
using view_math::Trunc;

// Handles a press of the selection tool. A double click exactly on a text or memo opens its
// editor. Any other press stores the grip under the pointer in GrabbedGrip, and the corners of
// each selected object in ResizeStartRect for aspect keeping.
void TPictavoVect::SelectMouseDown(platform::TShiftState Shift, int32_t X, int32_t Y) {
  if (Shift.Contains(platform::ssDouble)) {
    double distance = 0.0;
    const int32_t h = FindObjectAt(XScr2Bmp(X), YScr2Bmp(Y), true, distance);
    if (h < 0) return;
    DoObjectDblClick(h);
    const TPVVObject* obj = GetObject(h);
    // A distance of 0 means the point lies in the object itself, not merely within the hit
    // tolerance.
    if (obj == nullptr || (obj->Kind != pvvkText && obj->Kind != pvvkMemo) || distance != 0)
      return;
    // A double click inside a text opens its editor, with the text as the only selection.
    platform::TCanvas& canvas = *GetCanvas();
    DrawSelectionGrips(canvas);
    // Only an object that was not selected before gets the user-select event.
    const bool wasSelected = IsObjectSelected(h);
    const std::vector<int32_t> others = Selection();
    for (int32_t other : others)
      if (other != h) DoUserDeselectObject(other);
    SelectionClear();
    SelectObject(h);
    if (!wasSelected) DoUserSelectObject(h);
    DrawSelectionGrips(canvas);
    EditedObject = h;
    StartTextEdit();
    Update();
    return;
  }
  int32_t code = 0;
  FindGripAt(X, Y, code);
  GrabbedGrip = static_cast<uint8_t>(code);
  // With no grip, or the body grip when there is no centre grip, the press selects first and then
  // looks for the grip again. So a press on an unselected object can drag it at once.
  if ((code == 0 || (code == kBody && !CentreMoveGrip)) && SelectOnMouseDown) {
    SelectAt(Shift, X, Y, true);
    FindGripAt(X, Y, code);
    GrabbedGrip = static_cast<uint8_t>(code);
  }
  // With nothing grabbed, no start rectangles are recorded and the drag cannot resize.
  if (GrabbedGrip == 0) return;
  for (int32_t h : Selection())
    if (TPVVObject* obj = GetObject(h))
      obj->ResizeStartRect = TRect{obj->X1, obj->Y1, obj->X2, obj->Y2};
}

// Returns only the part of the drag not yet applied: the total since the press, truncated to
// bitmap pixels, minus what earlier calls returned. Example: with InvZoomX 0.5, a pointer 7 pixels
// right of the press gives a total of 3; if 2 were applied, Dx is 1. Truncating the total, not
// each step, keeps small steps from being lost.
void TPictavoVect::DragDisplacement(int32_t X, int32_t Y, int32_t& Dx, int32_t& Dy) {
  const int32_t totalX = Trunc((static_cast<double>(X) - DownClampX) * InvZoomX);
  const int32_t totalY = Trunc((static_cast<double>(Y) - DownClampY) * InvZoomY);
  Dx = totalX - AppliedDX;
  Dy = totalY - AppliedDY;
  AppliedDX = totalX;
  AppliedDY = totalY;
}

void TPictavoVect::DragGrabbed(platform::TShiftState Shift, int32_t X, int32_t Y) {
  // Announced once per drag; the DoVectorialChanged of SelectMouseUp resets the flag.
  DoVectorialChangedOnce();
  DragInProgress = 1;
  AutoScrollAtEdges();
  const int32_t grip = GrabbedGrip;
  // Only the first selected object's line is constrained. The pointer X,Y is constrained the same
  // way in screen coordinates, so the displacement follows the constrained end.
  if (Shift.Contains(platform::ssCtrl) && (grip == 1 || grip == 2) && SelectionCount() > 0) {
    TPVVObject* first = GetObject(Selection().front());
    if (first != nullptr && IsLineKind(first->Kind)) {
      // The grabbed end snaps to a horizontal, vertical or diagonal line through the other.
      if (grip == 1) {
        ConstrainLineEnd(first->X2, first->Y2, first->X1, first->Y1);
        ConstrainLineEnd(XBmp2Scr(first->X2), YBmp2Scr(first->Y2), X, Y);
      } else {
        ConstrainLineEnd(first->X1, first->Y1, first->X2, first->Y2);
        ConstrainLineEnd(XBmp2Scr(first->X1), YBmp2Scr(first->Y1), X, Y);
      }
    }
  }
  // Taken after the constraint, so the constrained pointer position is what moves the objects.
  int32_t dx = 0, dy = 0;
  DragDisplacement(X, Y, dx, dy);
  TRect box;
  // Taken once, before any object moves this step; each move is checked against the whole
  // selection's box.
  GetSelectionBox(box);
  const TPVBitmap* image = GetPVBitmap();
  const int64_t imageWidth = image != nullptr ? image->GetWidth() : 0;
  const int64_t imageHeight = image != nullptr ? image->GetHeight() : 0;
  // A copy of the selection, walked while handler code runs.
  const std::vector<int32_t> selection = Selection();
  for (int32_t h : selection) {
    TPVVObject* obj = GetObject(h);
    if (obj == nullptr) continue;
    const bool keepAspect = Shift.Contains(platform::ssAlt) || obj->KeepAspect;
    // The handler gets dx and dy by reference and may change them before they are applied.
    DoObjectMoveResize(h, grip, dx, dy);
    // The handler may have freed the object.
    obj = GetObject(h);
    if (obj == nullptr) continue;
    if ((obj->Style & PVV_SIZEABLE) != 0) {
      if (grip >= vect_grips::kFirstAnglePoint && grip <= vect_grips::kLastAnglePoint) {
        if (obj->Kind == pvvkAngle) {
          // Angle grips number the points from kFirstAnglePoint: the first point is
          // kFirstAnglePoint.
          TPoint& p = obj->AnglePoints[grip - vect_grips::kFirstAnglePoint];
          if (p.x != UnsetAnglePoint) p = TPoint{p.x + dx, p.y + dy};
          // The box follows the points, or hit tests and drawing would pass it over.
          const TRect b = AngleBoundingBox(obj->AnglePoints[0], obj->AnglePoints[1],
                                           obj->AnglePoints[2]);
          obj->X1 = b.Left;
          obj->Y1 = b.Top;
          obj->X2 = b.Right;
          obj->Y2 = b.Bottom;
        }
      } else if (grip != kBody && grip > 0 && grip < vect_grips::kFirstAnglePoint) {
        // kMovedCorners tells, for this grip, which of X1, Y1, X2 and Y2 take the delta.
        const bool* moves = vect_grips::kMovedCorners[grip];
        ResizeObject(h, moves[0] ? dx : 0, moves[1] ? dy : 0, moves[2] ? dx : 0,
                     moves[3] ? dy : 0, keepAspect, grip);
      }
    }
    if ((obj->Style & PVV_MOVABLE) != 0 && grip == kBody) {
      // The sums are 64-bit, so a box near the int32 limit compares without wrapping.
      const bool inside = int64_t{box.Left} + dx >= 0 && int64_t{box.Top} + dy >= 0 &&
                          int64_t{box.Right} + dx < imageWidth &&
                          int64_t{box.Bottom} + dy < imageHeight;
      if (inside || AllowMoveOutside) MoveObject(h, dx, dy);
    }
  }
  Update();
}

// Draws the rubber band and rebuilds the selection from it on each move. Without Shift the
// selection is cleared first; with Shift the band adds to what is selected.
void TPictavoVect::RubberSelect(platform::TShiftState Shift, int32_t X, int32_t Y) {
  DrawRubberRect();
  AutoScrollAtEdges();
  DragEndX = X;
  DragEndY = Y;
  platform::TCanvas& canvas = *GetCanvas();
  DrawSelectionGrips(canvas);
  if (!Shift.Contains(platform::ssShift)) SelectionClear();
  // DownClampX/Y, the press point, and the new end are screen positions turned into bitmap ones.
  SelectObjectsInRect(PVV_NONE, XScr2Bmp(DownClampX), YScr2Bmp(DownClampY), XScr2Bmp(DragEndX),
                      YScr2Bmp(DragEndY));
  DoSelectObject();
  DrawSelectionGrips(canvas);
  DrawRubberRect();
}

void TPictavoVect::SelectMouseUp(platform::TShiftState Shift, int32_t X, int32_t Y, bool Moved) {
  // A body press without movement changed nothing, so it is neither ordered nor announced.
  if (GrabbedGrip != 0 && (Moved || GrabbedGrip != kBody)) {
    for (int32_t h : Selection()) {
      TPVVObject* obj = GetObject(h);
      // Line kinds keep their ends as drawn; the other kinds get their top-left corner first,
      // which box tests such as SelectObjectsInRect rely on.
      if (obj != nullptr && obj->Kind != pvvkLine && obj->Kind != pvvkRuler &&
          obj->Kind != pvvkPolyline && obj->Kind != pvvkLineLabel)
        OrderCorners(obj->X1, obj->Y1, obj->X2, obj->Y2);
    }
    DoVectorialChanged();
  }
  const bool noDrag = GrabbedGrip == 0 || (GrabbedGrip == kBody && !Moved);
  // A plain click: no rubber band moved DragEndX/Y off the press point. It selects now when
  // selection waits for the release, or when SelectAt deferred it at the press.
  if (noDrag && (HasTool(pvvtSelect) || HasTool(pvvtEditPolyline)) && DragEndX == DownClampX &&
      DragEndY == DownClampY && (!SelectOnMouseDown || DeferredSelect))
    SelectAt(Shift, X, Y, false);
  DeferredSelect = false;
  // A dragged point ends its drag's burst of changes the way a grip drag does.
  if (GrabbedPoint >= 0 && Modified) DoVectorialChanged();
  // Ctrl on release deletes the grabbed point; DeletePolylinePoint refuses when only two points
  // remain.
  if (GrabbedPoint >= 0 && Shift.Contains(platform::ssCtrl) && SelectionCount() == 1)
    if (TPVVObject* obj = GetObject(Selection().front())) DeletePolylinePoint(*obj, GrabbedPoint);
  GrabbedPoint = -1;
  // InsertAfterPoint is set at the press only when no point was hit, so a click on a segment
  // inserts a point at the release position.
  if (InsertAfterPoint >= 0 && SelectionCount() == 1)
    if (TPVVObject* obj = GetObject(Selection().front()))
      InsertPolylinePoint(*obj, InsertAfterPoint, X, Y);
  InsertAfterPoint = -1;
}

}  // namespace calmora

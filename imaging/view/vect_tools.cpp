// The vector view's mouse handlers: after the view's own handling, the tools of VectorTools
// decide what a press, a move and a release do (create, measure, select, move, resize, edit
// points), with the undo snapshot of each gesture and the measure hint following the pointer.
#include <algorithm>
#include <cstdint>

#include "imaging/view/pictavo_vect.h"

namespace calmora {

using platform::ssCtrl;
using platform::ssDouble;
using platform::ssLeft;

namespace {

// The tools that create by dragging, in the order in which the first one set decides, with
// the kind each makes (a measuring drag is a line that is never added).
struct TDragTool {
  TPVVectorToolItems Tool;
  TPVVObjKind Kind;
};
constexpr TDragTool kDragTools[] = {
    {pvvtCreateLine, pvvkLine},     {pvvtCreateLineLabel, pvvkLineLabel},
    {pvvtCreateRuler, pvvkRuler},   {pvvtCreateBox, pvvkBox},
    {pvvtCreateEllipse, pvvkEllipse}, {pvvtCreateBitmap, pvvkBitmap},
    {pvvtCreateText, pvvkText},     {pvvtCreateMemo, pvvkMemo},
    {pvvtMeasureDrag, pvvkLine},    {pvvtCreateUser, pvvkUser},
};

int32_t ClampTo(int32_t V, int32_t Low, int32_t High) { return std::max(Low, std::min(V, High)); }

}  // namespace

uint8_t TPictavoVect::DragCreationKind() const {
  for (const TDragTool& t : kDragTools)
    if (HasTool(t.Tool)) return t.Kind;
  return 0;
}

void TPictavoVect::KeepTemplateShape() {
  KeptTemplateKind = NewObject.Kind;
  KeptTemplateCorners = TRect{NewObject.X1, NewObject.Y1, NewObject.X2, NewObject.Y2};
}

void TPictavoVect::EndObjectCreation() {
  const bool byClicks = CreatingKind == pvvkAngle || CreatingKind == pvvkPolyline;
  const int32_t angle = CreatingKind == pvvkAngle ? NewAngle : -1;
  const int32_t polyline = CreatingKind == pvvkPolyline ? NewPolyline : -1;
  CreatingKind = 0;
  NewPolyline = -1;
  NewAngle = -1;
  if (byClicks) {
    // The template's box was emptied for the first point: a later click-placed object would
    // get its inverted size.
    NewObject.Kind = KeptTemplateKind;
    NewObject.X1 = KeptTemplateCorners.Left;
    NewObject.Y1 = KeptTemplateCorners.Top;
    NewObject.X2 = KeptTemplateCorners.Right;
    NewObject.Y2 = KeptTemplateCorners.Bottom;
  }
  // An angle is made by its third click: before it there is no angle to keep.
  if (angle >= 0 && GetObject(angle) != nullptr) DiscardObject(angle);
  const TPVVObject* line = polyline >= 0 ? GetObject(polyline) : nullptr;
  if (line != nullptr) {
    // Two points make a line the user drew and the undo step already keeps: it stays, as
    // made. A single point is no line.
    if (line->PolyPointCount() < 2) {
      DiscardObject(polyline);
    } else {
      DoVectorialChanged();
      DoNewObject(polyline);
    }
  }
  GrabbedGrip = 0;
  GrabbedPoint = -1;
  InsertAfterPoint = -1;
  DeferredSelect = false;
}

void TPictavoVect::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift,
                             int32_t X, int32_t Y) {
  TPictavoView::MouseDown(Button, Shift, X, Y);
  if (Button != platform::mbLeft || IsEmpty()) return;
  const bool doubleClick = Shift.Contains(ssDouble);
  SkipNextMove = doubleClick;
  const int32_t cx = ClampTo(X, OffsetX, OffsetX + ExtentWidth - 1);
  const int32_t cy = ClampTo(Y, OffsetY, OffsetY + ExtentHeight - 1);
  // A gesture whose release never came (the mouse went elsewhere) settles its snapshot first.
  if (UndoSavedAtDown) EndGestureUndo(Modified);
  UndoSavedAtDown = false;

  const bool wasEditing = EditedObject >= 0;
  EndTextEdit();
  EditedObject = -1;
  if (wasEditing) Update();
  InsertAfterPoint = -1;
  Modified = false;

  SaveUndo();
  UndoSavedAtDown = ObjAutoUndo;

  // The point of a polyline tool is kept to the image unless asked otherwise.
  const int32_t px = PolylineUnclamped ? X : cx;
  const int32_t py = PolylineUnclamped ? Y : cy;
  bool clickedPoint = false;
  if (const uint8_t kind = DragCreationKind(); kind != 0) {
    CreatingKind = kind;
  } else if (HasTool(pvvtCreateAngle) && !doubleClick) {
    AngleClick(Shift, X, Y);
  } else if (HasTool(pvvtCreatePolyline)) {
    PolylineClick(Shift, px, py);
    clickedPoint = true;
  } else if (HasTool(pvvtEditPolyline)) {
    EditPolylineMouseDown(px, py);
    clickedPoint = true;
  } else if (HasTool(pvvtSelect)) {
    SelectMouseDown(Shift, X, Y);
    const int32_t h = UserObjectAt(X, Y);
    if (h >= 0) GetObject(h)->UserObject->MouseDown(Button, Shift, X, Y);
  }
  if (clickedPoint && CreatingKind == pvvkPolyline) {
    // The polyline's last point, which Ctrl may have moved off the click.
    DragEndX = PolyLastX;
    DragEndY = PolyLastY;
  } else {
    DragEndX = clickedPoint ? px : X;
    DragEndY = clickedPoint ? py : Y;
  }
  AppliedDX = 0;
  AppliedDY = 0;
}

void TPictavoVect::MouseMove(platform::TShiftState Shift, int32_t X, int32_t Y) {
  TPictavoView::MouseMove(Shift, X, Y);
  if (SkipNextMove) {
    SkipNextMove = false;
    return;
  }
  HideMeasureHint();
  if (X == DownX && Y == DownY) return;
  MouseX = X;
  MouseY = Y;
  const int32_t x = ClampTo(X, OffsetX, OffsetX + ExtentWidth - 1);
  const int32_t y = ClampTo(Y, OffsetY, OffsetY + ExtentHeight - 1);

  if (Shift.Contains(ssLeft)) {
    if (CreatingKind != 0)
      CreationDrag(Shift, x, y);
    else if (GrabbedPoint >= 0)
      DragPolylinePoint(x, y);
    else if (GrabbedGrip != 0)
      DragGrabbed(Shift, x, y);
    else if (HasTool(pvvtSelect) && AllowRubberSelect)
      RubberSelect(Shift, x, y);
  } else if (CreatingKind == pvvkPolyline || CreatingKind == pvvkAngle) {
    CreationHover(Shift, x, y);
  } else {
    double distance = 0.0;
    DoObjectOver(FindObjectAt(XScr2Bmp(x), YScr2Bmp(y), false, distance));
    ToolCursor(Shift, X, Y);
  }

  HideMeasureHint();
  ShowMeasureHint(MouseX, MouseY);
  HoverUserObjects(Shift, x, y);
}

void TPictavoVect::MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X,
                           int32_t Y) {
  TPictavoView::MouseUp(Button, Shift, X, Y);
  SkipNextMove = Shift.Contains(ssDouble);
  const bool moved = X != DownClampX || Y != DownClampY;
  const bool clicksCreating = (CreatingKind == pvvkPolyline && PolylineFinish != 2) ||
                              CreatingKind == pvvkAngle;
  const bool left = Button == platform::mbLeft;
  const bool idleClick = !moved && HasTool(pvvtDragOnly) && !HasTool(pvvtSelect) &&
                         !HasTool(pvvtMeasurePerimeter) && !HasTool(pvvtMeasureArea);
  if (left && !clicksCreating && !idleClick && EditedObject >= 0) {
    // The press opened an editor: the edit that follows is this gesture's change, so its
    // snapshot, which holds the text before the edit, is kept.
    if (UndoSavedAtDown) {
      UndoSavedAtDown = false;
      EndGestureUndo(true);
    }
    return;
  }
  if (left && !clicksCreating && !idleClick) {
    if (CreatingKind != 0)
      FinishCreation();
    else
      SelectMouseUp(Shift, X, Y, moved);
    Update();
    CreatingKind = 0;
    GrabbedGrip = 0;
    if (DragInProgress > 0) {
      DragInProgress = 0;
      Invalidate();
    }
  } else if (left && idleClick && !clicksCreating) {
    // A click that a drag-only tool ignores ends what its press started.
    CreatingKind = 0;
    GrabbedGrip = 0;
  }
  if (left && !clicksCreating && EditedObject < 0 && HasTool(pvvtSelect)) {
    double distance = 0.0;
    DoObjectClick(FindObjectAtClient(X, Y, distance));
  }
  // Every gesture whose press took a snapshot settles it: kept when the objects changed.
  if (left && UndoSavedAtDown) {
    UndoSavedAtDown = false;
    EndGestureUndo(Modified);
  }
  const int32_t h = UserObjectAt(X, Y);
  if (h >= 0) GetObject(h)->UserObject->MouseUp(Button, Shift, X, Y);
  ShowMeasureHint(X, Y);
}

}  // namespace calmora

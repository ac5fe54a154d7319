// Creating objects with the mouse: drags that size a new object behind a rubber band, clicks
// that lay down a polyline or an angle, and the release that adds, selects and announces the
// new object (or reports a measured length).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "imaging/base/geometry/geometry.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/view_math.h"

namespace calmora {

using platform::ssAlt;
using platform::ssCtrl;
using platform::ssDouble;
using view_math::Trunc;

namespace {

// The corners an object made by clicks starts with: an empty box that its first point fills.
constexpr int32_t kFar = 1000000;

void SetEmptyCorners(TPVVObject& Obj) {
  Obj.X1 = kFar;
  Obj.Y1 = kFar;
  Obj.X2 = -kFar;
  Obj.Y2 = -kFar;
}

void CopyCorners(const TPVVObject& From, TPVVObject& To) {
  To.X1 = From.X1;
  To.Y1 = From.Y1;
  To.X2 = From.X2;
  To.Y2 = From.Y2;
}

}  // namespace

void TPictavoVect::AngleClick(platform::TShiftState Shift, int32_t X, int32_t Y) {
  TPVVObject* angle = CreatingKind == pvvkAngle ? GetObject(NewAngle) : nullptr;
  if (angle == nullptr) {
    KeepTemplateShape();
    CreatingKind = pvvkAngle;
    NewObject.Kind = pvvkAngle;
    NewObject.AnglePoints[0] = TPoint{XScr2Bmp(X), YScr2Bmp(Y)};
    NewObject.AnglePoints[1] = TPoint{UnsetAnglePoint, UnsetAnglePoint};
    NewObject.AnglePoints[2] = TPoint{UnsetAnglePoint, UnsetAnglePoint};
    SetEmptyCorners(NewObject);
    NewAngle = AddObject(NewObject);
    DeselectAll();
    return;
  }
  TPoint* points = angle->AnglePoints;
  const bool ctrl = Shift.Contains(ssCtrl);
  if (points[1].x == UnsetAnglePoint) {
    if (ctrl) {
      ConstrainLineEnd(XBmp2Scr(points[0].x), YBmp2Scr(points[0].y), X, Y);
      DownClampX = X;
      DownClampY = Y;
    }
    points[1] = TPoint{XScr2Bmp(X), YScr2Bmp(Y)};
    Update();
    return;
  }
  if (ctrl) ConstrainLineEnd(XBmp2Scr(points[1].x), YBmp2Scr(points[1].y), X, Y);
  points[2] = TPoint{XScr2Bmp(X), YScr2Bmp(Y)};
  const TRect box = AngleBoundingBox(points[0], points[1], points[2]);
  angle->X1 = box.Left;
  angle->Y1 = box.Top;
  angle->X2 = box.Right;
  angle->Y2 = box.Bottom;
  CopyCorners(*angle, NewObject);
  const int32_t h = NewAngle;
  SelectObject(h);
  DoVectorialChanged();
  DoNewObject(h);
  CreatingKind = 0;
  NewAngle = -1;
  Update();
}

void TPictavoVect::PolylineClick(platform::TShiftState Shift, int32_t X, int32_t Y) {
  if (CreatingKind != pvvkPolyline || GetObject(NewPolyline) == nullptr) {
    KeepTemplateShape();
    CreatingKind = pvvkPolyline;
    NewObject.Kind = pvvkPolyline;
    SetEmptyCorners(NewObject);
    // The new object is a change this gesture keeps, even before it is finished.
    Modified = true;
    NewPolyline = AddObject(NewObject);
    PolyLastX = DownClampX = X;
    PolyLastY = DownClampY = Y;
    AddPolylinePoint(NewPolyline, XScr2Bmp(X), YScr2Bmp(Y));
    DeselectAll();
    return;
  }
  if (Shift.Contains(ssCtrl)) ConstrainLineEnd(PolyLastX, PolyLastY, X, Y);
  // The rubber line starts from the last point.
  PolyLastX = DownClampX = X;
  PolyLastY = DownClampY = Y;
  AddPolylinePoint(NewPolyline, XScr2Bmp(X), YScr2Bmp(Y));
  if (Shift.Contains(ssDouble) && PolylineFinish == 0) FinishPolyline();
  Update();
}

void TPictavoVect::FinishPolyline() {
  const int32_t h = NewPolyline;
  if (const TPVVObject* obj = GetObject(h)) CopyCorners(*obj, NewObject);
  SelectObject(h);
  DoVectorialChanged();
  // Finishing adds nothing the first click did not keep already.
  Modified = false;
  DoNewObject(h);
  CreatingKind = 0;
  NewPolyline = -1;
}

void TPictavoVect::CreationDrag(platform::TShiftState Shift, int32_t X, int32_t Y) {
  DragInProgress = 1;
  const bool ctrl = Shift.Contains(ssCtrl);
  const uint8_t kind = CreatingKind;
  const bool sized = kind == pvvkPolyline || kind == pvvkAngle || CanSizeNewObject();
  if (!sized) {
    // A template that cannot be sized goes where the mouse is released, at its own size.
    DownClampX = DragEndX = X;
    DownClampY = DragEndY = Y;
    return;
  }
  switch (kind) {
    case pvvkLine:
    case pvvkLineLabel: {
      int32_t ex = X, ey = Y;
      if (HasTool(pvvtMeasureDrag)) {
        ex = MouseX;
        ey = MouseY;
        MeasureHintVisible = true;
      }
      DrawRubberLine();
      AutoScrollAtEdges();
      if (ctrl) ConstrainLineEnd(DownClampX, DownClampY, ex, ey);
      DragEndX = ex;
      DragEndY = ey;
      DrawRubberLine();
      break;
    }
    case pvvkBox:
    case pvvkUser:
    case pvvkEllipse: {
      const bool ellipse = kind == pvvkEllipse;
      ellipse ? DrawRubberEllipse() : DrawRubberRect();
      AutoScrollAtEdges();
      if (ctrl) {
        // A square: the larger movement sets both sides, each keeping its own direction.
        const int32_t d = std::abs(DownClampX - X) > std::abs(DownClampY - Y) ? X - DownClampX
                                                                               : Y - DownClampY;
        DragEndX = DownClampX + d;
        DragEndY = DownClampY + d;
      } else {
        DragEndX = X;
        DragEndY = Y;
      }
      ellipse ? DrawRubberEllipse() : DrawRubberRect();
      break;
    }
    case pvvkBitmap: {
      DrawRubberRect();
      AutoScrollAtEdges();
      DragEndX = X;
      DragEndY = Y;
      const TPVBitmap* bitmap = GetSharedBitmap(NewObject.BitmapIndex);
      // A bitmap with no width has no proportions to keep: the dragged point stays.
      if ((Shift.Contains(ssAlt) || NewObject.KeepAspect) && bitmap != nullptr &&
          bitmap->GetWidth() != 0) {
        const double ratio = static_cast<double>(bitmap->GetHeight()) / bitmap->GetWidth();
        DragEndY = Trunc(ratio * (static_cast<double>(DragEndX) - DownClampX) + DownClampY);
      }
      DrawRubberRect();
      break;
    }
    case pvvkText:
    case pvvkMemo:
      DrawRubberRect();
      AutoScrollAtEdges();
      DragEndX = X;
      DragEndY = Y;
      DrawRubberRect();
      break;
    case pvvkRuler:
      AutoScrollAtEdges();
      if (ctrl) ConstrainLineEnd(DownClampX, DownClampY, X, Y);
      DragEndX = X;
      DragEndY = Y;
      Paint();
      DrawRubberRuler();
      break;
    case pvvkPolyline:
      if (!PolylineUnclamped) {
        MouseX = X;
        MouseY = Y;
      }
      AddPolylinePoint(NewPolyline, XScr2Bmp(MouseX), YScr2Bmp(MouseY));
      PolyLastX = MouseX;
      PolyLastY = MouseY;
      Update();
      break;
    case pvvkAngle:
      AutoScrollAtEdges();
      DragEndX = X;
      DragEndY = Y;
      Paint();
      DrawRubberAngle();
      break;
    default:
      break;
  }
}

void TPictavoVect::CreationHover(platform::TShiftState Shift, int32_t X, int32_t Y) {
  if (CreatingKind == pvvkPolyline) {
    DrawRubberLine();
    AutoScrollAtEdges();
    if (Shift.Contains(ssCtrl)) ConstrainLineEnd(PolyLastX, PolyLastY, MouseX, MouseY);
    DragEndX = MouseX;
    DragEndY = MouseY;
    DownClampX = PolyLastX;
    DownClampY = PolyLastY;
    DrawRubberLine();
    if (HasTool(pvvtMeasureDrag)) MeasureHintVisible = true;
    return;
  }
  AutoScrollAtEdges();
  if (Shift.Contains(ssCtrl)) ConstrainLineEnd(DownClampX, DownClampY, X, Y);
  DragEndX = X;
  DragEndY = Y;
  Paint();
  DrawRubberAngle();
}

void TPictavoVect::FinishCreation() {
  const auto kind = static_cast<TPVVObjKind>(CreatingKind);
  TPVVObject& t = NewObject;
  if (DragEndX == DownClampX && DragEndY == DownClampY) {
    // A click places the template at its own size, by its top-left or its centre.
    const int32_t w = t.X2 - t.X1, h = t.Y2 - t.Y1;
    int32_t left = XScr2Bmp(DownClampX), top = YScr2Bmp(DownClampY);
    if (CreateCentred) {
      left -= w / 2;
      top -= h / 2;
    }
    t.X1 = left;
    t.Y1 = top;
    t.X2 = left + w;
    t.Y2 = top + h;
  } else {
    t.X1 = XScr2Bmp(DownClampX);
    t.Y1 = YScr2Bmp(DownClampY);
    t.X2 = XScr2Bmp(DragEndX);
    t.Y2 = YScr2Bmp(DragEndY);
  }
  t.Kind = kind;
  const TPVVObject* polyline = kind == pvvkPolyline ? GetObject(NewPolyline) : nullptr;
  if (polyline != nullptr) CopyCorners(*polyline, t);

  if (HasTool(pvvtMeasureDrag)) {
    HideMeasureHint();
    MeasureHintVisible = false;
    DoDragLenEnd(LastMeasure);
    return;
  }
  DoVectorialChangedOnce();
  // A polyline is in the list since its first point.
  const int32_t h = kind == pvvkPolyline ? NewPolyline : AddObject(t);
  NewPolyline = -1;
  if (GetObject(h) == nullptr) return;
  DeselectAll();
  DoNewObject(h);
  SelectObject(h);
  Modified = true;
  if (EditNewText && (kind == pvvkText || kind == pvvkMemo)) {
    EditedObject = h;
    StartTextEdit();
  } else {
    DoVectorialChanged();
  }
}

}  // namespace calmora

// The vector view's published properties and the view operations it overrides: each writer
// stores its value, then brings what depends on it up to date (unit scales, measure hint,
// layout); assigning and the mouse state.
#include "imaging/view/pictavo_vect.h"

namespace calmora {

// ---- Measuring ----

void TPictavoVect::SetMUnit(TPVUnits Value) {
  MUnit = Value;
  // New rulers measure in the unit the view measures in.
  NewObject.RulerUnit = Value;
  ComputeUnitScale(MUnit, UnitScaleX, UnitScaleY);
  RefreshMeasureHint(LastHintPosition, LastHintPosition);
}

void TPictavoVect::SetFloatDigits(int32_t Value) {
  FloatDigits = Value;
  RefreshMeasureHint(LastHintPosition, LastHintPosition);
}

void TPictavoVect::SetFloatPrecision(int32_t Value) {
  FloatPrecision = Value;
  RefreshMeasureHint(LastHintPosition, LastHintPosition);
}

void TPictavoVect::SetMeasureScale(double Value) {
  MeasureScale = Value;
  ComputeUnitScale(MUnit, UnitScaleX, UnitScaleY);
  RefreshMeasureHint(LastHintPosition, LastHintPosition);
  Update();
}

void TPictavoVect::SetDpiX(int32_t Value) {
  TPictavoView::SetDpiX(Value);
  ComputeUnitScale(MUnit, UnitScaleX, UnitScaleY);
  RefreshMeasureHint(LastHintPosition, LastHintPosition);
  Update();
}

void TPictavoVect::SetDpiY(int32_t Value) {
  TPictavoView::SetDpiY(Value);
  ComputeUnitScale(MUnit, UnitScaleX, UnitScaleY);
  RefreshMeasureHint(LastHintPosition, LastHintPosition);
  Update();
}

// ---- Drawing settings ----

void TPictavoVect::SetZoomObjectsWidth(bool Value) {
  ZoomObjectsWidth = Value;
  Update();
}

void TPictavoVect::SetBitmapResampleFilter(TResampleFilter Value) {
  BitmapResampleFilter = Value;
  Update();
}

void TPictavoVect::SetObjAntialias(bool Value) {
  if (Value == ObjAntialias) return;
  ObjAntialias = Value;
  Update();
}

// ---- The view's operations ----

void TPictavoVect::Update() {
  TPictavoView::Update();
  LayoutTextEditor();
}

void TPictavoVect::DoViewChange(int32_t Change) {
  TPictavoView::DoViewChange(Change);
  if (EditedObject >= 0) LayoutTextEditor();
}

void TPictavoVect::SetMouseInteract(uint16_t Value) {
  TPictavoView::SetMouseInteract(Value);
  if (Value != 0) VectorTools &= ~MouseInteractClearsTools;
  ResetMouseState();
}

void TPictavoVect::OffsetMouseCoords(int32_t& Dx, int32_t& Dy) {
  TPictavoView::OffsetMouseCoords(Dx, Dy);
  DragEndX -= Dx;
  DragEndY -= Dy;
}

void TPictavoVect::ResetMouseState() {
  DragInProgress = 0;
  EndObjectCreation();
  EndTextEdit();
  if (EditedObject < 0) return;
  EditedObject = -1;
  Update();
}

void TPictavoVect::Assign(TObject* Source) {
  TPictavoView::Assign(Source);
  if (Source == nullptr) {
    ResetMouseState();
    RemoveAllObjects();
    return;
  }
  auto* source = dynamic_cast<TPictavoVect*>(Source);
  // Emptying a view before copying its own objects into it would lose them.
  if (source == nullptr || source == this) return;
  ResetMouseState();
  RemoveAllObjects();
  source->CopyAllObjectsTo(*this);
  SetMeasureScale(source->MeasureScale);
  DoVectorialChanged();
  Update();
}

}  // namespace calmora

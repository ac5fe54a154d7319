// The vector view's events: each fires through a virtual operation, so that a descendant can
// take any of them over; each fires only when a handler is assigned.
#include "imaging/view/pictavo_vect.h"

namespace calmora {

namespace {

// The grip codes' top bit is the view's own marker; handlers see the grip number alone.
constexpr int32_t kGripNumberBits = 0x7FFFFFFF;

}  // namespace

void TPictavoVect::DoVectorialChanged() {
  Modified = true;
  ChangeNotified = false;
  if (OnVectorialChanged) OnVectorialChanged(this);
}

void TPictavoVect::DoVectorialChangedOnce() {
  if (!ChangeNotified && OnVectorialChanged) OnVectorialChanged(this);
  ChangeNotified = true;
}

void TPictavoVect::DoObjectMoveResize(int32_t hobj, int32_t Grip, int32_t& Dx, int32_t& Dy) {
  if (OnObjectMoveResize) OnObjectMoveResize(this, hobj, Grip & kGripNumberBits, Dx, Dy);
}

void TPictavoVect::DoObjectClick(int32_t hobj) {
  if (OnObjectClick) OnObjectClick(this, hobj);
}

void TPictavoVect::DoObjectDblClick(int32_t hobj) {
  if (OnObjectDblClick) OnObjectDblClick(this, hobj);
}

void TPictavoVect::DoObjectOver(int32_t hobj) {
  if (OnObjectOver) OnObjectOver(this, hobj);
}

void TPictavoVect::DoNewObject(int32_t hobj) {
  if (OnNewObject) OnNewObject(this, hobj);
}

void TPictavoVect::DoUserSelectObject(int32_t hobj) {
  if (OnUserSelectObject) OnUserSelectObject(this, hobj);
}

void TPictavoVect::DoUserDeselectObject(int32_t hobj) {
  if (OnUserDeselectObject) OnUserDeselectObject(this, hobj);
}

void TPictavoVect::DoSelectObject() {
  if (OnSelectObject) OnSelectObject(this);
}

void TPictavoVect::DoMeasureHint(std::string& Text, double Value) {
  if (OnMeasureHint) OnMeasureHint(this, Text, Value);
}

void TPictavoVect::DoDragLenEnd(double Value) {
  if (OnDragLenEnd) OnDragLenEnd(this, Value);
}

void TPictavoVect::DoTextKeyDown(TObject* Editor, uint16_t& Key, platform::TShiftState Shift) {
  if (OnTextKeyDown) OnTextKeyDown(Editor, Key, Shift);
}

void TPictavoVect::DoActivateTextEdit() {
  if (OnActivateTextEdit) OnActivateTextEdit(this);
}

void TPictavoVect::DoDeactivateTextEdit() {
  if (OnDeactivateTextEdit) OnDeactivateTextEdit(this);
}

}  // namespace calmora

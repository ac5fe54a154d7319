// The objects' undo snapshots: PVV streams kept in the view's own list or pushed onto the
// processing component's undo stack. A snapshot taken when a mouse gesture begins may be taken
// back when the gesture changed nothing; the entries its push dropped beyond the limit are kept
// aside until then, so the list returns to exactly what it was.
#include <algorithm>
#include <memory>
#include <utility>

#include "imaging/proc/component/pictavo_proc.h"
#include "imaging/view/pictavo_vect.h"

namespace calmora {

void TPictavoVect::ForgetGestureUndo() {
  gestureSnapshot_ = false;
  droppedOwn_.clear();
  droppedShared_.clear();
}

void TPictavoVect::SaveUndo() {
  // Whatever an earlier snapshot kept aside belongs to that one: a gesture that begins now
  // without a snapshot must find nothing to take back.
  ForgetGestureUndo();
  if (!ObjAutoUndo) return;
  if (ObjUndoMode == pvumSeparated) {
    SaveObjectsUndo();
    return;
  }
  gestureMode_ = pvumShared;
  gestureSnapshot_ = GetProc()->SaveUndoKeeping(pvuObject, droppedShared_);
}

void TPictavoVect::SaveObjectsUndo() {
  ForgetGestureUndo();
  if (ObjUndoLimit <= 0) return;
  auto snapshot = std::make_unique<TMemoryStream>();
  SaveToStreamPVV(snapshot.get());
  const auto limit = static_cast<size_t>(ObjUndoLimit);
  while (!UndoList.empty() && UndoList.size() >= limit) {
    droppedOwn_.push_back(std::move(UndoList.front()));
    UndoList.erase(UndoList.begin());
  }
  UndoList.push_back(std::move(snapshot));
  gestureMode_ = pvumSeparated;
  gestureSnapshot_ = true;
  if (const TPVSaveUndoEvent event = GetOnSaveUndo())
    event(static_cast<TPictavoView*>(this), pvuObject);
}

void TPictavoVect::ClearObjectsUndo() {
  ForgetGestureUndo();
  UndoList.clear();
}

void TPictavoVect::DropLastObjectsUndo() {
  ForgetGestureUndo();
  if (ObjUndoMode == pvumSeparated) {
    if (!UndoList.empty()) UndoList.pop_back();
    return;
  }
  if (Proc == nullptr) return;
  // UndoSourceAt counts from the oldest entry, ClearUndoAt from the newest.
  const int32_t count = Proc->UndoCount();
  for (int32_t i = count - 1; i >= 0; --i) {
    if (Proc->UndoSourceAt(i) != pvuObject) continue;
    Proc->ClearUndoAt(count - 1 - i);
    return;
  }
}

void TPictavoVect::EndGestureUndo(bool Changed) {
  if (!Changed && gestureSnapshot_) {
    if (gestureMode_ == pvumSeparated) {
      if (!UndoList.empty()) UndoList.pop_back();
      UndoList.insert(UndoList.begin(), std::make_move_iterator(droppedOwn_.begin()),
                      std::make_move_iterator(droppedOwn_.end()));
    } else if (Proc != nullptr) {
      const int32_t count = Proc->UndoCount();
      // The gesture's snapshot is the newest entry unless something pushed after it; then
      // that entry and the dropped ones stay as they are.
      if (count > 0 && Proc->UndoSourceAt(count - 1) == pvuObject) {
        Proc->ClearUndoAt(0);
        Proc->PutBackUndo(std::move(droppedShared_));
      }
    }
  }
  ForgetGestureUndo();
}

}  // namespace calmora

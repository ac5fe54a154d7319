// The objects' undo snapshots.
#include "imaging/view/pictavo_vect.h"

namespace calmora {

void TPictavoVect::SaveUndo() {}
void TPictavoVect::SaveObjectsUndo() {}
void TPictavoVect::ClearObjectsUndo() {}
void TPictavoVect::DropLastObjectsUndo() {}
void TPictavoVect::EndGestureUndo(bool) {}

}  // namespace calmora

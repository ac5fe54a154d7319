// The graphic base: the conversion error of unknown assignments, change and progress events,
// byte-wise equality and the shared image's reference count.
#include "platform/graphic.h"

#include <algorithm>

#include "platform/streams.h"

namespace calmora::platform {

void TPersistent::Assign(TPersistent* source) {
  if (source != nullptr) {
    source->AssignTo(this);
    return;
  }
  AssignTo(nullptr);  // nothing to take a nil from: the conversion error
}

void TPersistent::AssignTo(TPersistent* dest) {
  std::string sourceName = ClassName();
  std::string destName = dest != nullptr ? dest->ClassName() : "nil";
  // Assign with a nil source lands here with this as the destination, so the swap makes the
  // message read "Cannot assign a nil to a " followed by this class's name.
  if (dest == nullptr) std::swap(sourceName, destName);
  throw EConvertError("Cannot assign a " + sourceName + " to a " + destName);
}

void TGraphic::SetTransparent(bool transparent) {
  // Setting the value it already has returns early: no change event fires and Modified stays as it
  // was.
  if (transparent == Transparent_) return;
  Transparent_ = transparent;
  Changed(this);
}

bool TGraphic::Equals(TGraphic* graphic) {
  if (graphic == this) return true;
  if (graphic == nullptr || graphic->ClassName() != ClassName()) return false;
  // Decided before serializing, so an empty graphic is never written: two empties of one class are
  // equal, an empty and a filled one are not.
  if (GetEmpty() || graphic->GetEmpty()) return GetEmpty() == graphic->GetEmpty();
  TMemoryStream mine;
  TMemoryStream theirs;
  WriteData(mine);
  graphic->WriteData(theirs);
  // The sizes are compared first, so std::equal never reads past the end of the other stream.
  return mine.GetSize() == theirs.GetSize() &&
         std::equal(static_cast<const uint8_t*>(mine.GetMemory()),
                    static_cast<const uint8_t*>(mine.GetMemory()) + mine.GetSize(),
                    static_cast<const uint8_t*>(theirs.GetMemory()));
}

void TGraphic::ReadData(TStream& stream) { LoadFromStream(stream); }

void TGraphic::WriteData(TStream& stream) { SaveToStream(stream); }

void TGraphic::Changed(TObject*) {
  Modified_ = true;
  if (OnChange) OnChange(this);
}

void TGraphic::Progress(TObject* sender, TProgressStage stage, uint8_t percentDone,
                        bool redrawNow, const TRect& rect, const std::string& message) {
  if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, rect, message);
}

void TSharedImage::Release() {
  // The last release frees the handle and deletes the object, so the caller's pointer must not be
  // used afterwards.
  if (--RefCount_ <= 0) {
    FreeHandle();
    delete this;
  }
}

}  // namespace calmora::platform

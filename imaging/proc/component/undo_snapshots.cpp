// Taking undo and redo snapshots: a file-stored copy of the image, or a memory stream the
// attached view writes, pushed under the shared limit; and the removal of entries.
#include "imaging/core/view/view_services.h"
#include "imaging/proc/component/pictavo_proc.h"

namespace calmora {

// Images narrower or shorter than 2 pixels give nullptr, which PushUndo refuses, so no entry is
// added. LayerTag goes into UserTag, which ImageDestination reads on restore to choose the layer
// the copy goes back to.
std::unique_ptr<TPVBitmap> TPictavoProc::ImageSnapshot(TPVBitmap& Image, int32_t LayerTag) {
  if (Image.GetWidth() < 2 || Image.GetHeight() < 2) return nullptr;
  auto copy = std::make_unique<TPVBitmap>();
  // Set before the copy, so the pixels go straight to a temporary file, not to memory.
  copy->FileThreshold = 0;
  copy->Location = UndoLocation;
  // A failed copy also gives nullptr, so it ends up like a too-small image: nothing is pushed.
  if (!copy->Assign(&Image)) return nullptr;
  copy->UserTag = LayerTag;
  return copy;
}

// ImageCheckFailed separates a target that could not be readied from a kind that yields nothing.
// SaveUndoTo and SaveRedo stop at once only in the first case. A null result also comes from a
// view or vector kind with no service attached, and from an unknown kind.
std::unique_ptr<TObject> TPictavoProc::TakeSnapshot(TPVUndoSource Source, bool& ImageCheckFailed) {
  ImageCheckFailed = false;
  TPictavoViewServices* view = PictavoView();
  TPictavoVectServices* vect = PictavoVect();
  switch (Source) {
    case pvuImage: {
      if (!PrepareTarget({})) {
        ImageCheckFailed = true;
        return nullptr;
      }
      // Without a view the tag is -1, and ImageDestination then sends the copy back to the target
      // itself rather than to a layer.
      return ImageSnapshot(*targetBitmap_, view != nullptr ? view->GetCurrentLayer() : -1);
    }
    case pvuSelection:
      if (view == nullptr) return nullptr;
      {
        auto stream = std::make_unique<TMemoryStream>();
        view->SaveSelectionToStream(stream.get());
        return stream;
      }
    case pvuObject:
      if (vect == nullptr) return nullptr;
      {
        auto stream = std::make_unique<TMemoryStream>();
        vect->SaveToStreamPVV(stream.get());
        return stream;
      }
    // Every present layer writes its own record into the one stream; RestoreLayers later walks
    // those records by length and id. Only pvuFullLayer passes true, and only for the current
    // layer; pvuLayer passes false for every layer.
    case pvuLayer:
    case pvuFullLayer:
      if (view == nullptr) return nullptr;
      {
        auto stream = std::make_unique<TMemoryStream>();
        const int32_t current = view->GetCurrentLayer();
        for (int32_t i = 0; i < view->GetLayersCount(); ++i) {
          if (TPVLayerServices* layer = view->GetLayer(i))
            layer->SaveToStream(stream.get(), Source == pvuFullLayer && i == current);
        }
        return stream;
      }
    case pvuObjectsAndLayers:
      if (vect == nullptr) return nullptr;
      {
        auto stream = std::make_unique<TMemoryStream>();
        vect->SaveAllToStream(stream.get(), -1);
        return stream;
      }
    default:
      return nullptr;
  }
}

// The result becomes undoPushed_. Push first trims the oldest entries to stay below undoLimit_;
// with Dropped they are handed over instead of freed.
bool TPictavoProc::PushUndo(std::unique_ptr<TObject> Snapshot, TPVUndoSource Source,
                            std::vector<TPVUndoEntry>* Dropped) {
  if (!Snapshot) return false;
  UndoLists().Push(std::move(Snapshot), Source, undoLimit_, Dropped);
  return true;
}

bool TPictavoProc::PushRedo(std::unique_ptr<TObject> Snapshot, TPVUndoSource Source) {
  if (!Snapshot) return false;
  RedoLists().Push(std::move(Snapshot), Source, undoLimit_);
  return true;
}

void TPictavoProc::SaveUndo(TPVUndoSource Source) { SaveUndoTo(Source, nullptr); }

// Dropped receives the entries the push trimmed, oldest first; PutBackUndo can place them below
// the oldest entry again. The result says whether an entry was pushed.
bool TPictavoProc::SaveUndoKeeping(TPVUndoSource Source, std::vector<TPVUndoEntry>& Dropped) {
  SaveUndoTo(Source, &Dropped);
  return undoPushed_;
}

void TPictavoProc::PutBackUndo(std::vector<TPVUndoEntry> Entries) {
  UndoLists().PutBackOldest(std::move(Entries));
}

// undoPushed_ is reset first, so a zero limit or a failed check reads as nothing pushed;
// SaveUndoCaptioned relies on this before it writes a caption.
void TPictavoProc::SaveUndoTo(TPVUndoSource Source, std::vector<TPVUndoEntry>* Dropped) {
  undoPushed_ = false;
  // A limit of 0 or less turns undo off: no snapshot is taken and OnSaveUndo is not raised.
  if (undoLimit_ <= 0) return;
  bool imageCheckFailed = false;
  std::unique_ptr<TObject> snapshot = TakeSnapshot(Source, imageCheckFailed);
  if (imageCheckFailed) return;
  undoPushed_ = PushUndo(std::move(snapshot), Source, Dropped);
  // Heard even when nothing could be taken: listeners count requests, not entries.
  if (OnSaveUndo) OnSaveUndo(this, Source);
}

// Same steps as SaveUndoTo, but with no pushed flag, no event and no list of dropped entries.
void TPictavoProc::SaveRedo(TPVUndoSource Source) {
  if (undoLimit_ <= 0) return;
  bool imageCheckFailed = false;
  std::unique_ptr<TObject> snapshot = TakeSnapshot(Source, imageCheckFailed);
  if (!imageCheckFailed) PushRedo(std::move(snapshot), Source);
}

// The 2x2 minimum matches ImageSnapshot. The caption replaces the empty one Push appended, and
// only when this call pushed; otherwise an older entry's caption would be overwritten.
void TPictavoProc::SaveUndoCaptioned(const std::string& Caption, TPVUndoSource Source) {
  if (!PrepareTarget({})) return;
  if (targetBitmap_->GetWidth() < 2 || targetBitmap_->GetHeight() < 2) return;
  SaveUndo(Source);
  if (undoPushed_ && !UndoCaptions.empty()) UndoCaptions.back() = Caption;
}

// Position 0 is the newest entry. An out-of-range position maps to -1, which RemoveAt ignores.
void TPictavoProc::ClearUndoAt(int32_t Position) {
  TPVUndoLists lists = UndoLists();
  lists.RemoveAt(lists.IndexFromNewest(Position));
}

// The last list index is the newest redo entry. On an empty stack Count() - 1 is -1 and nothing is
// removed.
void TPictavoProc::ClearOneRedo() {
  TPVUndoLists lists = RedoLists();
  lists.RemoveAt(lists.Count() - 1);
}

void TPictavoProc::ClearAllUndo() { UndoLists().Clear(); }

void TPictavoProc::ClearAllRedo() { RedoLists().Clear(); }

// Index is a list index with the oldest first, not a position from the newest. Out of range gives
// pvuUnknown.
TPVUndoSource TPictavoProc::UndoSourceAt(int32_t Index) const {
  if (Index < 0 || Index >= UndoCount()) return pvuUnknown;
  return UndoSources[static_cast<size_t>(Index)];
}

}  // namespace calmora

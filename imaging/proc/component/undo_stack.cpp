// The undo and redo stacks' list handling: positions from the newest, the trimmed push and
// removal in step across the three lists.
#include "imaging/proc/component/undo_stack.h"

#include <algorithm>

namespace calmora {

// With 3 entries, Position 0 gives index 2 and Position 2 gives index 0; Position 3 or -1 gives
// -1.
int32_t TPVUndoLists::IndexFromNewest(int32_t Position) const {
  if (Position < 0 || Position >= Count()) return -1;
  return Count() - Position - 1;
}

void TPVUndoLists::Push(std::unique_ptr<TObject> Snapshot, TPVUndoSource Source, int32_t Limit,
                        std::vector<TPVUndoEntry>* Dropped) {
  const int32_t limit = std::max(Limit, 0);
  // With limit 3 and 3 entries, the oldest is dropped before the append, which leaves 3. A limit
  // of 0 empties the stack and still appends one entry; the Count() check ends the loop on an
  // empty stack.
  while (Count() > 0 && Count() >= limit) {
    if (Dropped != nullptr)
      Dropped->push_back({std::move(Snapshots[0]), Sources[0], std::move(Captions[0])});
    RemoveAt(0);
  }
  Snapshots.push_back(std::move(Snapshot));
  Sources.push_back(Source);
  Captions.emplace_back();
}

void TPVUndoLists::PutBackOldest(std::vector<TPVUndoEntry> Entries) {
  TPVSnapshotList snapshots;
  std::vector<TPVUndoSource> sources;
  std::vector<std::string> captions;
  for (TPVUndoEntry& entry : Entries) {
    snapshots.push_back(std::move(entry.Snapshot));
    sources.push_back(entry.Source);
    captions.push_back(std::move(entry.Caption));
  }
  // Existing entries follow the returned ones, so the returned entries become the oldest. The
  // limit is not applied again here.
  for (int32_t i = 0; i < Count(); ++i) {
    snapshots.push_back(std::move(Snapshots[static_cast<size_t>(i)]));
    sources.push_back(Sources[static_cast<size_t>(i)]);
    captions.push_back(std::move(Captions[static_cast<size_t>(i)]));
  }
  Snapshots = std::move(snapshots);
  Sources = std::move(sources);
  Captions = std::move(captions);
}

// Each erase hits all three lists at the same index, which keeps their lengths equal.
void TPVUndoLists::RemoveAt(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  Snapshots.erase(Snapshots.begin() + Index);
  Sources.erase(Sources.begin() + Index);
  Captions.erase(Captions.begin() + Index);
}

void TPVUndoLists::Clear() {
  while (Count() > 0) RemoveAt(0);
}

}  // namespace calmora

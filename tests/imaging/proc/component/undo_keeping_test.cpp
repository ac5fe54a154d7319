// Saving an undo snapshot that may be taken back: the entries the push drops beyond the limit go
// to the caller, and putting them back after removing the new entry leaves the stack exactly as
// it was, captions and kinds included.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "imaging/proc/component/pictavo_proc.h"
#include "imaging/proc/component/undo_stack.h"
#include "tests/imaging/proc/component/pictavo_proc_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora::test {
namespace {

// Stands for a snapshot: its number tells the entries apart.
struct Marked : TObject {
  explicit Marked(int n) : Number(n) {}
  int Number;
};

std::vector<int> Numbers(const TPVSnapshotList& list) {
  std::vector<int> numbers;
  for (const auto& s : list) numbers.push_back(static_cast<Marked&>(*s).Number);
  return numbers;
}

TEST(UndoKeeping, DroppedEntriesComeBackBelowTheOldestInTheirOrder) {
  const struct {
    int32_t limit;
    int entries;
    std::vector<int> dropped;
  } cases[] = {{1, 1, {1}}, {3, 3, {1}}, {2, 4, {1, 2, 3}}, {5, 2, {}}, {0, 2, {1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    TPVSnapshotList snapshots;
    std::vector<TPVUndoSource> sources;
    std::vector<std::string> captions;
    TPVUndoLists lists{snapshots, sources, captions};
    for (int i = 1; i <= c.entries; ++i) {
      lists.Push(std::make_unique<Marked>(i), i % 2 ? pvuObject : pvuImage, 100);
      captions.back() = "c" + std::to_string(i);
    }
    const std::vector<int> before = Numbers(snapshots);
    const std::vector<TPVUndoSource> sourcesBefore = sources;
    const std::vector<std::string> captionsBefore = captions;

    std::vector<TPVUndoEntry> dropped;
    lists.Push(std::make_unique<Marked>(99), pvuObject, c.limit, &dropped);
    std::vector<int> droppedNumbers;
    for (const auto& e : dropped) droppedNumbers.push_back(static_cast<Marked&>(*e.Snapshot).Number);
    EXPECT_EQ(droppedNumbers, c.dropped);
    EXPECT_EQ(Numbers(snapshots).back(), 99);

    lists.RemoveAt(lists.Count() - 1);
    lists.PutBackOldest(std::move(dropped));
    EXPECT_EQ(Numbers(snapshots), before);
    EXPECT_EQ(sources, sourcesBefore);
    EXPECT_EQ(captions, captionsBefore);
  }
}

TEST(UndoKeeping, TheComponentHandsOverWhatItsPushDrops) {
  TempFolderScope temp;
  std::mt19937 random{7};
  TPVBitmap image;
  TPictavoProc proc(nullptr);
  proc.AttachBitmap(&image);
  proc.SetUndoLimit(2);
  EventLog log;
  log.Listen(proc);
  for (int i = 0; i < 2; ++i) {
    PutPicture(image, Storage::MemoryBlock, RandomPicture(random, 6, 4, pv24RGB), pv24RGB);
    proc.SaveUndo(pvuImage);
  }
  TObject* oldest = proc.UndoSnapshots[0].get();
  TObject* newer = proc.UndoSnapshots[1].get();
  std::vector<TPVUndoEntry> dropped;
  EXPECT_TRUE(proc.SaveUndoKeeping(pvuImage, dropped));
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].Snapshot.get(), oldest);
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(log.Count("undo 1"), 3);  // the event fires as for SaveUndo

  proc.ClearUndoAt(0);
  proc.PutBackUndo(std::move(dropped));
  ASSERT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.UndoSnapshots[0].get(), oldest);
  EXPECT_EQ(proc.UndoSnapshots[1].get(), newer);

  // Limit 0 saves nothing and drops nothing.
  proc.SetUndoLimit(0);
  EXPECT_FALSE(proc.SaveUndoKeeping(pvuImage, dropped));
  EXPECT_TRUE(dropped.empty());
  EXPECT_EQ(proc.UndoCount(), 2);
}

}  // namespace
}  // namespace calmora::test

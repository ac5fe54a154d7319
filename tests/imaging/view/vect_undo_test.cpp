// The objects' undo: snapshots in the view's own list or the processing component's, a mouse
// gesture that changed nothing leaving either list exactly as it was (for every limit), and the
// component's object and objects-and-layers snapshots restoring the view through its streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/proc/component/pictavo_proc.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/pv_layer.h"
#include "tests/imaging/view/vect_stream_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::Bytes;

Bytes StreamBytes(TObject* snapshot) {
  auto* stream = dynamic_cast<TMemoryStream*>(snapshot);
  return stream ? test::Contents(*stream) : Bytes();
}

// A view with an image and a box; its undo kept the way a case asks.
struct UndoView {
  UndoView(TPVVUndoMode mode, bool autoUndo, int32_t limit) {
    view.GetPVBitmap()->Allocate(60, 40, pv24RGB);
    view.ObjUndoMode = mode;
    view.ObjAutoUndo = autoUndo;
    view.ObjUndoLimit = limit;
    if (mode == pvumShared) view.GetProc()->SetUndoLimit(limit);
    view.SetOnSaveUndo([this](TObject*, TPVUndoSource source) {
      events.push_back(static_cast<int>(source));
    });
    view.AddObject(test::MakeObject(pvvkBox, 1, 1, 20, 20));
  }
  // The snapshots, oldest first, as bytes.
  std::vector<Bytes> List() {
    std::vector<Bytes> list;
    if (view.ObjUndoMode == pvumSeparated) {
      for (const auto& s : view.UndoList) list.push_back(test::Contents(*s));
    } else if (view.Proc != nullptr) {
      for (const auto& s : view.Proc->UndoSnapshots) list.push_back(StreamBytes(s.get()));
    }
    return list;
  }
  // A change of the objects, with its snapshot first.
  void Change(int32_t n) {
    view.SaveUndo();
    view.AddObject(test::MakeObject(pvvkEllipse, n, n, n + 10, n + 10));
    view.EndGestureUndo(true);
  }

  TPictavoVect view{nullptr};
  std::vector<int> events;
};

TEST(VectUndo, GesturesKeepTheirSnapshotOnlyWhenTheyChangedSomething) {
  test::SetUpStreams();
  for (const bool autoUndo : {false, true})
    for (const TPVVUndoMode mode : {pvumSeparated, pvumShared})
      for (const int32_t limit : {0, 1, 3})
        for (const bool changed : {false, true}) {
          SCOPED_TRACE(testing::Message() << "auto " << autoUndo << " mode " << int(mode)
                                          << " limit " << limit << " changed " << changed);
          UndoView u(mode, autoUndo, limit);
          // Earlier changes fill the list up to its limit.
          for (int32_t i = 0; i < 4; ++i) u.Change(30 + i);
          const std::vector<Bytes> before = u.List();
          const Bytes atDown = test::SavePVV(u.view);
          EXPECT_EQ(before.size(), static_cast<size_t>(autoUndo ? limit : 0));

          u.view.SaveUndo();  // mouse down
          if (changed) u.view.AddObject(test::MakeObject(pvvkArc, 2, 2, 9, 9));
          u.view.EndGestureUndo(changed);

          const std::vector<Bytes> after = u.List();
          if (!changed || !autoUndo || limit == 0) {
            EXPECT_EQ(after, before);
            continue;
          }
          ASSERT_EQ(after.size(), static_cast<size_t>(limit));
          EXPECT_EQ(after.back(), atDown);
          // The older entries are the newest ones of before, in order.
          for (size_t i = 0; i + 1 < after.size(); ++i)
            EXPECT_EQ(after[i], before[before.size() - after.size() + 1 + i]) << i;
        }
}

TEST(VectUndo, AGestureWithoutASnapshotTakesNoEarlierOneBack) {
  test::SetUpStreams();
  for (const TPVVUndoMode mode : {pvumSeparated, pvumShared}) {
    SCOPED_TRACE(int(mode));
    UndoView u(mode, true, 3);
    u.view.SaveUndo();  // a change outside any gesture
    u.view.AddObject(test::MakeObject(pvvkArc, 2, 2, 9, 9));
    const std::vector<Bytes> before = u.List();
    ASSERT_EQ(before.size(), 1u);
    u.view.ObjAutoUndo = false;
    u.view.SaveUndo();  // mouse down saves nothing now
    u.view.EndGestureUndo(false);
    EXPECT_EQ(u.List(), before);
  }
}

TEST(VectUndo, OwnSnapshotsFireTheEventAndLimitZeroStoresNone) {
  test::SetUpStreams();
  UndoView one(pvumSeparated, true, 1);
  one.Change(10);
  one.Change(20);
  ASSERT_EQ(one.view.UndoList.size(), 1u);  // the newer of two
  EXPECT_EQ(one.events, (std::vector<int>{pvuObject, pvuObject}));
  UndoView none(pvumSeparated, true, 0);
  none.Change(10);
  EXPECT_TRUE(none.view.UndoList.empty());
  EXPECT_TRUE(none.events.empty());
  // Loading saves no snapshot.
  const Bytes saved = test::SavePVV(one.view);
  ASSERT_TRUE(test::LoadPVV(one.view, saved));
  EXPECT_EQ(one.view.UndoList.size(), 1u);
  EXPECT_EQ(one.events.size(), 2u);
  one.view.ClearObjectsUndo();
  EXPECT_TRUE(one.view.UndoList.empty());
}

TEST(VectUndo, DroppingTheLastSharedSnapshotTakesTheNewestObjectsEntry) {
  test::SetUpStreams();
  UndoView u(pvumShared, true, 5);
  TPictavoProc& proc = *u.view.GetProc();
  u.view.SaveUndo();
  proc.SaveUndo(pvuImage);
  ASSERT_EQ(proc.UndoCount(), 2);
  u.view.DropLastObjectsUndo();
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoSourceAt(0), pvuImage);
  u.view.DropLastObjectsUndo();  // none left: nothing happens
  EXPECT_EQ(proc.UndoCount(), 1);

  UndoView own(pvumSeparated, true, 3);
  own.Change(10);
  own.Change(20);
  own.view.DropLastObjectsUndo();
  EXPECT_EQ(own.view.UndoList.size(), 1u);
}

TEST(VectUndo, TheComponentRestoresObjectsThroughTheViewsStreams) {
  test::SetUpStreams();
  UndoView u(pvumShared, false, 5);
  test::AddFixtureObjects(u.view);
  TPictavoProc& proc = *u.view.GetProc();
  const Bytes first = test::SavePVV(u.view);
  proc.SaveUndo(pvuObject);
  u.view.AddObject(test::MakeObject(pvvkEllipse, 3, 3, 30, 30));
  const Bytes second = test::SavePVV(u.view);
  ASSERT_NE(first, second);
  proc.Undo(true);
  EXPECT_EQ(test::SavePVV(u.view), first);
  proc.Redo();
  EXPECT_EQ(test::SavePVV(u.view), second);
}

TEST(VectUndo, TheComponentRestoresObjectsAndLayersTogether) {
  test::SetUpStreams();
  UndoView u(pvumShared, false, 5);
  u.view.GetPVBitmap()->Fill(0x0000FF);
  TPictavoProc& proc = *u.view.GetProc();
  const Bytes objects = test::SavePVV(u.view);
  proc.SaveUndo(pvuObjectsAndLayers);
  ASSERT_EQ(proc.UndoCount(), 1);
  u.view.LayersAdd();
  u.view.GetPVBitmap()->Allocate(8, 8, pv24RGB);
  u.view.AddObject(test::MakeObject(pvvkEllipse, 3, 3, 30, 30));
  const Bytes changed = test::SavePVV(u.view);
  ASSERT_EQ(u.view.GetLayersCount(), 2);
  proc.Undo(true);
  EXPECT_EQ(u.view.GetLayersCount(), 1);
  EXPECT_EQ(u.view.GetPVBitmap()->GetWidth(), 60);
  EXPECT_EQ(test::SavePVV(u.view), objects);
  proc.Redo();
  EXPECT_EQ(u.view.GetLayersCount(), 2);
  EXPECT_EQ(test::SavePVV(u.view), changed);
}

}  // namespace
}  // namespace calmora

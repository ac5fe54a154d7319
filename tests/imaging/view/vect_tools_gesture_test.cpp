// Whole mouse gestures on a shown vector view: the undo snapshot each one keeps or drops (an
// in-place text edit included), creations by clicks abandoned by a resize, coordinates next
// to the int32 limits, user objects whose handlers remove the objects, the change
// announcements of polyline point edits, and cursors of a view without an owner.
#include <gtest/gtest.h>

#include <QPoint>
#include <QTest>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "imaging/proc/component/pictavo_proc.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/text/pv_edit.h"
#include "tests/imaging/view/vect_mouse_host.h"
#include "tests/imaging/view/vect_object_builders.h"
#include "tests/imaging/view/vect_stream_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::Bytes;
using test::MakeObject;
using test::VectMouse;
using Events = std::vector<std::string>;

// kMax and kMin are the int32 limits the saturation tests push the coordinates towards.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Adds a box with a solid brush and returns what AddObject returns, which the callers use as the
// object's index.
int32_t AddSolidBox(TPictavoVect& View, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  TPVVObject box = MakeObject(pvvkBox, X1, Y1, X2, Y2);
  box.BrushStyle = platform::bsSolid;
  return View.AddObject(box);
}

// The undo snapshots, oldest first, as bytes.
std::vector<Bytes> Snapshots(TPictavoVect& View) {
  // In separated mode the snapshots come from the view's own UndoList. Otherwise they come from
  // the processing component, when there is one. A snapshot that is not a memory stream becomes
  // empty bytes, so the count still matches the list.
  std::vector<Bytes> list;
  if (View.ObjUndoMode == pvumSeparated) {
    for (const auto& s : View.UndoList) list.push_back(test::Contents(*s));
  } else if (View.Proc != nullptr) {
    for (const auto& s : View.Proc->UndoSnapshots) {
      auto* stream = dynamic_cast<TMemoryStream*>(s.get());
      list.push_back(stream ? test::Contents(*stream) : Bytes());
    }
  }
  return list;
}

// ---- Undo ----

TEST(VectToolsGestures, UndoSnapshotsFollowWhatEachGestureDid) {
  // Streams are set up before any snapshot is saved.
  test::SetUpStreams();
  // Sixteen combinations: auto undo on or off, separated or shared undo, limit 1 or 3, and a drag
  // or a click.
  for (const bool autoUndo : {false, true})
    for (const TPVVUndoMode mode : {pvumSeparated, pvumShared})
      for (const int32_t limit : {1, 3})
        for (const bool drag : {false, true}) {
          SCOPED_TRACE(testing::Message() << "auto " << autoUndo << " mode " << int(mode)
                                          << " limit " << limit << " drag " << drag);
          VectMouse host(100);
          auto& view = host.view();
          view.ObjUndoMode = mode;
          view.ObjAutoUndo = autoUndo;
          view.ObjUndoLimit = limit;
          // In shared mode the limit has to be set on the processing component as well, since the
          // snapshots are kept there.
          if (mode == pvumShared) view.GetProc()->SetUndoLimit(limit);
          host.Tools({pvvtSelect});
          AddSolidBox(view, 10, 10, 60, 60);
          view.SelectObject(0);
          host.Repaint();
          // Earlier drags fill the list up to its limit.
          for (int32_t i = 0; i < 4; ++i) host.Drag(QPoint(30 + i, 30), {QPoint(31 + i, 30)});
          const std::vector<Bytes> before = Snapshots(view);
          // Without auto undo no gesture keeps a snapshot.
          ASSERT_EQ(before.size(), static_cast<size_t>(autoUndo ? limit : 0));
          // The saved state at the press is what a kept snapshot must hold.
          const Bytes atDown = test::SavePVV(view);

          // The drag moves the box 10 across, taking X1 from 14 to 24. The click lands away from
          // the box, moves nothing and must keep no snapshot.
          if (drag)
            host.Drag(QPoint(40, 30), {QPoint(50, 40)});
          else
            host.Click(QPoint(250, 150));

          std::vector<Bytes> want = before;
          // The new snapshot is appended and the oldest entries are dropped down to the limit.
          // With limit 1, the one earlier snapshot goes and only atDown remains.
          if (autoUndo && drag) {
            want.push_back(atDown);
            want.erase(want.begin(), want.end() - limit);
          }
          EXPECT_EQ(Snapshots(view), want);
          EXPECT_EQ(view.GetObject(0)->X1, drag ? 24 : 14);
        }
}

// A view whose in-place editors are the real ones.
class EditingVect : public TPictavoVect {
 public:
  EditingVect() : TPictavoVect(nullptr) {}
};

// The double click opens the in-place editor on the text. The typed character is kept when a click
// elsewhere closes the editor. The last undo snapshot must then hold the state from before the
// editor opened.
TEST(VectToolsGestures, TextEditOpenedByADoubleClickCanBeUndone) {
  test::SetUpStreams();
  test::VectMouseOf<EditingVect> host(100);
  auto& view = host.view();
  view.ObjAutoUndo = true;
  view.ObjUndoMode = pvumSeparated;
  view.ObjUndoLimit = 3;
  host.Tools({pvvtSelect});
  TPVVObject text = MakeObject(pvvkText, 10, 20, 110, 50);
  // A font with a face name and height is set, as the real editor is used on this object.
  text.Text.emplace("abc");
  LOGFONTA font;
  font.lfHeight = -20;
  std::strcpy(font.lfFaceName, "Arial");
  text.Font.emplace(font);
  view.AddObject(text);
  view.SelectObject(0);
  host.Repaint();
  const Bytes beforeEdit = test::SavePVV(view);

  host.DoubleClick(QPoint(50, 35));
  ASSERT_EQ(view.EditedObject, 0);
  ASSERT_TRUE(view.TextEdit->isVisible());
  // Places the caret after the existing text, so the typed x gives abcx.
  view.TextEdit->end(false);
  QTest::keyClick(view.TextEdit, 'x');
  host.Click(QPoint(250, 150));  // closes the editor

  EXPECT_EQ(view.EditedObject, -1);
  EXPECT_EQ(*view.GetObject(0)->Text, "abcx");
  ASSERT_FALSE(view.UndoList.empty());
  EXPECT_EQ(test::Contents(*view.UndoList.back()), beforeEdit);
}

// ---- Creations by clicks abandoned ----

TEST(VectToolsGestures, AbandonedClickCreationGivesTheTemplateBack) {
  struct Case {
    const char* name;
    TPVVectorToolItems tool;
    std::vector<QPoint> clicks;
    bool stays;  // the object made so far remains, announced
  };
  // PolylineFinish is 1 in every case, so the clicks never finish a polyline and each creation is
  // still open when the resize comes. A polyline with three points is kept and announced; the
  // one-point polyline and both angles are dropped.
  const Case cases[] = {
      {"angle, one point", pvvtCreateAngle, {{50, 50}}, false},
      {"angle, two points", pvvtCreateAngle, {{50, 50}, {90, 50}}, false},
      {"polyline, one point", pvvtCreatePolyline, {{50, 50}}, false},
      {"polyline, three points", pvvtCreatePolyline, {{50, 50}, {90, 50}, {90, 80}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectMouse host(100);
    auto& view = host.view();
    view.PolylineFinish = 1;
    // A 40 by 30 box template that the abandoned creation must hand back unchanged.
    view.NewObject.Kind = pvvkBox;
    view.NewObject.X1 = 0;
    view.NewObject.Y1 = 0;
    view.NewObject.X2 = 40;
    view.NewObject.Y2 = 30;
    host.Tools({c.tool});
    for (const QPoint& p : c.clicks) host.Click(p);
    ASSERT_NE(view.CreatingKind, 0);
    // Earlier events are cleared so that only what the resize causes is compared.
    view.events.clear();
    view.SetBounds(0, 0, 280, 190);  // a resize ends the creation
    EXPECT_EQ(view.CreatingKind, 0);
    EXPECT_EQ(view.NewObject.Kind, pvvkBox);
    EXPECT_EQ((TRect{view.NewObject.X1, view.NewObject.Y1, view.NewObject.X2,
                     view.NewObject.Y2}),
              (TRect{0, 0, 40, 30}));
    // Only the three-point polyline survives, with corners (50, 50)-(90, 80).
    EXPECT_EQ(view.DrawCount(), c.stays ? 1 : 0);
    EXPECT_EQ(view.events, c.stays ? (Events{"VectorialChanged", "New 0"}) : Events{});
    if (c.stays) {
      const TPVVObject& line = *view.GetObject(0);
      EXPECT_EQ((TRect{line.X1, line.Y1, line.X2, line.Y2}), (TRect{50, 50, 90, 80}));
    }

    // A box click afterwards must use the restored template. The click at (120, 100) gives (120,
    // 100)-(160, 130).
    host.Tools({pvvtCreateBox});
    host.Click(QPoint(120, 100));
    // The last entry of the draw order is the newest object.
    const TPVVObject& box = *view.GetObject(view.DrawOrder().back());
    EXPECT_EQ(box.Kind, pvvkBox);
    EXPECT_EQ((TRect{box.X1, box.Y1, box.X2, box.Y2}), (TRect{120, 100, 160, 130}));
  }
}

// ---- Coordinates next to the limits ----

TEST(VectToolsGestures, MovesAndResizesSaturateAtTheInt32Limits) {
  VectMouse host(100);
  auto& view = host.view();
  // The box lies 5 to 10 pixels from the right and top limits.
  const int32_t box = view.AddObject(MakeObject(pvvkBox, kMax - 10, kMin + 10, kMax - 5, kMin + 20));
  // Moving by 100 and -100 would pass both limits. Every coordinate stops at kMax or kMin instead
  // of wrapping, which collapses the box to one point.
  view.MoveObject(box, 100, -100);
  const TPVVObject& b = *view.GetObject(box);
  EXPECT_EQ((TRect{b.X1, b.Y1, b.X2, b.Y2}), (TRect{kMax, kMin, kMax, kMin}));
  // Each value is added to its corner with saturation. X1 becomes kMax - kMax = 0 and Y1 becomes
  // kMin + kMax = -1, while X2 and Y2 stay pinned at kMax and kMin.
  view.ResizeObject(box, -kMax, kMax, kMax, -kMax, false, 2);
  EXPECT_EQ((TRect{b.X1, b.Y1, b.X2, b.Y2}), (TRect{0, -1, kMax, kMin}));

  TPVVObject angle = MakeObject(pvvkAngle, kMax - 20, 0, kMax, 10);
  angle.AnglePoints[0] = {kMax - 20, 0};
  angle.AnglePoints[1] = {kMax, 10};
  // The third point is left unset.
  angle.AnglePoints[2] = {UnsetAnglePoint, UnsetAnglePoint};
  const int32_t a = view.AddObject(angle);
  view.MoveObject(a, 50, 0);
  // kMax - 20 + 50 stops at kMax. The unset third point must be left untouched by the move.
  EXPECT_EQ(view.GetObject(a)->AnglePoints[0], (TPoint{kMax, 0}));
  EXPECT_EQ(view.GetObject(a)->AnglePoints[2], (TPoint{UnsetAnglePoint, UnsetAnglePoint}));

  // Proportions kept with a height far beyond the limits.
  TPVVObject tall = MakeObject(pvvkBox, 0, 0, 1, kMax);
  const int32_t t = view.AddObject(tall);
  // Proportions are kept against this start rectangle, one pixel wide and kMax tall.
  view.GetObject(t)->ResizeStartRect = TRect{0, 0, 1, kMax};
  // Widening to 10 with kept proportions would make the height about ten times kMax, so Y2 stays
  // at kMax.
  view.ResizeObject(t, 0, 0, 9, 0, true, 2);
  EXPECT_EQ(view.GetObject(t)->Y2, kMax);
  view.GetObject(t)->Y2 = kMin + 1;
  // With Y2 close to kMin, the kept-proportion result for Y1 stops at kMin instead of wrapping.
  view.ResizeObject(t, 0, 0, 0, 0, true, 1);
  EXPECT_EQ(view.GetObject(t)->Y1, kMin);
}

TEST(VectToolsGestures, DraggedPolylinePointSaturatesAtTheLimit) {
  VectMouse host(100);
  auto& view = host.view();
  TPVVObject line = MakeObject(pvvkPolyline, 20, 20, 120, 70);
  // The points lie at the int32 limit, while the object's corners put its last point on client
  // (120, 70), where the drag starts.
  line.PolyPoints.emplace(std::vector<TPoint>{{kMax - 100, kMax - 50}, {kMax, kMax}});
  line.PolyBaseRect = TRect{kMax - 100, kMax - 50, kMax, kMax};
  view.AddObject(line);
  view.SelectObject(0);
  host.Tools({pvvtEditPolyline});
  host.Repaint();
  host.Drag(QPoint(120, 70), {QPoint(125, 75), QPoint(130, 80)});
  // Dragging that point 10 further right and down leaves it at (kMax, kMax).
  EXPECT_EQ((*view.GetObject(0)->PolyPoints)[1], (TPoint{kMax, kMax}));
}

// ---- User objects whose handlers change the objects ----

class RemovingUser : public TPVVUserObject {
 public:
  // Log receives the name of every handler call. RemoveOnLeave makes the leave handler remove
  // every object from View.
  RemovingUser(TPictavoVect* View, std::vector<std::string>* Log, bool RemoveOnLeave)
      : view_(View), log_(Log), removeOnLeave_(RemoveOnLeave) {}
  void MouseEnter() override { log_->push_back("enter"); }
  void MouseMove(platform::TShiftState, int32_t, int32_t) override { log_->push_back("move"); }
  void MouseLeave() override {
    log_->push_back("leave");
    // Frees this object too: nothing of it is touched afterwards.
    if (removeOnLeave_) view_->RemoveAllObjects();
  }

 private:
  TPictavoVect* view_;
  std::vector<std::string>* log_;
  bool removeOnLeave_;
};

// Adds a 50 by 50 user object at x X1 to X1 + 50, y 50 to 100, with a RemovingUser attached that
// writes to Log.
int32_t AddUser(TPictavoVect& View, int32_t X1, std::vector<std::string>* Log, bool Removes) {
  const int32_t h = View.AddObject(MakeObject(pvvkUser, X1, 50, X1 + 50, 100));
  View.GetObject(h)->UserObject.reset(std::make_unique<RemovingUser>(&View, Log, Removes));
  return h;
}

// Hovering over the first object enters it. Moving to the second leaves the first, whose handler
// removes every object, so the second gets no calls and no hovered object remains.
TEST(VectToolsGestures, UserObjectRemovingTheObjectsOnLeaveEndsTheHover) {
  VectMouse host(100);
  auto& view = host.view();
  host.Tools({pvvtSelect});
  std::vector<std::string> first, second;
  AddUser(view, 50, &first, true);
  AddUser(view, 150, &second, false);
  host.Repaint();
  host.Hover(QPoint(70, 70));
  host.Hover(QPoint(170, 70));  // leaves the first, which removes both
  EXPECT_EQ(view.DrawCount(), 0);
  EXPECT_EQ(view.HoverUserObject, -1);
  // The second object received no enter or move call.
  EXPECT_EQ(second, std::vector<std::string>{});
}

TEST(VectToolsGestures, RemovedObjectsLeaveNoHoverForTheirSuccessors) {
  VectMouse host(100);
  auto& view = host.view();
  host.Tools({pvvtSelect});
  std::vector<std::string> first, successor;
  AddUser(view, 50, &first, false);
  host.Repaint();
  host.Hover(QPoint(70, 70));
  ASSERT_EQ(view.HoverUserObject, 0);
  // Removing the objects clears the hovered object at once.
  view.RemoveAllObjects();
  EXPECT_EQ(view.HoverUserObject, -1);
  // Another object under the same handle, away from the pointer, never entered.
  AddUser(view, 200, &successor, false);
  host.Repaint();
  // The pointer is away from the new object, so no stale hover may produce an enter or leave for
  // it.
  host.Hover(QPoint(20, 150));
  EXPECT_EQ(successor, std::vector<std::string>{});
}

// ---- Polyline point edits announce the change ----

TEST(VectToolsGestures, PolylinePointEditsAnnounceTheirChange) {
  struct Case {
    const char* name;
    QPoint from;
    std::vector<QPoint> moves;
    Qt::KeyboardModifiers mods;
    Events want;
  };
  // A point drag sends one one-time change per move and a final change at the release. A
  // Ctrl-click on a point and a click on a segment each send one final change. A click beside the
  // line changes nothing and sends nothing.
  const Case cases[] = {
      {"drag of a point",
       {100, 20},
       {{110, 30}, {120, 40}},
       Qt::NoModifier,
       {"VectorialChangedOnce", "VectorialChangedOnce", "VectorialChanged"}},
      {"Ctrl-click on a point", {100, 20}, {}, Qt::ControlModifier, {"VectorialChanged"}},
      {"click on a segment", {60, 20}, {}, Qt::NoModifier, {"VectorialChanged"}},
      {"click beside the line", {60, 90}, {}, Qt::NoModifier, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectMouse host(100);
    auto& view = host.view();
    TPVVObject line = MakeObject(pvvkPolyline, 20, 20, 180, 20);
    line.PolyPoints.emplace(std::vector<TPoint>{{20, 20}, {100, 20}, {180, 20}});
    line.PolyBaseRect = TRect{20, 20, 180, 20};
    view.AddObject(line);
    view.SelectObject(0);
    host.Tools({pvvtEditPolyline});
    host.Repaint();
    int changes = 0;
    // Counts the handler calls, which must happen exactly when change events are expected.
    view.OnVectorialChanged = [&changes](TObject*) { ++changes; };
    view.events.clear();
    host.Drag(c.from, c.moves, c.mods);
    Events got;
    // Only events whose names start with Vectorial are kept for the comparison.
    for (const std::string& e : view.events)
      if (e.rfind("Vectorial", 0) == 0) got.push_back(e);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(changes > 0, !c.want.empty());
    // Modified is set exactly when a change is announced.
    EXPECT_EQ(view.Modified, !c.want.empty());
  }
}

// ---- Cursors ----

TEST(VectToolsGestures, ViewWithoutOwnerKeepsItsCursor) {
  VectMouse host(100);
  auto& view = host.view();
  // The view has no owner in this test.
  ASSERT_FALSE(view.HasOwner);
  host.Tools({pvvtSelect});
  AddSolidBox(view, 50, 50, 150, 150);
  view.SelectObject(0);
  host.Repaint();
  // Hovering over a corner, the middle and an edge of the selected box must all leave the cursor
  // as it was.
  const int16_t before = view.Cursor;
  for (const QPoint& p : {QPoint(50, 50), QPoint(100, 100), QPoint(150, 100)}) {
    host.Hover(p);
    EXPECT_EQ(view.Cursor, before);
  }
}

}  // namespace
}  // namespace calmora

// Selecting and editing vector objects with the mouse on a shown view at 100 and 200 %:
// ties and the hit tolerance, Shift and deferred selection, dragging the whole selection,
// resizing with kept proportions, the image border, rubber bands, polyline points removed,
// moved and inserted, double clicks that open a text's editor, the cursor over each grip,
// each gesture's events in order, and user objects under the pointer.
#include <gtest/gtest.h>

#include <QPoint>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "tests/imaging/view/vect_mouse_host.h"
#include "tests/imaging/view/vect_object_builders.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::MakeObject;
using test::VectMouse;
using Handles = std::vector<int32_t>;
using Events = std::vector<std::string>;

// Copies the four stored corner fields in X1, Y1, X2, Y2 order without sorting them, so a line
// whose start lies below its end compares as {60, 50, 60, 10} and not as a normalized rectangle.
TRect Corners(const TPVVObject& Obj) { return TRect{Obj.X1, Obj.Y1, Obj.X2, Obj.Y2}; }

int32_t AddSolidBox(TPictavoVect& View, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  TPVVObject box = MakeObject(pvvkBox, X1, Y1, X2, Y2);
  box.BrushStyle = platform::bsSolid;
  return View.AddObject(box);
}

int32_t AddPolyline(TPictavoVect& View, std::vector<TPoint> Points, TRect Corners) {
  TPVVObject line = MakeObject(pvvkPolyline, Corners.Left, Corners.Top, Corners.Right,
                               Corners.Bottom);
  // The box starts as the first point, so the min and max below need no sentinel values; with one
  // point the box has no size.
  TRect base{Points[0].x, Points[0].y, Points[0].x, Points[0].y};
  for (const TPoint& p : Points) {
    base.Left = std::min(base.Left, p.x);
    base.Top = std::min(base.Top, p.y);
    base.Right = std::max(base.Right, p.x);
    base.Bottom = std::max(base.Bottom, p.y);
  }
  // The points are moved only after the loop has finished reading them.
  line.PolyPoints.emplace(std::move(Points));
  line.PolyBaseRect = base;
  return View.AddObject(line);
}

// A polyline with its points edited by the mouse: added, selected alone, shown.
int32_t EditedPolyline(VectMouse& Host, std::vector<TPoint> Points, TRect Corners) {
  // The polyline-editing tool is set before the object is added and selected, so the first click
  // of a test already edits points.
  Host.Tools({pvvtEditPolyline});
  const int32_t h = AddPolyline(Host.view(), std::move(Points), Corners);
  Host.view().SelectObject(h);
  Host.Repaint();
  return h;
}

class SelectAtZoom : public ::testing::TestWithParam<double> {
 protected:
  // Integer scale from the zoom percent: 100 gives 1 and 200 gives 2, so every bitmap point has an
  // exact client point.
  int32_t Per() const { return static_cast<int32_t>(GetParam() / 100); }
  // The client point of a bitmap point.
  QPoint At(int32_t X, int32_t Y) const { return QPoint(X * Per(), Y * Per()); }
};

// ---- Hits ----

TEST_P(SelectAtZoom, OverlappingObjectsAtTheSameDistanceGiveTheTopmost) {
  VectMouse host(GetParam());
  auto& view = host.view();
  host.Tools({pvvtSelect});
  // Both boxes cover the same area, so the click is at the same distance from each; the later one,
  // handle 1, is the topmost and is the one selected.
  AddSolidBox(view, 10, 10, 60, 60);
  AddSolidBox(view, 10, 10, 60, 60);
  host.Repaint();
  host.Click(At(30, 30));
  EXPECT_EQ(view.Selection(), Handles{1});
}

TEST(VectToolsHits, HitToleranceIsInClientPixels) {
  struct Case {
    int32_t tolerance;
    double zoom;
    int32_t away;  // bitmap pixels left of the box's outline
    bool hit;
  };
  // The tolerance is in client pixels, so in bitmap pixels it is divided by the scale: 5 at 200 %
  // reaches 2.5, and only 2 away hits; at 100 % it reaches 5 and 6 misses. A tolerance of -1 hits
  // at any distance, even 40 away.
  const Case cases[] = {
      {5, 200, 3, false},  // 3 > 5 x 0.5
      {5, 200, 2, true},   {5, 100, 3, true}, {5, 100, 5, true},
      {5, 100, 6, false},  {-1, 200, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tolerance) + " at " + std::to_string(c.zoom) + ", " +
                 std::to_string(c.away) + " away");
    VectMouse host(c.zoom);
    auto& view = host.view();
    view.AddObject(MakeObject(pvvkBox, 50, 20, 90, 80));  // clear inside
    view.HitTolerance = c.tolerance;
    double distance = 0;
    // The point lies left of the outline at x = 50, with y = 50 between the top and bottom edges,
    // so its distance is purely horizontal. Handle 0 is the only object.
    EXPECT_EQ(view.FindObjectAt(50 - c.away, 50, true, distance), c.hit ? 0 : PVV_NONE);
    // The distance comes back in bitmap pixels whatever the zoom, and it is filled in for misses
    // as well as hits.
    EXPECT_DOUBLE_EQ(distance, c.away);
  }
}

// ---- Selection by clicks ----

struct ClickCase {
  const char* name;
  Handles before;
  QPoint at;  // bitmap point
  bool shift;
  Handles after;
  Events events;  // user selection events
};

// Boxes span x 10..40, 60..90 and 110..140 at y 10..40. (125, 25) is inside box 2 and (75, 25)
// inside box 1. (140, 90) is 50 below box 2, far beyond the tolerance, so it is empty space.
TEST_P(SelectAtZoom, ClickSelectionRulesWithShiftAndDeferredChoice) {
  // Boxes 0, 1 and 2 side by side.
  const ClickCase cases[] = {
      {"unselected: only it", {0, 1}, {125, 25}, false, {2}, {"UserSelect 2"}},
      {"Shift, unselected: added", {0}, {75, 25}, true, {0, 1}, {"UserSelect 1"}},
      {"Shift, selected: removed", {0, 1}, {25, 25}, true, {1}, {"UserDeselect 0"}},
      {"one of several: only it", {0, 1}, {75, 25}, false, {1}, {"UserDeselect 0"}},
      {"empty space: nothing", {0, 1}, {140, 90}, false, {}, {}},
      {"Shift, empty space: kept", {0, 1}, {140, 90}, true, {0, 1}, {}},
  };
  // Each case is run with the selection made at the press and at the release; both must give the
  // same selection and the same user events.
  for (bool onDown : {true, false}) {
    for (const ClickCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (onDown ? "" : ", selecting at the release"));
      VectMouse host(GetParam());
      auto& view = host.view();
      host.Tools({pvvtSelect});
      view.SelectOnMouseDown = onDown;
      // Without a tolerance the nearest object is hit wherever the click is.
      view.HitTolerance = 3;
      AddSolidBox(view, 10, 10, 40, 40);
      AddSolidBox(view, 60, 10, 90, 40);
      AddSolidBox(view, 110, 10, 140, 40);
      for (int32_t h : c.before) view.SelectObject(h);
      host.Repaint();
      // Only the events of the click itself are compared, not those from the SelectObject calls of
      // the setup.
      view.events.clear();
      host.Click(At(c.at.x(), c.at.y()), c.shift ? Qt::ShiftModifier : Qt::NoModifier);
      EXPECT_EQ(view.Selection(), c.after);
      Events users;
      // rfind at position 0 is a prefix test: only events whose names begin with "User" are kept.
      for (const std::string& e : view.events)
        if (e.rfind("User", 0) == 0) users.push_back(e);
      EXPECT_EQ(users, c.events);
      // After the release, no deferred choice may still be waiting for a later gesture.
      EXPECT_FALSE(view.DeferredSelect);
    }
  }
}

TEST_P(SelectAtZoom, PressOnASelectedObjectDragsTheWholeSelection) {
  VectMouse host(GetParam());
  auto& view = host.view();
  host.Tools({pvvtSelect});
  AddSolidBox(view, 10, 10, 40, 40);
  AddSolidBox(view, 60, 10, 90, 40);
  view.SelectObject(0);
  view.SelectObject(1);
  host.Repaint();
  // The press falls on box 0, which is selected, and the pointer ends 20 right and 10 down. Both
  // selected boxes move by (20, 10), and the selection is kept because the press turned into a
  // drag.
  host.Drag(At(25, 25), {At(35, 30), At(45, 35)});
  EXPECT_EQ(view.Selection(), (Handles{0, 1}));
  EXPECT_EQ(Corners(*view.GetObject(0)), (TRect{30, 20, 60, 50}));
  EXPECT_EQ(Corners(*view.GetObject(1)), (TRect{80, 20, 110, 50}));
  // The same press released where it was: the choice it deferred is made now.
  host.Click(At(45, 35));
  EXPECT_EQ(view.Selection(), Handles{0});
  EXPECT_EQ(Corners(*view.GetObject(0)), (TRect{30, 20, 60, 50}));
}

// ---- Resizing and moving ----

TEST_P(SelectAtZoom, CornerGripsKeepTheProportionsWhenAsked) {
  struct Case {
    const char* name;
    bool keepAspect;
    Qt::KeyboardModifiers mods;
    QPoint grip, to;  // bitmap points
    TRect want;
  };
  // The box is 50 x 25. Taking the second corner from x 60 to 110 makes it 100 wide. Freely, the
  // height stays 25; with kept proportions it becomes 25 x 100 / 50 = 50, so the bottom goes to
  // 60. With corner 4 the bottom stays at 35 and the top moves up: 35 - 38 = -3.
  const Case cases[] = {
      {"free", false, Qt::NoModifier, {60, 35}, {110, 35}, {10, 10, 110, 35}},
      {"KeepAspect, second corner", true, Qt::NoModifier, {60, 35}, {110, 35},
       {10, 10, 110, 60}},
      {"Alt, second corner", false, Qt::AltModifier, {60, 35}, {110, 35}, {10, 10, 110, 60}},
      // 75 x 25 / 50 = 37.5, rounded to the even 38.
      {"KeepAspect, corner 4 moves the top", true, Qt::NoModifier, {60, 10}, {85, 10},
       {10, -3, 85, 35}},
      {"KeepAspect, side grip: width only", true, Qt::NoModifier, {60, 22}, {85, 22},
       {10, 10, 85, 35}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectMouse host(GetParam(), 300, 200);
    auto& view = host.view();
    host.Tools({pvvtSelect});
    // Moving outside is allowed so that the corner-4 case can place the top at -3, above the
    // image.
    view.AllowMoveOutside = true;
    // Grabbed at 50 x 25.
    const int32_t h = AddSolidBox(view, 10, 10, 60, 35);
    view.GetObject(h)->KeepAspect = c.keepAspect;
    view.SelectObject(h);
    host.Repaint();
    // An intermediate point gives each drag more than one move before its last. The integer halves
    // round down.
    const QPoint mid((c.grip.x() + c.to.x()) / 2, (c.grip.y() + c.to.y()) / 2);
    host.Drag(At(c.grip.x(), c.grip.y()), {At(mid.x(), mid.y()), At(c.to.x(), c.to.y())},
              c.mods);
    EXPECT_EQ(Corners(*view.GetObject(h)), c.want);
  }
}

// The box is dragged 25 pixels left in steps of 5, which would take its left edge from 10 to -15.
// When moving outside is off, the edge stops at 0.
TEST_P(SelectAtZoom, MovesStopAtTheImageBorderOnlyWhenMovingOutsideIsOff) {
  for (bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "outside allowed" : "kept inside");
    VectMouse host(GetParam());
    auto& view = host.view();
    host.Tools({pvvtSelect});
    view.AllowMoveOutside = outside;
    const int32_t h = AddSolidBox(view, 10, 10, 50, 50);
    view.SelectObject(h);
    host.Repaint();
    host.Drag(At(30, 30), {At(25, 30), At(20, 30), At(15, 30), At(10, 30), At(5, 30)});
    EXPECT_EQ(view.GetObject(h)->X1, outside ? -15 : 0);
    EXPECT_EQ(view.GetObject(h)->Y1, 10);
  }
}

TEST(VectToolsEdit, MoveResizeHandlerChangesTheDisplacementForTheRest) {
  VectMouse host(100);
  auto& view = host.view();
  host.Tools({pvvtSelect});
  AddSolidBox(view, 10, 10, 40, 40);
  AddSolidBox(view, 60, 10, 90, 40);
  view.SelectObject(0);
  view.SelectObject(1);
  // dx and dy are passed by reference. Zeroing them for handle 0 keeps box 1 still as well, so a
  // value set by the handler applies to the other selected objects too.
  view.OnObjectMoveResize = [](TObject*, int32_t hobj, int32_t, int32_t& dx, int32_t& dy) {
    if (hobj == 0) dx = dy = 0;
  };
  host.Drag(QPoint(25, 25), {QPoint(45, 35)});
  EXPECT_EQ(Corners(*view.GetObject(0)), (TRect{10, 10, 40, 40}));
  EXPECT_EQ(Corners(*view.GetObject(1)), (TRect{60, 10, 90, 40}));
}

TEST_P(SelectAtZoom, CtrlKeepsADraggedLineEndOnItsLine) {
  struct Case {
    const char* name;
    QPoint grip, to;
    TRect want;
  };
  // With Ctrl, the pointer at (100, 14) leaves the end at (100, 10), on the horizontal through the
  // start. At (63, 50) the start lands at (60, 50), straight below the fixed end at (60, 10).
  const Case cases[] = {
      {"end, horizontal", {60, 10}, {100, 14}, {10, 10, 100, 10}},
      {"start, vertical", {10, 10}, {63, 50}, {60, 50, 60, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectMouse host(GetParam());
    auto& view = host.view();
    host.Tools({pvvtSelect});
    const int32_t h = view.AddObject(MakeObject(pvvkLine, 10, 10, 60, 10));
    view.SelectObject(h);
    host.Repaint();
    // The start is dragged onto the vertical through the end first.
    const QPoint mid = c.grip.x() == 10 ? QPoint(58, 30) : QPoint(80, 12);
    host.Drag(At(c.grip.x(), c.grip.y()), {At(mid.x(), mid.y()), At(c.to.x(), c.to.y())},
              Qt::ControlModifier);
    EXPECT_EQ(Corners(*view.GetObject(h)), c.want);
  }
}

// ---- Rubber band ----

TEST_P(SelectAtZoom, RubberBandSelectsWhatLiesWhollyInside) {
  struct Case {
    const char* name;
    Handles before;
    bool shift;
    bool allowed;
    Handles after;
  };
  // The band runs from (5, 5) to (95, 45). It holds box 0 and the line (60..90, 10..45), whose
  // bottom touches the band's bottom edge and still counts. Box 2 at 110..140 is left out. Without
  // Shift the earlier selection {2} is replaced; with Shift the new objects are appended after it.
  const Case cases[] = {
      {"two inside", {2}, false, true, {0, 1}},
      {"Shift adds", {2}, true, true, {2, 0, 1}},
      {"not allowed", {}, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectMouse host(GetParam());
    auto& view = host.view();
    host.Tools({pvvtSelect});
    view.AllowRubberSelect = c.allowed;
    // With tolerance 3, the press at (5, 5), five pixels from box 0, hits nothing, so the drag
    // draws a band instead of moving an object.
    view.HitTolerance = 3;
    AddSolidBox(view, 10, 10, 40, 40);
    view.AddObject(MakeObject(pvvkLine, 90, 45, 60, 10));  // corners in any order
    AddSolidBox(view, 110, 10, 140, 40);
    for (int32_t h : c.before) view.SelectObject(h);
    host.Repaint();
    const Qt::KeyboardModifiers mods = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
    host.Drag(At(5, 5), {At(50, 30), At(95, 45)}, mods);
    EXPECT_EQ(view.Selection(), c.after);
  }
}

// ---- Polyline points ----

TEST_P(SelectAtZoom, CtrlClickRemovesAPointOnlyFromLongerPolylines) {
  struct Case {
    std::vector<TPoint> points;
    size_t left;
  };
  // The three-point line loses its middle point (100, 20). The two-point line keeps both, since
  // removing one would leave a single point.
  const Case cases[] = {{{{20, 20}, {100, 20}, {100, 90}}, 2}, {{{20, 20}, {100, 20}}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points.size());
    VectMouse host(GetParam());
    auto& view = host.view();
    // The corners equal the points' bounding box, so stored and shown coordinates are the same.
    const int32_t h = EditedPolyline(host, c.points, TRect{20, 20, 100, c.points.back().y});
    // One client pixel right of and above the point (100, 20): near enough to take the point, not
    // exactly on it.
    host.Click(At(100, 20) + QPoint(1, -1), Qt::ControlModifier);
    ASSERT_EQ(view.GetObject(h)->PolyPoints->size(), c.left);
    EXPECT_EQ(view.GetObject(h)->PolyPoints->front(), (TPoint{20, 20}));
    const TPoint last = c.points.back().y == 20 ? TPoint{100, 20} : TPoint{100, 90};
    EXPECT_EQ(view.GetObject(h)->PolyPoints->back(), last);
  }
}

TEST_P(SelectAtZoom, PointInsertedIntoAResizedPolylineIsDrawnUnderTheMouse) {
  VectMouse host(GetParam());
  auto& view = host.view();
  // Recorded at 40 x 40, shown twice as large at (20, 20).
  const int32_t h = EditedPolyline(host, {{0, 0}, {40, 0}, {40, 40}}, TRect{20, 20, 100, 100});
  const QPoint click = At(60, 20);
  host.Click(click);
  // The screen points are read only after a repaint that follows the insertion.
  host.Repaint();
  const TPVVObject& obj = *view.GetObject(h);
  ASSERT_EQ(obj.PolyPointCount(), 4);
  EXPECT_EQ((*obj.PolyPoints)[1], (TPoint{20, 0}));
  EXPECT_EQ((*obj.PolyScreenPoints)[1], (TPoint{click.x(), click.y()}));
}

TEST_P(SelectAtZoom, PolylineWithoutWidthGetsNoPointFromAClick) {
  VectMouse host(GetParam());
  auto& view = host.view();
  // Squeezed to no width: every stored x maps to 50.
  const int32_t h = EditedPolyline(host, {{0, 0}, {40, 0}, {40, 40}}, TRect{50, 20, 50, 100});
  host.Click(At(50, 60));
  EXPECT_EQ(view.GetObject(h)->PolyPointCount(), 3);
  EXPECT_EQ(view.InsertAfterPoint, -1);
}

TEST_P(SelectAtZoom, DraggedPolylinePointMovesAndTheCornersFollow) {
  VectMouse host(GetParam());
  auto& view = host.view();
  const int32_t h = EditedPolyline(host, {{20, 20}, {100, 20}, {100, 90}}, TRect{20, 20, 100, 90});
  // The last point (100, 90) ends at (120, 95). The corners grow to include it, and the point
  // count stays 3.
  host.Drag(At(100, 90), {At(110, 92), At(120, 95)});
  const TPVVObject& obj = *view.GetObject(h);
  EXPECT_EQ((*obj.PolyPoints)[2], (TPoint{120, 95}));
  EXPECT_EQ(Corners(obj), (TRect{20, 20, 120, 95}));
  EXPECT_EQ(obj.PolyPointCount(), 3);
}

// ---- Double clicks ----

TEST(VectToolsEdit, DoubleClickInsideATextOpensItsEditor) {
  struct Case {
    const char* name;
    TPVVObjKind kind;
    QPoint at;
    bool edits;
  };
  // All four objects span 10..100 x 10..40. (105, 25) is 5 right of the text. Box 1 is selected
  // before each double click.
  const Case cases[] = {
      {"inside a text", pvvkText, {50, 25}, true},
      {"inside a memo", pvvkMemo, {50, 25}, true},
      {"beside a text", pvvkText, {105, 25}, false},
      {"inside a box", pvvkBox, {50, 25}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectMouse host(100);
    auto& view = host.view();
    host.Tools({pvvtSelect});
    TPVVObject obj = MakeObject(c.kind, 10, 10, 100, 40);
    obj.BrushStyle = platform::bsSolid;
    view.AddObject(obj);
    AddSolidBox(view, 200, 100, 250, 150);
    view.SelectObject(1);
    host.Repaint();
    view.events.clear();
    host.DoubleClick(c.at);
    // -1 means no object is edited. starts counts the editor openings.
    EXPECT_EQ(view.EditedObject, c.edits ? 0 : -1);
    EXPECT_EQ(view.starts, c.edits ? 1 : 0);
    // Every case reports the double click on object 0, including the one beside the text; only
    // texts and memos also open an editor.
    EXPECT_NE(std::find(view.events.begin(), view.events.end(), "DblClick 0"), view.events.end());
    if (c.edits) {
      EXPECT_EQ(view.Selection(), Handles{0});
      // Opening the editor leaves object 0 as the only selection, and the start of text editing is
      // the last event.
      EXPECT_EQ(view.events.back(), "StartTextEdit");
    }
  }
}

// ---- Grips and cursors ----

TEST(VectToolsEdit, HoverCursorFollowsTheGripCode) {
  struct Case {
    QPoint at;
    int32_t code;
    int16_t cursor;
  };
  // On the 50..150 box, codes 1 and 2 are the top-left and bottom-right corners, 4 and 5 the other
  // two corners, 6 and 7 the left and right midpoints, 8 and 9 the top and bottom midpoints, 3 the
  // body, and 0 nothing. Each pair of codes shares one cursor value.
  const Case boxCases[] = {
      {{50, 50}, 1, 1786},   {{150, 150}, 2, 1786}, {{100, 100}, 3, 1790},
      {{150, 50}, 4, 1788},  {{50, 150}, 5, 1788},  {{50, 100}, 6, 1789},
      {{150, 100}, 7, 1789}, {{100, 50}, 8, 1787},  {{100, 150}, 9, 1787},
      {{250, 180}, 0, 0},
  };
  VectMouse host(100);
  auto& view = host.view();
  view.HasOwner = true;  // cursors are shown only by an owned view
  host.Tools({pvvtSelect});
  AddSolidBox(view, 50, 50, 150, 150);
  view.SelectObject(0);
  host.Repaint();
  for (const Case& c : boxCases) {
    SCOPED_TRACE(std::to_string(c.code));
    int32_t code = -1;
    // FindGripAt returns the handle of the grabbed object, or PVV_ALL when there is none. code
    // starts at -1 to show that it is written even on a miss.
    EXPECT_EQ(view.FindGripAt(c.at.x(), c.at.y(), code), c.code == 0 ? PVV_ALL : 0);
    EXPECT_EQ(code, c.code);
    host.Hover(c.at);
    EXPECT_EQ(view.Cursor, c.cursor == 0 ? view.DefaultCursor : c.cursor);
  }
  // A polyline's points and segments while its points are edited.
  view.DeselectAll();
  // After DeselectAll, the polyline becomes handle 1 and the only selected object.
  const int32_t line = AddPolyline(view, {{20, 20}, {100, 20}}, TRect{20, 20, 100, 20});
  view.SelectObject(line);
  host.Repaint();
  host.Tools({pvvtEditPolyline});
  // One pixel off the end point gives the same cursor value as a box body. With Ctrl near the
  // point, on the segment and off the line, each gives a different value.
  host.Hover(QPoint(101, 21));
  EXPECT_EQ(view.Cursor, 1790);
  host.Hover(QPoint(99, 19), Qt::ControlModifier);
  EXPECT_EQ(view.Cursor, 1792);
  host.Hover(QPoint(60, 20));
  EXPECT_EQ(view.Cursor, 1791);
  host.Hover(QPoint(60, 60));
  EXPECT_EQ(view.Cursor, view.DefaultCursor);
}

TEST(VectToolsEdit, SelectedAngleIsGrabbedEverywhereAndByItsPoints) {
  VectMouse host(100);
  auto& view = host.view();
  TPVVObject angle = MakeObject(pvvkAngle);
  angle.AnglePoints[0] = {50, 100};
  angle.AnglePoints[1] = {100, 100};
  angle.AnglePoints[2] = {100, 50};
  // The corners are set to the points' bounding box, the same relation the drag at the end checks.
  const TRect box = AngleBoundingBox(angle.AnglePoints[0], angle.AnglePoints[1],
                                     angle.AnglePoints[2]);
  angle.X1 = box.Left;
  angle.Y1 = box.Top;
  angle.X2 = box.Right;
  angle.Y2 = box.Bottom;
  view.AddObject(angle);
  view.SelectObject(0);
  const struct {
    QPoint at;
    int32_t code;
  } cases[] = {{{50, 100}, 10}, {{100, 100}, 11}, {{100, 50}, 12}, {{280, 190}, 3}, {{5, 5}, 3}};
  for (const auto& c : cases) {
    int32_t code = 0;
    EXPECT_EQ(view.FindGripAt(c.at.x(), c.at.y(), code), 0);
    EXPECT_EQ(code, c.code);
  }
  // Its point grips show the corner cursor.
  view.HasOwner = true;
  host.Tools({pvvtSelect});
  host.Repaint();
  host.Hover(QPoint(100, 50));
  EXPECT_EQ(view.Cursor, 1788);
  host.Hover(QPoint(200, 150));
  EXPECT_EQ(view.Cursor, 1790);
  // Its vertex dragged, the box follows.
  host.Tools({pvvtSelect});
  host.Repaint();
  // Point 1, the vertex, ends at (120, 110), and the corners must be recomputed from the three
  // points.
  host.Drag(QPoint(100, 100), {QPoint(110, 105), QPoint(120, 110)});
  const TPVVObject& moved = *view.GetObject(0);
  EXPECT_EQ(moved.AnglePoints[1], (TPoint{120, 110}));
  EXPECT_EQ(Corners(moved),
            AngleBoundingBox(moved.AnglePoints[0], moved.AnglePoints[1], moved.AnglePoints[2]));
}

// ---- Each gesture's events ----

TEST(VectToolsEdit, GesturesFireTheirEventsInOrder) {
  struct Case {
    const char* name;
    bool selected;
    QPoint from;
    std::vector<QPoint> moves;
    Events want;
  };
  // MoveResize names the object and the grip code found by FindGripAt: 3 for the body, 2 for the
  // second corner. Each move brings a VectorialChangedOnce and a MoveResize, and the release
  // brings one VectorialChanged before the Click.
  const Case cases[] = {
      {"click on an unselected object", false, {30, 30}, {}, {"UserSelect 0", "Click 0"}},
      {"drag of the selected body",
       true,
       {30, 30},
       {{40, 30}, {50, 30}},
       {"VectorialChangedOnce", "MoveResize 0 3", "VectorialChangedOnce", "MoveResize 0 3",
        "VectorialChanged", "Click 0"}},
      {"drag of the second corner",
       true,
       {60, 60},
       {{70, 70}},
       {"VectorialChangedOnce", "MoveResize 0 2", "VectorialChanged", "Click 0"}},
      {"click on the selected body", true, {30, 30}, {}, {"Click 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectMouse host(100);
    auto& view = host.view();
    host.Tools({pvvtSelect});
    AddSolidBox(view, 10, 10, 60, 60);
    if (c.selected) view.SelectObject(0);
    host.Repaint();
    view.events.clear();
    host.Drag(c.from, c.moves);
    Events got;
    for (const std::string& e : view.events)
      if (e.rfind("Over", 0) != 0) got.push_back(e);
    EXPECT_EQ(got, c.want);
  }
}

// ---- User objects ----

class UserProbe : public TPVVUserObject {
 public:
  // The log is borrowed, not owned.
  explicit UserProbe(std::vector<std::string>* Log) : log_(Log) {}
  // Only the press records its coordinates, so the test can check where the press reached the
  // object.
  void MouseDown(platform::TMouseButton, platform::TShiftState, int32_t X, int32_t Y) override {
    log_->push_back("down " + std::to_string(X) + "," + std::to_string(Y));
  }
  void MouseUp(platform::TMouseButton, platform::TShiftState, int32_t, int32_t) override {
    log_->push_back("up");
  }
  void MouseMove(platform::TShiftState, int32_t, int32_t) override { log_->push_back("move"); }
  void MouseEnter() override { log_->push_back("enter"); }
  void MouseLeave() override { log_->push_back("leave"); }

 private:
  std::vector<std::string>* log_;
};

TEST(VectToolsEdit, UserObjectsGetThePointerWhileItIsOnThem) {
  VectMouse host(100);
  auto& view = host.view();
  host.Tools({pvvtSelect});
  std::vector<std::string> log;
  const int32_t h = view.AddObject(MakeObject(pvvkUser, 50, 50, 100, 100));
  // The object owns the probe from here on.
  view.GetObject(h)->UserObject.reset(std::make_unique<UserProbe>(&log));
  host.Repaint();
  // Outside, twice inside, then outside again: the first hover gives nothing, and the repeated
  // inside moves collapse to one "move" once duplicates are removed.
  host.Hover(QPoint(20, 20));
  host.Hover(QPoint(60, 60));
  host.Hover(QPoint(70, 70));
  host.Hover(QPoint(150, 150));
  // The toolkit adds moves of its own when the pointer is placed: count each kind once.
  log.erase(std::unique(log.begin(), log.end()), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "move", "leave"}));
  log.clear();
  // The pointer comes onto the object before the button goes down on it.
  host.Click(QPoint(80, 80));
  log.erase(std::unique(log.begin(), log.end()), log.end());
  // The pointer was last at (150, 150), outside the object. The click brings enter and move before
  // the press, and at 100 % the press reports (80, 80). No leave follows because the pointer
  // stays.
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "move", "down 80,80", "up"}));
  // The user object is still under the pointer after the release.
  EXPECT_EQ(view.HoverUserObject, 0);
}

INSTANTIATE_TEST_SUITE_P(Zooms, SelectAtZoom, ::testing::Values(100.0, 200.0),
                         [](const ::testing::TestParamInfo<double>& zoom) {
                           // The zoom's integer value names each instance, as in Zoom100 and
                           // Zoom200.
                           return "Zoom" + std::to_string(static_cast<int>(zoom.param));
                         });

}  // namespace
}  // namespace calmora

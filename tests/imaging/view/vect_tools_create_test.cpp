// Creating vector objects with the mouse on a shown view at 100 and 200 %: clicks and drags
// of every drag tool (placement, centring, drag-only, Ctrl squares and constrained lines,
// kept proportions), polylines by clicks, double clicks and freehand drags with each finish
// rule, angles by three clicks, the measuring drag, new texts handed to their editor, and no
// rubber band left on the screen afterwards.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPoint>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/device_bitmap.h"
#include "tests/imaging/view/vect_mouse_host.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::VectMouse;

// The template's size when nothing has changed it: corners (0, 0)-(63, 63).
constexpr int32_t kTemplateSide = 63;

// Fixture for the tests run at 100 and 200 %. Per() turns the zoom percent into client pixels per
// bitmap pixel, giving 1 or 2. Bmp() divides a client coordinate by that, dropping any fraction,
// so at 200 % client 51 maps to bitmap 25. The expected values are built the same way.
class CreateAtZoom : public ::testing::TestWithParam<double> {
 protected:
  // Client pixels per bitmap pixel.
  int32_t Per() const { return static_cast<int32_t>(GetParam() / 100); }
  int32_t Bmp(int32_t Client) const { return Client / Per(); }
};

// Packs the four stored corner fields into one TRect so a single EXPECT_EQ checks them. The order
// is kept as stored, not sorted, so a line's start and end stay distinguishable.
TRect Corners(const TPVVObject& Obj) { return TRect{Obj.X1, Obj.Y1, Obj.X2, Obj.Y2}; }

// Gives an empty list when the object holds no point list, so a missing list fails the comparison
// by content instead of being dereferenced.
std::vector<TPoint> PolyPoints(const TPVVObject& Obj) {
  return Obj.PolyPoints ? *Obj.PolyPoints : std::vector<TPoint>{};
}

// ---- Clicks and drags of the drag tools ----

struct BoxClickCase {
  const char* name;
  bool centred;
  bool dragOnly;
};

// A press and release at one point, with no move. At 200 % the click (50, 40) is bitmap (25, 20).
// Top-left placement gives (25, 20)-(88, 83). Centred placement subtracts 31 first and gives (-6,
// -11)-(57, 52), so a centred template may reach past the image's top-left.
TEST_P(CreateAtZoom, BoxToolClickPlacesTheTemplateSizeOrNothing) {
  const BoxClickCase cases[] = {
      {"top-left at the click", false, false},
      {"centred on the click", true, false},
      {"drag only: nothing", false, true},
  };
  for (const BoxClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    VectMouse host(GetParam());
    auto& view = host.view();
    if (c.dragOnly)
      host.Tools({pvvtCreateBox, pvvtDragOnly});
    else
      host.Tools({pvvtCreateBox});
    // Set before the click because the placement is chosen from this flag when the object is made.
    view.CreateCentred = c.centred;
    host.Click(QPoint(50, 40));
    // With pvvtDragOnly a click is not a drag, so no object is made and no creation is left
    // pending. The remaining checks are skipped.
    if (c.dragOnly) {
      EXPECT_EQ(view.ObjectCount(), 0);
      EXPECT_EQ(view.CreatingKind, 0);
      continue;
    }
    ASSERT_EQ(view.ObjectCount(), 1);
    // 63 / 2 is 31 by integer division, so a centred template sits one pixel off the exact middle.
    const int32_t half = c.centred ? kTemplateSide / 2 : 0;
    const TRect want{Bmp(50) - half, Bmp(40) - half, Bmp(50) - half + kTemplateSide,
                     Bmp(40) - half + kTemplateSide};
    EXPECT_EQ(Corners(*view.GetObject(0)), want);
    EXPECT_EQ(view.GetObject(0)->Kind, pvvkBox);
    // The new object becomes the only selected one.
    EXPECT_EQ(view.Selection(), std::vector<int32_t>{0});
    EXPECT_EQ(view.CreatingKind, 0);
    // A click creation announces a one-time change first, then the new object, then the final
    // change, in this order.
    EXPECT_EQ(view.events, (std::vector<std::string>{"VectorialChangedOnce", "New 0",
                                                     "VectorialChanged"}));
  }
}

// One drag from the fixed start (50, 60) in client pixels. wantEnd is where the moving corner must
// end up after any Ctrl constraint.
struct DragCase {
  const char* name;
  TPVVectorToolItems tool;
  TPVVObjKind kind;
  QPoint to;
  Qt::KeyboardModifiers mods;
  QPoint wantEnd;  // client point of the moving corner
};

TEST_P(CreateAtZoom, DragsSizeTheNewObjectWithCtrlConstraints) {
  const QPoint from(50, 60);
  // Worked Ctrl cases from (50, 60): a box to (80, 50) moves 30 across and 10 up, and ends at (80,
  // 90), 30 on each side. A user object to (40, 20) ends at (10, 20). A line to (150, 64) drifts
  // only 4 down and snaps horizontal. A labelled line to (54, 160) snaps vertical. A ruler to
  // (100, 105) moves 50 and 45 and becomes the diagonal to (100, 110).
  const DragCase cases[] = {
      {"box", pvvtCreateBox, pvvkBox, {120, 90}, Qt::NoModifier, {120, 90}},
      {"Ctrl box: a square on the larger move", pvvtCreateBox, pvvkBox, {80, 50},
       Qt::ControlModifier, {80, 90}},
      {"Ctrl ellipse: a square", pvvtCreateEllipse, pvvkEllipse, {80, 50}, Qt::ControlModifier,
       {80, 90}},
      {"Ctrl user object: a square", pvvtCreateUser, pvvkUser, {40, 20}, Qt::ControlModifier,
       {10, 20}},
      {"line", pvvtCreateLine, pvvkLine, {150, 64}, Qt::NoModifier, {150, 64}},
      {"Ctrl line: horizontal", pvvtCreateLine, pvvkLine, {150, 64}, Qt::ControlModifier,
       {150, 60}},
      {"Ctrl labelled line: vertical", pvvtCreateLineLabel, pvvkLineLabel, {54, 160},
       Qt::ControlModifier, {50, 160}},
      {"Ctrl ruler: diagonal", pvvtCreateRuler, pvvkRuler, {100, 105}, Qt::ControlModifier,
       {100, 110}},
      {"text", pvvtCreateText, pvvkText, {120, 90}, Qt::NoModifier, {120, 90}},
      {"memo", pvvtCreateMemo, pvvkMemo, {120, 90}, Qt::NoModifier, {120, 90}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    VectMouse host(GetParam());
    auto& view = host.view();
    host.Tools({c.tool});
    // Keeps text and memo drags from opening an editor, so every kind ends the same way.
    view.EditNewText = false;
    // The drag passes through the integer midpoint before reaching the target, so the creation
    // sees at least one intermediate move.
    host.Drag(from, {QPoint((from.x() + c.to.x()) / 2, (from.y() + c.to.y()) / 2), c.to},
              c.mods);
    ASSERT_EQ(view.ObjectCount(), 1);
    const TPVVObject& obj = *view.GetObject(0);
    EXPECT_EQ(obj.Kind, c.kind);
    // The expectation is in bitmap pixels. It is sorted below for every kind except the three line
    // kinds, whose first corner must stay the press point.
    TRect want{Bmp(from.x()), Bmp(from.y()), Bmp(c.wantEnd.x()), Bmp(c.wantEnd.y())};
    // Lines keep their start and end; the other kinds are stored ordered.
    if (c.kind != pvvkLine && c.kind != pvvkLineLabel && c.kind != pvvkRuler)
      want = TRect{std::min(want.Left, want.Right), std::min(want.Top, want.Bottom),
                   std::max(want.Left, want.Right), std::max(want.Top, want.Bottom)};
    EXPECT_EQ(Corners(obj), want);
    // After the release no drag may remain in progress.
    EXPECT_EQ(view.DragInProgress, 0);
  }
}

// A template without the sizeable style ignores the drag's extent. It keeps its 63 by 63 size with
// its top-left at the release point, not the press point. At 200 % that is (60, 45)-(123, 108).
TEST_P(CreateAtZoom, TemplateThatCannotBeSizedGoesToTheReleasePoint) {
  VectMouse host(GetParam());
  auto& view = host.view();
  host.Tools({pvvtCreateBox});
  // The complement is cut to eight bits before the &=, so only the PVV_SIZEABLE bit is cleared
  // from Style.
  view.NewObject.Style &= static_cast<uint8_t>(~PVV_SIZEABLE);
  host.Drag(QPoint(50, 40), {QPoint(90, 70), QPoint(120, 90)});
  ASSERT_EQ(view.ObjectCount(), 1);
  EXPECT_EQ(Corners(*view.GetObject(0)),
            (TRect{Bmp(120), Bmp(90), Bmp(120) + kTemplateSide, Bmp(90) + kTemplateSide}));
}

// Each case drags from client (20, 20) to (120, 50), 100 across and 30 down. Kept proportions
// replace the end's y with the width scaled by the picture's height over width: 40 by 20 gives 100
// / 2, ending at y 70. Alt with 20 by 40 gives 100 * 2, ending at y 220 even though KeepAspect is
// off.
TEST_P(CreateAtZoom, BitmapDragKeepsTheTemplatePictureProportions) {
  struct Case {
    const char* name;
    int32_t width, height;  // of the template's picture; 0 wide: none to keep
    bool keepAspect;
    Qt::KeyboardModifiers mods;
    int32_t wantEndY;  // client
  };
  const Case cases[] = {
      {"free", 40, 20, false, Qt::NoModifier, 50},
      {"KeepAspect 2:1", 40, 20, true, Qt::NoModifier, 20 + 100 / 2},
      {"Alt 1:2", 20, 40, false, Qt::AltModifier, 20 + 100 * 2},
      {"a picture 0 wide keeps the dragged point", 0, 0, true, Qt::NoModifier, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The image is made 600 by 400 so that the 1:2 result, up to client y 220, lies inside it at
    // both zooms.
    VectMouse host(GetParam(), 600, 400);
    auto& view = host.view();
    host.Tools({pvvtCreateBitmap});
    TPVBitmap picture;
    // For the zero-wide case no picture is allocated, leaving an empty bitmap that gives no
    // proportion to keep.
    if (c.width > 0) picture.Allocate(c.width, c.height, pv24RGB);
    view.SetObjectBitmap(PVV_TEMPLATE, &picture);
    // The template must refer to a shared bitmap even when that bitmap is empty; otherwise the
    // last case would not test an empty picture.
    ASSERT_NE(view.GetSharedBitmap(view.NewObject.BitmapIndex), nullptr);
    view.NewObject.KeepAspect = c.keepAspect;
    host.Drag(QPoint(20, 20), {QPoint(70, 30), QPoint(120, 50)}, c.mods);
    ASSERT_EQ(view.ObjectCount(), 1);
    EXPECT_EQ(Corners(*view.GetObject(0)), (TRect{Bmp(20), Bmp(20), Bmp(120), Bmp(c.wantEndY)}));
  }
}

// ---- Polylines ----

struct PolylineCase {
  const char* name;
  bool unclamped;
};

// Hovers between clicks add no points, and the finishing double click adds its point only once.
// The image spans client x 0 to 199, so a clamped final click at x 250 is stored at x 199, which
// is bitmap 99 at 200 %. With PolylineUnclamped the point stays at 250.
TEST_P(CreateAtZoom, PolylineByClicksEndsAtTheDoubleClickWithEachPointOnce) {
  const PolylineCase cases[] = {{"clamped to the image", false}, {"unclamped", true}};
  for (const PolylineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The image covers client x 0 to 199, y 0 to 149 at either zoom.
    VectMouse host(GetParam(), 200 / Per(), 150 / Per());
    auto& view = host.view();
    host.Tools({pvvtCreatePolyline});
    view.PolylineUnclamped = c.unclamped;
    host.Click(QPoint(20, 20));
    host.Hover(QPoint(60, 20));
    host.Click(QPoint(120, 20));
    host.Hover(QPoint(200, 60));
    host.DoubleClick(QPoint(250, 100));
    ASSERT_EQ(view.ObjectCount(), 1);
    // The client x expected for the last point, after any clamping to the image.
    const int32_t lastX = c.unclamped ? 250 : 199;
    EXPECT_EQ(PolyPoints(*view.GetObject(0)),
              (std::vector<TPoint>{{Bmp(20), Bmp(20)}, {Bmp(120), Bmp(20)},
                                   {Bmp(lastX), Bmp(100)}}));
    EXPECT_EQ(view.CreatingKind, 0);
    EXPECT_EQ(view.Selection(), std::vector<int32_t>{0});
    // The new object must be announced exactly once, even though a double click delivers more than
    // one press.
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "New 0"), 1);
    const TPVVObject& obj = *view.GetObject(0);
    // The corners are the bounding box of the stored points.
    EXPECT_EQ(Corners(obj), (TRect{Bmp(20), Bmp(20), Bmp(lastX), Bmp(100)}));
  }
}

// PolylineFinish picks what ends a polyline. The cases show that 1 ignores a double click, 2 ends
// a freehand drag at the release, and 0 keeps a freehand drag open after it. In every case the
// three points are stored. An unfinished polyline stays the creation in progress, with nothing
// selected.
TEST_P(CreateAtZoom, PolylineFinishRules) {
  struct Case {
    const char* name;
    uint8_t finish;
    bool byDrag;  // freehand drag instead of clicks
    bool finished;
  };
  const Case cases[] = {
      {"finish 1: a double click does not end it", 1, false, false},
      {"finish 2: the release ends a freehand drag", 2, true, true},
      {"finish 0: a freehand drag goes on after the release", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectMouse host(GetParam());
    auto& view = host.view();
    host.Tools({pvvtCreatePolyline});
    view.PolylineFinish = c.finish;
    if (c.byDrag) {
      host.Drag(QPoint(20, 20), {QPoint(60, 20), QPoint(60, 60)});
    } else {
      host.Click(QPoint(20, 20));
      host.Click(QPoint(60, 20));
      host.DoubleClick(QPoint(60, 60));
    }
    ASSERT_EQ(view.ObjectCount(), 1);
    EXPECT_EQ(PolyPoints(*view.GetObject(0)),
              (std::vector<TPoint>{{Bmp(20), Bmp(20)}, {Bmp(60), Bmp(20)}, {Bmp(60), Bmp(60)}}));
    // An unfinished polyline keeps CreatingKind at pvvkPolyline, so further clicks extend it.
    EXPECT_EQ(view.CreatingKind, c.finished ? 0 : pvvkPolyline);
    EXPECT_EQ(view.SelectionCount(), c.finished ? 1 : 0);
    if (c.finished) continue;
    // Unfinished, it stays open until the mouse's work is reset.
    host.Click(QPoint(100, 100));
    EXPECT_EQ(view.GetObject(0)->PolyPointCount(), 4);
    // Resetting the mouse state ends the creation without removing the object.
    view.ResetMouseState();
    EXPECT_EQ(view.CreatingKind, 0);
    // The next click starts another polyline and leaves that one alone.
    host.Click(QPoint(150, 150));
    EXPECT_EQ(view.GetObject(0)->PolyPointCount(), 4);
    EXPECT_EQ(view.ObjectCount(), 2);
  }
}

// ---- Angles ----

TEST_P(CreateAtZoom, AngleByThreeClicksWithCtrlConstraints) {
  // Three clicks give the first point, the vertex and the end. With Ctrl, the vertex click at
  // (150, 110) snaps to y 100, level with the first point. The end click at (160, 20) snaps to x
  // 150, straight above the vertex.
  VectMouse host(GetParam());
  auto& view = host.view();
  host.Tools({pvvtCreateAngle});
  host.Click(QPoint(50, 100));
  EXPECT_EQ(view.CreatingKind, pvvkAngle);
  // The hovers between clicks only move the rubber band; they add no points.
  host.Hover(QPoint(140, 108));
  // Horizontal from the first point, then vertical from the vertex.
  host.Click(QPoint(150, 110), Qt::ControlModifier);
  host.Hover(QPoint(155, 30), Qt::ControlModifier);
  host.Click(QPoint(160, 20), Qt::ControlModifier);
  ASSERT_EQ(view.ObjectCount(), 1);
  const TPVVObject& angle = *view.GetObject(0);
  EXPECT_EQ(angle.Kind, pvvkAngle);
  const TPoint want[3] = {{Bmp(50), Bmp(100)}, {Bmp(150), Bmp(100)}, {Bmp(150), Bmp(20)}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(angle.AnglePoints[i], want[i]) << i;
  // The stored corners come from the three points through AngleBoundingBox.
  EXPECT_EQ(Corners(angle), AngleBoundingBox(want[0], want[1], want[2]));
  // The template takes the corners of the angle just made.
  EXPECT_EQ(Corners(view.NewObject), Corners(angle));
  EXPECT_EQ(view.Selection(), std::vector<int32_t>{0});
  EXPECT_EQ(view.CreatingKind, 0);
  // Unlike a box click, the angle announces the change before the new object, and it sends no
  // one-time change first.
  EXPECT_EQ(view.events, (std::vector<std::string>{"VectorialChanged", "New 0"}));
}

// ---- Measuring ----

TEST(VectToolsMeasure, DragMeasuresBothEndPixelsAndAddsNothing) {
  // Fixed at 100 %, so client and bitmap pixels agree and the expected length needs no scaling.
  VectMouse host(100);
  auto& view = host.view();
  host.Tools({pvvtMeasureDrag});
  std::vector<double> reported;
  // Collects every length reported when a measuring drag ends.
  view.OnDragLenEnd = [&](TObject*, double value) { reported.push_back(value); };
  host.Press(QPoint(50, 50));
  host.Move(QPoint(100, 50));
  host.Move(QPoint(150, 50));
  // The hint is shown while the drag is still under way.
  EXPECT_TRUE(view.MeasureHintVisible);
  // Both end pixels count. Client x 50 to 150 inclusive covers 101 pixels across and one row down,
  // which gives sqrt(101² + 1²), not the plain distance of 100.
  const double want = std::sqrt(101.0 * 101.0 + 1.0);
  EXPECT_DOUBLE_EQ(view.LastMeasure, want);
  host.Release(QPoint(150, 50));
  // The end handler runs once, at the release, with the same length as during the drag.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_DOUBLE_EQ(reported[0], want);
  EXPECT_FALSE(view.MeasureHintVisible);
  // Measuring adds no object and leaves no creation pending.
  EXPECT_EQ(view.ObjectCount(), 0);
  EXPECT_EQ(view.CreatingKind, 0);
}

// ---- New texts ----

TEST(VectToolsText, NewTextOrMemoOpensItsEditorAndWaitsWithTheChange) {
  struct Case {
    TPVVectorToolItems tool;
    bool editNewText;
  };
  // Each text kind is tried with the editor on and off.
  const Case cases[] = {{pvvtCreateText, true},
                        {pvvtCreateMemo, true},
                        {pvvtCreateText, false},
                        {pvvtCreateMemo, false}};
  for (const Case& c : cases) {
    // The trace shows the tool's numeric value with the editor setting.
    SCOPED_TRACE(std::to_string(c.tool) + (c.editNewText ? " edited" : " not edited"));
    VectMouse host(100);
    auto& view = host.view();
    host.Tools({c.tool});
    view.EditNewText = c.editNewText;
    host.Drag(QPoint(20, 20), {QPoint(120, 60)});
    ASSERT_EQ(view.ObjectCount(), 1);
    // starts counts the editor openings recorded by the host view.
    EXPECT_EQ(view.starts, c.editNewText ? 1 : 0);
    // EditedObject holds the index of the object being edited, or -1 when no editor is open.
    EXPECT_EQ(view.EditedObject, c.editNewText ? 0 : -1);
    const std::vector<std::string> tail =
        c.editNewText ? std::vector<std::string>{"New 0", "StartTextEdit"}
                      : std::vector<std::string>{"New 0", "VectorialChanged"};
    ASSERT_GE(view.events.size(), 2u);
    // Only the last two events are compared. With the editor opened, the final VectorialChanged is
    // replaced by StartTextEdit.
    EXPECT_EQ(std::vector<std::string>(view.events.end() - 2, view.events.end()), tail);
  }
}

// ---- Presses that start nothing ----

TEST(VectToolsCreate, RightButtonAndEmptyViewStartNothing) {
  VectMouse host(100);
  auto& view = host.view();
  host.Tools({pvvtCreateBox});
  // A right-button press and release never starts a creation.
  host.Press(QPoint(50, 40), Qt::NoModifier, Qt::RightButton);
  host.Release(QPoint(50, 40), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(view.ObjectCount(), 0);
  // Freeing the image leaves a view with nothing to draw on. The repaint makes the view take that
  // in before the left click, which must then create nothing either.
  view.GetPVBitmap()->FreeImage(false);
  host.Repaint();
  host.Click(QPoint(50, 40));
  EXPECT_EQ(view.ObjectCount(), 0);
}

// ---- Rubber bands ----

// The client area once the toolkit has painted what was asked for, against a full repaint.
bool ScreenIsClean(VectMouse& host) {
  // Pending paints are processed first, so the capture shows what the toolkit actually put on the
  // screen.
  QCoreApplication::processEvents();
  platform::TBitmap& screen = host.view().GetClientBitmap();
  const int32_t w = screen.GetWidth(), h = screen.GetHeight();
  // Every client pixel is copied row by row before the full repaint overwrites the bitmap.
  std::vector<uint32_t> before;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) before.push_back(test::PixelAt(screen, x, y));
  // A full repaint draws only the stored content, so any leftover rubber band shows as a differing
  // pixel.
  host.view().Invalidate();
  host.Repaint();
  size_t i = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (before[i++] != test::PixelAt(screen, x, y)) return false;
  return true;
}

// pvvtSelect is included, so its selection band is checked as well. The first drag is inspected
// mid-way: the screen must differ from a full repaint, proving a band is drawn at all. The second
// drag, with no repaint of its own, must leave nothing behind after its release.
TEST_P(CreateAtZoom, RubberBandsShowDuringTheDragAndAreGoneAfterIt) {
  const TPVVectorToolItems tools[] = {pvvtCreateLine, pvvtCreateBox, pvvtCreateEllipse,
                                      pvvtCreateText, pvvtSelect};
  for (TPVVectorToolItems tool : tools) {
    SCOPED_TRACE(std::to_string(tool));
    VectMouse host(GetParam());
    host.Tools({tool});
    host.view().EditNewText = false;
    host.Press(QPoint(30, 30));
    host.Move(QPoint(80, 60));
    host.Move(QPoint(130, 90));
    EXPECT_FALSE(ScreenIsClean(host)) << "no rubber band drawn";
    host.Release(QPoint(130, 90));
    // A whole drag with no repaint of its own between the moves.
    host.Press(QPoint(30, 30));
    host.Move(QPoint(80, 60));
    host.Move(QPoint(130, 90));
    host.Release(QPoint(130, 90));
    EXPECT_TRUE(ScreenIsClean(host));
  }
}

// After a point is placed, hovering draws a rubber line to the pointer that a full repaint would
// not show. The finishing double click must remove the last such line.
TEST(VectToolsCreate, PolylineRubberLineIsGoneAfterTheFinish) {
  VectMouse host(100);
  host.Tools({pvvtCreatePolyline});
  host.Click(QPoint(20, 20));
  host.Hover(QPoint(90, 40));
  EXPECT_FALSE(ScreenIsClean(host));
  host.Hover(QPoint(100, 50));
  host.Click(QPoint(100, 50));
  host.Hover(QPoint(120, 120));
  host.DoubleClick(QPoint(120, 120));
  EXPECT_EQ(host.view().CreatingKind, 0);
  EXPECT_TRUE(ScreenIsClean(host));
}

// The suite runs at 100 and 200 %, and each zoom is named Zoom100 or Zoom200 in test names.
INSTANTIATE_TEST_SUITE_P(Zooms, CreateAtZoom, ::testing::Values(100.0, 200.0),
                         [](const ::testing::TestParamInfo<double>& zoom) {
                           return "Zoom" + std::to_string(static_cast<int>(zoom.param));
                         });

}  // namespace
}  // namespace calmora

// The view's mouse gestures under the toolkit's mouse events on a shown view: zoom clicks,
// selection drags with Shift, Alt and a fixed size, ellipses, scrolling, layer moves and
// rotations with their notifications, the gliding scroll, wand clicks, polygons closed by a
// double click, hover cursors and scrolling at the edges; layer grips and ellipse points
// against models written here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/proc/filters/magic_wand.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "platform/canvas.h"
#include "tests/imaging/support/even_odd_model.h"
#include "tests/imaging/view/view_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using Points = std::vector<TPoint>;

// Folds the listed interaction items into the bit set that SetMouseInteract takes, by OR-ing
// MouseInteractBit of each item. An empty list yields 0 and a repeated item changes nothing, so
// Modes({miMoveLayers, miResizeLayers}) can be compared directly with MouseInteract.
uint16_t Modes(std::initializer_list<TPVMouseInteractItems> items) {
  uint16_t set = 0;
  for (TPVMouseInteractItems item : items) set |= MouseInteractBit(item);
  return set;
}

// A shown view at the client origin of its parent, the image not centred (so client and
// bitmap coordinates agree at 100 %), driven by the toolkit's mouse events. The pointer is
// moved with every event, as a real mouse would.
class MouseHost {
 public:
  // test::ViewInParent builds the view at the given client size. Every table case and most tests
  // use the default 300 x 200. Turning Center off keeps the image's top-left corner at client (0,
  // 0), and all the point arithmetic below relies on that.
  explicit MouseHost(int width = 300, int height = 200) : v_(width, height) {
    view().Center = false;
  }
  TPictavoView& view() { return *v_.view; }
  // An image of the given size, laid out and painted once (the layers learn where they lie).
  void Image(int width, int height) {
    v_.SetImage(width, height);
    // Painting after SetImage is what gives layers their client rectangles; tests read
    // layer.ClientRect right after this.
    Repaint();
  }
  void Repaint() {
    // Tests that change the zoom or a layer's shown size call this again before they read any
    // positions.
    view().Update();
    view().Paint();
  }
  void Press(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier,
             Qt::MouseButton button = Qt::LeftButton) {
    // For a press the toolkit reports the same button both as the event's button and in the held
    // set.
    Send(QEvent::MouseButtonPress, at, button, button, mods);
  }
  void Move(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier,
            Qt::MouseButtons held = Qt::LeftButton) {
    // A move has no button of its own. The held set says whether this is a drag (Qt::LeftButton by
    // default) or a hover, for which callers pass Qt::NoButton.
    Send(QEvent::MouseMove, at, Qt::NoButton, held, mods);
  }
  void Release(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
    // After a release no button is held any more.
    Send(QEvent::MouseButtonRelease, at, button, Qt::NoButton, mods);
  }
  void DoubleClick(QPoint at) {
    // Only the double-click press is sent. The toolkit delivers it after an ordinary press and
    // release, and callers send the closing release themselves.
    Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  }
  void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    // Press and release fall on one point, so gestures that compare the two points, such as
    // zooming or removing the selection, see a click.
    Press(at, Qt::NoModifier, button);
    Release(at, Qt::NoModifier, button);
  }
  // Press, one move per step, release at the end.
  void Drag(QPoint from, std::vector<QPoint> steps, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Press(from, mods);
    for (const QPoint& p : steps) Move(p, mods);
    // With no steps the release falls on the press point, which turns the drag into a click.
    Release(steps.empty() ? from : steps.back(), mods);
  }
  // Moves the real pointer to the client point, mapped to screen coordinates. The edge-scrolling
  // code reads this position rather than an event, as the auto-scroll tests show.
  void PointerAt(QPoint at) { QCursor::setPos(view().mapToGlobal(at)); }

 private:
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers mods) {
    // The pointer is placed before the event is sent, so code that asks for the cursor while
    // handling the event sees the same point as the event.
    PointerAt(at);
    QMouseEvent event(type, QPointF(at), QPointF(view().mapToGlobal(at)), button, buttons, mods);
    // sendEvent delivers synchronously, so the view's state can be checked as soon as Send
    // returns.
    QApplication::sendEvent(&view(), &event);
  }
  test::ViewInParent v_;
};

// Adds a layer with a bitmap of the given size at (x, y), current and unlocked.
TPVLayer& AddLayer(MouseHost& host, int width, int height, int x, int y) {
  // LayersAdd makes the new layer the current one, so the calls that follow allocate and fill that
  // layer's bitmap, not the image's.
  TPictavoView& view = host.view();
  view.LayersAdd();
  // A 24-bit RGB bitmap of the given size; the layer is shown at this size until its Width or
  // Height is changed.
  view.GetCurrentBitmap()->Allocate(width, height, pv24RGB);
  view.GetCurrentBitmap()->Fill(0x2040C0);
  TPVLayer& layer = *view.GetCurrentLayerObject();
  layer.PosX = x;
  layer.PosY = y;
  // The repaint computes the layer's ClientRect from PosX and PosY; without it, grip and hover
  // tests would read an out-of-date rectangle.
  host.Repaint();
  return layer;
}

// The drag tests expect right and bottom to be one less than the release point (a drag from 10 to
// 60 gives 59), so this box is inclusive.
TRect MaskBox(TPictavoView& view) {
  const TPVMask& mask = view.GetSelectionMask();
  return {mask.BoxLeft, mask.BoxTop, mask.BoxRight, mask.BoxBottom};
}

Points Polygon(TPictavoView& view) {
  return Points(view.GetPolySelPoints(), view.GetPolySelPoints() + view.GetPolySelCount());
}

// Each SelPolygonSeparator splits one outline from the next, so a count of 1 means the polygon
// holds two outlines.
int Separators(const Points& points) {
  int n = 0;
  for (const TPoint& p : points) n += p == SelPolygonSeparator ? 1 : 0;
  return n;
}

// ---- The gestures' edge cases, one table ----

struct MouseCase {
  // Used as the gtest parameter name, so it may contain only letters, digits and underscores, and
  // it must be unique within the table.
  const char* name;
  std::function<void(MouseHost&)> run;
};

// Sets the starting zoom on a 400 x 400 image and clicks once with the given button: left zooms
// in, right zooms out. It then checks the zoom event's value, ZoomX, and whether a zoom change was
// reported.
void ZoomClick(MouseHost& host, double from, Qt::MouseButton button, double expected,
               bool zooms) {
  TPictavoView& view = host.view();
  host.Image(400, 400);
  view.SetMouseInteract(Modes({miZoom}));
  view.SetZoom(from);
  host.Repaint();
  // -1 is not a valid zoom, so a missing event shows up as a mismatch instead of passing.
  double fired = -1;
  int zoomChanges = 0;
  view.OnZoomIn = [&](TObject*, double& z) { fired = z; };
  view.OnZoomOut = [&](TObject*, double& z) { fired = z; };
  // Only view changes with code 1 are counted. ZoomOut2Stays expects none, because a right click
  // at 2 % leaves the zoom where it is.
  view.OnViewChange = [&](TObject*, int32_t change) { zoomChanges += change == 1 ? 1 : 0; };
  // Inside the image even at 2 %.
  host.Click(QPoint(3, 3), button);
  // The event's value must equal ZoomX afterwards, so the event reports the new zoom, not the old
  // one.
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(view.ZoomX, expected);
  EXPECT_EQ(zoomChanges > 0, zooms);
}

// The zoom steps covered: 60 to 75, 100 to 200 and 250 to 350 going in; 150 and 200 to 100 and 3
// to 2 going out; 2 stays at 2.
const MouseCase kMouseCases[] = {
    {"ZoomIn60To75", [](MouseHost& h) { ZoomClick(h, 60, Qt::LeftButton, 75, true); }},
    {"ZoomIn100To200", [](MouseHost& h) { ZoomClick(h, 100, Qt::LeftButton, 200, true); }},
    {"ZoomIn250To350", [](MouseHost& h) { ZoomClick(h, 250, Qt::LeftButton, 350, true); }},
    {"ZoomOut150To100", [](MouseHost& h) { ZoomClick(h, 150, Qt::RightButton, 100, true); }},
    {"ZoomOut200To100", [](MouseHost& h) { ZoomClick(h, 200, Qt::RightButton, 100, true); }},
    {"ZoomOut3To2", [](MouseHost& h) { ZoomClick(h, 3, Qt::RightButton, 2, true); }},
    {"ZoomOut2Stays", [](MouseHost& h) { ZoomClick(h, 2, Qt::RightButton, 2, false); }},
    {"ZoomPressAndReleaseApartDoesNotZoom",
     [](MouseHost& h) {
       h.Image(400, 400);
       h.view().SetMouseInteract(Modes({miZoom}));
       bool fired = false;
       h.view().OnZoomIn = [&](TObject*, double&) { fired = true; };
       // Press and release are five pixels apart, so this is not a click and nothing zooms.
       h.Drag(QPoint(20, 20), {QPoint(25, 20)});
       EXPECT_FALSE(fired);
       EXPECT_EQ(h.view().ZoomX, 100);
     }},
    {"ZoomClickBesideTheImageDoesNotZoom",
     [](MouseHost& h) {
       // The release point is compared raw with the press point clamped to the image.
       h.Image(100, 100);
       h.view().SetMouseInteract(Modes({miZoom}));
       // At x 150 the press is clamped to the 100-pixel-wide image but the release is not, so the
       // two points differ and there is no zoom.
       h.Click(QPoint(150, 50));
       EXPECT_EQ(h.view().ZoomX, 100);
     }},
    {"ZoomRectangleZoomsToItAndBringsBackTheSelection",
     [](MouseHost& h) {
       h.Image(400, 300);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miSelectZoom}));
       // Select takes an exclusive right and bottom, as the mask box 5..19 below shows.
       view.Select(5, 5, 20, 20, 0);
       double fired = -1;
       view.OnZoomIn = [&](TObject*, double& z) { fired = z; };
       // The rectangle runs from (50, 50) to (150, 100). The release ends the rectangle selection
       // and brings the earlier selection back.
       h.Drag(QPoint(50, 50), {QPoint(100, 80), QPoint(150, 100)});
       // 100 x 50 pixels into a 300 x 200 control: the smaller of 300 % and 400 %.
       EXPECT_EQ(fired, 300);
       EXPECT_EQ(view.ZoomX, 300);
       EXPECT_FALSE(view.RectSelecting);
       EXPECT_TRUE(view.Selected);
       EXPECT_EQ(MaskBox(view), (TRect{5, 5, 19, 19}));
       EXPECT_TRUE(view.SavedSelections.empty());
     }},
    {"ClickWithoutDragRemovesTheSelection",
     [](MouseHost& h) {
       h.Image(200, 150);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miSelect}));
       view.Select(10, 10, 50, 50, 0);
       ASSERT_TRUE(view.Selected);
       int changes = 0;
       view.OnSelectionChange = [&](TObject*) { ++changes; };
       // A click at (100, 100), outside the 10..50 selection, with no movement in between.
       h.Click(QPoint(100, 100));
       EXPECT_FALSE(view.Selected);
       EXPECT_TRUE(view.GetSelectionMask().IsEmpty());
       // Exactly one change notice is sent for the removal.
       EXPECT_EQ(changes, 1);
     }},
    {"DragSelects50By30",
     [](MouseHost& h) {
       h.Image(200, 150);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miSelect}));
       std::vector<std::string> events;
       view.OnBeforeSelectionChange = [&](TObject*) { events.push_back("before"); };
       // Changing notices may come once per move; repeats are collapsed so that only their order
       // is checked, not their count. This reads events.back(), so it relies on "before" having
       // arrived first.
       view.OnSelectionChanging = [&](TObject*) {
         if (events.back() != "changing") events.push_back("changing");
       };
       view.OnSelectionChange = [&](TObject*) { events.push_back("change"); };
       h.Drag(QPoint(10, 10), {QPoint(30, 20), QPoint(60, 40)});
       // From (10, 10) to (60, 40) is 50 x 30 pixels, box 10..59 by 10..39; the intermediate step
       // leaves nothing behind.
       EXPECT_EQ(MaskBox(view), (TRect{10, 10, 59, 39}));
       EXPECT_FALSE(view.RectSelecting);
       EXPECT_EQ(events, (std::vector<std::string>{"before", "changing", "change"}));
     }},
    {"ShiftAddsOneRectangleWhateverTheSteps",
     [](MouseHost& h) {
       h.Image(200, 150);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miSelect}));
       h.Drag(QPoint(10, 10), {QPoint(60, 40)});
       h.Drag(QPoint(100, 50), {QPoint(120, 60), QPoint(130, 70), QPoint(140, 80)},
              Qt::ShiftModifier);
       const Points points = Polygon(view);
       // Nine points: the first rectangle's four corners, one separator and the Shift rectangle's
       // four corners. The three moves replace the second rectangle rather than adding more.
       EXPECT_EQ(points.size(), 9u);
       EXPECT_EQ(Separators(points), 1);
       // The union box spans both rectangles, 10..139 by 10..79, but (80, 20) lies between them
       // and stays out.
       EXPECT_EQ(MaskBox(view), (TRect{10, 10, 139, 79}));
       EXPECT_TRUE(view.GetSelectionMask().IsPointInside(20, 20));
       EXPECT_TRUE(view.GetSelectionMask().IsPointInside(110, 60));
       EXPECT_FALSE(view.GetSelectionMask().IsPointInside(80, 20));
     }},
    {"AltDragsASquare",
     [](MouseHost& h) {
       h.Image(200, 150);
       h.view().SetMouseInteract(Modes({miSelect}));
       // The drag is 50 wide and 30 high. Alt turns it into a square of the larger side, 50, so
       // the box is 10..59 on both axes.
       h.Drag(QPoint(10, 10), {QPoint(60, 40)}, Qt::AltModifier);
       EXPECT_EQ(MaskBox(h.view()), (TRect{10, 10, 59, 59}));
     }},
    {"FixedSizeIsCentredAtThePointer",
     [](MouseHost& h) {
       h.Image(400, 300);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miSelect}));
       // An aspect ratio of 0 asks for a fixed size. The expected box, 100..199 by 70..169, is a
       // 100 x 100 square centred at the last pointer position (150, 120), not at the press.
       view.SelectionAspectRatio = 0;
       h.Drag(QPoint(100, 100), {QPoint(130, 110), QPoint(150, 120)});
       EXPECT_EQ(MaskBox(view), (TRect{100, 70, 199, 169}));
     }},
    {"TinyEllipseHas50Points",
     [](MouseHost& h) {
       h.Image(200, 150);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miSelectCircle}));
       // A 3 x 2 drag gives a smallest radius of 2, and 2 x 2π is far below 50, so the point count
       // falls to its minimum of 50, as ModelEllipse computes.
       h.Press(QPoint(100, 100));
       h.Move(QPoint(103, 102));
       EXPECT_EQ(view.GetPolySelCount(), 50);
       EXPECT_TRUE(view.CircleSelecting);
       h.Release(QPoint(103, 102));
       EXPECT_FALSE(view.CircleSelecting);
       EXPECT_TRUE(view.Selected);
     }},
    {"LassoIsClosedAtTheRelease",
     [](MouseHost& h) {
       h.Image(200, 150);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miSelectLasso}));
       h.Press(QPoint(20, 20));
       EXPECT_TRUE(view.LassoSelecting);
       h.Move(QPoint(80, 20));
       h.Move(QPoint(80, 70));
       // Releasing where the last move ended adds no point, so the polygon is the press point plus
       // the two move points.
       h.Release(QPoint(80, 70));
       EXPECT_FALSE(view.PolySelecting);
       EXPECT_FALSE(view.LassoSelecting);
       EXPECT_EQ(Polygon(view), (Points{{20, 20}, {80, 20}, {80, 70}}));
       EXPECT_TRUE(view.GetSelectionMask().IsPointInside(70, 30));
       // The diagonal from (20, 20) to (80, 70) is near y 24 at x 25, so (25, 60) lies below it
       // and outside the triangle.
       EXPECT_FALSE(view.GetSelectionMask().IsPointInside(25, 60));
     }},
    {"PolygonDragAddsPointsAndGoesOn",
     [](MouseHost& h) {
       h.Image(200, 150);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miSelectPolygon}));
       // Every press and move point is kept, and the release does not close the polygon;
       // PolySelecting stays on for further clicks.
       h.Drag(QPoint(20, 20), {QPoint(40, 20), QPoint(60, 30)});
       EXPECT_EQ(Polygon(view), (Points{{20, 20}, {40, 20}, {60, 30}}));
       EXPECT_TRUE(view.PolySelecting);
     }},
    {"SelectionGripDragResizesThenFills",
     [](MouseHost& h) {
       h.Image(200, 150);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miSelect}));
       view.Select(20, 20, 80, 60, 0);
       // (80, 60) is the bottom-right corner of the 20..80 by 20..60 selection, which is grip 3.
       h.Press(QPoint(80, 60));
       EXPECT_EQ(view.SelectionGrip, 3);
       h.Move(QPoint(100, 90));
       h.Release(QPoint(100, 90));
       EXPECT_EQ(view.SelectionGrip, 0);
       // The grabbed corner lands on the release point itself: right 100 and bottom 90, not one
       // less as after a fresh drag.
       EXPECT_EQ(MaskBox(view), (TRect{20, 20, 100, 90}));
     }},
    {"CentreHandleMovesTheRotationCentre",
     [](MouseHost& h) {
       h.Image(400, 300);
       TPictavoView& view = h.view();
       // A 40 x 30 layer at (100, 50), so at 100 % its centre is at client (120, 65).
       TPVLayer& layer = AddLayer(h, 40, 30, 100, 50);
       view.SetMouseInteract(Modes({miMoveLayers, miRotateLayers}));
       h.Press(QPoint(120, 65));
       // CentreLayer is 1, the layer just added, while its centre handle is held, and -1 after the
       // release.
       EXPECT_EQ(view.CentreLayer, 1);
       h.Move(QPoint(110, 65));
       // The centre is kept as a fraction of the layer: (110 - 100) / 40 = 0.25 across and (65 -
       // 50) / 30 = 0.5 down. The hint shows the same point in layer pixels.
       EXPECT_EQ(layer.RotateCenterX, 0.25);
       EXPECT_EQ(layer.RotateCenterY, 0.5);
       EXPECT_EQ(view.HintText, "X=10 Y=15");
       h.Release(QPoint(110, 65));
       EXPECT_EQ(view.CentreLayer, -1);
       // Moving the centre does not rotate the layer.
       EXPECT_EQ(layer.Rotate, 0);
     }},
    {"RightButtonSelectsLayersOnlyWithTheOption",
     [](MouseHost& h) {
       h.Image(400, 300);
       TPictavoView& view = h.view();
       AddLayer(h, 40, 30, 100, 50);
       view.SetMouseInteract(Modes({miMoveLayers}));
       view.SetLayersCurrent(0);
       // Without pvsoRightButtonSelectLayers, a right click on the layer leaves layer 0 current.
       // With the option set, the same click makes layer 1 current.
       h.Click(QPoint(110, 60), Qt::RightButton);
       EXPECT_EQ(view.CurrentLayer, 0);
       view.SelectionOptions = SelectionOptionBit(pvsoRightButtonSelectLayers);
       h.Click(QPoint(110, 60), Qt::RightButton);
       EXPECT_EQ(view.CurrentLayer, 1);
     }},
    {"ScrollDragMovesTheOriginAgainstThePointer",
     [](MouseHost& h) {
       h.Image(1000, 800);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miScroll}));
       view.SetViewXY(100, 0);
       h.Drag(QPoint(150, 100), {QPoint(165, 100), QPoint(180, 100)});
       // The pointer moved 30 pixels right, so the origin moved 30 left: 100 - 30 = 70.
       EXPECT_EQ(view.ViewX, 70);
       h.Drag(QPoint(150, 100), {QPoint(250, 100)});
       // A further 100-pixel drag would take the origin to -30.
       EXPECT_EQ(view.ViewX, 0);  // clamped
     }},
    {"ScrollDragAtDoubleZoomMovesZoomedPixels",
     [](MouseHost& h) {
       h.Image(1000, 800);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miScroll}));
       view.SetZoom(200);
       view.SetViewXY(400, 300);
       h.Drag(QPoint(150, 100), {QPoint(180, 90)});
       // At 200 % the origin moves by the full client delta: 400 - 30 = 370 and 300 + 10 = 310.
       EXPECT_EQ(view.ViewX, 370);
       EXPECT_EQ(view.ViewY, 310);
     }},
    {"RotationWithShiftSnapsTo45Degrees",
     [](MouseHost& h) {
       h.Image(400, 300);
       TPictavoView& view = h.view();
       TPVLayer& layer = AddLayer(h, 40, 30, 100, 50);
       view.SetMouseInteract(Modes({miMoveLayers, miRotateLayers}));
       std::vector<int32_t> events;
       view.OnLayerNotify = [&](TObject*, int32_t, int32_t e) { events.push_back(e); };
       // Above the centre a move to the right turns backwards: a quarter degree a pixel.
       h.Press(QPoint(60, 20), Qt::ShiftModifier);
       // The press at (60, 20) lies outside the layer, above and left of its centre (120, 65), and
       // starts a rotation of layer 1.
       EXPECT_EQ(view.RotatingLayer, 1);
       h.Move(QPoint(100, 20), Qt::ShiftModifier);
       // Shift shows the nearest 45-degree step of the angle so far.
       EXPECT_EQ(layer.Rotate, 0);  // -10 degrees so far
       h.Move(QPoint(260, 20), Qt::ShiftModifier);
       // The accumulated angle is not snapped: 200 pixels at -0.25 give -50, while the layer shows
       // the nearest 45-degree step, -45.
       EXPECT_EQ(view.RotationAccum, -50);
       EXPECT_EQ(layer.Rotate, -45);
       EXPECT_EQ(view.HintText, "-45\xC2\xB0");  // the degree sign: one UTF-8 character
       // The template sizes the hint box for four digit places plus the degree sign.
       EXPECT_EQ(view.HintTemplate, "0000\u00B0");
       h.Move(QPoint(264, 20));  // without Shift the rotation is free
       // 204 pixels from the press: 204 x -0.25 = -51.
       EXPECT_EQ(layer.Rotate, -51);
       h.Release(QPoint(264, 20));
       EXPECT_EQ(view.RotatingLayer, -1);
       EXPECT_TRUE(view.HintText.empty());
       // One rotating notice per move and one rotated notice at the release; the press itself
       // sends none.
       EXPECT_EQ(events, (std::vector<int32_t>{pvlRotating, pvlRotating, pvlRotating,
                                               pvlRotated}));
     }},
    {"LayerMoveNotifiesMovingEachMoveAndMovedOnce",
     [](MouseHost& h) {
       h.Image(400, 300);
       TPictavoView& view = h.view();
       TPVLayer& layer = AddLayer(h, 40, 30, 100, 50);
       view.SetMouseInteract(Modes({miMoveLayers}));
       std::vector<std::pair<int32_t, int32_t>> events;
       view.OnLayerNotify = [&](TObject*, int32_t l, int32_t e) { events.emplace_back(l, e); };
       // Pressing inside the layer first sends its selected notice, with layer index 1.
       h.Press(QPoint(110, 60));
       h.Move(QPoint(115, 60));
       h.Move(QPoint(120, 65));
       // The hint shows the position after a move of (+10, +5) from (100, 50).
       EXPECT_EQ(view.HintText, "X=110 Y=55");
       EXPECT_EQ(view.HintTemplate, "X=000 Y=000");
       h.Release(QPoint(120, 65));
       EXPECT_EQ(layer.PosX, 110);
       EXPECT_EQ(layer.PosY, 55);
       using E = std::pair<int32_t, int32_t>;
       // Every notice carries layer index 1. The moving notice comes once per move and the moved
       // notice once, at the release.
       EXPECT_EQ(events, (std::vector<E>{{1, pvlSelected}, {1, pvlMoving}, {1, pvlMoving},
                                         {1, pvlMoved}}));
     }},
    {"LockedLayerDoesNotMove",
     [](MouseHost& h) {
       h.Image(400, 300);
       TPictavoView& view = h.view();
       TPVLayer& layer = AddLayer(h, 40, 30, 100, 50);
       // The locked layer ignores the drag and keeps the position AddLayer gave it.
       layer.Locked = true;
       view.SetMouseInteract(Modes({miMoveLayers}));
       h.Drag(QPoint(110, 60), {QPoint(130, 80)});
       EXPECT_EQ(layer.PosX, 100);
       EXPECT_EQ(layer.PosY, 50);
     }},
    {"GlideAtTheLeftEdgeReachesZero",
     [](MouseHost& h) {
       h.Image(1000, 800);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miMovingScroll}));
       view.SetViewXY(400, 300);
       // A hover with no button at the left edge starts the gliding scroll.
       h.Move(QPoint(0, 100), Qt::NoModifier, Qt::NoButton);
       // The glide is stepped by hand instead of waiting for the timer; the 500-step limit bounds
       // the loop in case the timer is never cleared.
       for (int i = 0; i < 500 && view.SmoothScrollTimer != nullptr; ++i) view.SmoothScrollStep();
       EXPECT_EQ(view.SmoothScrollTimer, nullptr);
       EXPECT_EQ(view.ViewX, 0);
     }},
    {"GlideAtTheRightEdgeReachesTheLargestOrigin",
     [](MouseHost& h) {
       h.Image(1000, 800);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miMovingScroll}));
       int32_t maxX = 0, maxY = 0;
       view.GetMaxViewXY(maxX, maxY);
       ASSERT_GT(maxX, 0);
       const int width = view.GetViewWidth();
       // The pointer at x = width - 1 gives a target factor of ((width - 1) / width - 0.02) x
       // 1.05. That exceeds 1 only when width is at least 37 (at 36 it is 0.9986), and the
       // overshoot check below depends on it.
       ASSERT_GE(width, 37);
       h.Move(QPoint(width - 1, view.GetViewHeight() - 1), Qt::NoModifier, Qt::NoButton);
       EXPECT_EQ(view.SmoothScrollTargetX,
                 static_cast<int32_t>(((width - 1.0) / width - 0.02) * 1.05 * maxX));
       EXPECT_GT(view.SmoothScrollTargetX, maxX);
       for (int i = 0; i < 500 && view.SmoothScrollTimer != nullptr; ++i) view.SmoothScrollStep();
       EXPECT_EQ(view.SmoothScrollTimer, nullptr);
       EXPECT_EQ(view.ViewX, maxX);
       EXPECT_EQ(view.ViewY, maxY);
     }},
    {"DelayedFilterIsOffDuringTheGesture",
     [](MouseHost& h) {
       h.Image(200, 150);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miSelect}));
       // With DelayZoomFilter set, the zoom filter is swapped for none while the button is down
       // and put back at the release.
       view.DelayZoomFilter = true;
       view.ZoomFilter = rfBilinear;
       h.Press(QPoint(10, 10));
       EXPECT_EQ(view.ZoomFilter, rfNone);
       h.Release(QPoint(40, 40));
       EXPECT_EQ(view.ZoomFilter, rfBilinear);
     }},
    {"HandlersKeepTheUsersSelectionBaseAndShowItToEvents",
     [](MouseHost& h) {
       h.Image(200, 150);
       TPictavoView& view = h.view();
       view.SetMouseInteract(Modes({miSelect}));
       // SelectionBase is set to pvsbBitmap; the view must keep it, and events fired during the
       // gesture must see it too.
       view.SelectionBase = pvsbBitmap;
       std::vector<TPVSelectionBase> seen;
       view.OnSelectionChanging = [&](TObject*) { seen.push_back(view.SelectionBase); };
       view.OnMouseDown = [&](TObject*, platform::TMouseButton, platform::TShiftState, int32_t,
                              int32_t) { seen.push_back(view.SelectionBase); };
       h.Drag(QPoint(10, 10), {QPoint(60, 40)});
       EXPECT_EQ(view.SelectionBase, pvsbBitmap);
       ASSERT_FALSE(seen.empty());
       for (TPVSelectionBase base : seen) EXPECT_EQ(base, pvsbBitmap);
     }},
};

class MouseCaseTest : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseCaseTest, Runs) {
  MouseHost host;
  GetParam().run(host);
}

// Names each case after its table entry, so a failure points at that entry.
INSTANTIATE_TEST_SUITE_P(Gestures, MouseCaseTest, ::testing::ValuesIn(kMouseCases),
                         [](const ::testing::TestParamInfo<MouseCase>& param) {
                           return std::string(param.param.name);
                         });

// ---- Resizing a layer by its grips, against a model ----

// The model: image pixels are client pixels times 100 / zoom (the view at the origin).
struct GripModel {
  // Zoom in percent. The model assumes the image sits at client (0, 0) with no scrolling.
  double zoom;
  // Truncates toward zero: at 200 %, client 45 is image pixel 22; at 100 % it is 45.
  int Bmp(int client) const { return static_cast<int>(std::trunc(client * 100 / zoom)); }
};

// A layer's position and shown size, in image pixels.
struct LayerBox {
  int x, y, width, height;
  bool operator==(const LayerBox&) const = default;
};

void PrintTo(const LayerBox& b, std::ostream* os) {
  *os << "(" << b.x << ", " << b.y << ", " << b.width << " x " << b.height << ")";
}

// Models ResizeLayerByGrip. Grips 1 to 4 are the corners, clockwise from top-left; 5 and 6 are the
// left and right sides; 7 and 8 are the top and bottom. Grips 5 and 8 move their edge by the
// pointer's change since the previous point, while all other grips set the edge to the pointer.
// grab is the layer's client rectangle when the grip was taken.
LayerBox ModelResize(const GripModel& m, LayerBox box, int grip, int x, int y, int prevX,
                     int prevY, const TRect& grab, int bitmapWidth, int bitmapHeight,
                     bool keepRatio) {
  const int w = box.width, h = box.height;
  // f and g are the pointer in image pixels; fp and gp are the previous pointer.
  int f = m.Bmp(x), g = m.Bmp(y);
  const int fp = m.Bmp(prevX), gp = m.Bmp(prevY);
  const int l = grab.Left, t = grab.Top, r = grab.Right, b = grab.Bottom;
  // When the ratio is kept, the bitmap's height-to-width ratio q derives one coordinate from the
  // other, measured in client pixels from the grabbed rectangle and then converted. A bitmap with
  // no width or height skips this and resizes freely.
  if (keepRatio && bitmapWidth > 0 && bitmapHeight > 0) {
    const double q = static_cast<double>(bitmapHeight) / bitmapWidth;
    // For grip 2, the height follows the distance from the pointer to the grabbed right edge.
    if (grip == 2) g = m.Bmp(static_cast<int>(std::trunc(q * (r - x))) + t);
    // The left side and the bottom-left corner both become corner 4, so the height can follow the
    // width.
    if (grip == 4 || grip == 5) {
      grip = 4;
      g = m.Bmp(static_cast<int>(std::trunc(q * (l - x))) + b);
    }
    // Example for grip 3 at 100 %, with grab left 50, top 40 and q = 30 / 40: pointer x 140 gives
    // g = trunc(0.75 x 90) + 40 = 107, so the layer becomes 90 wide and 67 high.
    if (grip == 1 || grip == 3 || grip == 6) {
      if (grip == 6) grip = 3;
      g = m.Bmp(static_cast<int>(std::trunc(q * (x - l))) + t);
    }
    // The top and bottom grips become corners 1 and 3, and the width follows the height: x = (y -
    // top) / q + left.
    if (grip == 7 || grip == 8) {
      grip = grip == 7 ? 1 : 3;
      f = m.Bmp(static_cast<int>(std::trunc((y - t) / q)) + l);
    }
  }
  const bool left = grip == 1 || grip == 4 || grip == 5;
  const bool right = grip == 2 || grip == 3 || grip == 6;
  const bool top = grip == 1 || grip == 2 || grip == 7;
  const bool bottom = grip == 3 || grip == 4 || grip == 8;
  if (left) {
    // Widths never go below 1. The left edge moves only while the width is above 1, so it stops
    // instead of passing the right edge.
    const int width = grip == 5 ? std::max(1, w + fp - f) : std::max(1, box.x + w - f);
    if (width > 1) box.x = grip == 5 ? box.x + f - fp : f;
    box.width = width;
  }
  // Grip 2 measures the width from the layer's current left; the other right-hand grips measure
  // from the grabbed left edge.
  if (right) box.width = grip == 2 ? std::max(1, f - box.x) : std::max(1, f - m.Bmp(l));
  if (top) {
    // The top edge behaves like the left one: the height stays at least 1, and the position
    // changes only above that.
    const int height = std::max(1, box.y + h - g);
    if (height > 1) box.y = g;
    box.height = height;
  }
  // Grip 8 adds the pointer's vertical change to the old height; the other bottom grips measure
  // from the grabbed top.
  if (bottom) box.height = grip == 8 ? std::max(1, h + g - gp) : std::max(1, g - m.Bmp(t));
  return box;
}

// Two zooms, eight grips, with and without the ratio, four targets each: 128 fresh hosts, every
// one compared with the model.
TEST(MouseLayerGrip, EveryGripWithAndWithoutRatioFollowsTheModel) {
  for (double zoom : {100.0, 200.0}) {
    for (int grip = 1; grip <= 8; ++grip) {
      for (bool keep : {false, true}) {
        for (QPoint to : {QPoint(30, 20), QPoint(250, 170), QPoint(140, 95), QPoint(400, 10)}) {
          MouseHost host;
          host.Image(300, 200);
          TPictavoView& view = host.view();
          view.SetZoom(zoom);
          TPVLayer& layer = AddLayer(host, 40, 30, 50, 40);
          // The layer is shown at 60 x 35 while its bitmap is 40 x 30, so the kept ratio comes
          // from the bitmap, not from the shown size.
          layer.Width = 60;  // shown at another size than its bitmap
          layer.Height = 35;
          host.Repaint();
          const TRect grab = layer.ClientRect;
          // The grip state is set directly rather than by a press, which would need each grip's
          // exact handle position.
          view.LayerGrip = grip;
          view.LayerRectAtGrab = grab;
          // The previous point is three and two pixels inside the grabbed corner, so the side
          // grips see a change that is not zero.
          view.PrevMouseX = grab.Left + 3;
          view.PrevMouseY = grab.Top + 2;
          const GripModel model{zoom};
          const LayerBox expected =
              ModelResize(model, {50, 40, 60, 35}, grip, to.x(), to.y(), view.PrevMouseX,
                          view.PrevMouseY, grab, 40, 30, keep);
          view.ResizeLayerByGrip(to.x(), to.y(), keep);
          const LayerBox got{layer.PosX, layer.PosY, layer.Width, layer.Height};
          EXPECT_EQ(got, expected) << "zoom " << zoom << " grip " << grip << " keep " << keep
                                   << " to " << to.x() << "," << to.y();
        }
      }
    }
  }
}

TEST(MouseLayerGrip, ABitmapWithoutWidthResizesWithoutTheRatio) {
  MouseHost host;
  host.Image(300, 200);
  TPictavoView& view = host.view();
  TPVLayer& layer = AddLayer(host, 40, 30, 50, 40);
  const TRect grab = layer.ClientRect;
  layer.Width = 40;
  layer.Height = 30;
  // The bitmap is reallocated 0 pixels wide after the grab, so q cannot be formed.
  view.GetCurrentBitmap()->Allocate(0, 30, pv24RGB);
  view.LayerGrip = 8;
  view.LayerRectAtGrab = grab;
  view.PrevMouseX = grab.Right;
  view.PrevMouseY = grab.Bottom;
  // Grip 8 with the ratio requested: the bottom moves by 10 and nothing follows, so the width
  // stays 40 and PosX stays 50.
  view.ResizeLayerByGrip(grab.Right + 7, grab.Bottom + 10, true);
  EXPECT_EQ(layer.Width, 40);
  EXPECT_EQ(layer.Height, 40);
  EXPECT_EQ(layer.PosX, 50);
}

TEST(MouseLayerGrip, DraggingAGripResizesWithHintAndNotifies) {
  MouseHost host;
  host.Image(300, 200);
  TPictavoView& view = host.view();
  TPVLayer& layer = AddLayer(host, 40, 30, 50, 40);
  view.SetMouseInteract(Modes({miMoveLayers, miResizeLayers}));
  ASSERT_EQ(view.MouseInteract, Modes({miMoveLayers, miResizeLayers}));
  std::vector<int32_t> events;
  view.OnLayerNotify = [&](TObject*, int32_t, int32_t e) { events.push_back(e); };
  const TRect r = layer.ClientRect;
  // Resizing is enabled, so pressing the layer's bottom-right client corner takes the grip rather
  // than starting a move.
  host.Press(QPoint(r.Right, r.Bottom));  // grip 3
  EXPECT_EQ(view.LayerGrip, 3);
  host.Move(QPoint(r.Right + 20, r.Bottom + 10));
  // Moving 20 right and 10 down turns 40 x 30 into 60 x 40, which the hint shows.
  EXPECT_EQ(view.HintText, "60 x 40");
  EXPECT_EQ(view.HintTemplate, "0000 x 0000");
  host.Release(QPoint(r.Right + 20, r.Bottom + 10));
  EXPECT_EQ(view.LayerGrip, 0);
  EXPECT_EQ(layer.Width, 60);
  EXPECT_EQ(layer.Height, 40);
  // One resizing notice for the single move and one resized notice at the release.
  EXPECT_EQ(events, (std::vector<int32_t>{pvlResizing, pvlResized}));
}

// ---- Ellipse points against a model ----

// Halves to even, as the view rounds.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Models the ellipse that CircleDrag stores. The radii are scaled by invZoom and truncated. n
// points are placed at equal angles, starting at angle 0 (the rightmost point) and turning toward
// larger y. Each point is rounded half to even and clamped to 0..w and 0..h. n is trunc(smaller
// radius x 2π) but at least 50, so radii of 10 and 10 give 62 points.
Points ModelEllipse(int cx, int cy, int rx, int ry, double invZoom, int w, int h) {
  const int ex = static_cast<int>(std::trunc(rx * invZoom));
  const int ey = static_cast<int>(std::trunc(ry * invZoom));
  const double turn = 2 * std::numbers::pi;
  const int n = std::max(50, static_cast<int>(std::trunc(std::min(ex, ey) * turn)));
  Points out;
  for (int i = 0; i < n; ++i) {
    const double a = turn * i / n;
    out.push_back({std::clamp(RoundEven(cx + std::cos(a) * ex), 0, w),
                   std::clamp(RoundEven(cy + std::sin(a) * ey), 0, h)});
  }
  return out;
}

TEST(MouseCircleDrag, PointsFollowTheModelOverRandomDrags) {
  MouseHost host;
  host.Image(240, 180);
  TPictavoView& view = host.view();
  host.PointerAt(QPoint(10, 10));  // inside the image: no scrolling at the edges
  // A fixed seed makes the 120 drags identical on every run.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(0, 240);
  for (double ratio : {-1.0, 0.5, 2.0}) {
    for (bool alt : {false, true}) {
      view.SelectionAspectRatio = ratio;
      for (int k = 0; k < 20; ++k) {
        // The modulo keeps start points inside the 240 x 180 image; the end x may reach 240, the
        // image's edge.
        const int sx = coordinate(random) % 180, sy = coordinate(random) % 170;
        const int x = coordinate(random), y = coordinate(random) % 180;
        view.SelStartX = sx;
        view.SelStartY = sy;
        platform::TShiftState shift;
        if (alt) shift.Include(platform::ssAlt);
        // CircleDrag is driven directly, with SelStartX and SelStartY set as a press would have
        // set them.
        view.CircleDrag(x, y, shift);
        const int dx = std::abs(sx - x), dy = std::abs(sy - y);
        int rx = dx, ry = dy;
        // With ratio -1 the drag's extents are the radii, and Alt makes a circle of the larger
        // extent. A positive ratio always uses the larger extent for rx and rx times the ratio,
        // rounded, for ry: dx 30, dy 10 and ratio 0.5 give 30 and 15.
        if (alt && ratio == -1) {
          rx = ry = std::max(dx, dy);
        } else if (ratio > 0) {
          rx = std::max(dx, dy);
          ry = RoundEven(rx * ratio);
        }
        EXPECT_EQ(Polygon(view), ModelEllipse(sx, sy, rx, ry, 1, 240, 180))
            << "ratio " << ratio << " alt " << alt << " from " << sx << "," << sy << " to " << x
            << "," << y;
      }
    }
  }
}

TEST(MouseCircleDrag, FixedSizeIsCentredAtThePointerAndShiftKeepsOneEllipsePerDrag) {
  MouseHost host;
  host.Image(400, 300);
  TPictavoView& view = host.view();
  host.PointerAt(QPoint(10, 10));
  // Ratio 0 with a fixed 60 x 40 size gives radii 30 and 20 centred on the pointer, and the start
  // point is moved there.
  view.SelectionAspectRatio = 0;
  view.SelectionFixedWidth = 60;
  view.SelectionFixedHeight = 40;
  view.CircleDrag(150, 120, {});
  EXPECT_EQ(view.SelStartX, 150);
  EXPECT_EQ(view.SelStartY, 120);
  EXPECT_EQ(Polygon(view), ModelEllipse(150, 120, 30, 20, 1, 400, 300));
  // A second ellipse added with Shift: each step replaces the previous one of the drag.
  view.PolygonCountAtDown = view.GetPolySelCount();
  platform::TShiftState shift;
  shift.Include(platform::ssShift);
  view.SelectionAspectRatio = -1;
  // A new start point for the second ellipse; ratio -1 without Alt uses the drag's own extents.
  view.SelStartX = 300;
  view.SelStartY = 200;
  view.CircleDrag(320, 210, shift);
  // The last step, from (300, 200) to (330, 230), gives radii 30 and 30. The outline from the step
  // to (320, 210) is replaced, not kept.
  view.CircleDrag(330, 230, shift);
  Points expected = ModelEllipse(150, 120, 30, 20, 1, 400, 300);
  expected.push_back(SelPolygonSeparator);
  const Points second = ModelEllipse(300, 200, 30, 30, 1, 400, 300);
  expected.insert(expected.end(), second.begin(), second.end());
  // Expected: the first ellipse, one separator, and only the last ellipse of the Shift drag.
  EXPECT_EQ(Polygon(view), expected);
}

// ---- Wand, polygon, cursors, edges ----

TEST(MouseWand, AClickSelectsWhatTheWandFills) {
  MouseHost host;
  host.Image(80, 60);
  TPictavoView& view = host.view();
  TPVBitmap& bitmap = *view.GetCurrentBitmap();
  bitmap.Fill(0xFFFFFF);
  // A disk and a bar touching it: one region without holes.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      // The disk has radius 15 around (30, 28) and reaches x 45, so the bar, which starts at x 40,
      // overlaps it and the two form one region.
      const bool disk = (x - 30) * (x - 30) + (y - 28) * (y - 28) <= 15 * 15;
      const bool bar = x >= 40 && x < 70 && y >= 25 && y < 32;
      if (disk || bar) {
        // Writes the pixel's three bytes directly; the 24-bit scanline holds three bytes per
        // pixel.
        uint8_t* p = bitmap.GetScanline(y) + 3 * x;
        p[0] = 0x20;
        p[1] = 0x40;
        p[2] = 0xC0;
      }
    }
  host.Repaint();
  view.SetMouseInteract(Modes({miSelectMagicWand}));
  int changes = 0;
  view.OnSelectionChange = [&](TObject*) { ++changes; };
  // A click at the disk's centre, inside the shape.
  host.Click(QPoint(30, 28));
  TPVMask model;
  model.Allocate(80, 60, 1);
  // The model mask is filled by MagicWandFill from the same point with MagicWandSelectTolerance,
  // so the view's click is checked against the library call, not against the drawn shape. Only set
  // versus unset is compared.
  MagicWandFill(bitmap, 30, 28, false, MagicWandSelectTolerance, model, 1);
  const TPVMask& mask = view.GetSelectionMask();
  int mismatches = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      mismatches += (mask.GetPixel(x, y) != 0) != (model.GetPixel(x, y) != 0);
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(view.Selected);
  EXPECT_EQ(changes, 1);
}

TEST(MousePolygon, ADoubleClickClosesThePolygon) {
  MouseHost host;
  host.Image(200, 150);
  TPictavoView& view = host.view();
  view.SetMouseInteract(Modes({miSelectPolygon}));
  int changes = 0;
  view.OnSelectionChange = [&](TObject*) { ++changes; };
  // Each click adds one point and leaves the polygon open.
  host.Click(QPoint(20, 20));
  host.Click(QPoint(120, 20));
  host.Click(QPoint(120, 100));
  EXPECT_TRUE(view.PolySelecting);
  // The toolkit's double click: press, release, double-click press, release.
  host.Click(QPoint(20, 100));
  // The double click on the fourth point closes the polygon without adding that point a second
  // time, so four points remain.
  host.DoubleClick(QPoint(20, 100));
  host.Release(QPoint(20, 100));
  EXPECT_FALSE(view.PolySelecting);
  EXPECT_EQ(Polygon(view), (Points{{20, 20}, {120, 20}, {120, 100}, {20, 100}}));
  // The mask box is one less than the largest corners: 119 and 99.
  EXPECT_EQ(MaskBox(view), (TRect{20, 20, 119, 99}));
  // Closing sends one change notice; the clicks before it send none.
  EXPECT_EQ(changes, 1);
}

TEST(MousePolygon, HoverMovesTheRubberBandAndAltConstrainsIt) {
  MouseHost host;
  host.Image(200, 150);
  TPictavoView& view = host.view();
  view.SetMouseInteract(Modes({miSelectPolygon}));
  host.Click(QPoint(20, 20));
  // After one click, a hover moves the rubber band's loose end to the pointer.
  host.Move(QPoint(90, 24), Qt::NoModifier, Qt::NoButton);
  EXPECT_EQ(view.RubberX, 90);
  EXPECT_EQ(view.RubberY, 24);
  host.Move(QPoint(90, 24), Qt::AltModifier, Qt::NoButton);
  EXPECT_EQ(view.RubberX, 90);
  // With Alt the band snaps to an axis. The pointer is 70 across and 4 down from (20, 20), so the
  // band becomes horizontal.
  EXPECT_EQ(view.RubberY, 20);  // horizontal from the last point
}

// The mask against the even-odd rule on the polygon the view keeps, away from its edges.
void ExpectMaskFollowsThePolygon(TPictavoView& view) {
  const test::EvenOddVerdict verdict =
      test::JudgeEvenOdd(view.GetSelectionMask(), test::SplitOutlines(Polygon(view)), 1.5);
  // At least one pixel must be judged, so an empty or degenerate mask cannot pass.
  EXPECT_GT(verdict.Judged, 0);
  EXPECT_EQ(verdict.Wrong, 0) << "of " << verdict.Judged << " judged pixels";
}

// Bow ties whose diagonals cross inside, drawn quickly (one move per corner) with the lasso
// at two zooms and with the polygon tool.
TEST(MouseBowTie, TheSelectionIsTheEvenOddInteriorOfThePolygonKept) {
  // Visiting the corners in this order draws two diagonals that cross at (70, 70), giving a bow
  // tie whose two triangles meet at one point.
  const std::vector<QPoint> corners = {QPoint(20, 20), QPoint(120, 120), QPoint(120, 20),
                                       QPoint(20, 120)};
  for (double zoom : {100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    MouseHost host;
    host.Image(200, 150);
    TPictavoView& view = host.view();
    view.SetZoom(zoom);
    host.Repaint();
    view.SetMouseInteract(Modes({miSelectLasso}));
    // One move per corner, with the release at the last one; the lasso closes the outline from
    // there back to the press.
    host.Drag(corners[0], {corners[1], corners[2], corners[3]});
    ASSERT_TRUE(view.Selected);
    ExpectMaskFollowsThePolygon(view);
  }
  MouseHost host;
  host.Image(200, 150);
  TPictavoView& view = host.view();
  view.SetMouseInteract(Modes({miSelectPolygon}));
  // Four clicks, then a double click and release on the last corner, close the same bow tie with
  // the polygon tool; no fifth point is added.
  for (const QPoint& corner : corners) host.Click(corner);
  host.DoubleClick(corners.back());
  host.Release(corners.back());
  ASSERT_FALSE(view.PolySelecting);
  ASSERT_EQ(Polygon(view).size(), 4u);
  ExpectMaskFollowsThePolygon(view);
}

// A lasso that goes round and is released on the pixel it was pressed on is a lasso, with or
// without an earlier selection, at any zoom, and also when it starts and ends beside the
// image; only a press and release without movement removes the selection.
TEST(MouseLasso, ALoopReleasedOnItsStartKeepsItsInterior) {
  const struct {
    double zoom;
    std::vector<QPoint> loop;  // pressed at the first, released at the first
    TPoint inside;             // a bitmap pixel inside the loop
  } cases[] = {
      {100, {QPoint(30, 30), QPoint(90, 30), QPoint(90, 90), QPoint(30, 90)}, {60, 60}},
      {200, {QPoint(30, 30), QPoint(90, 30), QPoint(90, 90), QPoint(30, 90)}, {30, 30}},
      // At 50 % the 200 x 150 image ends at client (100, 75): the loop starts right of it.
      {50, {QPoint(150, 40), QPoint(60, 10), QPoint(10, 40), QPoint(60, 70)}, {120, 80}},
  };
  // At 200 % the loop's client 30..90 is image 15..45, so (30, 30) is inside it. At 50 % the
  // loop's centre, client (60, 40), is image (120, 80).
  for (const auto& c : cases) {
    for (bool earlier : {false, true}) {
      SCOPED_TRACE(std::to_string(c.zoom) + (earlier ? " with an earlier selection" : ""));
      MouseHost host;
      host.Image(200, 150);
      TPictavoView& view = host.view();
      view.SetZoom(c.zoom);
      host.Repaint();
      if (earlier) {
        view.SelectionBase = pvsbBitmap;
        // A small earlier selection near the image's bottom-right corner, away from every loop;
        // (180, 130) lies inside it.
        view.Select(170, 120, 190, 140, 0);
        ASSERT_TRUE(view.Selected);
      }
      view.SetMouseInteract(Modes({miSelectLasso}));
      // The drag visits the remaining corners and returns to the first, so press and release fall
      // on the same pixel.
      std::vector<QPoint> round(c.loop.begin() + 1, c.loop.end());
      round.push_back(c.loop.front());
      host.Drag(c.loop.front(), round);
      // Press and release match, but the movement in between makes this a lasso, not a click that
      // removes the selection.
      ASSERT_TRUE(view.Selected);
      EXPECT_TRUE(view.GetSelectionMask().IsPointInside(c.inside.x, c.inside.y));
      EXPECT_FALSE(view.GetSelectionMask().IsPointInside(180, 130));  // replaced, not added
      ExpectMaskFollowsThePolygon(view);
      host.Click(QPoint(5, 5));  // beside the loop: a press inside would take the selection
      EXPECT_FALSE(view.Selected);
      EXPECT_TRUE(view.GetSelectionMask().IsEmpty());
    }
  }
}

TEST(MouseCursors, HoverCursorsFollowGripsSelectionShiftAndLayers) {
  MouseHost host;
  host.Image(200, 150);
  TPictavoView& view = host.view();
  view.HasOwner = true;  // only an owned view shows interaction cursors
  // This cursor value is expected wherever no grip, selection or Shift applies.
  view.SetCursor(1785);
  view.SelectionOptions = SelectionOptionBit(pvsoMoveable) | SelectionOptionBit(pvsoSizeable);
  view.SetMouseInteract(Modes({miSelect}));
  view.Select(20, 20, 80, 60, 0);
  std::vector<int32_t> grips;
  // Reports the grip under the pointer on every hover, 0 when there is none.
  view.OnMouseInResizingGrip = [&](TObject*, int32_t g) { grips.push_back(g); };
  struct Hover {
    QPoint at;
    Qt::KeyboardModifiers mods;
    int grip;
    int16_t cursor;
  };
  // Grips 1 to 8 sit on the corners and edge midpoints of the 20..80 by 20..60 selection. The
  // centre reports 0 and has its own cursor. Far outside gives the default cursor, Shift there
  // gives another, and moving on without Shift brings the default back.
  const Hover hovers[] = {
      {{20, 20}, Qt::NoModifier, 1, 1786},    {{80, 20}, Qt::NoModifier, 2, 1788},
      {{80, 60}, Qt::NoModifier, 3, 1786},    {{20, 60}, Qt::NoModifier, 4, 1788},
      {{20, 40}, Qt::NoModifier, 5, 1789},    {{80, 40}, Qt::NoModifier, 6, 1789},
      {{50, 20}, Qt::NoModifier, 7, 1787},    {{50, 60}, Qt::NoModifier, 8, 1787},
      {{50, 40}, Qt::NoModifier, 0, 1790},    {{150, 120}, Qt::NoModifier, 0, 1785},
      {{150, 120}, Qt::ShiftModifier, 0, 1791}, {{151, 120}, Qt::NoModifier, 0, 1785},
  };
  for (const Hover& h : hovers) {
    grips.clear();
    host.Move(h.at, h.mods, Qt::NoButton);
    EXPECT_EQ(grips, (std::vector<int32_t>{h.grip})) << h.at.x() << "," << h.at.y();
    EXPECT_EQ(view.Cursor, h.cursor) << h.at.x() << "," << h.at.y();
  }
}

TEST(MouseCursors, RotationQuadrantsAndMovableLayers) {
  MouseHost host;
  host.Image(200, 150);
  TPictavoView& view = host.view();
  view.HasOwner = true;
  view.SetCursor(1785);
  AddLayer(host, 40, 30, 100, 50);  // centre at (120, 65)
  view.SetMouseInteract(Modes({miMoveLayers, miRotateLayers}));
  // Four points around the centre (120, 65), one in each quadrant, get four different rotation
  // cursors. (110, 60), inside the layer, gets the default cursor while rotation is on.
  const std::pair<QPoint, int16_t> rotation[] = {
      {{60, 20}, 1814},  {{60, 120}, 1811}, {{200, 20}, 1812},
      {{200, 120}, 1813}, {{110, 60}, 1785},
  };
  for (const auto& [at, cursor] : rotation) {
    host.Move(at, Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(view.Cursor, cursor) << at.x() << "," << at.y();
  }
  // With moving only, the inside of the layer shows the same cursor value as the inside of a
  // selection in the test above.
  view.SetMouseInteract(Modes({miMoveLayers}));
  host.Move(QPoint(110, 60), Qt::NoModifier, Qt::NoButton);
  EXPECT_EQ(view.Cursor, 1790);
  host.Move(QPoint(250, 170), Qt::NoModifier, Qt::NoButton);  // beside the image: no layer
  EXPECT_EQ(view.Cursor, 1785);
  view.GetCurrentLayerObject()->Locked = true;  // a locked current layer never shows it
  host.Move(QPoint(110, 60), Qt::NoModifier, Qt::NoButton);
  EXPECT_EQ(view.Cursor, 1785);
}

TEST(MouseCursors, AViewWithoutOwnerKeepsItsCursor) {
  MouseHost host;
  host.Image(200, 150);
  TPictavoView& view = host.view();
  // HasOwner is left unset, so hovering a grip keeps the default cursor.
  view.SetMouseInteract(Modes({miSelect}));
  view.Select(20, 20, 80, 60, 0);
  host.Move(QPoint(20, 20), Qt::NoModifier, Qt::NoButton);
  EXPECT_EQ(view.Cursor, 1785);
}

TEST(MouseAutoScroll, WithThePointerOutsideItScrollsToTheEndAndStops) {
  MouseHost host;
  host.Image(1000, 800);
  TPictavoView& view = host.view();
  view.SetViewXY(500, 300);
  // Every stored x coordinate of the gesture starts at 40, so the shift after scrolling can be
  // seen on each one.
  view.SelStartX = 40;
  view.DownClampX = 40;
  view.LastX = 40;
  view.PrevMouseX = 40;
  view.RubberX = 40;
  // The pointer is 30 pixels left of the view, outside it.
  host.PointerAt(QPoint(-30, 100));
  // One call scrolls all the way to 0; the return value reports the move, and AutoScrolling is
  // cleared afterwards.
  EXPECT_TRUE(view.AutoScrollAtEdges());
  EXPECT_EQ(view.ViewX, 0);
  EXPECT_EQ(view.ViewY, 300);
  EXPECT_FALSE(view.AutoScrolling);
  // Everything kept follows the content by the 500 pixels it moved.
  EXPECT_EQ(view.SelStartX, 540);
  EXPECT_EQ(view.DownClampX, 540);
  EXPECT_EQ(view.LastX, 540);
  EXPECT_EQ(view.PrevMouseX, 540);
  EXPECT_EQ(view.RubberX, 540);
  // At the end nothing more moves.
  EXPECT_FALSE(view.AutoScrollAtEdges());
  int32_t maxX = 0, maxY = 0;
  view.GetMaxViewXY(maxX, maxY);
  // Past the right and bottom edges, both origins reach their largest values in one call.
  host.PointerAt(QPoint(view.GetViewWidth() + 20, view.GetViewHeight() + 5));
  EXPECT_TRUE(view.AutoScrollAtEdges());
  EXPECT_EQ(view.ViewX, maxX);
  EXPECT_EQ(view.ViewY, maxY);
  // Inside the drawn image: nothing.
  host.PointerAt(QPoint(100, 100));
  EXPECT_FALSE(view.AutoScrollAtEdges());
}

TEST(MouseAutoScroll, TheOutlineIsNotDrawnWhileScrolling) {
  MouseHost host;
  host.Image(200, 150);
  TPictavoView& view = host.view();
  view.Select(20, 20, 80, 60, 0);
  // The delay count is reset so that AutoScrolling is the only thing that differs between the two
  // DrawSelection calls.
  view.AntsDelayCount = 0;
  platform::TCanvas& canvas = *view.GetCanvas();
  // (50, 20) lies on the top row of the 20..80 by 20..60 selection, so a drawn outline changes
  // this marker pixel.
  canvas.SetPixel(50, 20, 0x123456);
  view.AutoScrolling = true;
  view.DrawSelection(&view, false);
  EXPECT_EQ(canvas.GetPixel(50, 20), 0x123456u);
  view.AutoScrolling = false;
  view.DrawSelection(&view, false);
  EXPECT_NE(canvas.GetPixel(50, 20), 0x123456u);
}

TEST(MouseSelectionMove, DraggingInsideMovesTheSelection) {
  MouseHost host;
  host.Image(200, 150);
  TPictavoView& view = host.view();
  // Only pvsoMoveable is set, so dragging inside the selection moves it.
  view.SelectionOptions = SelectionOptionBit(pvsoMoveable);
  view.SetMouseInteract(Modes({miSelect}));
  view.Select(20, 20, 60, 50, 0);
  // MoveTestAt gives 0 inside the selection; -1 when the second argument is true; -1 outside; and,
  // as checked below, -1 everywhere once the options are cleared.
  EXPECT_EQ(view.MoveTestAt(30, 30, false), 0);
  EXPECT_EQ(view.MoveTestAt(30, 30, true), -1);
  EXPECT_EQ(view.MoveTestAt(100, 100, false), -1);
  host.Drag(QPoint(30, 30), {QPoint(35, 32), QPoint(40, 40)});
  // The box was 20..59 by 20..49 and moves with the drag's (10, 10) to 30..69 by 30..59.
  EXPECT_EQ(MaskBox(view), (TRect{30, 30, 69, 59}));
  EXPECT_FALSE(view.MovingRectSelection);
  view.SelectionOptions = 0;
  EXPECT_EQ(view.MoveTestAt(40, 40, false), -1);
}

}  // namespace
}  // namespace calmora

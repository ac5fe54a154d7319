// Every event of the vector view fires through a virtual operation: a plain view fires each
// handler, a descendant overriding every operation takes each event before its handler. The
// burst notification, the move-resize grip number, and the keys: F2 and Esc open and close
// the editor, the single selected user object gets the keys, the arrows stay with the view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/device_bitmap.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/imaging/view/vect_view_probe.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::MakeObject;
using test::OpenVect;
using test::VectShown;

// Takes every event over and records which operation it came through.
class Intercepting : public OpenVect {
 public:
  // Names of the operations that ran, in call order; the table test looks up each case's operation
  // name here, so each string must match the operation field of its EventCase row exactly.
  std::vector<std::string> taken;

  // Each override records its name and never calls the base operation, so an assigned handler
  // cannot run; the table test relies on this to expect zero handler calls from the descendant.
  void DoVectorialChanged() override { taken.push_back("DoVectorialChanged"); }
  // The displacement references are left untouched, so a caller's dx and dy come back unchanged
  // from this descendant.
  void DoObjectMoveResize(int32_t, int32_t, int32_t&, int32_t&) override {
    taken.push_back("DoObjectMoveResize");
  }
  void DoObjectClick(int32_t) override { taken.push_back("DoObjectClick"); }
  void DoObjectDblClick(int32_t) override { taken.push_back("DoObjectDblClick"); }
  void DoObjectOver(int32_t) override { taken.push_back("DoObjectOver"); }
  void DoVectorialChangedOnce() override { taken.push_back("DoVectorialChangedOnce"); }
  void DoNewObject(int32_t) override { taken.push_back("DoNewObject"); }
  void DoUserSelectObject(int32_t) override { taken.push_back("DoUserSelectObject"); }
  void DoUserDeselectObject(int32_t) override { taken.push_back("DoUserDeselectObject"); }
  void DoSelectObject() override { taken.push_back("DoSelectObject"); }

 protected:
  // These stay protected here; the table calls them through an OpenVect reference, where the
  // probe's using declarations make them public, and virtual dispatch still reaches these
  // overrides.
  void DoMeasureHint(std::string&, double) override { taken.push_back("DoMeasureHint"); }
  void DoDragLenEnd(double) override { taken.push_back("DoDragLenEnd"); }
  void DoTextKeyDown(TObject*, uint16_t&, platform::TShiftState) override {
    taken.push_back("DoTextKeyDown");
  }
  void DoActivateTextEdit() override { taken.push_back("DoActivateTextEdit"); }
  void DoDeactivateTextEdit() override { taken.push_back("DoDeactivateTextEdit"); }
  // Both draw overrides return false and leave the bool reference unset, doing nothing but
  // recording their name.
  bool DoBeforeDrawObject(int32_t, platform::TBitmap&, const TRect&, bool, bool&) override {
    taken.push_back("DoBeforeDrawObject");
    return false;
  }
  bool DoAfterDrawObject(int32_t, platform::TBitmap&, const TRect&, bool, bool&) override {
    taken.push_back("DoAfterDrawObject");
    return false;
  }
};

// One row per overridable event; operation is both the trace label and the name Intercepting is
// expected to have recorded.
struct EventCase {
  const char* operation;
  // Assigns the event's handler, counting its calls.
  std::function<void(OpenVect&, int&)> handle;
  // Does what fires the event.
  std::function<void(OpenVect&)> fire;
};

// Adding a box and drawing the objects into a 40 x 40 24-bit image is the path that runs both the
// before-draw and after-draw operations, so both rows share it.
void DrawOneBox(OpenVect& v) {
  v.AddObject(MakeObject(pvvkBox, 2, 2, 20, 20, 0xFF, 0xFFFFFF));
  TPVBitmap image;
  image.Allocate(40, 40, pv24RGB);
  v.DrawObjectsToBitmap(image, false, -1);
}

// Most rows call the operation directly; four reach it through a public action instead:
// RemoveAllObjects, SelectObject, ShowMeasureHint and drawing.
const EventCase kEvents[] = {
    {"DoVectorialChanged",
     [](OpenVect& v, int& n) { v.OnVectorialChanged = [&n](TObject*) { ++n; }; },
     [](OpenVect& v) { v.RemoveAllObjects(); }},
    {"DoVectorialChangedOnce",
     [](OpenVect& v, int& n) { v.OnVectorialChanged = [&n](TObject*) { ++n; }; },
     [](OpenVect& v) { v.DoVectorialChangedOnce(); }},
    {"DoObjectMoveResize",
     [](OpenVect& v, int& n) {
       // The counter is captured by reference, so it must outlive the view's handler; the test
       // keeps it in the loop body, next to the view.
       v.OnObjectMoveResize = [&n](TObject*, int32_t, int32_t, int32_t&, int32_t&) { ++n; };
     },
     [](OpenVect& v) {
       // The grip argument 3 has no high bit set, so the handler gets it unchanged.
       int32_t dx = 1, dy = 2;
       v.DoObjectMoveResize(0, 3, dx, dy);
     }},
    {"DoObjectClick",
     [](OpenVect& v, int& n) { v.OnObjectClick = [&n](TObject*, int32_t) { ++n; }; },
     [](OpenVect& v) { v.DoObjectClick(0); }},
    {"DoObjectDblClick",
     [](OpenVect& v, int& n) { v.OnObjectDblClick = [&n](TObject*, int32_t) { ++n; }; },
     [](OpenVect& v) { v.DoObjectDblClick(0); }},
    {"DoObjectOver",
     [](OpenVect& v, int& n) { v.OnObjectOver = [&n](TObject*, int32_t) { ++n; }; },
     [](OpenVect& v) { v.DoObjectOver(0); }},
    {"DoNewObject",
     [](OpenVect& v, int& n) { v.OnNewObject = [&n](TObject*, int32_t) { ++n; }; },
     [](OpenVect& v) { v.DoNewObject(0); }},
    {"DoUserSelectObject",
     [](OpenVect& v, int& n) { v.OnUserSelectObject = [&n](TObject*, int32_t) { ++n; }; },
     [](OpenVect& v) { v.DoUserSelectObject(0); }},
    {"DoUserDeselectObject",
     [](OpenVect& v, int& n) { v.OnUserDeselectObject = [&n](TObject*, int32_t) { ++n; }; },
     [](OpenVect& v) { v.DoUserDeselectObject(0); }},
    {"DoSelectObject",
     [](OpenVect& v, int& n) { v.OnSelectObject = [&n](TObject*) { ++n; }; },
     [](OpenVect& v) { v.SelectObject(v.AddObject(MakeObject(pvvkBox, 0, 0, 9, 9, 0, 0))); }},
    {"DoMeasureHint",
     [](OpenVect& v, int& n) {
       v.OnMeasureHint = [&n](TObject*, std::string&, double) { ++n; };
     },
     [](OpenVect& v) {
       // The same setup the writer test uses to show the hint at client (40, 30): the measure-drag
       // tool selected and the hint made visible.
       v.VectorTools = VectorToolBit(pvvtMeasureDrag);
       v.MeasureHintVisible = true;
       v.ShowMeasureHint(40, 30);
     }},
    {"DoDragLenEnd",
     [](OpenVect& v, int& n) { v.OnDragLenEnd = [&n](TObject*, double) { ++n; }; },
     [](OpenVect& v) { v.DoDragLenEnd(2.5); }},
    {"DoTextKeyDown",
     [](OpenVect& v, int& n) {
       v.OnTextKeyDown = [&n](TObject*, uint16_t&, platform::TShiftState) { ++n; };
     },
     [](OpenVect& v) {
       // Key 65 is 'A'; the view itself is passed as the sender.
       uint16_t key = 65;
       v.DoTextKeyDown(&v, key, platform::TShiftState{});
     }},
    {"DoActivateTextEdit",
     [](OpenVect& v, int& n) { v.OnActivateTextEdit = [&n](TObject*) { ++n; }; },
     [](OpenVect& v) { v.DoActivateTextEdit(); }},
    {"DoDeactivateTextEdit",
     [](OpenVect& v, int& n) { v.OnDeactivateTextEdit = [&n](TObject*) { ++n; }; },
     [](OpenVect& v) { v.DoDeactivateTextEdit(); }},
    {"DoBeforeDrawObject",
     [](OpenVect& v, int& n) {
       v.OnBeforeDrawObject = [&n](TObject*, int32_t, platform::TBitmap&, const TRect&, bool,
                                   bool&) { ++n; };
     },
     DrawOneBox},
    {"DoAfterDrawObject",
     [](OpenVect& v, int& n) {
       v.OnAfterDrawObject = [&n](TObject*, int32_t, platform::TBitmap&, const TRect&, bool,
                                  bool&) { ++n; };
     },
     DrawOneBox},
};

// A fresh view is built for each case, so a handler assigned by one row never counts calls made by
// another row.
TEST(VectViewEvents, EveryEventFiresThroughItsVirtualOperation) {
  for (const EventCase& c : kEvents) {
    SCOPED_TRACE(c.operation);
    VectShown<OpenVect> plain;
    int fired = 0;
    // The handler must be assigned before firing; the plain view only has to call it at least
    // once, since drawing can reach a handler more than once.
    c.handle(*plain.view, fired);
    c.fire(*plain.view);
    EXPECT_GE(fired, 1);

    VectShown<Intercepting> descendant;
    fired = 0;
    c.handle(*descendant.view, fired);
    c.fire(*descendant.view);
    // Zero shows that the override replaced the operation entirely, and the recorded name shows
    // which operation the event came through.
    EXPECT_EQ(fired, 0);
    const std::vector<std::string>& taken = descendant.view->taken;
    EXPECT_NE(std::find(taken.begin(), taken.end(), c.operation), taken.end());
  }
}

// DoVectorialChanged always notifies and sets Modified; DoVectorialChangedOnce notifies only once
// per burst, and a plain change starts a new burst.
TEST(VectViewEvents, ABurstOfChangesNotifiesOnce) {
  VectShown<> shown;
  OpenVect& v = *shown.view;
  int fired = 0;
  v.OnVectorialChanged = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &v);
    ++fired;
  };
  // First notification: fired goes to 1.
  v.DoVectorialChanged();
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(v.Modified);
  // Three calls in one burst: only the first notifies, so fired is 2, not 4.
  for (int i = 0; i < 3; ++i) v.DoVectorialChangedOnce();
  EXPECT_EQ(fired, 2);
  // The plain change notifies (3) and re-arms the burst, so the next DoVectorialChangedOnce
  // notifies again (4).
  v.DoVectorialChanged();
  v.DoVectorialChangedOnce();
  EXPECT_EQ(fired, 4);
  // Without a handler nothing fires, and the burst still counts as notified.
  v.OnVectorialChanged = nullptr;
  v.DoVectorialChanged();
  v.DoVectorialChangedOnce();
  // With no handler the flag is still set, so a later burst call would stay silent until the next
  // plain change.
  EXPECT_TRUE(v.ChangeNotified);
}

// The handler's writes go back to the caller through the references, and the grip arrives without
// its high bit.
TEST(VectViewEvents, MoveResizeShowsTheGripNumberAndTakesTheHandlersDisplacement) {
  VectShown<> shown;
  OpenVect& v = *shown.view;
  int32_t seenGrip = -1, seenObject = -1;
  v.OnObjectMoveResize = [&](TObject*, int32_t hobj, int32_t Grip, int32_t& Dx, int32_t& Dy) {
    seenObject = hobj;
    seenGrip = Grip;
    Dx += 10;
    Dy = 0;
  };
  int32_t dx = 4, dy = 5;
  // 0x80000003 carries the high bit; the handler expects to see only 3.
  v.DoObjectMoveResize(7, static_cast<int32_t>(0x80000003u), dx, dy);
  EXPECT_EQ(seenObject, 7);
  EXPECT_EQ(seenGrip, 3);
  // 4 plus the handler's 10 gives 14; the handler sets dy to 0.
  EXPECT_EQ(dx, 14);
  EXPECT_EQ(dy, 0);
}

// Counts the keys it gets.
class KeyCounter : public TPVVUserObject {
 public:
  // keys_ is not owned; the test's vector must outlive the object.
  explicit KeyCounter(std::vector<uint16_t>* keys) : keys_(keys) {}
  void KeyDown(uint16_t& Key, platform::TShiftState) override { keys_->push_back(Key); }

 private:
  std::vector<uint16_t>* keys_;
};

// sendEvent delivers synchronously, so the view has handled both events before Press returns.
void Press(QWidget* View, Qt::Key Key) {
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier);
  QApplication::sendEvent(View, &press);
  QApplication::sendEvent(View, &release);
}

// Only the first selected object decides: F2 opens the editor for a text or memo first in the
// selection, and Escape ends the editing in every case, even when none was open.
TEST(VectViewEvents, F2AndEscOpenAndCloseTheEditorOfATextObject) {
  VectShown<> shown;
  OpenVect& v = *shown.view;
  const int32_t box = v.AddObject(MakeObject(pvvkBox, 0, 0, 20, 20, 0, 0));
  const int32_t text = v.AddObject(MakeObject(pvvkText, 30, 30, 90, 50, 0, 0));
  const int32_t memo = v.AddObject(MakeObject(pvvkMemo, 30, 60, 90, 90, 0, 0));
  struct Case {
    std::vector<int32_t> selected;
    int32_t edited;  // EditedObject after F2, -1 none
  };
  // {box, text} opens nothing while {text, box} opens the text, which shows that only the first
  // selected object is looked at.
  const Case cases[] = {{{}, -1},         {{box}, -1},        {{text}, text},
                        {{memo}, memo},   {{box, text}, -1},  {{text, box}, text}};
  for (const Case& c : cases) {
    v.SelectionClear();
    for (const int32_t h : c.selected) v.SelectionAdd(h);
    // The counters are reset for each case, so each F2 must start at most once and each Escape
    // must end exactly once.
    v.starts = v.ends = 0;
    Press(&v, Qt::Key_F2);
    EXPECT_EQ(v.EditedObject, c.edited);
    EXPECT_EQ(v.starts, c.edited >= 0 ? 1 : 0);
    EXPECT_EQ(v.IsTextEditing(), c.edited >= 0);
    Press(&v, Qt::Key_Escape);
    EXPECT_EQ(v.EditedObject, -1);
    EXPECT_EQ(v.ends, 1);
  }
}

// The view's key handler runs first; the user object then gets the key only when it is the single
// selected object.
TEST(VectViewEvents, TheSingleSelectedUserObjectGetsTheKeysAfterTheView) {
  VectShown<> shown;
  OpenVect& v = *shown.view;
  std::vector<uint16_t> keys;
  TPVVObject user = MakeObject(pvvkUser, 0, 0, 20, 20, 0, 0);
  const int32_t h = v.AddObject(user);
  // The view's stored object owns the counter; the local copy user is not the object that receives
  // keys.
  v.GetObject(h)->UserObject.reset(std::make_unique<KeyCounter>(&keys));
  const int32_t other = v.AddObject(MakeObject(pvvkBox, 30, 30, 40, 40, 0, 0));
  std::vector<uint16_t> viewKeys;
  v.OnKeyDown = [&](TObject*, uint16_t& Key, platform::TShiftState) {
    viewKeys.push_back(Key);
    // While the view's handler runs for a key, the user object has not yet received that key, so
    // keys stays shorter than viewKeys.
    EXPECT_TRUE(keys.empty() || keys.size() < viewKeys.size());  // the view first
  };
  v.SelectObject(h);
  Press(&v, Qt::Key_A);
  EXPECT_EQ(keys, (std::vector<uint16_t>{'A'}));
  EXPECT_EQ(viewKeys, (std::vector<uint16_t>{'A'}));
  // Two selected: none of them gets it.
  v.SelectionAdd(other);
  Press(&v, Qt::Key_B);
  EXPECT_EQ(keys, (std::vector<uint16_t>{'A'}));
  // A box alone has no user object to give it to.
  v.SelectionClear();
  v.SelectionAdd(other);
  Press(&v, Qt::Key_C);
  EXPECT_EQ(keys, (std::vector<uint16_t>{'A'}));
  // The view's handler still saw all three keys, whatever the selection.
  EXPECT_EQ(viewKeys.size(), 3u);
}

TEST(VectViewEvents, TheViewAsksForTheArrowsAndTheCharacters) {
  // The dialog code is a fixed value, checked as it stands.
  EXPECT_EQ(TPictavoVect::WMGetDlgCode(), 129);
  VectShown<> shown;
  OpenVect& v = *shown.view;
  struct Case {
    uint16_t key;
    bool wanted;
  };
  const Case cases[] = {{platform::VK_LEFT, true},    {platform::VK_UP, true},
                        {platform::VK_RIGHT, true},   {platform::VK_DOWN, true},
                        {platform::VK_TAB, false},    {platform::VK_RETURN, false},
                        {platform::VK_ESCAPE, false}};
  // The four arrows are wanted on their own; Tab, Return and Escape are not, unless the
  // special-key handler claims them.
  for (const Case& c : cases)
    EXPECT_EQ(v.WantSpecialKey(c.key, platform::TShiftState{}), c.wanted) << c.key;
  // What the view's special-key event takes is taken too.
  v.OnSpecialKey = [](TObject*, int32_t, uint16_t, bool& Handled) {
    Handled = true;
  };
  EXPECT_TRUE(v.WantSpecialKey(platform::VK_TAB, platform::TShiftState{}));
}

// DoEnter hands the focus to the editor only while EditedObject is not -1.
TEST(VectViewEvents, TheFocusGoesToTheEditorWhileAnObjectIsEdited) {
  VectShown<> shown;
  OpenVect& v = *shown.view;
  v.DoEnter();
  EXPECT_EQ(v.focuses, 0);
  v.EditedObject = 0;
  v.DoEnter();
  EXPECT_EQ(v.focuses, 1);
}

}  // namespace
}  // namespace calmora

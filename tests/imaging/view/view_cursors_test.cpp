// The view's cursors: the 37 ids and their pictures' names, the cursor an owned view applies at
// its first paint, Shift switching the crosshairs to their adding forms, and a view without an
// owner leaving the pointer alone.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "imaging/view/view_cursors.h"
#include "platform/component.h"
#include "platform/cursor_table.h"
#include "platform/key_codes.h"
#include "tests/imaging/view/view_test_support.h"

namespace calmora {
namespace {

// A view with an owner (which frees it) inside a shown parent.
struct OwnedView {
  // Builds a 240 by 200 parent and a view that `owner` holds, bounded to 200 by 160 inside it. It
  // shows the parent, then gives the view a 50 by 40 24-bit bitmap and updates it, so every test
  // starts with a shown, owned view holding an image.
  OwnedView() {
    parent = std::make_unique<QWidget>();
    parent->resize(240, 200);
    // The view is handed to `owner`, which frees it in the destructor, so `view` is a plain
    // pointer that nothing else deletes.
    view = new TPictavoView(&owner);
    view->setParent(parent.get());
    view->SetBounds(0, 0, 200, 160);
    parent->show();
    view->GetPVBitmap()->Allocate(50, 40, pv24RGB);
    view->Update();
  }
  ~OwnedView() {
    // Detaching first means the parent widget, which its unique_ptr frees after this body, no
    // longer lists the view as a child when `owner` destroys it.
    view->setParent(nullptr);
    owner.DestroyComponents();
  }
  // Declared first, so of the three members it is destroyed last.
  platform::TComponent owner{nullptr};
  std::unique_ptr<QWidget> parent;
  TPictavoView* view;
};

// Checks that the platform table and the view's own lookup agree on all 37 ids, 1778 to 1814
// inclusive (1814 - 1778 + 1 = 37). The ids just outside that range must be unknown.
TEST(ViewCursorsTest, EveryViewStoresTheThirtySevenCursors) {
  const std::map<int16_t, std::string> expected = {
      {1778, "ZOOMMENO"}, {1779, "ZOOMPIU"}, {1780, "CROCE"},   {1781, "GOMMA"},
      {1782, "MANO"},     {1783, "PENNA"},   {1784, "CROCE1"},  {1785, "CROCE3"},
      {1786, "MOVE2"},    {1787, "MOVEY"},   {1788, "MOVE1"},   {1789, "MOVEX"},
      {1790, "MOVE"},     {1791, "CROCE3+"}, {1792, "CROCE3-"}, {1793, "CROCE2"},
      {1794, "CROCE2+"},  {1795, "CROCE2-"}, {1796, "CROCE2-"}, {1797, "1795"},
      {1798, "1796"},     {1799, "1797"},    {1800, "1798"},    {1801, "1799"},
      {1802, "1800"},     {1803, "1801"},    {1804, "1802"},    {1805, "1803"},
      {1806, "1803"},     {1807, "1805"},    {1808, "1806"},    {1809, "1807"},
      {1810, "1808"},     {1811, "ROT1"},    {1812, "ROT2"},    {1813, "ROT3"},
      {1814, "ROT4"},
  };
  // std::map drops a duplicate key from its initializer list, so a repeated id would leave fewer
  // than 37 entries and fail here first.
  ASSERT_EQ(expected.size(), 37u);
  test::ViewInParent v;
  for (const auto& [id, name] : expected) {
    EXPECT_TRUE(platform::HasScreenCursor(id)) << id;
    EXPECT_EQ(platform::ScreenCursorName(id), name) << id;
    EXPECT_EQ(ViewCursorResourceName(id), name) << id;
  }
  // The ids one below and one above the range.
  EXPECT_FALSE(platform::HasScreenCursor(1777));
  EXPECT_FALSE(platform::HasScreenCursor(1815));
  // No entry in the table above has the name "1804", and the resource lookup must not know that
  // name either.
  EXPECT_FALSE(platform::HasCursorResource("1804"));
}

TEST(ViewCursorsTest, AnOwnedViewAppliesItsCursorAtTheFirstPaint) {
  // Resets the shared system cursor so a value left by an earlier test cannot satisfy the check
  // that the first paint sets it to 1785.
  platform::SetSystemCursor(platform::crDefault);
  OwnedView o;
  EXPECT_EQ(o.view->DefaultCursor, platform::crDefault);
  EXPECT_EQ(platform::GetControlCursor(o.view), platform::crDefault);
  o.view->Paint();
  // The first paint clears the pending flag and applies 1785 to the view's fields, to its widget
  // and to the system pointer.
  EXPECT_FALSE(o.view->CursorPending);
  EXPECT_EQ(o.view->DefaultCursor, 1785);
  EXPECT_EQ(o.view->Cursor, 1785);
  EXPECT_EQ(platform::GetControlCursor(o.view), 1785);
  EXPECT_EQ(platform::GetSystemCursor(), 1785);
  // Later paints leave an interaction cursor alone.
  o.view->SetInteractionCursor(1782);
  o.view->Paint();
  EXPECT_EQ(platform::GetControlCursor(o.view), 1782);
  EXPECT_EQ(o.view->DefaultCursor, 1785);
  // Restoring goes back to DefaultCursor, which the interaction cursor never changed.
  o.view->RestoreCursor();
  EXPECT_EQ(platform::GetControlCursor(o.view), 1785);
  EXPECT_EQ(o.view->Cursor, 1785);
}

// For each pair, "CROCE3" 1785 goes to "CROCE3+" 1791 and "CROCE2" 1793 goes to "CROCE2+" 1794.
// Pressing Shift shows the adding form everywhere while DefaultCursor keeps the plain one, and
// releasing Shift brings the plain one back.
TEST(ViewCursorsTest, ShiftSwitchesTheCrosshairsAndReleasingRestores) {
  struct Case {
    int16_t plain, adding;
  };
  // Each pair gets a fresh view, so nothing from the previous pair carries over.
  for (const Case c : {Case{1785, 1791}, Case{1793, 1794}}) {
    OwnedView o;
    // Painting first clears CursorPending, so the cursor set next is the one in force.
    o.view->Paint();
    o.view->SetCursor(c.plain);
    QTest::keyPress(o.view, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(o.view->Cursor, c.adding);
    EXPECT_EQ(platform::GetControlCursor(o.view), c.adding);
    EXPECT_EQ(platform::GetSystemCursor(), c.adding);
    EXPECT_EQ(o.view->DefaultCursor, c.plain);
    QTest::keyRelease(o.view, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(o.view->Cursor, c.plain);
    EXPECT_EQ(platform::GetControlCursor(o.view), c.plain);
  }
}

// Only the crosshairs have adding forms: "MANO" 1782 stays the same through both the press and the
// release.
TEST(ViewCursorsTest, ShiftLeavesOtherCursorsAlone) {
  OwnedView o;
  o.view->Paint();
  o.view->SetCursor(1782);
  QTest::keyPress(o.view, Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_EQ(o.view->Cursor, 1782);
  QTest::keyRelease(o.view, Qt::Key_Shift, Qt::NoModifier);
  EXPECT_EQ(o.view->Cursor, 1782);
}

// The move and grip cursors a hover over a selection shows go when the selection goes, whether
// a key handler or a caller removes it.
TEST(ViewCursorsTest, DeselectBringsBackTheDefaultCursor) {
  // The five "MOVE" ids from the table.
  const int16_t shown[] = {1790, 1786, 1787, 1788, 1789};
  // Each of the 10 runs removes the selection either directly or through Escape, which the handler
  // below turns into Deselect.
  for (const bool byKey : {false, true}) {
    for (const int16_t cursor : shown) {
      SCOPED_TRACE(std::string(byKey ? "Esc " : "Deselect ") + std::to_string(cursor));
      OwnedView o;
      o.view->Paint();
      o.view->SetCursor(1785);
      // Every key except Escape passes through untouched. Escape deselects and is marked handled.
      o.view->OnSpecialKey = [&](TObject*, int32_t Key, uint16_t, bool& Handled) {
        if (Key != platform::VK_ESCAPE) return;
        o.view->Deselect();
        Handled = true;
      };
      o.view->SelectionBase = pvsbBitmap;
      o.view->Select(10, 10, 40, 30, 0);
      ASSERT_TRUE(o.view->Selected);
      // Shows a move cursor the way a hover over the selection would.
      o.view->SetInteractionCursor(cursor);
      if (byKey)
        QTest::keyClick(o.view, Qt::Key_Escape);
      else
        o.view->Deselect();
      EXPECT_FALSE(o.view->Selected);
      // The cursor returns to the 1785 set above, not to the move cursor.
      EXPECT_EQ(o.view->Cursor, 1785);
      EXPECT_EQ(platform::GetControlCursor(o.view), 1785);
      EXPECT_EQ(platform::GetSystemCursor(), 1785);
    }
  }
}

// A view without an owner updates its own Cursor field, but CursorPending stays set and neither
// its widget nor the system pointer ever changes.
TEST(ViewCursorsTest, AViewWithoutOwnerNeverChangesTheCursor) {
  constexpr int16_t kElsewhere = 1812;
  // 1812 differs from every value the view would apply here, so any write to the system pointer
  // would show.
  platform::SetSystemCursor(kElsewhere);
  test::ViewInParent v;
  v.SetImage(50, 40);
  v.view->Paint();
  v.view->SetInteractionCursor(1782);
  QTest::keyPress(v.view, Qt::Key_Shift, Qt::ShiftModifier);
  QTest::keyRelease(v.view, Qt::Key_Shift, Qt::NoModifier);
  v.view->RestoreCursor();
  v.view->Paint();
  EXPECT_EQ(v.view->Cursor, 1785);
  EXPECT_TRUE(v.view->CursorPending);
  EXPECT_EQ(v.view->DefaultCursor, platform::crDefault);
  EXPECT_EQ(platform::GetControlCursor(v.view), platform::crDefault);
  EXPECT_EQ(platform::GetSystemCursor(), kElsewhere);
}

}  // namespace
}  // namespace calmora

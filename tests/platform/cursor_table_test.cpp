// The screen's cursor table and the pointer: resources loaded under ids, the id a control
// shows, and the pointer's position on the screen and in a control.
#include <gtest/gtest.h>

#include <QCursor>
#include <QWidget>
#include <memory>

#include "platform/cursor_table.h"
#include "platform/custom_control.h"

namespace calmora::platform {
namespace {

// A 4 by 4 picture given as text rows, with its hot spot at x 1, y 2, which the control's bitmap
// cursor reports later.
TCursorResource Picture() {
  return TCursorResource{{"....", ".XX.", ".oX.", "...."}, 1, 2};
}

TEST(CursorTableTest, LoadsResourcesByNameUnderIds) {
  RegisterCursorResource("TESTPICTURE", Picture());
  EXPECT_TRUE(HasCursorResource("TESTPICTURE"));
  // An unregistered resource name fails to load and leaves the id without a cursor.
  EXPECT_FALSE(LoadScreenCursor(2001, "NOSUCHPICTURE"));
  EXPECT_FALSE(HasScreenCursor(2001));
  EXPECT_TRUE(LoadScreenCursor(2001, "TESTPICTURE"));
  // One resource can back several ids, and an id never loaded has an empty name.
  EXPECT_TRUE(LoadScreenCursor(2002, "TESTPICTURE"));
  EXPECT_EQ(ScreenCursorName(2001), "TESTPICTURE");
  EXPECT_EQ(ScreenCursorName(2002), "TESTPICTURE");
  EXPECT_EQ(ScreenCursorName(2003), "");
}

TEST(CursorTableTest, AControlShowsTheCursorOfItsId) {
  RegisterCursorResource("TESTPICTURE", Picture());
  LoadScreenCursor(2001, "TESTPICTURE");
  TCustomControl control(nullptr);
  // A control never given an id reports crDefault.
  EXPECT_EQ(GetControlCursor(&control), crDefault);
  SetControlCursor(&control, 2001);
  EXPECT_EQ(GetControlCursor(&control), 2001);
  EXPECT_EQ(control.cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(control.cursor().hotSpot(), QPoint(1, 2));
  // A built-in id such as crCross maps to the toolkit's own shape rather than a bitmap.
  SetControlCursor(&control, crCross);
  EXPECT_EQ(control.cursor().shape(), Qt::CrossCursor);
  SetSystemCursor(2001);
  EXPECT_EQ(GetSystemCursor(), 2001);
}

TEST(CursorTableTest, PointerPositionOnTheScreenAndInAControl) {
  QWidget parent;
  parent.resize(200, 150);
  // setParent hands the control to the parent widget, which deletes it, so this new needs no
  // delete.
  auto* control = new TCustomControl(nullptr);
  control->setParent(&parent);
  control->SetBounds(20, 30, 100, 80);
  parent.show();
  const QPoint origin = control->mapToGlobal(QPoint(0, 0));
  QCursor::setPos(origin + QPoint(15, 9));
  int32_t x = 0, y = 0;
  GetCursorPos(x, y);
  EXPECT_EQ(x, origin.x() + 15);
  EXPECT_EQ(y, origin.y() + 9);
  ScreenToClient(control, x, y);
  const int32_t frame = control->GetFrameWidth();
  // Client coordinates start inside the control's frame, so the 15, 9 offset from the outer origin
  // shrinks by the frame width on each axis.
  EXPECT_EQ(x, 15 - frame);
  EXPECT_EQ(y, 9 - frame);
}

}  // namespace
}  // namespace calmora::platform

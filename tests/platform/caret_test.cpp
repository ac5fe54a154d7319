// The system caret: shown as inverted pixels of a control's client bitmap, blinking on its
// timer, and leaving the pixels as they were when hidden or destroyed.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/canvas.h"
#include "platform/caret.h"
#include "platform/custom_control.h"
#include "platform/repeating_timer.h"
#include "tests/support/qt_test_app.h"

namespace calmora::platform {
namespace {

// The test reads the caret through CaretState() and drives blinking by calling Tick() on
// CaretBlinkTimer() itself, so no real timer has to fire.
TEST(CaretTest, InvertsItsRectangleAndBlinks) {
  TCustomControl control(nullptr);
  control.SetBounds(0, 0, 40, 30);
  control.show();
  TCanvas& canvas = *control.GetCanvas();
  canvas.Brush.Color = 0x102030;
  canvas.FillRect(0, 0, 40, 30);
  const uint32_t background = canvas.GetPixel(5, 5);
  // The caret's colour has every bit of the 24-bit value flipped: if GetPixel returns the filled
  // 0x102030 unchanged, the caret shows 0xEFDFCF.
  const uint32_t inverted = ~background & 0xFFFFFF;

  CreateCaret(&control, 0, 10);
  SetCaretPos(5, 4);
  EXPECT_EQ(CaretState().Width, 1) << "width 0 is the system's 1 pixel";
  EXPECT_EQ(canvas.GetPixel(5, 5), background) << "a new caret is hidden";
  ShowCaret(&control);
  // A caret 10 high placed at y 4 covers rows 4 through 13, so rows 3 and 14 and column 6 must
  // keep the background.
  for (int y = 4; y < 14; ++y) EXPECT_EQ(canvas.GetPixel(5, y), inverted) << y;
  EXPECT_EQ(canvas.GetPixel(6, 5), background);
  EXPECT_EQ(canvas.GetPixel(5, 14), background);
  EXPECT_EQ(canvas.GetPixel(5, 3), background);
  EXPECT_TRUE(CaretBlinkTimer().GetEnabled());
  EXPECT_EQ(CaretBlinkTimer().GetInterval(), kCaretBlinkTime);

  // Each tick flips the caret's pixels: the first hides it, the second shows it again.
  CaretBlinkTimer().Tick();
  EXPECT_EQ(canvas.GetPixel(5, 5), background);
  CaretBlinkTimer().Tick();
  EXPECT_EQ(canvas.GetPixel(5, 5), inverted);

  // Moving a shown caret takes its pixels along.
  SetCaretPos(20, 4);
  EXPECT_EQ(canvas.GetPixel(5, 5), background);
  EXPECT_EQ(canvas.GetPixel(20, 5), inverted);

  HideCaret(&control);
  EXPECT_EQ(canvas.GetPixel(20, 5), background);
  EXPECT_FALSE(CaretBlinkTimer().GetEnabled());
  ShowCaret(&control);
  // Destroying a shown caret puts its pixels back before the owner is cleared.
  DestroyCaret();
  EXPECT_EQ(canvas.GetPixel(20, 5), background);
  EXPECT_EQ(CaretState().Owner, nullptr);
}

TEST(CaretTest, OnlyItsOwnerShowsOrDestroysIt) {
  TCustomControl a(nullptr), b(nullptr);
  a.SetBounds(0, 0, 10, 10);
  b.SetBounds(0, 0, 10, 10);
  CreateCaret(&a, 2, 5);
  // A control that does not own the caret cannot show it, and DestroyCaretOf removes the caret
  // only for the control that owns it.
  ShowCaret(&b);
  EXPECT_FALSE(CaretState().Shown);
  DestroyCaretOf(&b);
  EXPECT_EQ(CaretState().Owner, &a);
  DestroyCaretOf(&a);
  EXPECT_EQ(CaretState().Owner, nullptr);
}

}  // namespace
}  // namespace calmora::platform

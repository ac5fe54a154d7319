// The view under real toolkit events: special keys through OnSpecialKey before the focus chain,
// double clicks, the bar's thumb dragged with the mouse, drawing on its canvas that survives
// events which invalidate nothing, and a rectangle it invalidates repainted alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <vector>

#include "imaging/view/pictavo_view.h"
#include "platform/canvas.h"
#include "platform/key_codes.h"
#include "platform/scroll_bars.h"
#include "tests/imaging/view/view_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using platform::TShiftState;
using test::ViewInParent;

// Lets the shown window settle: its first paints are done.
void Settle() { test::ProcessEventsUntil([] { return false; }, 30); }

// Ctrl+Tab goes to OnSpecialKey first. While the handler reports it handled, the view keeps focus
// and OnKeyDown still sees the key. Once it declines, the plain Tab skips OnKeyDown and moves
// focus to the neighbour.
TEST(ViewInputTest, SpecialKeysGoToOnSpecialKeyBeforeTheFocusChain) {
  ViewInParent host(200, 150);
  // Placed right of the 200-wide view and able to take focus, so Tab has somewhere to move focus
  // to.
  auto* neighbour = new QWidget(host.parent.get());
  neighbour->setGeometry(205, 0, 30, 30);
  neighbour->setFocusPolicy(Qt::StrongFocus);
  neighbour->show();
  host.view->setFocusPolicy(Qt::StrongFocus);
  host.view->SetFocus();
  ASSERT_EQ(host.parent->focusWidget(), host.view);

  std::vector<int32_t> asked;
  std::vector<uint16_t> shifts;
  // Captured by reference, so setting it false later changes what the handler reports.
  bool take = true;
  host.view->OnSpecialKey = [&](TObject* sender, int32_t key, uint16_t shift, bool& handled) {
    EXPECT_EQ(sender, host.view);
    asked.push_back(key);
    shifts.push_back(shift);
    handled = take;
  };
  std::vector<uint16_t> downs;
  host.view->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { downs.push_back(key); };

  QTest::keyPress(host.view, Qt::Key_Tab, Qt::ControlModifier);
  // Control is not asked about; only Tab reaches OnSpecialKey.
  EXPECT_EQ(asked, (std::vector<int32_t>{platform::VK_TAB}));
  TShiftState ctrl;
  ctrl.Include(platform::ssCtrl);
  EXPECT_EQ(shifts, (std::vector<uint16_t>{ctrl.Bits}));
  // The test's Ctrl goes down first.
  EXPECT_EQ(downs, (std::vector<uint16_t>{platform::VK_CONTROL, platform::VK_TAB}));
  EXPECT_EQ(host.parent->focusWidget(), host.view);
  // Releases Ctrl so the next Tab carries no modifier.
  QTest::keyRelease(host.view, Qt::Key_Control);

  take = false;
  downs.clear();
  QTest::keyPress(host.view, Qt::Key_Tab);
  // The handler is still asked, but it declines this time.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(downs.empty());
  // The declined Tab follows the focus chain, and OnKeyDown never sees it.
  EXPECT_EQ(host.parent->focusWidget(), neighbour);
}

TEST(ViewInputTest, DoubleClickReachesMouseDownWithDouble) {
  ViewInParent host(200, 150, true);
  host.SetImage(50, 50);
  // Waits for the first paints to finish before clicking.
  Settle();
  int doubleClicks = 0;
  std::vector<TShiftState> downs;
  std::vector<std::pair<int32_t, int32_t>> places;
  host.view->OnDblClick = [&](TObject*) { ++doubleClicks; };
  host.view->OnMouseDown = [&](TObject*, platform::TMouseButton button, TShiftState shift,
                               int32_t x, int32_t y) {
    EXPECT_EQ(button, platform::mbLeft);
    downs.push_back(shift);
    places.emplace_back(x, y);
  };
  // The double click is sent to the window at (30, 40) in window coordinates, so it is routed like
  // a real one. It produces one OnDblClick and two downs.
  QTest::mouseDClick(host.parent->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40),
                     500);
  EXPECT_EQ(doubleClicks, 1);
  ASSERT_EQ(downs.size(), 2u);
  // The first press of the pair is a plain down.
  EXPECT_FALSE(downs[0].Contains(platform::ssDouble));
  EXPECT_TRUE(downs[1].Contains(platform::ssDouble));
  EXPECT_TRUE(downs[1].Contains(platform::ssLeft));
  // Client coordinates: inside the 2-pixel frame.
  EXPECT_EQ(places[1], std::make_pair(28, 38));
}

TEST(ViewInputTest, DraggingTheThumbScrolls) {
  ViewInParent host(200, 200);
  host.SetImage(2000, 2000);
  // With tracking on, the origin follows the thumb while it is dragged, not only when it is
  // released.
  host.view->VScrollBarParams->Tracking = true;
  Settle();
  QScrollBar* bar = host.view->ScrollBarWidget(platform::SB_VERT);
  ASSERT_TRUE(bar->isVisible());
  // Fills the style option from the bar's own range, position and steps, so the style computes the
  // same thumb rectangle the bar draws.
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_All;
  option.orientation = Qt::Vertical;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  const QRect thumb =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
  ASSERT_FALSE(thumb.isEmpty());
  const QPoint grip = thumb.center();
  // Grabs the thumb at its centre and drags it 40 pixels down.
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grip);
  QTest::mouseMove(bar, grip + QPoint(0, 40));
  const int32_t tracked = host.view->ViewY;
  EXPECT_GT(tracked, 0);  // tracking: the origin follows the thumb
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 40));
  // The release may leave the origin at most one below the tracked value, never back near 0.
  EXPECT_GE(host.view->ViewY, tracked - 1);
  EXPECT_EQ(bar->value(), platform::GetScrollPos(host.view, platform::SB_VERT));
  EXPECT_EQ(host.view->ViewX, 0);
}

// OnMouseWheel gets the -120 delta and marks it handled. OnMouseWheelDown is then not called, yet
// the view still scrolls down.
TEST(ViewInputTest, WheelFiresTheToolkitsEventsThenScrolls) {
  ViewInParent host(200, 200);
  host.SetImage(100, 2000);
  int wheels = 0;
  int downs = 0;
  host.view->OnMouseWheel = [&](TObject*, TShiftState, int32_t delta, int32_t, int32_t,
                                bool& handled) {
    EXPECT_EQ(delta, -120);
    ++wheels;
    handled = true;  // the view scrolls all the same
  };
  host.view->OnMouseWheelDown = [&](TObject*, TShiftState, int32_t, int32_t, bool&) { ++downs; };
  const QPointF at(50, 60);
  // An angle delta of (0, -120) is one notch down in Qt's eighths of a degree. The pixel delta is
  // empty.
  QWheelEvent wheel(at, host.view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // sendEvent delivers the event at once, so the checks can follow directly.
  QApplication::sendEvent(host.view, &wheel);
  EXPECT_EQ(wheels, 1);
  EXPECT_EQ(downs, 0);
  EXPECT_GT(host.view->ViewY, 0);
}

// What is drawn on the view's canvas outside a paint (ants, hints) stays until something asks
// for a repaint of that area.
TEST(ViewInputTest, CanvasDrawingSurvivesEventsWithoutAPaint) {
  ViewInParent host(200, 150);
  host.SetImage(60, 60);
  Settle();
  int paints = 0;
  host.view->OnPaint = [&](TObject*) { ++paints; };
  platform::TCanvas* canvas = host.view->GetCanvas();
  const uint32_t before = canvas->GetPixel(10, 10);
  // Not mode inverts whatever the pen covers, so the pixel at (10, 10) on the line from (5, 10) to
  // (40, 10) must change.
  canvas->Pen.Mode = platform::pmNot;
  canvas->MoveTo(5, 10);
  canvas->LineTo(40, 10);
  const uint32_t marked = canvas->GetPixel(10, 10);
  ASSERT_NE(marked, before);
  // A mouse move, a key and even an explicit repaint of the parent invalidate nothing in the view.
  // OnPaint must not fire and the line must survive.
  QTest::mouseMove(host.parent->windowHandle(), QPoint(20, 20));
  QTest::keyClick(host.view, Qt::Key_A);
  host.parent->repaint();
  const QImage shot = host.parent->grab().toImage();
  Settle();
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(canvas->GetPixel(10, 10), marked);
  // The grabbed pixel is compared with the canvas value after swapping its low byte and third byte
  // and masking off alpha. For example, 0x00332211 becomes 0x112233.
  EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFFu,
            ((marked & 0xFF) << 16) | (marked & 0xFF00) | ((marked >> 16) & 0xFF));
  // NOT twice restores.
  canvas->MoveTo(5, 10);
  canvas->LineTo(40, 10);
  EXPECT_EQ(canvas->GetPixel(10, 10), before);
}

// Only the invalidated 20 by 10 strip at the top is repainted. It holds (30, 3), which returns to
// the background, while (3, 3) outside it keeps its green.
TEST(ViewInputTest, AnInvalidatedRectangleIsRepaintedAlone) {
  ViewInParent host(200, 150);
  host.view->SetBackground(0x203040);
  host.SetImage(60, 60);
  Settle();
  int paints = 0;
  host.view->OnPaint = [&](TObject*) { ++paints; };
  platform::TCanvas* canvas = host.view->GetCanvas();
  canvas->SetPixel(3, 3, 0x00FF00);
  canvas->SetPixel(30, 3, 0x00FF00);
  // Clears the flag so the next check proves InvalidateViewRect sets it.
  host.view->BackBufferDirty = false;
  host.view->InvalidateViewRect(TRect{20, 0, 40, 10});
  EXPECT_TRUE(host.view->BackBufferDirty);
  // Waits until OnPaint actually fires.
  EXPECT_TRUE(test::ProcessEventsUntil([&] { return paints > 0; }));
  EXPECT_EQ(canvas->GetPixel(30, 3), 0x203040u);  // repainted: the background again
  EXPECT_EQ(canvas->GetPixel(3, 3), 0x00FF00u);   // outside the rectangle: left alone
}

}  // namespace
}  // namespace calmora

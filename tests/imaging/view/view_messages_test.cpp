// What reaches the view as messages: the I/O notifications posted to it, the media-graph ones
// only with a connected object, an asynchronous load through its own I/O component finishing
// once, and the bar widgets and the wheel driven as a user drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/acquisition/media_graph.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/io/pictavo_io_types.h"
#include "imaging/view/pictavo_view.h"
#include "platform/control_messages.h"
#include "platform/posted_messages.h"
#include "platform/scroll_bars.h"
#include "tests/imaging/view/view_test_support.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

using test::ViewInParent;

class CountingView : public TPictavoView {
 public:
  CountingView() : TPictavoView(nullptr) {}
  void Update() override {
    ++updates;
    TPictavoView::Update();
  }
  int updates = 0;
};

TEST(ViewMessagesTest, IONotifications) {
  QWidget parent;
  auto* view = new CountingView;
  view->setParent(&parent);
  std::vector<std::string> events;
  view->SetOnProgress([&](TObject* sender, int percent) {
    EXPECT_EQ(sender, view);
    events.push_back("progress " + std::to_string(percent));
  });
  view->SetOnFinishWork([&](TObject* sender) {
    EXPECT_EQ(sender, view);
    events.push_back("finish");
  });
  view->updates = 0;
  platform::PostMessageTo(view, PVM_IOPROGRESS, 42, 0);
  platform::PostMessageTo(view, PVM_IOFINISHWORK, 0, 0);
  platform::PostMessageTo(view, PVM_IOUPDATE, 0, 0);
  EXPECT_TRUE(events.empty());  // posted, not sent
  QCoreApplication::sendPostedEvents(view);
  EXPECT_EQ(events, (std::vector<std::string>{"progress 42", "finish"}));
  EXPECT_EQ(view->updates, 1);
}

TEST(ViewMessagesTest, MediaNotificationsNeedAConnectedObject) {
  ViewInParent host;
  int frames = 0;
  int mediaEvents = 0;
  host.view->OnDShowNewFrame = [&](TObject*) { ++frames; };
  host.view->OnDShowEvent = [&](TObject*) { ++mediaEvents; };
  TPVDirectShow media;
  ASSERT_FALSE(media.Connected());
  host.view->HandlePostedMessage(PVM_DSNEWFRAME, 0, 0);
  host.view->HandlePostedMessage(PVM_DSNEWFRAME, 0, reinterpret_cast<intptr_t>(&media));
  host.view->HandlePostedMessage(PVM_DSEVENT, 0, 0);
  host.view->HandlePostedMessage(PVM_DSEVENT, 0, reinterpret_cast<intptr_t>(&media));
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(mediaEvents, 0);
  EXPECT_TRUE(media.AcceptNextFrame);
  // Connected: one event each; no new frame is taken while the view handles one.
  media.Graph = std::make_unique<TObject>();
  bool acceptedDuring = true;
  host.view->OnDShowNewFrame = [&](TObject*) {
    ++frames;
    acceptedDuring = media.AcceptNextFrame;
  };
  platform::PostMessageTo(host.view, PVM_DSNEWFRAME, 0, reinterpret_cast<intptr_t>(&media));
  platform::PostMessageTo(host.view, PVM_DSEVENT, 0, reinterpret_cast<intptr_t>(&media));
  QCoreApplication::sendPostedEvents(host.view);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(mediaEvents, 1);
  EXPECT_FALSE(acceptedDuring);
  EXPECT_TRUE(media.AcceptNextFrame);
  media.Graph.reset();
}

TEST(ViewMessagesTest, AsynchronousLoadFinishesOnce) {
  test::ScratchFolder folder("calmora-view");
  const std::string path = folder.File("seven.bmp");
  {
    TPVBitmap picture(7, 5, pv24RGB);
    picture.Fill(0x0000FF);
    TPictavoIO writer(nullptr);
    writer.SetAttachedBitmap(&picture);
    writer.SaveToFileBMP(std::u16string(path.begin(), path.end()));
  }
  ViewInParent host;
  int finished = 0;
  host.view->SetOnFinishWork([&](TObject*) { ++finished; });
  TPictavoIO* io = host.view->GetIO();
  EXPECT_EQ(io, host.view->GetIO());
  EXPECT_EQ(io->GetAttachedPictavo(), host.view);
  io->SetAsyncModeForTests(true);
  // The events of the view's first show are handled before the worker starts: handled while
  // the worker allocates the view's device bitmap, they made that allocation fail now and then.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  io->LoadFromFileBMP(std::u16string(path.begin(), path.end()));
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return finished > 0; }));
  io->WaitThreads(false);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(host.view->ImageWidth, 7);
  EXPECT_EQ(host.view->ImageHeight, 5);
}

TEST(ViewMessagesTest, BarWidgetsMoveTheOriginOnly) {
  ViewInParent host(200, 200);
  host.SetImage(2000, 2000);
  QScrollBar* across = host.view->ScrollBarWidget(platform::SB_HORZ);
  ASSERT_TRUE(across->isVisible());
  across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(host.view->ViewX, 1);
  across->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(host.view->ViewX, 1 + host.view->GetViewWidth());
  // The widget shows the control's position, not its own idea of a step.
  EXPECT_EQ(across->sliderPosition(), platform::GetScrollPos(host.view, platform::SB_HORZ));
  across->triggerAction(QAbstractSlider::SliderToMaximum);
  int32_t maxX = 0;
  int32_t maxY = 0;
  host.view->GetMaxViewXY(maxX, maxY);
  EXPECT_EQ(host.view->ViewX, maxX);
  // Dragging the thumb.
  across->setSliderDown(true);
  across->setSliderPosition(20000);
  EXPECT_EQ(host.view->ViewX, static_cast<int32_t>(std::nearbyint(20000 * host.view->HScrollScale)));
  across->setSliderDown(false);
}

TEST(ViewMessagesTest, ArrowClickScrollsOneLine) {
  ViewInParent host(200, 200);
  host.SetImage(2000, 2000);
  host.view->SetZoom(400);
  host.view->SetViewXY(0, 0);
  QScrollBar* down = host.view->ScrollBarWidget(platform::SB_VERT);
  // The lower arrow sits at the bottom end of the bar.
  QTest::mouseClick(down, Qt::LeftButton, Qt::NoModifier, QPoint(down->width() / 2, down->height() - 3));
  EXPECT_EQ(host.view->ViewY, 4);
}

TEST(ViewMessagesTest, WheelEventZoomsAtTheClientPosition) {
  ViewInParent host(200, 200, true);
  host.SetImage(100, 100);
  host.view->MouseWheelParams->ZoomAtMouse = true;
  const QPointF at(50, 60);
  QWheelEvent wheel(at, host.view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(host.view, &wheel);
  EXPECT_DOUBLE_EQ(host.view->ZoomX, 108);
}

}  // namespace
}  // namespace calmora

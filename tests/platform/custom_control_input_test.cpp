// The custom control's paints and input from real toolkit events: Paint only for an invalid
// region and clipped to it, mouse calls in client coordinates with the mouse kept from press to
// release, double clicks, key codes, 8-bit characters, special keys before the focus chain,
// focus and posted messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/custom_control.h"
#include "platform/posted_messages.h"
#include "tests/support/qt_test_app.h"

namespace calmora::platform {
namespace {

std::string ShiftText(TShiftState shift) {
  std::string text;
  const char* names[] = {"Shift", "Alt", "Ctrl", "Left", "Right", "Middle", "Double"};
  for (int flag = ssShift; flag <= ssDouble; ++flag)
    if (shift.Contains(static_cast<TShiftFlag>(flag))) text += std::string("+") + names[flag];
  return text;
}

const char* ButtonText(TMouseButton button) {
  return button == mbLeft ? "L" : button == mbRight ? "R" : "M";
}

// Logs every call it gets; Paint records the canvas's clip rectangle and fills the client.
class Probe : public TCustomControl {
 public:
  explicit Probe(bool framed = false) : TCustomControl(nullptr), framed_(framed) {}

  std::vector<std::string> log;
  std::vector<TRegionRect> clips;
  bool wantSpecial = false;
  uint32_t paintColor = 0x0000FF;

  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& entry : log) n += entry.rfind(prefix, 0) == 0;
    return n;
  }

 protected:
  void CreateParams(TCreateParams& params) override {
    params = TCreateParams{};
    if (framed_) params.ExStyle = WS_EX_CLIENTEDGE;
  }
  void Paint() override {
    TCanvas* canvas = GetCanvas();
    clips.push_back(canvas->ClipRect());
    canvas->Brush.Color = paintColor;
    canvas->FillRect(0, 0, GetClientWidth(), GetClientHeight());
    log.push_back("paint");
  }
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    log.push_back(std::string("down ") + ButtonText(button) + ShiftText(shift) + " " +
                  std::to_string(x) + "," + std::to_string(y));
    TCustomControl::MouseDown(button, shift, x, y);
  }
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override {
    log.push_back("move" + ShiftText(shift) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    log.push_back(std::string("up ") + ButtonText(button) + ShiftText(shift) + " " +
                  std::to_string(x) + "," + std::to_string(y));
  }
  void Click() override { log.push_back("click"); }
  void DblClick() override { log.push_back("dblclick"); }
  void KeyDown(uint16_t& key, TShiftState shift) override {
    log.push_back("keydown " + std::to_string(key) + ShiftText(shift));
    TCustomControl::KeyDown(key, shift);
  }
  void KeyUp(uint16_t& key, TShiftState shift) override {
    log.push_back("keyup " + std::to_string(key) + ShiftText(shift));
  }
  void KeyPress(char& key) override {
    log.push_back("char " + std::to_string(static_cast<uint8_t>(key)));
  }
  bool WantSpecialKey(uint16_t key, TShiftState) override {
    log.push_back("want " + std::to_string(key));
    return wantSpecial;
  }
  void PostedMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override {
    log.push_back("message " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                  std::to_string(lParam));
  }

 private:
  bool framed_;
};

// Handles the key message itself around the whole key handling, and logs both ends of it.
class KeyMessageProbe : public Probe {
 protected:
  void WMKeyDown(uint16_t& key, TShiftState shift) override {
    log.push_back("message " + std::to_string(key));
    Probe::WMKeyDown(key, shift);
    log.push_back("after " + std::to_string(key));
  }
};

// A shown window holding the probe (at 20, 20) and a focusable neighbour (at 150, 20).
struct Host {
  explicit Host(bool framed = false) {
    window.setGeometry(0, 0, 260, 160);
    probe = new Probe(framed);
    probe->setParent(&window);
    probe->SetBounds(20, 20, 100, 80);
    neighbour = new QWidget(&window);
    neighbour->setGeometry(150, 20, 60, 60);
    neighbour->setFocusPolicy(Qt::StrongFocus);
    probe->setFocusPolicy(Qt::StrongFocus);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::ProcessEventsUntil([] { return false; }, 30);
    probe->log.clear();
    probe->clips.clear();
  }
  QWindow* Handle() { return window.windowHandle(); }

  QWidget window;
  Probe* probe;
  QWidget* neighbour;
};

TEST(CustomControlInputTest, PaintRunsOnlyForTheInvalidRegionClippedToIt) {
  Host host;
  Probe& probe = *host.probe;
  TCanvas* canvas = probe.GetCanvas();
  // Something drawn outside Paint, as ants or a hint are.
  canvas->SetPixel(1, 1, 0x00FF00);
  canvas->SetPixel(50, 40, 0x00FF00);
  test::ProcessEventsUntil([] { return false; }, 30);
  EXPECT_EQ(probe.Count("paint"), 0);

  probe.paintColor = 0xFF0000;
  probe.InvalidateRect(40, 30, 60, 50);
  probe.InvalidateRect(45, 35, 70, 45);
  EXPECT_TRUE(test::ProcessEventsUntil([&] { return probe.Count("paint") == 1; }));
  ASSERT_EQ(probe.clips.size(), 1u);
  EXPECT_EQ(probe.clips[0], (TRegionRect{40, 30, 70, 50}));
  // Paint filled the whole client, but only the invalid pixels changed.
  EXPECT_EQ(canvas->GetPixel(50, 40), 0xFF0000u);
  EXPECT_EQ(canvas->GetPixel(65, 40), 0xFF0000u);
  EXPECT_EQ(canvas->GetPixel(65, 48), 0x0000FFu);  // the corner the union does not cover
  EXPECT_EQ(canvas->GetPixel(1, 1), 0x00FF00u);
  // The window shows the bitmap as it is.
  const QImage shot = host.window.grab().toImage();
  EXPECT_EQ(shot.pixelColor(20 + 1, 20 + 1), QColor(0, 255, 0));
  EXPECT_EQ(shot.pixelColor(20 + 50, 20 + 40), QColor(0, 0, 255));
  EXPECT_EQ(probe.Count("paint"), 1);
  EXPECT_FALSE(canvas->GetClipRegion());  // the clip lasts as long as Paint
}

TEST(CustomControlInputTest, ShowResizeAndFrameInvalidateEverything) {
  Host host;
  Probe& probe = *host.probe;
  probe.SetBounds(20, 20, 90, 70);
  EXPECT_TRUE(test::ProcessEventsUntil([&] { return probe.Count("paint") >= 1; }));
  EXPECT_EQ(probe.clips.back(), (TRegionRect{0, 0, 90, 70}));
  probe.Invalidate();
  probe.Update();
  EXPECT_EQ(probe.clips.back(), (TRegionRect{0, 0, 90, 70}));
  probe.hide();
  probe.show();
  EXPECT_TRUE(probe.GetInvalidRegion().Contains(89, 69));
  probe.Update();
  EXPECT_TRUE(probe.GetInvalidRegion().IsEmpty());
}

TEST(CustomControlInputTest, MouseInClientCoordinatesKeptFromPressToRelease) {
  Host host(true);  // a 2-pixel frame
  Probe& probe = *host.probe;
  QWindow* window = host.Handle();
  QTest::mouseMove(window, QPoint(30, 30));
  EXPECT_TRUE(test::ProcessEventsUntil([&] { return probe.Count("move") > 0; }));
  EXPECT_EQ(probe.log.back(), "move 8,8");
  probe.log.clear();
  QTest::mousePress(window, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 50));
  QTest::mouseMove(window, QPoint(170, 10));  // over the neighbour, then above the window's top
  QTest::mouseRelease(window, Qt::LeftButton, Qt::ShiftModifier, QPoint(170, 10));
  // The pointer's move to the press comes first, as on the platform.
  const std::vector<std::string> expected = {"move+Shift 18,28", "down L+Shift+Left 18,28",
                                             "move+Left 148,-12", "up L+Shift 148,-12"};
  EXPECT_EQ(probe.log, expected);  // released outside: no Click
  probe.log.clear();
  QTest::mouseClick(window, Qt::RightButton, Qt::ControlModifier, QPoint(30, 30), 500);
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30), 500);
  const std::vector<std::string> clicks = {"move+Ctrl 8,8", "down R+Ctrl+Right 8,8", "up R+Ctrl 8,8",
                                           "down L+Left 8,8", "click", "up L 8,8"};
  EXPECT_EQ(probe.log, clicks);
}

TEST(CustomControlInputTest, DoubleClickCallsMouseDownWithDouble) {
  Host host;
  Probe& probe = *host.probe;
  int dblClicks = 0;
  std::vector<TShiftState> downs;
  probe.OnDblClick = [&](TObject* sender) { dblClicks += sender == &probe; };
  probe.OnMouseDown = [&](TObject*, TMouseButton, TShiftState shift, int32_t, int32_t) {
    downs.push_back(shift);
  };
  QTest::mouseDClick(host.Handle(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 35), 500);
  // The toolkit's order is the platform's: the second press is the double click, and its
  // release is no click.
  const std::vector<std::string> expected = {"move 10,15", "down L+Left 10,15", "click",
                                             "up L 10,15", "dblclick", "down L+Left+Double 10,15",
                                             "up L 10,15"};
  EXPECT_EQ(probe.log, expected);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_FALSE(downs[0].Contains(ssDouble));
  EXPECT_TRUE(downs[1].Contains(ssDouble));
  EXPECT_EQ(dblClicks, 0);  // DblClick is overridden here: its base fires the event
}

TEST(CustomControlInputTest, KeysAsCodesAndCodePageCharacters) {
  Host host;
  Probe& probe = *host.probe;
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {Qt::Key_A, Qt::ShiftModifier, "A", {"keydown 65+Shift", "char 65", "keyup 65+Shift"}},
      {Qt::Key_5, Qt::KeypadModifier, "5", {"keydown 101", "char 53", "keyup 101"}},
      {Qt::Key_F5, Qt::NoModifier, "", {"keydown 116", "keyup 116"}},
      {Qt::Key_Exclam, Qt::ShiftModifier, "!", {"keydown 49+Shift", "char 33", "keyup 49+Shift"}},
      {Qt::Key_Comma, Qt::ControlModifier, ",", {"keydown 188+Ctrl", "char 44", "keyup 188+Ctrl"}},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", {"keydown 8", "char 8", "keyup 8"}},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", {"keydown 46", "keyup 46"}},
      // The euro sign is byte 0x80; e acute 0xE9; omega has no byte and types nothing.
      {Qt::Key_E, Qt::AltModifier, QString(QChar(0x20AC)), {"keydown 69+Alt", "char 128", "keyup 69+Alt"}},
      {Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), {"keydown 0", "char 233", "keyup 0"}},
      {Qt::Key_W, Qt::NoModifier, QString(QChar(0x3A9)), {"keydown 87", "keyup 87"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    probe.log.clear();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
    QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, c.text);
    QApplication::sendEvent(&probe, &press);
    QApplication::sendEvent(&probe, &release);
    std::vector<std::string> expected = c.expected;
    // A key without a platform code reaches neither KeyDown nor KeyUp.
    if (expected.front() == "keydown 0") expected = {"char 233"};
    EXPECT_EQ(probe.log, expected);
  }
  // A held key repeats its press alone.
  probe.log.clear();
  QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, "b", true);
  QKeyEvent repeatDown(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b", true);
  QApplication::sendEvent(&probe, &repeatUp);
  QApplication::sendEvent(&probe, &repeatDown);
  EXPECT_EQ(probe.log, (std::vector<std::string>{"keydown 66", "char 98"}));
}

TEST(CustomControlInputTest, TheKeyMessageRunsKeyDownBeforeTheCharacters) {
  KeyMessageProbe probe;
  probe.OnKeyDown = [](TObject*, uint16_t& key, TShiftState) { key = 0; };
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&probe, &press);
  // KeyDown's handler may take the key: what follows it sees the changed key.
  EXPECT_EQ(probe.log, (std::vector<std::string>{"message 65", "keydown 65", "after 0",
                                                 "char 97"}));
}

TEST(CustomControlInputTest, SpecialKeysAskBeforeTheFocusChain) {
  Host host;
  Probe& probe = *host.probe;
  uint16_t seenByEvent = 0;
  probe.OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { seenByEvent = key; };
  probe.setFocus();
  ASSERT_EQ(host.window.focusWidget(), &probe);

  probe.wantSpecial = true;
  QTest::keyClick(&probe, Qt::Key_Tab);
  EXPECT_EQ(host.window.focusWidget(), &probe);
  EXPECT_EQ(probe.log, (std::vector<std::string>{"want 9", "keydown 9", "char 9", "keyup 9"}));
  EXPECT_EQ(seenByEvent, VK_TAB);

  probe.log.clear();
  probe.wantSpecial = false;
  QTest::keyPress(&probe, Qt::Key_Tab);
  EXPECT_EQ(host.window.focusWidget(), host.neighbour);  // the focus chain took it
  EXPECT_EQ(probe.log, (std::vector<std::string>{"want 9"}));

  // An arrow the control does not want still reaches it after the toolkit passed it on.
  probe.log.clear();
  QTest::keyClick(&probe, Qt::Key_Left);
  EXPECT_EQ(probe.log, (std::vector<std::string>{"want 37", "keydown 37", "keyup 37"}));
  // Other keys are not asked about.
  probe.log.clear();
  QTest::keyClick(&probe, Qt::Key_Home);
  EXPECT_EQ(probe.log, (std::vector<std::string>{"keydown 36", "keyup 36"}));
}

TEST(CustomControlInputTest, WheelEventsPerNotch) {
  Host host;
  Probe& probe = *host.probe;
  std::vector<std::string> seen;
  bool takeWheel = false;
  probe.OnMouseWheel = [&](TObject*, TShiftState shift, int32_t delta, int32_t, int32_t,
                           bool& handled) {
    seen.push_back("wheel " + std::to_string(delta) + ShiftText(shift));
    handled = takeWheel;
  };
  probe.OnMouseWheelDown = [&](TObject*, TShiftState, int32_t, int32_t, bool&) {
    seen.push_back("down");
  };
  probe.OnMouseWheelUp = [&](TObject*, TShiftState, int32_t, int32_t, bool& handled) {
    seen.push_back("up");
    handled = true;
  };
  const auto turn = [&](int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(10, 10);
    QWheelEvent wheel(at, probe.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&probe, &wheel);
    return wheel.isAccepted();
  };
  EXPECT_FALSE(turn(-240, Qt::NoModifier));  // nobody handled it: it goes on to the parent
  EXPECT_FALSE(turn(60, Qt::ControlModifier));
  EXPECT_TRUE(turn(60, Qt::NoModifier));  // two halves make one notch up
  takeWheel = true;
  EXPECT_TRUE(turn(120, Qt::NoModifier));
  const std::vector<std::string> expected = {"wheel -240", "down", "down", "wheel 60+Ctrl",
                                             "wheel 60", "up", "wheel 120"};
  EXPECT_EQ(seen, expected);
}

TEST(CustomControlInputTest, FocusAndPostedMessages) {
  Host host;
  Probe& probe = *host.probe;
  EXPECT_TRUE(probe.CanFocus());
  probe.SetFocus();
  EXPECT_EQ(host.window.focusWidget(), &probe);
  probe.setEnabled(false);
  EXPECT_FALSE(probe.CanFocus());
  probe.setEnabled(true);
  host.window.hide();
  EXPECT_FALSE(probe.CanFocus());
  host.neighbour->setFocus();
  probe.SetFocus();  // cannot: nothing changes
  EXPECT_EQ(host.window.focusWidget(), host.neighbour);

  PostMessageTo(&probe, 0x0400 + 17, 42, -7);
  EXPECT_TRUE(probe.log.empty());
  QApplication::sendPostedEvents(&probe);
  EXPECT_EQ(probe.log, (std::vector<std::string>{"message 1041 42 -7"}));
}

}  // namespace
}  // namespace calmora::platform

// A shown vector view driven by the toolkit's mouse events at a chosen zoom, and a view that
// records the order in which a gesture's events come through their operations.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "tests/imaging/view/vect_view_probe.h"

namespace calmora::test {

// Counts the editor's openings (OpenVect) and records every event operation by name, then
// lets the view fire it as usual.
class RecordingVect : public OpenVect {
 public:
  std::vector<std::string> events;

  void DoVectorialChanged() override {
    events.push_back("VectorialChanged");
    OpenVect::DoVectorialChanged();
  }
  void DoVectorialChangedOnce() override {
    events.push_back("VectorialChangedOnce");
    OpenVect::DoVectorialChangedOnce();
  }
  void DoObjectMoveResize(int32_t hobj, int32_t Grip, int32_t& Dx, int32_t& Dy) override {
    events.push_back("MoveResize " + std::to_string(hobj) + " " + std::to_string(Grip));
    OpenVect::DoObjectMoveResize(hobj, Grip, Dx, Dy);
  }
  void DoObjectClick(int32_t hobj) override {
    events.push_back("Click " + std::to_string(hobj));
    OpenVect::DoObjectClick(hobj);
  }
  void DoObjectDblClick(int32_t hobj) override {
    events.push_back("DblClick " + std::to_string(hobj));
    OpenVect::DoObjectDblClick(hobj);
  }
  void DoNewObject(int32_t hobj) override {
    events.push_back("New " + std::to_string(hobj));
    OpenVect::DoNewObject(hobj);
  }
  void DoUserSelectObject(int32_t hobj) override {
    events.push_back("UserSelect " + std::to_string(hobj));
    OpenVect::DoUserSelectObject(hobj);
  }
  void DoUserDeselectObject(int32_t hobj) override {
    events.push_back("UserDeselect " + std::to_string(hobj));
    OpenVect::DoUserDeselectObject(hobj);
  }
  void StartTextEdit() override {
    events.push_back("StartTextEdit");
    OpenVect::StartTextEdit();
  }

 protected:
  void DoDragLenEnd(double Value) override {
    events.push_back("DragLenEnd");
    OpenVect::DoDragLenEnd(Value);
  }
};

// The view fills a 300 x 200 client area without scroll bars, the image at the client origin
// (not centred), so that client = bitmap x zoom / 100 from the image's top-left.
template <typename View = RecordingVect>
class VectMouseOf {
 public:
  explicit VectMouseOf(double Zoom = 100, int32_t ImageWidth = 300, int32_t ImageHeight = 200) {
    view().Center = false;
    view().SetScrollBars(ssNone);
    view().GetPVBitmap()->Allocate(ImageWidth, ImageHeight, pv24RGB);
    view().GetPVBitmap()->Fill(0xC0C0C0);
    view().SetZoom(Zoom);
    view().SetViewXY(0, 0);
    Repaint();
  }
  View& view() { return *shown_.view; }
  void Repaint() {
    view().Update();
    view().Paint();
  }
  void Tools(std::initializer_list<TPVVectorToolItems> Items) {
    TPVVectorTools set = 0;
    for (TPVVectorToolItems item : Items) set |= VectorToolBit(item);
    view().VectorTools = set;
  }
  void Press(QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier,
             Qt::MouseButton Button = Qt::LeftButton) {
    Send(QEvent::MouseButtonPress, At, Button, Button, Mods);
  }
  void Move(QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier,
            Qt::MouseButtons Held = Qt::LeftButton) {
    Send(QEvent::MouseMove, At, Qt::NoButton, Held, Mods);
  }
  void Hover(QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Move(At, Mods, Qt::NoButton);
  }
  void Release(QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier,
               Qt::MouseButton Button = Qt::LeftButton) {
    Send(QEvent::MouseButtonRelease, At, Button, Qt::NoButton, Mods);
  }
  void Click(QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Press(At, Mods);
    Release(At, Mods);
  }
  // The toolkit's order: press, release, double click, release.
  void DoubleClick(QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Click(At, Mods);
    Send(QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton, Mods);
    Release(At, Mods);
  }
  // Press, a move to each step, release at the last one.
  void Drag(QPoint From, std::vector<QPoint> Steps, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Press(From, Mods);
    for (const QPoint& p : Steps) Move(p, Mods);
    Release(Steps.empty() ? From : Steps.back(), Mods);
  }

 private:
  void Send(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons,
            Qt::KeyboardModifiers Mods) {
    // Placing the pointer makes the toolkit send a move of its own, without buttons or keys:
    // it goes first, as it would on a real screen.
    QCursor::setPos(view().mapToGlobal(At));
    QApplication::processEvents();
    QMouseEvent event(Type, QPointF(At), QPointF(view().mapToGlobal(At)), Button, Buttons, Mods);
    QApplication::sendEvent(&view(), &event);
    // What the toolkit would paint before the next event arrives.
    QApplication::processEvents();
  }
  VectShown<View> shown_;
};

using VectMouse = VectMouseOf<>;

}  // namespace calmora::test

// The control's own messages: an event filter turns posted messages and wheel events into
// calls, and each bar widget's actions become scroll codes.
#include "platform/control_messages.h"

#include <QAbstractSlider>
#include <QObject>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "platform/custom_control.h"
#include "platform/posted_messages.h"

namespace calmora::platform {

namespace {

// Watches one control's events and keeps its handlers. It is parented to the control, so it lives
// as long as the control does. The bar connections read its handlers at each action, so replaced
// handlers take effect for the bars as well.
class TMessageFilter : public QObject {
 public:
  TMessageFilter(TCustomControl* control, TControlMessageHandlers handlers)
      : QObject(control), Control_(control), Handlers_(std::move(handlers)) {}

  void SetHandlers(TControlMessageHandlers handlers) { Handlers_ = std::move(handlers); }
  const TControlMessageHandlers& Handlers() const { return Handlers_; }

  // Events for other objects pass through untouched. A user-range event that is a TPostedMessage
  // is consumed and given to OnPosted, even when no OnPosted is set; any other user-range event
  // goes on to the control.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != Control_) return false;
    const auto type = static_cast<uint32_t>(event->type());
    if (type >= static_cast<uint32_t>(QEvent::User) &&
        type <= static_cast<uint32_t>(QEvent::MaxUser)) {
      auto* message = dynamic_cast<TPostedMessage*>(event);
      if (message == nullptr) return false;
      if (Handlers_.OnPosted) Handlers_.OnPosted(type, message->WParam, message->LParam);
      return true;
    }
    if (event->type() == QEvent::Wheel) {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // With no OnWheel the event goes on to the control's own wheel handling.
      if (!Handlers_.OnWheel) return false;
      const int32_t frame = Control_->GetFrameWidth();
      const QPointF at = wheel->position();
      // A vertical turn wins; a purely horizontal turn reports its horizontal delta instead.
      const int32_t delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y()
                                                         : wheel->angleDelta().x();
      // The toolkit's wheel events come first, whatever they answer.
      const QPointF screen = wheel->globalPosition();
      // DoMouseWheel's answer is not used: OnWheel below is called whether or not a wheel handler
      // marked the event handled.
      Control_->DoMouseWheel(ShiftStateOf(static_cast<unsigned>(wheel->modifiers().toInt()),
                                          static_cast<unsigned>(wheel->buttons().toInt())),
                             delta, static_cast<int32_t>(std::floor(screen.x())),
                             static_cast<int32_t>(std::floor(screen.y())));
      // The position is the widget's, so subtracting the frame width gives client coordinates:
      // with a 2-pixel frame, widget point (10, 10) is client (8, 8).
      Handlers_.OnWheel(delta, static_cast<int32_t>(std::floor(at.x())) - frame,
                        static_cast<int32_t>(std::floor(at.y())) - frame,
                        (wheel->modifiers() & Qt::ControlModifier) != 0);
      return true;
    }
    return false;
  }

 private:
  TCustomControl* Control_;
  TControlMessageHandlers Handlers_;
};

// The scroll code of a slider action; -1 for none.
int32_t ScrollCode(int action) {
  // An action without a scroll code, such as no action, gives -1, so the caller sends nothing.
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return -1;
  }
}

// Does nothing for a bar that has no widget.
void ConnectBar(TCustomControl* control, TMessageFilter* filter, int32_t bar) {
  QScrollBar* widget = control->ScrollBarWidget(bar);
  if (widget == nullptr) return;
  // Reports the action, then sets the widget from the control's state, so the handler's answer
  // decides where the thumb stays. The position is cut to its low 16 bits: 70000 becomes 4464.
  auto send = [control, filter, bar, widget](int32_t code, int32_t pos) {
    if (filter->Handlers().OnScroll) filter->Handlers().OnScroll(bar, code, pos & 0xFFFF);
    // The widget shows what the control made of the action, not what the action asked for.
    widget->setSliderPosition(control->ScrollBarState(bar).Pos);
  };
  QObject::connect(widget, &QAbstractSlider::actionTriggered, filter, [widget, send](int action) {
    const int32_t code = ScrollCode(action);
    if (code >= 0) send(code, widget->sliderPosition());
  });
  // Releasing the thumb reports its final position and then the end of the scroll, with position
  // 0.
  QObject::connect(widget, &QAbstractSlider::sliderReleased, filter, [widget, send] {
    send(SB_THUMBPOSITION, widget->sliderPosition());
    send(SB_ENDSCROLL, 0);
  });
}

}  // namespace

// A null control gets nothing. A second install finds the filter already among the control's
// children and only swaps its handlers, so the event filter and bar connections are made once.
void InstallControlMessages(TCustomControl* Control, TControlMessageHandlers Handlers) {
  if (Control == nullptr) return;
  for (QObject* child : Control->children()) {
    if (auto* existing = dynamic_cast<TMessageFilter*>(child)) {
      existing->SetHandlers(std::move(Handlers));
      return;
    }
  }
  auto* filter = new TMessageFilter(Control, std::move(Handlers));
  Control->installEventFilter(filter);
  ConnectBar(Control, filter, SB_HORZ);
  ConnectBar(Control, filter, SB_VERT);
}

}  // namespace calmora::platform

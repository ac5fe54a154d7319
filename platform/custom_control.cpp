// The custom control: the window made from CreateParams, its modelled frame, the client bitmap
// shown at each paint, the layout of the two window scroll bars and the events it passes on.
#include "platform/custom_control.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cstdint>

#include "platform/canvas.h"

namespace calmora::platform {

namespace {

// The sunken 3-D frame's colours, outer ring then inner ring: top-left, bottom-right.
const QColor kOuterShadow(160, 160, 160);
const QColor kOuterLight(255, 255, 255);
const QColor kInnerShadow(105, 105, 105);
const QColor kInnerLight(227, 227, 227);
const QColor kSizeBox(240, 240, 240);

// Draws one 1-pixel ring on the box's edge: top and left in one colour, bottom and right in the
// other. The bottom-right lines are drawn last, so they take the top-right and bottom-left
// corners.
void DrawRing(QPainter& painter, const QRect& box, const QColor& topLeft,
              const QColor& bottomRight) {
  painter.fillRect(box.left(), box.top(), box.width(), 1, topLeft);
  painter.fillRect(box.left(), box.top(), 1, box.height(), topLeft);
  painter.fillRect(box.left(), box.bottom(), box.width(), 1, bottomRight);
  painter.fillRect(box.right(), box.top(), 1, box.height(), bottomRight);
}

}  // namespace

// Both bar widgets start hidden, parented to the control; LayOut places them and shows those whose
// state is visible. With click focus, the control takes the focus when clicked or through
// SetFocus.
TCustomControl::TCustomControl(TComponent* AOwner) : QWidget(nullptr), TComponent(AOwner) {
  ClientBitmap_.SetPixelFormat(pfDevice);
  for (int32_t bar : {SB_HORZ, SB_VERT}) {
    auto* widget = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, this);
    widget->hide();
    BarWidgets_[bar] = widget;
  }
  setFocusPolicy(Qt::ClickFocus);
  // The platform reports every move over the control, not only those with a button down.
  setMouseTracking(true);
  ControlStyle.Include(csCaptureMouse);
  ControlStyle.Include(csClickEvents);
  ControlStyle.Include(csSetCaption);
  ControlStyle.Include(csDoubleClicks);
}

TCustomControl::~TCustomControl() { Destroying(); }

void TCustomControl::CreateParams(TCreateParams& Params) { Params = TCreateParams{}; }

void TCustomControl::HandleNeeded() {
  // The flag is set before RecreateWnd, which does nothing without it. It also makes the
  // HandleNeeded inside LayOut return at once instead of recursing.
  if (HandleAllocated_) return;
  HandleAllocated_ = true;
  RecreateWnd();
}

// Does nothing before the window exists; HandleNeeded calls it once the flag is set.
void TCustomControl::RecreateWnd() {
  if (!HandleAllocated_) return;
  TCreateParams params;
  CreateParams(params);
  FrameWidth_ = FrameWidthOf(params);
  // Without the redraw styles only the area a resize uncovers is painted again.
  setAttribute(Qt::WA_StaticContents, (params.WindowClassStyle & (CS_HREDRAW | CS_VREDRAW)) == 0);
  // With csOpaque the toolkit does not clear the widget before each paint.
  setAttribute(Qt::WA_OpaquePaintEvent, ControlStyle.Contains(csOpaque));
  LayOut();
  Invalidate();
}

int32_t TCustomControl::GetFrameWidth() {
  HandleNeeded();
  return FrameWidth_;
}

void TCustomControl::SetCtl3D(bool value) {
  // ParentCtl3D becomes false even when the value is unchanged.
  ParentCtl3D_ = false;
  if (value == Ctl3D_) return;
  Ctl3D_ = value;
  RecreateWnd();
}

void TCustomControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  // Negative sizes are clamped to 0.
  setGeometry(left, top, std::max(width, 0), std::max(height, 0));
  // A hidden widget gets its resize event only when shown; the control needs it now.
  LayOut();
}

int32_t TCustomControl::GetClientWidth() {
  HandleNeeded();
  // Width minus the frame on both sides and the vertical bar when shown, never below 0. A
  // 100-pixel control with a 2-pixel frame and a 17-pixel bar has 79 client pixels.
  const int32_t bar = Bars_[SB_VERT].Visible ? BarExtent() : 0;
  return std::max(0, width() - 2 * FrameWidth_ - bar);
}

int32_t TCustomControl::GetClientHeight() {
  HandleNeeded();
  const int32_t bar = Bars_[SB_HORZ].Visible ? BarExtent() : 0;
  return std::max(0, height() - 2 * FrameWidth_ - bar);
}

TBitmap& TCustomControl::GetClientBitmap() {
  // LayOut runs first, so the bitmap has the current client size.
  LayOut();
  return ClientBitmap_;
}

TCanvas* TCustomControl::GetCanvas() {
  TCanvas* canvas = GetClientBitmap().GetCanvas();
  // The change handler is set on the first call only.
  if (!canvas->OnChange)
    canvas->OnChange = [this] {
      // What Paint draws is shown by the paint that runs it.
      if (!Painting_) QWidget::update();
    };
  return canvas;
}

int32_t TCustomControl::BarExtent() const {
  return style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void TCustomControl::Update() { repaint(); }

void TCustomControl::Invalidate() {
  // A whole invalidation covers any stored rectangles, so they are dropped.
  InvalidAll_ = true;
  Invalid_ = TRegion();
  QWidget::update();
}

void TCustomControl::InvalidateRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  const TRegion added = TRegion::FromRect(Left, Top, Right, Bottom);
  if (added.IsEmpty()) return;
  // While everything is already invalid, the rectangle is not stored, but a paint is still asked
  // for.
  if (!InvalidAll_) Invalid_.Combine(added, RGN_OR);
  QWidget::update();
}

TRegion TCustomControl::GetInvalidRegion() {
  // Clipped to the client rectangle, so rectangles outside it are dropped; with everything
  // invalid, it is the client rectangle itself.
  TRegion client = TRegion::FromRect(0, 0, GetClientWidth(), GetClientHeight());
  if (!InvalidAll_) client.Combine(Invalid_, RGN_AND);
  return client;
}

bool TCustomControl::CanFocus() const { return isVisible() && isEnabled(); }

void TCustomControl::SetFocus() {
  if (CanFocus()) setFocus(Qt::OtherFocusReason);
}

void TCustomControl::Resize() {
  if (OnResize) OnResize(this);
}

void TCustomControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TCustomControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TCustomControl::ScrollBarChanged(int32_t bar) {
  HandleNeeded();
  const TScrollBarState& state = ScrollBarState(bar);
  QScrollBar* widget = ScrollBarWidget(bar);
  // Blocks the widget's signals while it takes the state, so the mirroring sends nothing back
  // through the bar connections.
  const QSignalBlocker quiet(widget);
  widget->setRange(state.Min, LastScrollPos(state));
  // Page is unsigned; a larger page is capped at the largest int the widget accepts.
  widget->setPageStep(static_cast<int>(std::min<uint32_t>(state.Page, uint32_t{INT32_MAX})));
  widget->setValue(state.Pos);
  widget->setEnabled(state.Arrows != ESB_DISABLE_BOTH);
  // Only a change of visibility calls for a new layout, since it changes the client size.
  if (widget->isVisibleTo(this) != state.Visible) LayOut();
}

void TCustomControl::LayOut() {
  HandleNeeded();
  const int32_t frame = FrameWidth_;
  const int32_t extent = BarExtent();
  const bool horizontal = Bars_[SB_HORZ].Visible;
  const bool vertical = Bars_[SB_VERT].Visible;
  const int32_t clientWidth = GetClientWidth();
  const int32_t clientHeight = GetClientHeight();
  QScrollBar* across = BarWidgets_[SB_HORZ];
  QScrollBar* down = BarWidgets_[SB_VERT];
  // The horizontal bar lies under the client area and the vertical one to its right, each as long
  // as that client side. This leaves the corner square for DrawFrame's size box. Hidden bars are
  // placed too.
  across->setGeometry(frame, frame + clientHeight, clientWidth, extent);
  down->setGeometry(frame + clientWidth, frame, extent, clientHeight);
  across->setVisible(horizontal);
  down->setVisible(vertical);
  // The bitmap is resized, everything invalidated and Resize called only when the client size
  // changed; a layout at the same size stops here.
  if (clientWidth == ClientBitmap_.GetWidth() && clientHeight == ClientBitmap_.GetHeight()) return;
  ClientBitmap_.SetSize(clientWidth, clientHeight);
  Invalidate();
  Resize();
}

void TCustomControl::DrawFrame(QPainter& painter) const {
  const QRect box = rect();
  // Frame width 1 draws a black line, 2 a sunken pair of rings, and 0 no frame.
  if (FrameWidth_ == 1) {
    DrawRing(painter, box, Qt::black, Qt::black);
  } else if (FrameWidth_ == 2) {
    DrawRing(painter, box, kOuterShadow, kOuterLight);
    DrawRing(painter, box.adjusted(1, 1, -1, -1), kInnerShadow, kInnerLight);
  }
  if (Bars_[SB_HORZ].Visible && Bars_[SB_VERT].Visible) {
    const int32_t extent = BarExtent();
    // Fills the corner square between the two bars. For a 100-pixel width, frame 2 and extent 17,
    // x = 99 - 2 - 17 + 1 = 81, the vertical bar's left edge.
    painter.fillRect(box.right() - FrameWidth_ - extent + 1,
                     box.bottom() - FrameWidth_ - extent + 1, extent, extent, kSizeBox);
  }
}

void TCustomControl::paintEvent(QPaintEvent*) {
  // LayOut runs first, so the bitmap and the region fit the current client size.
  LayOut();
  // The region is taken before Paint: what Paint invalidates is painted next time.
  const TRegion region = GetInvalidRegion();
  InvalidAll_ = false;
  Invalid_ = TRegion();
  if (!region.IsEmpty()) {
    TCanvas* canvas = GetCanvas();
    // When the scope ends, even if Paint throws, it restores the clip and clears the painting
    // flag.
    struct TPaintScope {
      TCanvas* Canvas;
      bool& Painting;
      ~TPaintScope() {
        Canvas->SelectClipRegion(nullptr);
        Painting = false;
      }
    } scope{canvas, Painting_};
    canvas->SelectClipRegion(&region);
    // While this is set, canvas changes ask for no further paint.
    Painting_ = true;
    Paint();
  }
  // The frame, then the bitmap offset by the frame width, are drawn at every paint, whether Paint
  // ran or not.
  QPainter painter(this);
  DrawFrame(painter);
  const QImage client = ClientBitmap_.GetImage();
  if (!client.isNull()) painter.drawImage(FrameWidth_, FrameWidth_, client);
}

void TCustomControl::resizeEvent(QResizeEvent*) { LayOut(); }

// Showing the control makes all of it invalid.
void TCustomControl::showEvent(QShowEvent*) {
  LayOut();
  Invalidate();
}

void TCustomControl::enterEvent(QEnterEvent*) { CMMouseEnter(); }

void TCustomControl::leaveEvent(QEvent*) { CMMouseLeave(); }

// Focus changes go to DoEnter and DoExit, which fire OnEnter and OnExit.
void TCustomControl::focusInEvent(QFocusEvent*) { DoEnter(); }

void TCustomControl::focusOutEvent(QFocusEvent*) { DoExit(); }

}  // namespace calmora::platform

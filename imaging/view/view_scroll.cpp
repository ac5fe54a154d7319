// The scroll origin: its writers, the scroll-bar actions, the mouse wheel and the gliding
// scroll.
#include <algorithm>

#include "imaging/base/platform_queries.h"
#include "imaging/core/view/scroll_bar_wrappers.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/view_math.h"
#include "platform/control_messages.h"
#include "platform/repeating_timer.h"

namespace calmora {

using view_math::Round;
using view_math::Trunc;

namespace {

// The origin a scroll code asks for on one axis; the writer clamps it.
int32_t ScrolledOrigin(int32_t code, int32_t pos, const TPVScrollBarParams& params,
                       int32_t origin, int32_t viewSize, double factor, double scale,
                       int32_t largest) {
  // The line and page steps are counted in bitmap pixels times the whole part of the zoom factor,
  // at least 1. With factor 3.7 and a LineStep of 10, SB_LINEDOWN moves the origin from 100 to
  // 130. A step of -1 means one unit for a line and the view's size for a page.
  const int32_t unit = std::max(1, Trunc(factor));
  const int64_t line = params.LineStep == -1 ? unit : static_cast<int64_t>(unit) * params.LineStep;
  const int64_t page =
      params.PageStep == -1 ? viewSize : static_cast<int64_t>(unit) * params.PageStep;
  // Codes not handled below, and a thumb drag while Tracking is off, return the origin unchanged,
  // so the writer sees no change and nothing repaints.
  int64_t result = origin;
  switch (code) {
    case platform::SB_LINEUP: result = origin - line; break;
    case platform::SB_LINEDOWN: result = origin + line; break;
    case platform::SB_PAGEUP: result = origin - page; break;
    case platform::SB_PAGEDOWN: result = origin + page; break;
    case platform::SB_TOP: result = 0; break;
    case platform::SB_BOTTOM: result = largest; break;
    case platform::SB_THUMBTRACK:
      // Only the low 16 bits carry the thumb position, and the bar's scale turns it back into an
      // origin: position 1000 with scale 2.5 gives 2500.
      if (params.Tracking) result = Round((pos & 0xFFFF) * scale);
      break;
    case platform::SB_THUMBPOSITION: result = Round((pos & 0xFFFF) * scale); break;
    default: break;
  }
  // Steps are summed in 64 bits so a huge step cannot wrap. The result is held to the int32 range,
  // and SetViewX or SetViewY then clamps it to the scrollable range.
  return static_cast<int32_t>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

}  // namespace

// Both axes are clamped to 0..max. A negative maximum, as when the image is smaller than the view,
// pins the origin at 0. Nothing repaints unless the clamped origin really differs.
void TPictavoView::SetViewXY(int32_t X, int32_t Y) {
  if (X == ViewX && Y == ViewY) return;
  int32_t maxX = 0;
  int32_t maxY = 0;
  GetMaxViewXY(maxX, maxY);
  const int32_t oldX = ViewX;
  const int32_t oldY = ViewY;
  ViewX = std::clamp(X, 0, std::max(maxX, 0));
  ViewY = std::clamp(Y, 0, std::max(maxY, 0));
  if (ViewX == oldX && ViewY == oldY) return;
  AfterScroll(true, true);
}

void TPictavoView::SetViewX(int32_t X) {
  int32_t maxX = 0;
  int32_t maxY = 0;
  GetMaxViewXY(maxX, maxY);
  const int32_t old = ViewX;
  ViewX = std::clamp(X, 0, std::max(maxX, 0));
  if (ViewX != old) AfterScroll(true, false);
}

void TPictavoView::SetViewY(int32_t Y) {
  int32_t maxX = 0;
  int32_t maxY = 0;
  GetMaxViewXY(maxX, maxY);
  const int32_t old = ViewY;
  ViewY = std::clamp(Y, 0, std::max(maxY, 0));
  if (ViewY != old) AfterScroll(false, true);
}

// Runs only after the origin moved. Marking the back buffer dirty makes the next Paint recompose
// the layers at the new origin instead of copying the old frame.
void TPictavoView::AfterScroll(bool Horizontal, bool Vertical) {
  StartDelays(ZoomX != 100 || ZoomY != 100);
  BackBufferDirty = true;
  FullRepaint = true;
  Invalidate();
  DoViewChange(0);
  // A bar whose scale is 0 was never shown: nothing to move.
  if (Horizontal && (ScrollBars == ssHorizontal || ScrollBars == ssBoth) && HScrollScale != 0)
    SetScrollBarPos(this, platform::SB_HORZ, Trunc(ViewX / HScrollScale), true, FlatScrollBars);
  if (Vertical && (ScrollBars == ssVertical || ScrollBars == ssBoth) && VScrollScale != 0)
    SetScrollBarPos(this, platform::SB_VERT, Trunc(ViewY / VScrollScale), true, FlatScrollBars);
}

// The largest horizontal origin is where SB_BOTTOM jumps to. The result goes through SetViewX,
// which clamps it and repaints only on a change.
void TPictavoView::HScrollAction(int32_t Action, int32_t Position) {
  int32_t maxX = 0;
  int32_t maxY = 0;
  GetMaxViewXY(maxX, maxY);
  SetViewX(ScrolledOrigin(Action, Position, *HScrollBarParams, ViewX, GetViewWidth(),
                          ZoomFactorX, HScrollScale, maxX));
}

void TPictavoView::VScrollAction(int32_t Action, int32_t Position) {
  int32_t maxX = 0;
  int32_t maxY = 0;
  GetMaxViewXY(maxX, maxY);
  SetViewY(ScrolledOrigin(Action, Position, *VScrollBarParams, ViewY, GetViewHeight(),
                          ZoomFactorY, VScrollScale, maxY));
}

void TPictavoView::WMHScroll(int32_t Code, int32_t Pos) { HScrollAction(Code, Pos); }

void TPictavoView::WMVScroll(int32_t Code, int32_t Pos) { VScrollAction(Code, Pos); }

void TPictavoView::WMMouseWheel(int32_t Delta, int32_t X, int32_t Y, bool Ctrl) {
  // The delta is a signed 16-bit value; the position arrives signed, in client coordinates.
  MouseWheelScroll(static_cast<int16_t>(Delta), X, Y, Ctrl);
}

// Ctrl arrives here as Horizontal. A positive delta gives dir -1, which moves the origin back or
// lowers the zoom, unless InvertWheel flips it. Action 0 or AutoFit ignore the wheel.
void TPictavoView::MouseWheelScroll(int32_t Delta, int32_t X, int32_t Y, bool Horizontal) {
  const TPVMouseWheelParams& params = *MouseWheelParams;
  if (params.Action == 0 || AutoFit) return;
  int32_t dir = Delta > 0 ? -1 : 1;
  if (params.InvertWheel) dir = -dir;
  if (params.Action == 1) {
    int32_t maxX = 0;
    int32_t maxY = 0;
    GetMaxViewXY(maxX, maxY);
    // With some horizontal range but no vertical one, the wheel scrolls sideways even without
    // Ctrl.
    const bool across = Horizontal || (maxX > 0 && maxY == 0);
    const double factor = across ? ZoomFactorX : ZoomFactorY;
    const int32_t viewSize = across ? GetViewWidth() : GetViewHeight();
    int64_t step = 0;
    // Variation 0 steps Value units of the zoom factor's whole part. Variation 1 steps a
    // percentage of the view, at least 1 pixel, so 10 in an 800-pixel view moves 80. Any other
    // variation does nothing.
    if (params.Variation == 0)
      step = static_cast<int64_t>(params.Value) * std::max(1, Trunc(factor));
    else if (params.Variation == 1)
      step = std::max(1, Round(viewSize * static_cast<double>(params.Value) / 100));
    else
      return;
    const int64_t origin = (across ? ViewX : ViewY) + dir * step;
    const auto clamped = static_cast<int32_t>(std::clamp<int64_t>(origin, INT32_MIN, INT32_MAX));
    if (across)
      SetViewX(clamped);
    else
      SetViewY(clamped);
    return;
  }
  if (params.Action != 2) return;
  double zoom = ZoomX;
  // Variation 0 adds Value to the zoom. Variation 1 adds Value percent of it, at least 1, so 10 at
  // zoom 150 gives 165 or 135. Any other variation leaves the zoom as it is.
  if (params.Variation == 0)
    zoom = ZoomX + dir * static_cast<double>(params.Value);
  else if (params.Variation == 1)
    zoom = ZoomX + dir * std::max(1, Round(params.Value * ZoomX / 100));
  const TPVZoomEvent& event = zoom > ZoomX ? OnZoomIn : OnZoomOut;
  // The event fires only when the zoom would change. The selection base is swapped for the call
  // and swapped back right after it.
  if (zoom != ZoomX && event) {
    SwapSelectionBase();
    event(this, zoom);
    SwapSelectionBase();
  }
  if (params.ZoomAtMouse)
    ZoomAt(X, Y, zoom, false);
  else
    SetZoom(zoom);
}

// A call while the timer runs only retargets the glide. The first step runs at once, then one
// every 30 milliseconds.
void TPictavoView::StartSmoothScroll(int32_t X, int32_t Y) {
  SmoothScrollTargetX = X;
  SmoothScrollTargetY = Y;
  if (smoothScrollTimer_) return;
  smoothScrollTimer_ = std::make_unique<platform::TRepeatingTimer>(nullptr);
  SmoothScrollTimer = smoothScrollTimer_.get();
  SmoothScrollTimer->OnTimer = [this](TObject*) { SmoothScrollStep(); };
  SmoothScrollTimer->SetInterval(30);
  SmoothScrollTimer->SetEnabled(true);
  SmoothScrollStep();
}

// Each step covers 1/divisor of the remaining distance: from 0 toward 100 with divisor 4, the
// origin goes 25, 44, 58 and on. The glide stops once a step leaves the origin unchanged, at a
// clamped edge or where rounding stalls short of the target, or when a mouse button is down.
void TPictavoView::SmoothScrollStep() {
  if (!smoothScrollTimer_) return;
  const int32_t x0 = ViewX;
  const int32_t y0 = ViewY;
  const double divisor = SmoothScrollDivisor;
  SetViewXY(Round(x0 - (x0 - static_cast<double>(SmoothScrollTargetX)) / divisor),
            Round(y0 - (y0 - static_cast<double>(SmoothScrollTargetY)) / divisor));
  if ((ViewX == x0 && ViewY == y0) || IsMouseButtonDown()) {
    // This may run inside the timer's own tick: the timer is stopped now and freed later.
    smoothScrollTimer_->SetEnabled(false);
    retiredTimer_ = std::move(smoothScrollTimer_);
    SmoothScrollTimer = nullptr;
  }
}

}  // namespace calmora

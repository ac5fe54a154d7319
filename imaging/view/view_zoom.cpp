// The zoom: its writers, the change that keeps the view's centre, zooming at a point, the fit
// rules and zooming to the selection.
#include <algorithm>
#include <limits>

#include "imaging/core/mask/mask.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/view_math.h"
#include "imaging/view/view_unit.h"

namespace calmora {

using view_math::Round;
using view_math::Trunc;

// Zero, negative and NaN percentages fail the first test, because NaN > 0 is false. Example: an
// image 100000 wide at 3000000% would be 3e9 pixels wide, which is more than 2147483647, so that
// zoom is refused.
bool TPictavoView::ZoomAllowed(double Percent) const {
  if (!(Percent > 0)) return false;
  // A zoomed image must stay within int32, as every placement value is one.
  const double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
  return ImageWidth * (Percent / 100) <= limit && ImageHeight * (Percent / 100) <= limit;
}

// ZoomNot100 describes the zoom before the change, since callers evaluate it before ApplyZoom.
// FilterDelayCount is set to 4 only when delayed filtering is on and a filter is chosen.
// AntsDelayCount is reset to 2 on every call.
void TPictavoView::StartDelays(bool ZoomNot100) {
  if (DelayZoomFilter && ZoomFilter != rfNone && ZoomNot100) FilterDelayCount = 4;
  AntsDelayCount = 2;
}

namespace {

// The origin on one axis that keeps the view's centre over the same bitmap point at zoom z.
int32_t CentredOrigin(int32_t origin, int32_t viewSize, int32_t offset, double inverse,
                      double z) {
  // Maps the view's centre into bitmap units at the old zoom and then back out at z. Example:
  // origin 200, viewSize 400, offset 0, inverse 0.5 and z 100 give (200 + 200) * 0.5 = 200, and
  // 200 - 200 = 0.
  const int32_t cx = viewSize / 2;
  return Trunc(Round((origin + static_cast<double>(cx) - offset) * inverse) * z / 100 - cx);
}

}  // namespace

void TPictavoView::ChangeZoom(double Percent) {
  int32_t maxX = 0;
  int32_t maxY = 0;
  // The maxima are read before ZoomX changes. Taking std::max with 0 keeps clamp's upper bound at
  // or above its lower bound, which std::clamp requires.
  GetMaxViewXY(maxX, maxY);
  ViewX = std::clamp(CentredOrigin(ViewX, GetViewWidth(), OffsetX, InvZoomX, Percent), 0,
                     std::max(maxX, 0));
  ViewY = std::clamp(CentredOrigin(ViewY, GetViewHeight(), OffsetY, InvZoomY, Percent), 0,
                     std::max(maxY, 0));
  // The centred origins above used InvZoomX and InvZoomY from the old zoom, so the new zoom is
  // stored only after them, followed by SetZoomFactors.
  ZoomX = Percent;
  ZoomY = Percent;
  SetZoomFactors();
}

void TPictavoView::ChangeZoomX(double Percent) {
  int32_t maxX = 0;
  int32_t maxY = 0;
  GetMaxViewXY(maxX, maxY);
  ViewX = std::clamp(CentredOrigin(ViewX, GetViewWidth(), OffsetX, InvZoomX, Percent), 0,
                     std::max(maxX, 0));
  ZoomX = Percent;
  SetZoomFactors();
}

void TPictavoView::ChangeZoomY(double Percent) {
  int32_t maxX = 0;
  int32_t maxY = 0;
  GetMaxViewXY(maxX, maxY);
  ViewY = std::clamp(CentredOrigin(ViewY, GetViewHeight(), OffsetY, InvZoomY, Percent), 0,
                     std::max(maxY, 0));
  ZoomY = Percent;
  SetZoomFactors();
}

// The zoom writers' common steps around the change of one or both axes: the layers are
// composed once, at the end.
void TPictavoView::ApplyZoom(int32_t Axes, double Percent) {
  // Axes 0 changes both axes, 1 changes X only, and any other value changes Y only. Painting stays
  // locked until every view value is recomputed, and it is released without a repaint before the
  // single Invalidate.
  LockPaint();
  if (Axes == 0)
    ChangeZoom(Percent);
  else if (Axes == 1)
    ChangeZoomX(Percent);
  else
    ChangeZoomY(Percent);
  Update();
  Update();
  ComputeVisibleRect();
  UpdateZoomTables();
  UnlockPaintSilently();
  Invalidate();
  DoViewChange(1);
}

void TPictavoView::SetZoom(double Percent) {
  // A zoom already in force returns early, with no delays started and no view change fired.
  if (!ZoomAllowed(Percent) || (Percent == ZoomX && Percent == ZoomY)) return;
  StartDelays(ZoomX != 100 || ZoomY != 100);
  ApplyZoom(0, Percent);
}

void TPictavoView::SetZoomX(double Percent) {
  if (!ZoomAllowed(Percent) || Percent == ZoomX) return;
  StartDelays(ZoomX != 100);
  ApplyZoom(1, Percent);
}

void TPictavoView::SetZoomY(double Percent) {
  if (!ZoomAllowed(Percent) || Percent == ZoomY) return;
  StartDelays(ZoomY != 100);
  ApplyZoom(2, Percent);
}

void TPictavoView::ZoomAt(int32_t X, int32_t Y, double Percent, bool ToCentre) {
  LockPaint();
  // The screen point is converted to a bitmap point before SetZoom, because the conversion depends
  // on the current zoom.
  const int32_t bx = XScr2Bmp(X);
  const int32_t by = YScr2Bmp(Y);
  SetZoom(Percent);
  // ZoomX's factor serves both axes. Example: bx 50 at a new zoom of 200 gives f = 2; with X = 30
  // the origin becomes 100 - 30 + 2 = 72.
  const double f = ZoomX / 100;
  if (ToCentre)
    SetViewXY(Trunc(bx * f - GetViewWidth() / 2), Trunc(by * f - GetViewHeight() / 2));
  else
    SetViewXY(Trunc(bx * f - X + f), Trunc(by * f - Y + f));
  UnlockPaint();
  ComputeVisibleRect();
  UpdateZoomTables();
  DoViewChange(1);
}

// The three shadow and crop styles give fixed margins whatever the flags say. Otherwise each axis
// takes either the border's width or half the space between the control and the view. Example:
// width 500 and view width 480 give 10.
void TPictavoView::GetFrameMargins(int32_t& Mx, int32_t& My, bool BorderX, bool BorderY) {
  switch (BackgroundStyle) {
    case pvbsCropped:
      Mx = ViewGlobals.EdgeX;
      My = ViewGlobals.EdgeY;
      return;
    case pvbsCropShadow:
      Mx = My = 5;
      return;
    case pvbsSoftShadow:
      Mx = My = 9;
      return;
    default:
      break;
  }
  const bool plain = GetBorderStyle() == platform::bsNone;
  if (BorderX)
    Mx = plain ? 0 : (GetCtl3D() ? ViewGlobals.EdgeX : ViewGlobals.BorderX);
  else
    Mx = (width() - GetViewWidth()) / 2;
  if (BorderY)
    My = plain ? 0 : (GetCtl3D() ? ViewGlobals.EdgeY : ViewGlobals.BorderY);
  else
    My = (height() - GetViewHeight()) / 2;
}

void TPictavoView::GetFitRatios(double& Zx, double& Zy) {
  int32_t mx = 0;
  int32_t my = 0;
  GetFrameMargins(mx, my, true, true);
  // Gives the percentage at which each axis fills the control less both margins. Example: width
  // 800, margin 10 and ImageWidth 390 give 780 / 3.9 = 200.
  Zx = (width() - 2.0 * mx) / (ImageWidth / 100.0);
  Zy = (height() - 2.0 * my) / (ImageHeight / 100.0);
}

double TPictavoView::GetIdealZoom() {
  double zx = 0;
  double zy = 0;
  GetFitRatios(zx, zy);
  // The smaller ratio lets the whole image fit; on a tie zy is returned.
  return zy <= zx ? zy : zx;
}

void TPictavoView::Fit() {
  // An empty image would divide by zero in GetFitRatios.
  if (ImageWidth == 0 || ImageHeight == 0) return;
  HideHScrollBar();
  HideVScrollBar();
  SetZoom(GetIdealZoom());
}

double TPictavoView::GetFitZoom(int32_t Iw, int32_t Ih, int32_t Aw, int32_t Ah, bool Stretch,
                                bool Shrink) {
  // A size of 0 stands for the division by zero that answers 100.
  if (Iw == 0 || Ih == 0 || Aw == 0 || Ah == 0) return 100;
  // Decides which axis limits the fit. Example: 1000x500 in 400x400 gives 2.5 > 1.25, so the width
  // decides. The answer is the view's ideal zoom, not one computed from Aw and Ah.
  const bool horizontal = static_cast<double>(Iw) / Aw > static_cast<double>(Ih) / Ah;
  const bool larger = horizontal ? Iw > Aw : Ih > Ah;
  const bool allowed = larger ? Shrink : Stretch;
  return allowed ? GetIdealZoom() : 100;
}

void TPictavoView::ZoomSelection(bool OneZoom, bool FireOnZoomIn) {
  if (!Selected) return;
  // The selection's bounds: the polygon's while a gesture draws it (the zoom rectangle is not
  // in the mask yet), else the mask's box.
  const int32_t left = GetSelX1();
  const int32_t top = GetSelY1();
  // The sizes are computed in 64 bits so X2 + 1 - left cannot overflow. Example: X1 10 and X2 109
  // give 100.
  const int64_t selWidth = static_cast<int64_t>(GetSelX2()) + 1 - left;
  const int64_t selHeight = static_cast<int64_t>(GetSelY2()) + 1 - top;
  // A negative start, or a selection narrower than 2 pixels on either axis, returns without
  // deselecting.
  if (left < 0 || top < 0 || selWidth < 2 || selHeight < 2) return;
  // The bounds were read above, before the selection is dropped.
  Deselect();
  // Example: a control 400 wide and a selection 100 wide give zoomX = 400.
  const double zoomX = width() / (selWidth / 100.0);
  const double zoomY = height() / (selHeight / 100.0);
  double z = std::min(zoomY, zoomX);
  if (FireOnZoomIn && OnZoomIn) {
    // The paired swaps leave the selection base as it was after the handler runs.
    SwapSelectionBase();
    OnZoomIn(this, z);
    SwapSelectionBase();
  }
  // OneZoom uses the smaller ratio on both axes; otherwise each axis fills the control separately.
  // A refused zoom keeps the old one.
  if (OneZoom) {
    SetZoom(z);
  } else {
    SetZoomX(zoomX);
    SetZoomY(zoomY);
  }
  // The factors are read back from ZoomX and ZoomY, so the centring uses whatever zoom was
  // actually accepted.
  const double fx = ZoomX / 100;
  const double fy = ZoomY / 100;
  // Centres the zoomed selection in the view. Example: left 10 at fx 4 gives 40; a view 400 wide
  // and a selection 100 * 4 = 400 wide add (400 - 400) / 2 = 0, so the origin is 40.
  SetViewXY(Trunc(left * fx) - (GetViewWidth() - Trunc(selWidth * fx)) / 2,
            Trunc(top * fy) - (GetViewHeight() - Trunc(selHeight * fy)) / 2);
}

}  // namespace calmora

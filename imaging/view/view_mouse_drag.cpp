// The steps of the view's drags: rectangle and ellipse selections that follow the pointer,
// scrolling while the pointer is outside the drawn image, the mouse positions that move with
// the content, the interaction hint, and whether a press would drag the selection.
#include <cmath>
#include <numbers>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/view_math.h"
#include "imaging/view/view_mouse_internal.h"
#include "platform/cursor_table.h"

namespace calmora {

using platform::ssAlt;
using platform::ssShift;
using view_math::Round;
using view_math::Trunc;
using view_mouse::Fire;

namespace {

// An ellipse has at least this many points, however small.
constexpr int32_t kMinEllipsePoints = 50;

// Distance of a client coordinate beyond the drawn span [Offset, Offset + Extent - 1], signed;
// 0 inside.
int32_t BeyondSpan(int32_t at, int32_t offset, int32_t extent) {
  if (at < offset) return at - offset;
  if (at > offset + extent - 1) return at - (offset + extent - 1);
  return 0;
}

}  // namespace

void TPictavoView::OffsetMouseCoords(int32_t& Dx, int32_t& Dy) {
  RubberX -= Dx;
  LastX -= Dx;
  PrevMouseX -= Dx;
  RubberY -= Dy;
  LastY -= Dy;
  PrevMouseY -= Dy;
}

bool TPictavoView::AutoScrollAtEdges() {
  AutoScrolling = true;
  bool scrolled = false;
  for (;;) {
    int32_t x = 0, y = 0;
    platform::GetCursorPos(x, y);
    platform::ScreenToClient(this, x, y);
    const int32_t dx = BeyondSpan(x, OffsetX, ExtentWidth);
    const int32_t dy = BeyondSpan(y, OffsetY, ExtentHeight);
    if (dx == 0 && dy == 0) break;
    const int32_t oldX = ViewX, oldY = ViewY;
    SetViewXY(ViewX + dx, ViewY + dy);
    if (ViewX == oldX && ViewY == oldY) break;
    // The content moved by the origin's change, which the clamp at the ends may make smaller
    // than the pointer's distance: every kept point follows the content by that change.
    int32_t movedX = ViewX - oldX, movedY = ViewY - oldY;
    SelStartX -= movedX;
    SelStartY -= movedY;
    DownClampX -= movedX;
    DownClampY -= movedY;
    OffsetMouseCoords(movedX, movedY);
    scrolled = true;
  }
  AutoScrolling = false;
  return scrolled;
}

void TPictavoView::RectDrag(int32_t X, int32_t Y, platform::TShiftState Shift) {
  AutoScrollAtEdges();
  if (SelectionAspectRatio == 0) {
    // The fixed size centred at the pointer; the right and bottom edges are exclusive, so the
    // rectangle is the fixed size wide and high.
    const int32_t hw = Round(SelectionFixedWidth * ZoomFactorX) / 2;
    const int32_t hh = Round(SelectionFixedHeight * ZoomFactorY) / 2;
    SelStartX = X - hw;
    SelStartY = Y - hh;
    X += hw;
    Y += hh;
  }
  int32_t operation = 0;
  if (Shift.Contains(ssShift)) {
    // Only the latest rectangle of this drag stays: the earlier ones were its steps.
    if (GetPolySelCount() != PolygonCountAtDown) RemoveLastSubPolygon();
    operation = 1;
  }
  ApplyRectSelection(SelStartX, SelStartY, X, Y, operation, Shift.Contains(ssAlt),
                     !SelectionOptionsHave(SelectionOptions, pvsoSizeable));
  Fire(*this, OnSelectionChanging);
}

void TPictavoView::CircleDrag(int32_t X, int32_t Y, platform::TShiftState Shift) {
  AutoScrollAtEdges();
  if (SelectionAspectRatio == 0) {
    const int32_t hw = Round(SelectionFixedWidth * ZoomFactorX) / 2;
    const int32_t hh = Round(SelectionFixedHeight * ZoomFactorY) / 2;
    SelStartX = X;
    SelStartY = Y;
    X += hw;
    Y += hh;
  }
  if (Shift.Contains(ssShift)) {
    if (GetPolySelCount() != PolygonCountAtDown) RemoveLastSubPolygon();
    AddSelSeparator();
  } else {
    ClearPolygon();
  }
  const double r = SelectionAspectRatio;
  const int32_t dx = std::abs(SelStartX - X), dy = std::abs(SelStartY - Y);
  int32_t radiusX = dx, radiusY = dy;
  if (Shift.Contains(ssAlt) && r == -1) {
    radiusX = radiusY = std::max(dx, dy);
  } else if (r > 0) {
    radiusX = std::max(dx, dy);
    radiusY = Round(radiusX * r);
  }
  const int32_t ex = Trunc(radiusX * InvZoomX);
  const int32_t ey = Trunc(radiusY * InvZoomY);
  const double turn = 2 * std::numbers::pi;
  const int32_t n = std::max(kMinEllipsePoints, Trunc(std::min(ex, ey) * turn));
  const TPVLayer& layer = *GetCurrentLayerObject();
  const int32_t cx = layer.ConvXScr2Bmp(SelStartX), cy = layer.ConvYScr2Bmp(SelStartY);
  const int32_t w = CurrentBitmap->GetWidth(), h = CurrentBitmap->GetHeight();
  for (int32_t i = 0; i < n; ++i) {
    const double a = turn * i / n;
    AppendPoint(std::min(std::max(Round(cx + std::cos(a) * ex), 0), w),
                std::min(std::max(Round(cy + std::sin(a) * ey), 0), h));
  }
  ShowSelectionOutline(true);
  Fire(*this, OnSelectionChanging);
}

void TPictavoView::SetHint(const std::string& Text, int32_t X, int32_t Y,
                           const std::string& Template) {
  HintText = Text;
  HintX = X;
  HintY = Y;
  HintTemplate = Template;
}

int32_t TPictavoView::MoveTestAt(int32_t X, int32_t Y, bool Shift) {
  if (Shift || SelectionMask->IsEmpty() || RectSelecting || PolySelecting || CircleSelecting)
    return -1;
  const TPVLayer& layer = *GetCurrentLayerObject();
  if (!SelectionMask->IsPointInside(layer.ConvXScr2Bmp(X), layer.ConvYScr2Bmp(Y))) return -1;
  return SelectionOptionsHave(SelectionOptions, pvsoMoveable) ? 0 : -1;
}

}  // namespace calmora

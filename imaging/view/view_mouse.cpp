// The view's mouse press and release: what a gesture starts with (positions, the selection,
// layer or scroll it takes) and how it ends (zoom clicks, the selection filled into the mask,
// layer notifications), by the modes of MouseInteract.
#include <QWidget>

#include "imaging/base/geometry/geometry.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/view_math.h"
#include "imaging/view/view_mouse_internal.h"

namespace calmora {

using platform::mbLeft;
using platform::mbRight;
using platform::ssAlt;
using platform::ssLeft;
using platform::ssShift;
using view_math::Trunc;
using view_mouse::Fire;

namespace {

// Cursor ids that the press hands to SetInteractionCursor; MouseUp takes them back with
// RestoreCursor.
constexpr int16_t kCursorScrollDrag = 1782;
constexpr int16_t kCursorMove = 1790;
constexpr int16_t kCursorHourGlass = -11;

// The zoom steps below 100 % that clicks go through.
constexpr double kZoomSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};

// The zoom a click in goes to. At 100 % or more it adds 100 (100 → 200 → 300). Below that it takes
// the first listed step above the zoom, e.g. 33 → 50, 40 → 50, 75 → 100.
double ZoomInStep(double zoom) {
  if (zoom >= 100) return zoom + 100;
  for (double step : kZoomSteps)
    if (step > zoom) return step;
  return zoom;
}

// The zoom a click out goes to. At 200 % or more it takes 100 off (300 → 200). Below that it
// searches the steps from the top for the largest one under the zoom, e.g. 150 → 100, 100 → 75, 33
// → 25.
double ZoomOutStep(double zoom) {
  if (zoom >= 200) return zoom - 100;
  for (size_t i = std::size(kZoomSteps); i-- > 0;)
    if (kZoomSteps[i] < zoom) return kZoomSteps[i];
  // Reached when no listed step lies below the zoom, so at 2 the zoom stays 2.
  return 2;
}

}  // namespace

// Records the press state that MouseMove and MouseUp read, then starts the gesture of the first
// matching branch. Branch order is the priority: polygon or lasso, rectangle, zoom rectangle,
// circle, magic wand, layers.
void TPictavoView::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift,
                             int32_t X, int32_t Y) {
  TPVView::MouseDown(Button, Shift, X, Y);
  // Lasts the whole handler, early returns included: the selection base is the client area until
  // return, and Fire swaps the user's base back in around each event.
  view_mouse::TClientBase clientBase(*this);
  if (window()->isVisible() && CanFocus()) SetFocus();
  SavedZoomFilter = ZoomFilter;
  // A right press while the left button is held starts nothing.
  if (Button == mbRight && Shift.Contains(ssLeft)) return;
  // Cleared so that the release reports only a move made during this gesture.
  LayerMoved = false;
  const uint16_t modes = MouseInteract;
  const bool rightSelectsLayers =
      Button == mbRight && SelectionOptionsHave(SelectionOptions, pvsoRightButtonSelectLayers);
  // Apart from the left button, only zoom mode or right-button layer selection goes on. Any other
  // press returns before the positions below are stored.
  if (Button != mbLeft && !MouseInteractHas(modes, miZoom) && !rightSelectsLayers) return;
  if (!MouseInteractHas(modes, miScroll) && DelayZoomFilter) ZoomFilter = rfNone;

  // The press point held to the drawn image span, both ends included. With OffsetX 10 and
  // ExtentWidth 200, a press at 250 keeps 210 and a press at 5 keeps 10.
  DownClampX = std::max(OffsetX, std::min(X, OffsetX + ExtentWidth));
  DownClampY = std::max(OffsetY, std::min(Y, OffsetY + ExtentHeight));
  // The raw point serves the grip and layer hit tests, the scroll and the release comparisons.
  // Selection anchors use the point clamped to the layer.
  const int32_t rx = X, ry = Y;
  view_mouse::ClampToCurrentLayer(*this, X, Y);
  // PrevMouseX/Y start at the raw press point, because MouseMove measures each layer step from
  // them.
  DownX = PrevMouseX = rx;
  DownY = PrevMouseY = ry;
  // MouseMove sets this once a held pointer leaves the press point; the lasso release reads it.
  PointerMovedSinceDown = false;
  LastX = SelStartX = RubberX = X;
  LastY = SelStartY = RubberY = Y;
  // The scroll drag sets the origin to this grab origin minus the pointer's travel since the
  // press.
  GrabViewX = ViewX;
  GrabViewY = ViewY;
  // RectDrag and CircleDrag compare the count with this to remove only the sub-polygon this
  // shift-drag added.
  PolygonCountAtDown = GetPolySelCount();

  const bool left = Button == mbLeft;
  const bool shift = Shift.Contains(ssShift);
  if (left &&
      (MouseInteractHas(modes, miSelectPolygon) || MouseInteractHas(modes, miSelectLasso))) {
    LayersFixRotations(-1);
    Fire(*this, OnBeforeSelectionChange);
    // MoveTestAt gives 0 only for a press without shift inside a movable selection while nothing
    // is being drawn; -1 means new points are added instead.
    SelectionMoving = MoveTestAt(X, Y, shift);
    if (SelectionMoving == -1) {
      const std::vector<TPoint>& points = CurrentPolygon->Points;
      // Alt constrains the new point against the last stored point. That point is shifted by
      // OffsetX - ViewX into client coordinates first. A separator closes a sub-polygon, so there
      // is no line to constrain.
      if (Shift.Contains(ssAlt) && !points.empty() && points.back() != SelPolygonSeparator)
        ConstrainLineEnd(points.back().x + OffsetX - ViewX, points.back().y + OffsetY - ViewY,
                         X, Y);
      // Only the first press of a polygon does this: shift keeps the selection and starts a
      // sub-polygon after a separator, otherwise the old selection goes. Later presses only add
      // points.
      if (!PolySelecting) {
        if (shift)
          AddSelSeparator();
        else
          Deselect();
      }
      AddSelPointNoPaint(X, Y);
      PolySelecting = true;
      // MouseMove adds lasso points while the button is held; a polygon instead shows a rubber
      // band between presses.
      LassoSelecting = MouseInteractHas(modes, miSelectLasso);
      Fire(*this, OnSelectionChanging);
    }
  } else if (left && MouseInteractHas(modes, miSelect)) {
    LayersFixRotations(-1);
    Fire(*this, OnBeforeSelectionChange);
    // A grip hit at the raw point skips the move test. Only when neither a grip nor a move applies
    // does a new rectangle begin.
    SelectionGrip = static_cast<uint8_t>(GripAtNoShift(rx, ry, shift));
    if (SelectionGrip == 0) SelectionMoving = MoveTestAt(rx, ry, shift);
    if (SelectionGrip == 0 && SelectionMoving == -1) {
      RectSelecting = true;
      // At aspect ratio 0 the fixed-size rectangle appears at once, centred on the press. Other
      // ratios wait for the first move.
      if (SelectionAspectRatio == 0) RectDrag(X, Y, Shift);
      Fire(*this, OnSelectionChanging);
    } else if (SelectionGrip != 0) {
      // The selection bounds at the moment of grabbing a grip.
      SelBoxAtGrab = TRect{CurrentPolygon->Left, CurrentPolygon->Top, CurrentPolygon->Right,
                           CurrentPolygon->Bottom};
    }
  } else if (left && MouseInteractHas(modes, miSelectZoom)) {
    RectSelecting = true;
    Fire(*this, OnSelectionChanging);
    // Keeps the current selection for MouseUp to restore once the zoom rectangle has been applied.
    SaveSelection();
  } else if (left && MouseInteractHas(modes, miSelectCircle)) {
    LayersFixRotations(-1);
    Fire(*this, OnBeforeSelectionChange);
    SelectionMoving = MoveTestAt(X, Y, shift);
    if (SelectionMoving == -1) {
      CircleSelecting = true;
      ShowSelectionOutline(false);
      if (SelectionAspectRatio == 0) CircleDrag(X, Y, Shift);
      Fire(*this, OnSelectionChanging);
    }
  } else if (left && MouseInteractHas(modes, miSelectMagicWand)) {
    LayersFixRotations(-1);
    Fire(*this, OnBeforeSelectionChange);
    SelectionMoving = MoveTestAt(X, Y, shift);
  } else if ((left || rightSelectsLayers) &&
             (MouseInteractHas(modes, miMoveLayers) || MouseInteractHas(modes, miResizeLayers) ||
              MouseInteractHas(modes, miRotateLayers))) {
    // Grips are looked for only in resize mode, and a grip wins over moving and rotating.
    LayerGrip = MouseInteractHas(modes, miResizeLayers) ? LayerGripAt(rx, ry) : 0;
    if (LayerGrip != 0) {
      LayersFixRotations(-1);
      const TPVLayer& layer = *GetCurrentLayerObject();
      LayerRectAtGrab = layer.ClientRect;
      const TRect& c = layer.ClientRect;
      // Corners are stored clockwise from top-left, together with the rectangle as it was at the
      // grab.
      LayerCornersAtGrab[0] = {c.Left, c.Top};
      LayerCornersAtGrab[1] = {c.Right, c.Top};
      LayerCornersAtGrab[2] = {c.Right, c.Bottom};
      LayerCornersAtGrab[3] = {c.Left, c.Bottom};
    } else if (MouseInteractHas(modes, miMoveLayers) || MouseInteractHas(modes, miRotateLayers)) {
      bool onCentre = false;
      if (MouseInteractHas(modes, miRotateLayers) && CurrentLayer >= 0) {
        TRect grips[9];
        LayerGripRects(CurrentLayer, grips);
        // The ninth grip rectangle is the rotation centre's handle; a press inside it drags the
        // centre (CentreLayer) rather than rotating.
        const TRect& centre = grips[8];
        onCentre = rx >= centre.Left && rx <= centre.Right && ry >= centre.Top &&
                   ry <= centre.Bottom;
      }
      if (onCentre) {
        CentreLayer = CurrentLayer;
      } else if (MouseInteractHas(modes, miRotateLayers) && CurrentLayer >= 0 &&
                 !IsPointInLayer(rx, ry, CurrentLayer)) {
        RotatingLayer = CurrentLayer;
        RotationAccum = GetCurrentLayerObject()->Rotate;
      } else {
        // Otherwise the layer under the press becomes current and is moved. The move cursor is
        // shown only when that layer is unlocked.
        MovingLayer = LayerAt(rx, ry, true);
        if (MovingLayer >= 0) {
          SetLayersCurrent(MovingLayer);
          DoLayerNotify(CurrentLayer, pvlSelected);
          if (!Layers[static_cast<size_t>(MovingLayer)]->Locked)
            SetInteractionCursor(kCursorMove);
        }
      }
    }
  }
  // In scroll mode the drag cursor is shown as well, whatever branch ran above.
  if (left && MouseInteractHas(modes, miScroll) && CanScroll())
    SetInteractionCursor(kCursorScrollDrag);
}

// Finishes the gesture by mode. A left release then clears every gesture flag and fires
// OnSelectionChange if a branch changed the selection. Every button gets its zoom filter back.
void TPictavoView::MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X,
                           int32_t Y) {
  TPVView::MouseUp(Button, Shift, X, Y);
  view_mouse::TClientBase clientBase(*this);
  // Clears the hint the drag showed.
  HintText.clear();
  bool changed = false;
  const int32_t rx = X, ry = Y;
  view_mouse::ClampToCurrentLayer(*this, X, Y);
  const uint16_t modes = MouseInteract;
  const bool left = Button == mbLeft;
  const bool shift = Shift.Contains(ssShift);
  // Compares the clamped release with SelStartX/Y, which AutoScrollAtEdges and fixed-size RectDrag
  // may have shifted since the press.
  const bool moved = SelStartX != X || SelStartY != Y;
  const bool movingSelection = SelectionMoving != -1;
  // The click compares the raw release point with the clamped press point: a click beside the
  // image never zooms.
  if (MouseInteractHas(modes, miZoom) && rx == SelStartX && ry == SelStartY && !IsEmpty()) {
    // A middle click keeps z at ZoomX, so no zoom happens below unless the two axes differ.
    double z = ZoomX;
    if (left) {
      if (MouseInteractHas(modes, miScroll)) RestoreCursor();
      z = ZoomInStep(ZoomX);
      if (OnZoomIn) {
        // The zoom handlers run with the user's selection base, in the same way as Fire.
        SwapSelectionBase();
        OnZoomIn(this, z);
        SwapSelectionBase();
      }
    } else if (Button == mbRight) {
      z = ZoomOutStep(ZoomX);
      if (OnZoomOut) {
        SwapSelectionBase();
        OnZoomOut(this, z);
        SwapSelectionBase();
      }
    }
    // Zooms about the raw release point. A click whose step equals the zoom on both axes does
    // nothing.
    if (z != ZoomX || z != ZoomY) ZoomAt(rx, ry, z, false);
    // A zoom click also ends any polygon in progress.
    PolySelecting = false;
  } else if (left && MouseInteractHas(modes, miScroll) && CanScroll()) {
    // Same formula as the drag moves: with GrabViewX 300, a press at 100 and a release at 160 give
    // 240.
    SetViewXY(GrabViewX - Trunc(rx - DownX), GrabViewY - Trunc(ry - DownY));
    RestoreCursor();
  } else if (left && MouseInteractHas(modes, miSelectZoom)) {
    ZoomSelection(true, true);
    RectSelecting = false;
    // The selection saved at the press returns after the zoom to the rectangle.
    RestoreSelection(true, 1);
  } else if (left && MouseInteractHas(modes, miSelect)) {
    // A rectangle that moved, a grip resize or a selection move is committed. A plain click
    // deselects.
    if (moved || SelectionGrip != 0 || movingSelection) {
      // Without shift, a new rectangle or a resize replaces the mask, which is cleared before
      // EndSelect fills it. With shift the shape is added.
      if ((RectSelecting || SelectionGrip != 0) && !shift) SelectionMask->Clear();
      EndSelect();
      RectSelecting = false;
      SelectionGrip = 0;
      SelectionMoving = -1;
      changed = true;
      Update();
    } else {
      Deselect();
      changed = true;
    }
  } else if (left && MouseInteractHas(modes, miSelectCircle)) {
    // A click without movement deselects only at a non-zero ratio. At ratio 0 the fixed-size
    // ellipse made at the press is committed.
    if (!moved && !movingSelection && SelectionAspectRatio != 0) {
      Deselect();
    } else {
      if (CircleSelecting && !shift) SelectionMask->Clear();
      EndSelect();
    }
    CircleSelecting = false;
    SelectionMoving = -1;
    changed = true;
    Update();
  } else if (left && MouseInteractHas(modes, miSelectLasso)) {
    // A lasso released where it was pressed is still a lasso when the pointer went round.
    const bool dragged = PointerMovedSinceDown || rx != DownX || ry != DownY;
    if (!dragged && !movingSelection) {
      Deselect();
    } else {
      if (LassoSelecting && !shift) SelectionMask->Clear();
      EndSelect();
    }
    LassoSelecting = false;
    PolySelecting = false;
    SelectionMoving = -1;
    changed = true;
    Update();
  } else if (left && MouseInteractHas(modes, miSelectPolygon)) {
    // The release only ends a selection move; the polygon stays open until a double-click closes
    // it.
    if (movingSelection) {
      SelectionMoving = -1;
      changed = true;
    }
    Update();
  } else if (left && MouseInteractHas(modes, miSelectMagicWand)) {
    if (!movingSelection) {
      SetInteractionCursor(kCursorHourGlass);
      // The wand starts at the raw release point; shift passes 1 instead of 0.
      MagicWandSelect(rx, ry, shift ? 1 : 0);
      RestoreCursor();
    } else {
      SelectionMoving = -1;
    }
    changed = true;
    Update();
  }

  if (left) {
    if (MovingRectSelection) {
      SelectionMask->Clear();
      EndSelect();
      MovingRectSelection = false;
    }
    if (MovingLayer >= 0) {
      MovingLayer = -1;
      RestoreCursor();
      // pvlMoved goes out only if some move step changed the position.
      if (LayerMoved) DoLayerNotify(CurrentLayer, pvlMoved);
      LayerMoved = false;
      Invalidate();
    }
    if (RotatingLayer >= 0) {
      RotatingLayer = -1;
      // Rotation and resize notify only when the raw release differs from the press, so a drag
      // back to its start sends nothing.
      if (rx != DownX || ry != DownY) DoLayerNotify(CurrentLayer, pvlRotated);
      Invalidate();
    }
    CentreLayer = -1;
    if (LayerGrip != 0) {
      LayerGrip = 0;
      if (rx != DownX || ry != DownY) DoLayerNotify(CurrentLayer, pvlResized);
      Update();
    }
    // Reset for every mode, so the next press starts clean even where the branch above left them
    // set.
    SelectionMoving = -1;
    SelectionGrip = 0;
    RectSelecting = false;
    CircleSelecting = false;
    LassoSelecting = false;
    if (changed && OnSelectionChange) OnSelectionChange(this);
  }
  // Restores the filter for every button, not only the left.
  ZoomFilter = SavedZoomFilter;
}

void TPictavoView::WMLButtonDblClk(platform::TShiftState Shift, int32_t X, int32_t Y) {
  TPVView::WMLButtonDblClk(Shift, X, Y);
  // The double-click closes the open polygon, keeping shift's meaning.
  ClosePolygonSelection(Shift.Contains(ssShift));
}

}  // namespace calmora

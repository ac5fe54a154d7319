// The view's mouse moves: with a button down they drive the gesture the press started (scroll,
// selection drags and grips, layer moves, resizes and rotations, with their hints); without one
// they choose the hover cursor, move the polygon's rubber band and steer the gliding scroll.
#include <cmath>
#include <string>

#include "imaging/base/geometry/geometry.h"
#include "imaging/base/text_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/view_math.h"
#include "imaging/view/view_mouse_internal.h"

namespace calmora {

using platform::ssAlt;
using platform::ssLeft;
using platform::ssMiddle;
using platform::ssRight;
using platform::ssShift;
using view_math::Round;
using view_math::Trunc;
using view_mouse::Fire;

namespace {

// Hover cursor ids; Cursor is compared against them and SetInteractionCursor sets them.
constexpr int16_t kCursorDefault = 1785;
constexpr int16_t kCursorAdd = 1791;
constexpr int16_t kCursorCross = 1793;
constexpr int16_t kCursorCrossAdd = 1794;
constexpr int16_t kCursorMove = 1790;
// Rotation cursors by the pointer's quadrant around the rotation centre.
constexpr int16_t kCursorRotateBelowLeft = 1811;
constexpr int16_t kCursorRotateAboveRight = 1812;
constexpr int16_t kCursorRotateBelowRight = 1813;
constexpr int16_t kCursorRotateAboveLeft = 1814;
// The cursor of each selection grip 1..8 (corners from top-left clockwise, then the sides).
constexpr int16_t kGripCursors[9] = {0, 1786, 1788, 1786, 1788, 1789, 1789, 1787, 1787};

// A quarter of a degree per bitmap pixel of pointer movement.
constexpr double kRotationSpeed = 4;
// With shift the angle is truncated toward zero to a multiple of this: 100 → 90, -50 → -45.
constexpr double kSnapDegrees = 45;
// The gliding scroll: the pointer's share of the view, less a margin, times a gain, selects the
// share of the largest origin (so the edges reach both ends).
constexpr double kGlideMargin = 0.02;
constexpr double kGlideGain = 1.05;

// The degree sign written as a UTF-8 escape.
const char* const kDegreeSign = "\u00B0";

// Gives e.g. "X=12 Y=-3"; callers pass a template with it that reserves the hint's width.
std::string PositionHint(int32_t X, int32_t Y) {
  return "X=" + IntegerToText(X) + " Y=" + IntegerToText(Y);
}

// Worked for a view 500 wide and a largest origin of 1000: pointer 250 gives (0.5 - 0.02) × 1.05 ×
// 1000 = 504, pointer 0 gives -21, and pointer 499 gives 1026.
int32_t GlideTarget(int32_t pointer, int32_t viewSize, int32_t largest) {
  // An empty view gives 0 before the division.
  if (viewSize <= 0) return 0;
  // The pointer is held inside the view first, so positions outside act as the nearest edge.
  const int32_t at = std::min(std::max(pointer, 0), viewSize - 1);
  return Trunc((static_cast<double>(at) / viewSize - kGlideMargin) * kGlideGain * largest);
}

// The client position of a layer's rotation centre.
TPoint RotationCentre(const TPVLayer& layer) {
  // The centre is kept as fractions of the bitmap; 0.5 of a width of 300 is bitmap x 150,
  // converted to client coordinates.
  const int32_t bx = Round(layer.Bitmap->GetWidth() * layer.RotateCenterX);
  const int32_t by = Round(layer.Bitmap->GetHeight() * layer.RotateCenterY);
  return {layer.ConvXBmp2Scr(bx), layer.ConvYBmp2Scr(by)};
}

// The layer a gesture holds; null when it holds none (or the list lost it meanwhile).
TPVLayer* LayerOrNull(TPictavoView& view, int32_t index) {
  // Covers -1, which means no gesture, and an index beyond a list that shrank.
  if (index < 0 || index >= view.GetLayersCount()) return nullptr;
  return view.Layers[static_cast<size_t>(index)].get();
}

}  // namespace

// One branch by state: a held button continues the press's gesture, no button with no polygon open
// sets the hover cursor, and a polygon between clicks moves the rubber band. After that come the
// glide and the bookkeeping that the next event measures from.
void TPictavoView::MouseMove(platform::TShiftState Shift, int32_t X, int32_t Y) {
  TPVView::MouseMove(Shift, X, Y);
  view_mouse::TClientBase clientBase(*this);
  const int32_t rx = X, ry = Y;
  view_mouse::ClampToCurrentLayer(*this, X, Y);
  const uint16_t modes = MouseInteract;
  const bool shift = Shift.Contains(ssShift);
  // Any of the three buttons counts as a drag.
  const bool buttonDown =
      Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
  // A polygon between clicks, unlike a lasso, follows the pointer with a rubber band.
  const bool drawingPolygon = PolySelecting && !LassoSelecting;

  if (buttonDown) {
    // Sticky: stays true once the pointer has left the press point, even after it returns.
    PointerMovedSinceDown = PointerMovedSinceDown || rx != DownX || ry != DownY;
    // Scroll mode overrides every other drag.
    if (MouseInteractHas(modes, miScroll)) {
      SetViewXY(GrabViewX - Trunc(rx - DownX), GrabViewY - Trunc(ry - DownY));
    } else if (SelectionGrip != 0) {
      AutoScrollAtEdges();
      // The grip ResizeSelection returns becomes the grip for the next move. Alt or a positive
      // aspect ratio sets its third argument.
      SelectionGrip = static_cast<uint8_t>(ResizeSelection(
          SelectionGrip, X, Y, Shift.Contains(ssAlt) || SelectionAspectRatio > 0));
      Fire(*this, OnSelectionChanging);
    } else if (SelectionMoving == -1) {
      if (RectSelecting) {
        RectDrag(X, Y, Shift);
      } else if (PolySelecting) {
        AutoScrollAtEdges();
        Paint();
        DrawRubberBand();
        // Each held move adds a point, which is how the lasso traces the pointer.
        AddSelPointNoPaint(X, Y);
        Fire(*this, OnSelectionChanging);
      } else if (CircleSelecting) {
        CircleDrag(X, Y, Shift);
      } else if (TPVLayer* moving = LayerOrNull(*this, MovingLayer); moving && !moving->Locked) {
        AutoScrollAtEdges();
        TPVLayer& layer = *moving;
        // Measured from the previous event's raw point, so each event adds only its own step to
        // the layer position.
        const int32_t dx = XScr2Bmp(rx) - XScr2Bmp(PrevMouseX);
        const int32_t dy = YScr2Bmp(ry) - YScr2Bmp(PrevMouseY);
        layer.PosX += dx;
        layer.PosY += dy;
        // Moved means moved by something: a layer dragged back to where it was still moved.
        LayerMoved = LayerMoved || dx != 0 || dy != 0;
        SetHint(PositionHint(layer.PosX, layer.PosY), rx, ry, "X=000 Y=000");
        DirtyLayer = MovingLayer;
        Update();
        DoLayerNotify(CurrentLayer, pvlMoving);
      } else if (TPVLayer* centred = LayerOrNull(*this, CentreLayer)) {
        TPVLayer& layer = *centred;
        const int32_t bw = layer.Bitmap->GetWidth(), bh = layer.Bitmap->GetHeight();
        // A bitmap with no width or height is skipped, since the centre is a division by its size.
        if (bw > 0 && bh > 0) {
          // Stored as a fraction: bitmap x 100 in a width of 400 gives 0.25.
          layer.RotateCenterX = static_cast<double>(layer.ConvXScr2Bmp(rx)) / bw;
          layer.RotateCenterY = static_cast<double>(layer.ConvYScr2Bmp(ry)) / bh;
        }
        SetHint(PositionHint(Trunc(layer.GetWidth() * layer.RotateCenterX),
                             Trunc(layer.GetHeight() * layer.RotateCenterY)),
                rx, ry, "X=000 Y=000");
        DirtyLayer = CentreLayer;
        Update();
      } else if (TPVLayer* turning = LayerOrNull(*this, RotatingLayer);
                 turning && !turning->Locked) {
        TPVLayer& layer = *turning;
        // Divided by kRotationSpeed, 8 bitmap pixels turn 2 degrees.
        const double dx = XScr2Bmp(rx) - XScr2Bmp(PrevMouseX);
        const double dy = YScr2Bmp(ry) - YScr2Bmp(PrevMouseY);
        const TPoint centre = RotationCentre(layer);
        // Turning with the pointer around the centre: above it a rightward move turns the
        // other way than below it, and likewise a downward move left and right of it.
        const double across = ry < centre.y ? -dx / kRotationSpeed : dx / kRotationSpeed;
        const double along = centre.x < rx ? -dy / kRotationSpeed : dy / kRotationSpeed;
        // Example: above the centre, 8 to the right gives -2; right of it, 4 down gives -1; the
        // sum adds -3 degrees.
        RotationAccum += across + along;
        // Only the applied angle snaps; the accumulator keeps the raw sum, so turning resumes
        // smoothly past each snap.
        layer.SetRotate(shift ? std::trunc(RotationAccum / kSnapDegrees) * kSnapDegrees
                              : RotationAccum);
        SetHint(FloatToPointText(layer.Rotate) + kDegreeSign, rx, ry,
                std::string("0000") + kDegreeSign);
        DirtyLayer = RotatingLayer;
        Update();
        DoLayerNotify(CurrentLayer, pvlRotating);
      } else if (LayerGrip != 0 && !GetCurrentLayerObject()->Locked) {
        AutoScrollAtEdges();
        ResizeLayerByGrip(rx, ry, Shift.Contains(ssAlt));
        const TPVLayer& layer = *GetCurrentLayerObject();
        SetHint(IntegerToText(layer.GetWidth()) + " x " + IntegerToText(layer.GetHeight()), rx,
                ry, "0000 x 0000");
        DirtyLayer = CurrentLayer;
        Update();
        DoLayerNotify(CurrentLayer, pvlResizing);
      }
    } else {
      // Dragging the selection scrolls at the edges only when pvsoCanScroll is set.
      if (SelectionOptionsHave(SelectionOptions, pvsoCanScroll)) AutoScrollAtEdges();
      const TPVLayer& layer = *GetCurrentLayerObject();
      // The step goes from the last clamped point to this one, in the current layer's bitmap
      // coordinates.
      MoveSelection(layer.ConvXScr2Bmp(X) - layer.ConvXScr2Bmp(LastX),
                    layer.ConvYScr2Bmp(Y) - layer.ConvYScr2Bmp(LastY),
                    SelectionOptionsHave(SelectionOptions, pvsoCutBorders));
      Fire(*this, OnSelectionChanging);
    }
  } else if (!drawingPolygon) {
    const TPVMouseInteract selecting =
        MouseInteractBit(miSelect) | MouseInteractBit(miSelectPolygon) |
        MouseInteractBit(miSelectCircle) | MouseInteractBit(miSelectMagicWand) |
        MouseInteractBit(miSelectLasso);
    if ((modes & selecting) != 0) {
      // The grip event fires on every hover move, with 0 when no grip is under the pointer.
      const int32_t grip = GripAtNoShift(rx, ry, shift);
      if (OnMouseInResizingGrip) {
        SwapSelectionBase();
        OnMouseInResizingGrip(this, grip);
        SwapSelectionBase();
      }
      if (grip == 0) {
        if (MoveTestAt(rx, ry, shift) == -1) {
          // Shift swaps only these two cursors for their add forms; any other cursor stays as it
          // is.
          if (shift) {
            if (Cursor == kCursorDefault) SetInteractionCursor(kCursorAdd);
            if (Cursor == kCursorCross) SetInteractionCursor(kCursorCrossAdd);
          } else {
            RestoreCursor();
          }
        } else {
          SetInteractionCursor(kCursorMove);
        }
      } else if (grip >= 1 && grip <= 8) {
        SetInteractionCursor(kGripCursors[grip]);
      }
    } else if (MouseInteractHas(modes, miRotateLayers)) {
      // Inside the layer the default cursor shows. Outside, the cursor follows the quadrant around
      // the rotation centre. On a line through the centre no case matches and the cursor stays.
      if (IsPointInLayer(rx, ry, CurrentLayer)) {
        RestoreCursor();
      } else {
        const TPoint c = RotationCentre(*GetCurrentLayerObject());
        if (rx < c.x && ry < c.y)
          SetInteractionCursor(kCursorRotateAboveLeft);
        else if (rx < c.x && ry > c.y)
          SetInteractionCursor(kCursorRotateBelowLeft);
        else if (rx > c.x && ry < c.y)
          SetInteractionCursor(kCursorRotateAboveRight);
        else if (rx > c.x && ry > c.y)
          SetInteractionCursor(kCursorRotateBelowRight);
      }
    } else if (MouseInteractHas(modes, miResizeLayers) || MouseInteractHas(modes, miMoveLayers)) {
      // A locked layer shows neither grips nor the move cursor.
      const bool unlocked = !GetCurrentLayerObject()->Locked;
      const int32_t grip =
          MouseInteractHas(modes, miResizeLayers) && unlocked ? LayerGripAt(rx, ry) : 0;
      if (grip == 0) {
        if (LayerAt(rx, ry, true) >= 0 && unlocked && MouseInteractHas(modes, miMoveLayers))
          SetInteractionCursor(kCursorMove);
        else
          RestoreCursor();
      } else if (grip <= 8) {
        SetInteractionCursor(kGripCursors[grip]);
      }
    }
  } else {
    // Drawn once at the old end and again at the new end.
    DrawRubberBand();
    const std::vector<TPoint>& points = CurrentPolygon->Points;
    // The same Alt constraint as on a polygon press.
    if (Shift.Contains(ssAlt) && !points.empty() && points.back() != SelPolygonSeparator)
      ConstrainLineEnd(points.back().x + OffsetX - ViewX, points.back().y + OffsetY - ViewY, X,
                       Y);
    RubberX = X;
    RubberY = Y;
    DrawRubberBand();
    Fire(*this, OnSelectionChanging);
  }

  // The glide follows only real movement of a free pointer, comparing raw points.
  if (MouseInteractHas(modes, miMovingScroll) && (rx != PrevMouseX || ry != PrevMouseY) &&
      !buttonDown) {
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    StartSmoothScroll(GlideTarget(rx, GetViewWidth(), maxX),
                      GlideTarget(ry, GetViewHeight(), maxY));
  }
  const TPVLayer& layer = *GetCurrentLayerObject();
  // Tested at the clamped point, in the current layer's bitmap coordinates; fires on every move
  // over the selection.
  if (SelectionMask->IsPointInside(layer.ConvXScr2Bmp(X), layer.ConvYScr2Bmp(Y)))
    Fire(*this, OnMouseInSel);
  // What the next event measures from: the clamped point for rubber band and selection steps, the
  // raw point for layer steps.
  RubberX = X;
  RubberY = Y;
  LastX = X;
  LastY = Y;
  PrevMouseX = rx;
  PrevMouseY = ry;
}

}  // namespace calmora

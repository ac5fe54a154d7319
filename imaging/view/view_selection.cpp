// The view's selection: the polygon the user draws and edits (bitmap coordinates, sub-polygons
// split by a separator point), the 1-bit mask EndSelect fills from it, and the operations that
// make, add to, move and resize a selection. During drags only the polygon changes; the mask is
// rebuilt once when the gesture ends.
#include <algorithm>
#include <utility>

#include "imaging/base/numeric_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/proc/filters/magic_wand.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/view_math.h"

namespace calmora {

using view_math::Round;

namespace {

// The point array grows in blocks of this many points.
constexpr size_t kPointBlock = 64;

bool IsSeparator(const TPoint& P) { return P == SelPolygonSeparator; }

// Reserves in blocks of 64 whenever the size is a multiple of 64, 0 included, so at 64 points room
// is made for 128.
void GrowForOneMore(std::vector<TPoint>& Points) {
  if (Points.size() % kPointBlock == 0) Points.reserve(Points.size() + kPointBlock);
}

// The outline is shown and drawn now (unless another drawing holds the canvas).
void ShowOutline(TPictavoView& View) { View.ShowSelectionOutline(true); }

// Works in 64 bits so sums past the int32 range clamp instead of wrapping. Low is applied last.
int32_t ClampTo(int64_t Value, int32_t Low, int32_t High) {
  return static_cast<int32_t>(std::max<int64_t>(Low, std::min<int64_t>(Value, High)));
}

// An edge of zero length counts as neither vertical nor horizontal.
bool VerticalEdge(const TPoint& A, const TPoint& B) { return A.x == B.x && A.y != B.y; }
bool HorizontalEdge(const TPoint& A, const TPoint& B) { return A.y == B.y && A.x != B.x; }

}  // namespace

// True for four points whose edges alternate vertical and horizontal in either order, the closing
// edge from the fourth point back to the first included. For example, (0,0),(10,0),(10,5),(0,5)
// qualifies.
bool IsRectPolygon(const TPoint* Points, int32_t Count) {
  if (Count != 4 || Points == nullptr) return false;
  const TPoint& p0 = Points[0];
  const TPoint& p1 = Points[1];
  const TPoint& p2 = Points[2];
  const TPoint& p3 = Points[3];
  return (VerticalEdge(p3, p0) && HorizontalEdge(p0, p1) && VerticalEdge(p1, p2) &&
          HorizontalEdge(p2, p3)) ||
         (HorizontalEdge(p3, p0) && VerticalEdge(p0, p1) && HorizontalEdge(p1, p2) &&
          VerticalEdge(p2, p3));
}

// ---- Bounds ----

namespace {
bool SelectionGestureRuns(const TPictavoView& View) {
  return View.PolySelecting || View.RectSelecting || View.CircleSelecting ||
         View.SelectionGrip != 0 || View.MovingRectSelection;
}
}  // namespace

// While a gesture runs the mask is not rebuilt yet, so the bounds come from the polygon's box.
// Otherwise they come from the mask's box.
int32_t TPictavoView::GetSelX1() {
  return SelectionGestureRuns(*this) ? CurrentPolygon->Left : SelectionMask->BoxLeft;
}
int32_t TPictavoView::GetSelY1() {
  return SelectionGestureRuns(*this) ? CurrentPolygon->Top : SelectionMask->BoxTop;
}
// The polygon's right and bottom edges lie one past the last selected pixel, hence the - 1.
int32_t TPictavoView::GetSelX2() {
  return SelectionGestureRuns(*this) ? CurrentPolygon->Right - 1 : SelectionMask->BoxRight;
}
int32_t TPictavoView::GetSelY2() {
  return SelectionGestureRuns(*this) ? CurrentPolygon->Bottom - 1 : SelectionMask->BoxBottom;
}

// ---- Polygon primitives ----

void TPictavoView::AppendPoint(int32_t X, int32_t Y) {
  std::vector<TPoint>& points = CurrentPolygon->Points;
  GrowForOneMore(points);
  points.push_back({X, Y});
  TPVSelPolygon& poly = *CurrentPolygon;
  // A single point leaves the box untouched. The second point sets the box from both points,
  // ordered, and later points widen it. Separators never pass through here, so they never enter
  // the box.
  if (points.size() == 2) {
    poly.Left = points[0].x;
    poly.Top = points[0].y;
    poly.Right = X;
    poly.Bottom = Y;
    OrderCorners(poly.Left, poly.Top, poly.Right, poly.Bottom);
  } else if (points.size() >= 3) {
    poly.Left = std::min(poly.Left, X);
    poly.Top = std::min(poly.Top, Y);
    poly.Right = std::max(poly.Right, X);
    poly.Bottom = std::max(poly.Bottom, Y);
  }
  Selected = true;
}

void TPictavoView::AppendSeparator() {
  std::vector<TPoint>& points = CurrentPolygon->Points;
  // Two separators in a row are never stored.
  if (!points.empty() && IsSeparator(points.back())) return;
  GrowForOneMore(points);
  points.push_back(SelPolygonSeparator);
}

void TPictavoView::AddSelSeparator() {
  // No separator goes before the first point.
  if (!CurrentPolygon->Points.empty()) AppendSeparator();
}

void TPictavoView::AddPointAndPaint(int32_t X, int32_t Y) {
  AppendPoint(X, Y);
  ShowOutline(*this);
}

void TPictavoView::ClearPolygon() {
  // Swapping with an empty vector frees the storage as well as the points.
  std::vector<TPoint>().swap(CurrentPolygon->Points);
  if (PaintLock == 0) Paint();
}

void TPictavoView::RemoveLastSubPolygon() {
  std::vector<TPoint>& points = CurrentPolygon->Points;
  if (points.empty()) return;
  size_t count = 0;
  // Finds the last separator. With A,B,C,S,D,E it sits at 3, and resize keeps A,B,C, dropping the
  // separator along with the last sub-polygon. The box is left as it was.
  for (size_t i = points.size(); i-- > 0;) {
    if (IsSeparator(points[i])) {
      count = i;
      break;
    }
  }
  // No separator, or one at index 0, means there is a single sub-polygon, so the whole polygon
  // goes.
  if (count == 0) {
    ClearPolygon();
    return;
  }
  points.resize(count);
  if (PaintLock == 0) Paint();
}

void TPictavoView::DropLastPoint() {
  std::vector<TPoint>& points = CurrentPolygon->Points;
  // Separators left at the end are removed too, so the polygon never ends on one.
  if (!points.empty()) points.pop_back();
  while (!points.empty() && IsSeparator(points.back())) points.pop_back();
}

// ---- Making selections ----

void TPictavoView::AddSelPointNoPaint(int32_t X, int32_t Y) {
  // Client-area coordinates become bitmap ones, clamped to 0..width and 0..height. Those upper
  // limits are the exclusive edges.
  if (SelectionBase == pvsbClientArea) {
    const TPVLayer& layer = *GetCurrentLayerObject();
    X = ClampTo(layer.ConvXScr2Bmp(X), 0, CurrentBitmap->GetWidth());
    Y = ClampTo(layer.ConvYScr2Bmp(Y), 0, CurrentBitmap->GetHeight());
  }
  AddPointAndPaint(X, Y);
  ShowOutline(*this);
}

void TPictavoView::AddSelPoint(int32_t X, int32_t Y) {
  // Marking the back buffer dirty makes this Paint recompose the layers rather than reuse the old
  // frame.
  AddSelPointNoPaint(X, Y);
  BackBufferDirty = true;
  Paint();
}

void TPictavoView::EndSelect() {
  const std::vector<TPoint>& points = CurrentPolygon->Points;
  // The point array goes to the mask whole, separators included. If the fill leaves the mask
  // empty, the selection ends.
  SelectionMask->FillPolygons(SelectionMaskValue, points.data(),
                              static_cast<int32_t>(points.size()));
  if (SelectionMask->IsEmpty()) {
    Selected = false;
    ClearPolygon();
  }
}

void TPictavoView::DropSelectionThatSelectsNothing() {
  if (!Selected || !SelectionMask->IsEmpty() || SelectionGestureRuns(*this)) return;
  Selected = false;
  // Without a repaint: the caller lays the view out and repaints it.
  std::vector<TPoint>().swap(CurrentPolygon->Points);
}

void TPictavoView::ApplyRectSelection(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                      int32_t Operation, bool Square, bool KeepInside) {
  if (X1 == X2 || Y1 == Y2) return;
  if (SelectionBase == pvsbClientArea) {
    const TPVLayer& layer = *GetCurrentLayerObject();
    X1 = layer.ConvXScr2Bmp(X1);
    Y1 = layer.ConvYScr2Bmp(Y1);
    X2 = layer.ConvXScr2Bmp(X2);
    Y2 = layer.ConvYScr2Bmp(Y2);
  }
  Selected = true;
  // Operation 1 adds the rectangle as a further sub-polygon, and any other value replaces the
  // polygon. Only Operation 0 also clears the mask.
  if (Operation == 1 && !CurrentPolygon->Points.empty())
    AppendSeparator();
  else
    ClearPolygon();
  if (Operation == 0) SelectionMask->Clear();
  const int32_t w = CurrentBitmap->GetWidth();
  const int32_t h = CurrentBitmap->GetHeight();
  const double r = SelectionAspectRatio;
  // In 64 bits from here: a large ratio gives a height far past the int32 range (Round holds
  // it at the limit), and keeping the rectangle inside then moves both edges by it. The
  // clamps at the end bring every corner back into the bitmap.
  int64_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
  // Square with no ratio set makes the height equal the width. A positive ratio makes the height
  // width times ratio, so X1 10 to X2 110 at 0.5 gives 50.
  if (Square && r == -1) {
    y2 = y1 + (x2 - x1);
  } else if (r > 0) {
    y2 = Round((static_cast<double>(X2) - X1) * r) + y1;
    // When that height runs past the bitmap, x2 is recomputed so the ratio lands on row h-1: with
    // h 100, Y1 80, X1 10 and ratio 0.5, x2 becomes 48.
    if (y2 >= h)
      x2 = Round((static_cast<double>(h) - Y1 - 1 + X1 * r) / r);
    else if (y2 < 0)
      x2 = Round((X1 * r - Y1) / r);
  }
  // Keeping inside shifts the whole rectangle without resizing it: x1 -5, x2 20 becomes 0, 25, and
  // an x2 at or past w moves to w-1.
  if (KeepInside) {
    if (x1 < 0) {
      x2 -= x1;
      x1 = 0;
    }
    if (y1 < 0) {
      y2 -= y1;
      y1 = 0;
    }
    if (x2 >= w) {
      const int64_t shift = w - x2 - 1;
      x1 += shift;
      x2 += shift;
    }
    if (y2 >= h) {
      const int64_t shift = h - y2 - 1;
      y1 += shift;
      y2 += shift;
    }
  }
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The far corner may reach the exclusive edge; so may the near one, for a rectangle wholly
  // right of or below the bitmap, which then selects nothing, as one left of or above it does.
  X1 = ClampTo(x1, 0, w);
  Y1 = ClampTo(y1, 0, h);
  X2 = ClampTo(x2, 0, w);
  Y2 = ClampTo(y2, 0, h);
  // The corners go in clockwise from the top-left. IsRectPolygon recognises that shape, so the
  // rectangle can later be moved and resized as one.
  AppendPoint(X1, Y1);
  AppendPoint(X2, Y1);
  AppendPoint(X2, Y2);
  AppendPoint(X1, Y2);
  ShowOutline(*this);
}

void TPictavoView::SetSelectionAspectRatio(double Value) {
  if (Value == SelectionAspectRatio) return;
  SelectionAspectRatio = Value;
  // Any nonzero ratio, -1 included, makes the selection sizeable; 0 turns that off.
  const TPVSelectionOptions sizeable = SelectionOptionBit(pvsoSizeable);
  SetSelectionOptions(static_cast<TPVSelectionOptions>(
      Value != 0 ? SelectionOptions | sizeable : SelectionOptions & ~sizeable));
}

void TPictavoView::Select(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Operation) {
  // The rectangle is neither square nor kept inside. EndSelect then builds the mask.
  ApplyRectSelection(X1, Y1, X2, Y2, Operation, false, false);
  EndSelect();
  BackBufferDirty = true;
  Paint();
}

void TPictavoView::MagicWandSelect(int32_t X, int32_t Y, int32_t Operation) {
  if (SelectionBase == pvsbClientArea) {
    const TPVLayer& layer = *GetCurrentLayerObject();
    X = layer.ConvXScr2Bmp(X);
    Y = layer.ConvYScr2Bmp(Y);
  }
  const int32_t w = CurrentBitmap->GetWidth();
  const int32_t h = CurrentBitmap->GetHeight();
  // A seed outside 0..width, 0..height adds nothing, but the view still repaints below.
  if (X < 0 || X > w || Y < 0 || Y > h) return;
  int32_t count = 0;
  std::unique_ptr<TPoint[]> outline =
      MagicWandOutline(*CurrentBitmap, X, Y, false, MagicWandSelectTolerance, count);
  if (outline && count > 0) {
    Selected = true;
    if (Operation == 1 && !CurrentPolygon->Points.empty())
      AppendSeparator();
    else
      ClearPolygon();
    // Outline points are clamped into the bitmap and added after any separator, under the same
    // Operation rules as a rectangle.
    for (int32_t i = 0; i < count; ++i)
      AppendPoint(ClampTo(outline[i].x, 0, w), ClampTo(outline[i].y, 0, h));
    outline.reset();
    if (Operation == 0) SelectionMask->Clear();
    EndSelect();
    ShowOutline(*this);
  }
  BackBufferDirty = true;
  Paint();
}

void TPictavoView::ClosePolygonSelection(bool Shift) {
  if (!PolySelecting || LassoSelecting) return;
  // The trailing point is dropped before the fill. Without Shift the mask is cleared first, so the
  // polygon replaces the selection instead of adding to it.
  DropLastPoint();
  if (!Shift) SelectionMask->Clear();
  EndSelect();
  Update();
  PolySelecting = false;
  if (OnSelectionChange) OnSelectionChange(this);
}

void TPictavoView::Deselect() {
  // The outline is hidden only if something was selected, and redrawn at once only when painting
  // is not locked. Every gesture flag is reset afterwards, with SelectionMoving set to -1.
  if (Selected) {
    Selected = false;
    HideSelectionOutline(PaintLock == 0);
  }
  ClearPolygon();
  SelectionMask->Clear();
  Selected = false;
  PolySelecting = false;
  LassoSelecting = false;
  RectSelecting = false;
  CircleSelecting = false;
  SelectionGrip = 0;
  SelectionMoving = -1;
  // A move or grip cursor belonged to the selection that is gone.
  RestoreCursor();
  Update();
}

// ---- Moving ----

void TPictavoView::TranslatePolygon(int32_t Dx, int32_t Dy, bool CutBorders) {
  const int32_t w = CurrentBitmap->GetWidth();
  const int32_t h = CurrentBitmap->GetHeight();
  if (PaintLock == 0) Paint();
  TPVSelPolygon& poly = *CurrentPolygon;
  // These lambdas shrink the shift so the box stays in 0..w: with w 100, Left 10, Right 60 and Dx
  // 70, Dx becomes 40 and the box ends at 100.
  auto clampX = [&] {
    if (poly.Left + Dx < 0) Dx = -poly.Left;
    if (poly.Right + Dx >= w) Dx = w - poly.Right;
  };
  auto clampY = [&] {
    if (poly.Top + Dy < 0) Dy = -poly.Top;
    if (poly.Bottom + Dy >= h) Dy = h - poly.Bottom;
  };
  if (CutBorders) {
    // Only a box that would leave the bitmap completely is held back.
    if (poly.Left + Dx >= w || poly.Right + Dx <= 0) clampX();
    if (poly.Top + Dy >= h || poly.Bottom + Dy <= 0) clampY();
  } else {
    clampX();
    clampY();
    // A box larger than the bitmap cannot fit even after clamping, so it is not moved at all.
    if (poly.Left + Dx < 0 || poly.Right + Dx > w || poly.Top + Dy < 0 ||
        poly.Bottom + Dy > h)
      return;
  }
  // With CutBorders, a box partly outside keeps its shift and each coordinate is pressed onto the
  // edge, flattening the shape there. Separators keep their marker value.
  poly.Left = ClampTo(poly.Left + Dx, 0, w);
  poly.Right = ClampTo(poly.Right + Dx, 0, w);
  poly.Top = ClampTo(poly.Top + Dy, 0, h);
  poly.Bottom = ClampTo(poly.Bottom + Dy, 0, h);
  for (TPoint& p : poly.Points) {
    if (IsSeparator(p)) continue;
    p.x = ClampTo(p.x + Dx, 0, w);
    p.y = ClampTo(p.y + Dy, 0, h);
  }
}

void TPictavoView::MoveSelection(int32_t Dx, int32_t Dy, bool CutBorders) {
  // A rectangle's mask is cleared and later rebuilt from the polygon, while any other shape has
  // its mask shifted now. MovingRectSelection also makes the bounds come from the polygon and
  // keeps Paint from drawing the selection.
  MovingRectSelection = IsRectPolygon(GetPolySelPoints(), GetPolySelCount());
  if (MovingRectSelection)
    SelectionMask->Clear();
  else
    SelectionMask->Translate(Dx, Dy, CutBorders);
  // A zero move still does the mask step above before returning.
  if (Dx == 0 && Dy == 0) return;
  TranslatePolygon(Dx, Dy, CutBorders);
  ShowOutline(*this);
}

void TPictavoView::MoveSelectionBy(int32_t Dx, int32_t Dy) {
  // The move is one whole step, so the mask is rebuilt from the shifted polygon right away.
  MoveSelection(Dx, Dy, SelectionOptionsHave(SelectionOptions, pvsoCutBorders));
  EndSelect();
  // The move is over with its call: the mask is whole again.
  MovingRectSelection = false;
}

// ---- Resizing ----

void TPictavoView::KeepRatioInside(int32_t& Left, int32_t& Top, int32_t& Right, int32_t& Bottom,
                                   double Ratio) {
  // Ratio is width over height, so c is height per width. Only the first edge found outside the
  // bitmap is fixed, by moving one other coordinate: with c 0.5, Left 0, Top 50 and h 100, a
  // Bottom past the bitmap sets Right to 98.
  if (Ratio <= 0) return;
  const double c = 1 / Ratio;
  const int32_t w = CurrentBitmap->GetWidth();
  const int32_t h = CurrentBitmap->GetHeight();
  if (Bottom >= h)
    Right = Round((c * Left + h - Top - 1) / c);
  else if (Top < 0)
    Left = Round((c * Right - Bottom) / c);
  else if (Right >= w)
    Bottom = Round(c * (static_cast<double>(w) - Left - 1) + Top);
  else if (Left < 0)
    Top = Round(Bottom - c * Right);
}

int32_t TPictavoView::ResizeSelection(int32_t Grip, int32_t X, int32_t Y, bool KeepRatio) {
  // Grips 1 to 4 are corners that move left-top, right-top, right-bottom and left-bottom, and 5 to
  // 8 are the left, right, top and bottom sides. Anything but a rectangle polygon returns the grip
  // unchanged.
  if (Grip < 1 || Grip > 8 || !IsRectPolygon(GetPolySelPoints(), GetPolySelCount())) return Grip;
  const TPVLayer& layer = *GetCurrentLayerObject();
  int32_t px = layer.ConvXScr2Bmp(X);
  int32_t py = layer.ConvYScr2Bmp(Y);
  const int32_t w = CurrentBitmap->GetWidth();
  const int32_t h = CurrentBitmap->GetHeight();
  double q = 0;
  if (KeepRatio) {
    const double l = SelBoxAtGrab.Left, t = SelBoxAtGrab.Top;
    const double r = SelBoxAtGrab.Right, b = SelBoxAtGrab.Bottom;
    const double boxHeight = b - t + 1;
    if (boxHeight == 0) return Grip;
    // q is width over height: the aspect ratio when one is set, else the shape of the box at grab
    // time, so a box 100 wide and 50 high gives 2. A side grip then acts as a corner, with the
    // other coordinate following from q.
    q = SelectionAspectRatio > 0 ? 1 / SelectionAspectRatio : (r - l + 1) / boxHeight;
    // A box of no width has no ratio to keep (and would divide by zero).
    if (q <= 0) return Grip;
    switch (Grip) {
      case 1:
      case 5:
        Grip = 1;
        // Each loop steps the mouse coordinate inward until the derived coordinate is inside the
        // bitmap.
        for (;;) {
          py = Round(1 + b + (px - r - 1) / q);
          if (py >= 0) break;
          ++px;
        }
        break;
      case 2:
        for (;;) {
          py = Round(b + (l - px - 1) / q);
          if (py >= 0) break;
          --px;
        }
        break;
      case 3:
      case 6:
        Grip = 3;
        // From t 0, l 0 and q 2, px 99 gives py 49, which becomes the exclusive bottom 50 below.
        py = Round(t + (px - l + 1) / q - 1);
        break;
      case 4:
        for (;;) {
          py = Round(1 + t + (r - px + 1) / q);
          if (py <= h) break;
          ++px;
        }
        break;
      case 7:
        Grip = 1;
        for (;;) {
          px = Round(q * (py - b - 1) + r + 1);
          if (px >= 0) break;
          ++py;
        }
        break;
      case 8:
        Grip = 3;
        for (;;) {
          px = Round(q + q * (py - t) + l - 1);
          if (px <= w) break;
          --py;
        }
        break;
      default:
        break;
    }
  }
  // Right and bottom edges are exclusive, so this includes the pixel under the mouse.
  if (Grip == 2 || Grip == 3 || Grip == 6) ++px;
  if (Grip == 3 || Grip == 4 || Grip == 8) ++py;
  const TPVSelPolygon& poly = *CurrentPolygon;
  int32_t left = poly.Left, top = poly.Top, right = poly.Right, bottom = poly.Bottom;
  // A box squeezed to nothing keeps one pixel on that axis.
  if (Grip == 2 || Grip == 3 || Grip == 6) right = left == px ? px + 1 : px;
  if (Grip == 1 || Grip == 4 || Grip == 5) left = px == right ? px - 1 : px;
  if (Grip == 1 || Grip == 2 || Grip == 7) top = py == bottom ? py - 1 : py;
  if (Grip == 3 || Grip == 4 || Grip == 8) bottom = top == py ? py + 1 : py;
  // Dragged past the opposite side, the grip swaps to its mirror: top-left 1 becomes top-right 2
  // and left 5 becomes right 6, while the top and bottom sides stay.
  if (right < left) {
    static constexpr int32_t kFlipH[9] = {0, 2, 1, 4, 3, 6, 5, 7, 8};
    Grip = kFlipH[Grip];
  }
  // Vertically, 1 and 4, 2 and 3, and 7 and 8 swap.
  if (bottom < top) {
    static constexpr int32_t kFlipV[9] = {0, 4, 3, 2, 1, 5, 6, 8, 7};
    Grip = kFlipV[Grip];
  }
  ClearPolygon();
  OrderCorners(left, top, right, bottom);
  // The ratio is fitted before the box is clamped and reordered. The returned grip is the one to
  // keep dragging with.
  if (KeepRatio) KeepRatioInside(left, top, right, bottom, q);
  left = ClampTo(left, 0, w);
  right = ClampTo(right, 0, w);
  top = ClampTo(top, 0, h);
  bottom = ClampTo(bottom, 0, h);
  OrderCorners(left, top, right, bottom);
  AppendPoint(left, top);
  AppendPoint(right, top);
  AppendPoint(right, bottom);
  AppendPoint(left, bottom);
  ShowOutline(*this);
  return Grip;
}

}  // namespace calmora

// The selection outline: grips around a rectangle selection, marching ants along the mask's
// border while the selection rests, and dashed polygon lines while it is drawn or dragged. The
// ants move on a timer whose interval follows the measured drawing time, so that drawing them
// takes at most a fifth of the time.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "imaging/base/geometry/geometry.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/core/mask/mask.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/line_dda.h"
#include "platform/repeating_timer.h"
#include "platform/tick_count.h"

namespace calmora {

namespace {

// Dots 0 to 3 of every eight take the first colour, 4 to 7 the second.
constexpr int32_t kDashLength = 8;
constexpr int32_t kDashFirst = 4;
constexpr int32_t kPhaseCount = 10;
// Drawing the ants may take this share (in percent) of the timer's interval.
constexpr uint32_t kAntsShare = 20;

bool IsSeparator(const TPoint& P) { return P == SelPolygonSeparator; }

// The dots of dashed lines, gathered over many lines and set as few runs of one colour: each
// SetPixels call announces a change to the toolkit, and a lasso's lines are mostly a pixel or
// two long. A run joins dots of one colour that are set one after the other anyway, so the
// pixels end as if every line had set its first-colour dots and then its second-colour ones.
class TDashedLines {
 public:
  TDashedLines(platform::TCanvas& Canvas, platform::TBitmap& Dot, TPVSelPolygon& Polygon)
      : canvas_(Canvas), polygon_(Polygon) {
    Refresh(Dot);
  }

  // Takes the clip and the colours anew. The colours are those the dot bitmap realises, so
  // they match a pixel set on a 24-bit bitmap whatever the canvas's format.
  void Refresh(platform::TBitmap& Dot) {
    clip_ = canvas_.ClipRect();
    platform::TCanvas& dot = *Dot.GetCanvas();
    dot.SetPixel(0, 0, polygon_.Color1);
    colors_[0] = dot.GetPixel(0, 0);
    dot.SetPixel(0, 0, polygon_.Color2);
    colors_[1] = dot.GetPixel(0, 0);
  }

  // The dash counter starts at 0 on every line and counts every dot of the walk, drawn or not.
  void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    const size_t firstFrom = dots_.size();
    second_.clear();
    platform::LineDDAInside(X1, Y1, X2, Y2, clip_, [&](int32_t X, int32_t Y, int64_t Dot) {
      (Dot % kDashLength < kDashFirst ? dots_ : second_).push_back({X, Y});
    });
    if (dots_.size() > firstFrom) EndRun(0);
    if (!second_.empty()) {
      dots_.insert(dots_.end(), second_.begin(), second_.end());
      EndRun(1);
    }
    const int64_t dots = std::max(std::llabs(int64_t{X2} - X1), std::llabs(int64_t{Y2} - Y1));
    polygon_.DashCounter = static_cast<int32_t>(dots % kDashLength);
  }

  void Flush() {
    size_t from = 0;
    for (const TRun& run : runs_) {
      canvas_.SetPixels(dots_.data() + from, run.End - from, colors_[run.Color]);
      from = run.End;
    }
    dots_.clear();
    runs_.clear();
  }

 private:
  struct TRun {
    size_t End;    // one past the run's last dot
    size_t Color;  // 0 for the first colour, 1 for the second
  };

  // The dots up to the end of dots_ take Color: they join the last run when it has that colour.
  void EndRun(size_t Color) {
    if (!runs_.empty() && runs_.back().Color == Color)
      runs_.back().End = dots_.size();
    else
      runs_.push_back({dots_.size(), Color});
  }

  platform::TCanvas& canvas_;
  TPVSelPolygon& polygon_;
  platform::TRegionRect clip_;
  TColor colors_[2] = {};
  std::vector<platform::TCanvasPoint> dots_, second_;
  std::vector<TRun> runs_;
};

}  // namespace

void TPictavoView::CreateAntsDot() {
  AntsDot = std::make_unique<platform::TBitmap>();
  AntsDot->SetPixelFormat(platform::pf24bit);
  AntsDot->SetSize(1, 1);
}

void TPictavoView::CreateAntsTimer() {
  antsTimer_ = std::make_unique<platform::TRepeatingTimer>(nullptr);
  antsTimer_->SetInterval(AntsMinInterval);
  antsTimer_->OnTimer = [this](TObject* Sender) { AntsTimerTick(Sender); };
  AntsTimer = antsTimer_.get();
}

void TPictavoView::AntsTimerTick(TObject* Sender) { DrawSelection(Sender, true); }

void TPictavoView::ShowSelectionOutline(bool Draw) {
  if (CurrentPolygon == nullptr) return;
  CurrentPolygon->Visible = true;
  if (Draw) DrawSelection(this, true);
}

void TPictavoView::HideSelectionOutline(bool Repaint) {
  if (CurrentPolygon != nullptr) CurrentPolygon->Visible = false;
  if (Repaint) Paint();
}

void TPictavoView::SetSelectionColor1(TColor Value) {
  SelectionColor1 = Value;
  if (CurrentPolygon != nullptr) CurrentPolygon->Color1 = Value;
}

void TPictavoView::SetSelectionColor2(TColor Value) {
  SelectionColor2 = Value;
  if (CurrentPolygon != nullptr) CurrentPolygon->Color2 = Value;
}

int32_t TPictavoView::GripAt(int32_t X, int32_t Y) {
  if (CurrentPolygon == nullptr) return 0;
  const TPVSelPolygon& polygon = *CurrentPolygon;
  if (!polygon.Visible || !polygon.Sizeable || RectSelecting ||
      !IsRectPolygon(polygon.Points.data(), static_cast<int32_t>(polygon.Points.size())))
    return 0;
  const TPVLayer& layer = *GetCurrentLayerObject();
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t cx = layer.ConvXBmp2Scr(polygon.Points[static_cast<size_t>(i)].x);
    const int32_t cy = layer.ConvYBmp2Scr(polygon.Points[static_cast<size_t>(i)].y);
    if (std::abs(X - cx) <= SelGripRadius && std::abs(Y - cy) <= SelGripRadius) return i + 1;
  }
  const int32_t l = layer.ConvXBmp2Scr(polygon.Left), t = layer.ConvYBmp2Scr(polygon.Top);
  const int32_t r = layer.ConvXBmp2Scr(polygon.Right), b = layer.ConvYBmp2Scr(polygon.Bottom);
  const auto near = [&](int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    return CalcDistanceToSegment(X, Y, X1, Y1, X2, Y2) < SelSideGripCatch;
  };
  if (near(l, b, l, t)) return 5;
  if (near(r, b, r, t)) return 6;
  if (near(l, t, r, t)) return 7;
  if (near(l, b, r, b)) return 8;
  return 0;
}

int32_t TPictavoView::GripAtNoShift(int32_t X, int32_t Y, bool Shift) {
  return Shift ? 0 : GripAt(X, Y);
}

void TPictavoView::PlotOutlineLine(TPVSelPolygon& Polygon, int32_t X1, int32_t Y1, int32_t X2,
                                   int32_t Y2) {
  TDashedLines dashes(*GetCanvas(), *AntsDot, Polygon);
  dashes.Line(X1, Y1, X2, Y2);
  dashes.Flush();
}

void TPictavoView::DrawPolygonLines(TPVSelPolygon& Polygon) {
  if (Polygon.Points.empty() || AntsDot == nullptr) return;
  platform::TCanvas& canvas = *GetCanvas();
  canvas.Pen.Mode = platform::pmCopy;
  const TPVLayer& layer = *GetCurrentLayerObject();
  TDashedLines dashes(canvas, *AntsDot, Polygon);
  const auto screen = [&](int32_t I) {
    return TPoint{layer.ConvXBmp2Scr(Polygon.Points[I].x), layer.ConvYBmp2Scr(Polygon.Points[I].y)};
  };
  const auto line = [&](const TPoint& From, const TPoint& To, int32_t EndIndex) {
    dashes.Line(From.x, From.y, To.x, To.y);
    // A handler draws over the lines drawn so far, and may change the clip or the colours.
    if (OnDrawPolygon) {
      dashes.Flush();
      OnDrawPolygon(this, 0, EndIndex, canvas, To.x, To.y);
      dashes.Refresh(*AntsDot);
    }
  };
  const int32_t count = static_cast<int32_t>(Polygon.Points.size());
  if (IsRectPolygon(Polygon.Points.data(), count)) {
    const TPoint corner = screen(0), opposite = screen(2);
    const int32_t x0 = corner.x, y0 = corner.y;
    const int32_t x2 = opposite.x - 1, y2 = opposite.y - 1;
    line({x0, y0}, {x2, y0}, 1);
    line({x2, y0}, {x2, y2}, 2);
    line({x2, y2}, {x0, y2}, 3);
    line({x0, y2}, {x0, y0}, 0);
    dashes.Flush();
    return;
  }
  // Each point is converted to the screen once; the current sub-polygon's first and last
  // points are kept with their indices.
  int32_t previous = -1, first = -1;
  TPoint previousAt{}, firstAt{};
  for (int32_t i = 0; i < count; ++i) {
    if (IsSeparator(Polygon.Points[i])) {
      if (previous >= 0) line(previousAt, firstAt, first);
      previous = first = -1;
      continue;
    }
    const TPoint at = screen(i);
    if (previous >= 0) {
      line(previousAt, at, i);
    } else {
      first = i;
      firstAt = at;
    }
    previous = i;
    previousAt = at;
  }
  // A finished outline closes its last sub-polygon; one still being drawn stays open.
  if (!PolySelecting && previous >= 0) line(previousAt, firstAt, first);
  dashes.Flush();
}

void TPictavoView::DrawRectSelectionGrips(TPVSelPolygon& Polygon) {
  const TPVLayer& layer = *GetCurrentLayerObject();
  TPVCanvas pv(*GetCanvas(), true, GdiPlusAvailable());
  pv.Pen->SetColor(SelGripPenColor);
  pv.Pen->SetStyle(platform::psSolid);
  pv.Pen->SetMode(platform::pmCopy);
  pv.Pen->SetWidth(1);
  pv.Brush->SetColor(SelGripBrushColor);
  pv.Brush->SetStyle(SelGripBrushStyle);
  const int32_t r = SelGripRadius;
  // A corner far off the canvas (a point from a stream, a deep zoom) is drawn as far off, but
  // where the circle's box stays within int32; the middles are taken from the true corners.
  const auto grip = [&](int64_t X, int64_t Y) {
    constexpr int64_t kFarOff = int64_t{1} << 30;
    const auto x = static_cast<int32_t>(std::clamp(X, -kFarOff, kFarOff));
    const auto y = static_cast<int32_t>(std::clamp(Y, -kFarOff, kFarOff));
    pv.EllipseCoords(x - r, y - r, x + r, y + r);
  };
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  for (size_t i = 0; i < 4; ++i) {
    const int32_t x = layer.ConvXBmp2Scr(Polygon.Points[i].x);
    const int32_t y = layer.ConvYBmp2Scr(Polygon.Points[i].y);
    grip(x, y);
    if (i == 0) {
      left = right = x;
      top = bottom = y;
    } else {
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (!SelSideGrips) return;
  const int64_t midX = (int64_t{left} + right) / 2;
  const int64_t midY = (int64_t{top} + bottom) / 2;
  grip(left, midY);
  grip(right, midY);
  grip(midX, top);
  grip(midX, bottom);
}

void TPictavoView::DrawSelection(TObject* Sender, bool SkipIfLocked) {
  if (!HasParentWindow()) return;
  platform::TCanvas* canvas = GetCanvas();
  bool animating = false;
  if (CurrentPolygon != nullptr && CurrentPolygon->Visible && canvas != nullptr) {
    TPVSelPolygon& polygon = *CurrentPolygon;
    const bool timerTick = Sender != nullptr && Sender == AntsTimer;
    if (polygon.Animated) {
      animating = true;
      if (!PolySelecting && !RectSelecting && !CircleSelecting && timerTick &&
          SelectionGrip == 0 && SelectionMoving < 0) {
        polygon.Phase = (polygon.Phase + 1) % kPhaseCount;
        ++AntsPhase;
      }
    }
    const platform::TRegionRect clip = canvas->ClipRect();
    const bool clipEmpty = clip.Right <= clip.Left || clip.Bottom <= clip.Top;
    const bool blocked =
        clipEmpty || PaintLock > 0 || (SkipIfLocked && canvas->LockCount() > 0) ||
        AutoScrolling;
    if (!blocked) {
      const int32_t count = static_cast<int32_t>(polygon.Points.size());
      const bool isRect = IsRectPolygon(polygon.Points.data(), count);
      if (polygon.Sizeable && isRect && !RectSelecting && SelectionMoving == -1)
        DrawRectSelectionGrips(polygon);
      const bool interaction = SelectionGrip != 0 || RectSelecting || CircleSelecting ||
                               PolySelecting || MovingRectSelection;
      if (!SelectionMask->IsEmpty() && !interaction) {
        if (AntsDelayCount <= 0) {
          const TPVLayer& layer = *GetCurrentLayerObject();
          const TPVDrawRect destination{layer.DrawnDestX, layer.DrawnDestY,
                                        layer.DrawnDestWidth, layer.DrawnDestHeight};
          const TPVDrawRect source{layer.DrawnSrcX, layer.DrawnSrcY, layer.DrawnSrcWidth,
                                   layer.DrawnSrcHeight};
          const uint32_t start = platform::GetTickCount();
          SelectionMask->DrawOutline(*canvas, SelectionColor1, SelectionColor2, AntsPhase,
                                     destination, source);
          const uint32_t elapsed = platform::GetTickCount() - start;
          if ((HasOwner || HasParentWindow()) && AntsTimer != nullptr)
            AntsTimer->SetInterval(std::max<uint32_t>(AntsMinInterval,
                                                      elapsed * 100 / kAntsShare));
        }
      } else {
        DrawPolygonLines(polygon);
      }
    }
  }
  if (HasOwner || HasParentWindow()) {
    if (AntsTimer == nullptr) CreateAntsTimer();
    AntsTimer->SetEnabled(FilterDelayCount > 0 || AntsDelayCount > 0 || animating);
  }
  if (FilterDelayCount > 0) {
    --FilterDelayCount;
    if (FilterDelayCount == 0) Update();
  }
  if (AntsDelayCount > 0) --AntsDelayCount;
}

}  // namespace calmora

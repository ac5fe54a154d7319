// The rubber bands of the mouse tools: lines, boxes and ellipses inverted on the client area
// (drawing one twice takes it away again), and the ruler or angle being created drawn over a
// fresh repaint.
#include <algorithm>
#include <cstdint>

#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/canvas.h"

namespace calmora {

namespace {

// The client canvas set for an inverting one-pixel outline; the pen and brush it had come back
// afterwards.
class InvertingPen {
 public:
  explicit InvertingPen(platform::TCanvas& Canvas)
      : canvas_(Canvas), pen_(Canvas.Pen), brush_(Canvas.Brush) {
    canvas_.Pen.Mode = platform::pmNot;
    canvas_.Pen.Width = 1;
    canvas_.Pen.Style = platform::psSolid;
    canvas_.Brush.Style = platform::bsClear;
  }
  ~InvertingPen() {
    canvas_.Pen = pen_;
    canvas_.Brush = brush_;
  }
  InvertingPen(const InvertingPen&) = delete;
  InvertingPen& operator=(const InvertingPen&) = delete;

 private:
  platform::TCanvas& canvas_;
  platform::TPen pen_;
  platform::TBrush brush_;
};

}  // namespace

void TPictavoVect::DrawRubberLine() {
  platform::TCanvas& canvas = *GetCanvas();
  InvertingPen pen(canvas);
  canvas.MoveTo(DownClampX, DownClampY);
  canvas.LineTo(DragEndX, DragEndY);
}

void TPictavoVect::DrawRubberRect() {
  platform::TCanvas& canvas = *GetCanvas();
  InvertingPen pen(canvas);
  canvas.MoveTo(DownClampX, DownClampY);
  canvas.LineTo(DragEndX, DownClampY);
  canvas.LineTo(DragEndX, DragEndY);
  canvas.LineTo(DownClampX, DragEndY);
  canvas.LineTo(DownClampX, DownClampY);
}

void TPictavoVect::DrawRubberEllipse() {
  platform::TCanvas& canvas = *GetCanvas();
  InvertingPen pen(canvas);
  const int32_t x1 = std::min(DownClampX, DragEndX), x2 = std::max(DownClampX, DragEndX);
  const int32_t y1 = std::min(DownClampY, DragEndY), y2 = std::max(DownClampY, DragEndY);
  canvas.Ellipse(x1, y1, x2 + 1, y2 + 1);
}

void TPictavoVect::DrawRubberRuler() {
  TPVCanvas pv(*GetCanvas(), false, true);
  TRect drawn{};
  DrawRuler(pv, DownClampX, DownClampY, DragEndX, DragEndY, NewObject.RulerUnit,
            NewObject.PenColor, NewObject.PenWidth, NewObject.RulerStyle, InvZoomX, InvZoomY,
            drawn, NewObject.Font.get(), -1);
}

void TPictavoVect::DrawRubberAngle() {
  const TPVVObject* angle = GetObject(NewAngle);
  if (angle == nullptr) return;
  TPoint points[3] = {angle->AnglePoints[0], angle->AnglePoints[1], angle->AnglePoints[2]};
  for (TPoint& p : points)
    if (p.x == UnsetAnglePoint) {
      p = TPoint{XScr2Bmp(DragEndX), YScr2Bmp(DragEndY)};
      break;
    }
  TPVCanvas pv(*GetCanvas(), false, true);
  TRect drawn{};
  DrawAngle(pv, points, angle->Font.get(), InvZoomX, InvZoomY, 1, true, drawn, angle->PenWidth,
            angle->PenColor);
}

}  // namespace calmora

// The view's geometry and drawing layer against their peers (figures are indicative on a busy
// machine):
// - both conversions for every column and row of a 1920 x 1080 view at 33.3 % and 400 %
//   against the plain arithmetic Trunc(d x InvZoom + SrcX) (goal: at or ahead);
// - SetZoom of a 12 MP image against filling int32 arrays of its tables' length (reported);
// - antialiased shapes through TPVCanvas against the same QPainter calls (goal: within 1.1x).
#include <benchmark/benchmark.h>

#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/application_main.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_view.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"

namespace calmora {
namespace {

// A 1920 x 1080 view in a shown parent, over an image large enough to scroll at either zoom.
struct LargeView {
  explicit LargeView(double zoom) {
    parent = std::make_unique<QWidget>();
    view = new TPictavoView(nullptr);
    view->setParent(parent.get());
    view->SetBorderStyle(platform::bsNone);
    view->SetScrollBars(ssNone);
    view->SetBounds(0, 0, 1920, 1080);
    parent->show();
    view->GetPVBitmap()->Allocate(8000, 6000, pv24RGB);
    view->Update();
    view->SetZoom(zoom);
    view->SetViewXY(333, 217);
    view->ComputeVisibleRect();
    view->UpdateZoomTables();
  }
  std::unique_ptr<QWidget> parent;
  TPictavoView* view;
};

void BM_Conversions(benchmark::State& state) {
  LargeView large(state.range(0) / 10.0);
  TPictavoView& v = *large.view;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t x = 0; x < 1920; ++x) sum += v.XScr2Bmp(x);
    for (int32_t y = 0; y < 1080; ++y) sum += v.YScr2Bmp(y);
    for (int32_t b = v.SrcX; b < v.SrcX + v.SrcWidth; ++b) sum += v.XBmp2Scr(b);
    for (int32_t b = v.SrcY; b < v.SrcY + v.SrcHeight; ++b) sum += v.YBmp2Scr(b);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Conversions)->Arg(333)->Arg(4000);

// The peer: the arithmetic the tables stand in for, in both directions.
void BM_ConversionsArithmetic(benchmark::State& state) {
  LargeView large(state.range(0) / 10.0);
  TPictavoView& v = *large.view;
  const double invX = v.InvZoomX, invY = v.InvZoomY, fx = v.ZoomFactorX, fy = v.ZoomFactorY;
  const int32_t srcX = v.SrcX, srcY = v.SrcY, offX = v.OffsetX, offY = v.OffsetY;
  const int32_t snapX = v.SnapViewX(v.ViewX), snapY = v.SnapViewY(v.ViewY);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t x = 0; x < 1920; ++x) sum += static_cast<int32_t>(std::trunc((x - offX) * invX + srcX));
    for (int32_t y = 0; y < 1080; ++y) sum += static_cast<int32_t>(std::trunc((y - offY) * invY + srcY));
    for (int32_t b = v.SrcX; b < v.SrcX + v.SrcWidth; ++b)
      sum += static_cast<int32_t>(std::nearbyint((std::nearbyint(-snapX * invX) + b) * fx + offX));
    for (int32_t b = v.SrcY; b < v.SrcY + v.SrcHeight; ++b)
      sum += static_cast<int32_t>(std::nearbyint((std::nearbyint(-snapY * invY) + b) * fy + offY));
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ConversionsArithmetic)->Arg(333)->Arg(4000);

// SetZoom of a 12 MP image, back and forth so each run rebuilds the tables.
void BM_SetZoom12MP(benchmark::State& state) {
  LargeView large(100);
  large.view->GetPVBitmap()->Allocate(4000, 3000, pv24RGB);
  large.view->Update();
  bool flip = false;
  for (auto _ : state) {
    large.view->SetZoom(flip ? 50 : 75);
    flip = !flip;
  }
}
BENCHMARK(BM_SetZoom12MP)->Unit(benchmark::kMicrosecond);

// The peer: filling int32 arrays as long as the four tables at 75 %.
void BM_FillTableArrays(benchmark::State& state) {
  LargeView large(75);
  large.view->GetPVBitmap()->Allocate(4000, 3000, pv24RGB);
  large.view->Update();
  large.view->SetZoom(50);
  large.view->SetZoom(75);
  const size_t lengths[] = {large.view->Cols.Table.size(), large.view->Cols.Start.size(),
                            large.view->Rows.Table.size(), large.view->Rows.Start.size()};
  state.counters["entries"] =
      static_cast<double>(lengths[0] + lengths[1] + lengths[2] + lengths[3]);
  for (auto _ : state) {
    for (size_t length : lengths) {
      std::vector<int32_t> table(length);
      for (size_t i = 0; i < length; ++i) table[i] = static_cast<int32_t>(i);
      benchmark::DoNotOptimize(table.data());
    }
  }
}
BENCHMARK(BM_FillTableArrays)->Unit(benchmark::kMicrosecond);

platform::TBitmap& Surface(platform::TBitmap& bitmap) {
  bitmap.SetPixelFormat(platform::pf32bit);
  bitmap.SetSize(512, 512);
  return bitmap;
}

// Ellipses, polygons and lines antialiased through the drawing surface.
void BM_SmoothShapesSurface(benchmark::State& state) {
  GdiPlusEnabled = true;
  LoadGdiPlus();
  platform::TBitmap bitmap;
  platform::TCanvas& canvas = *Surface(bitmap).GetCanvas();
  TPVCanvas surface(canvas, true, true);
  surface.Pen->SetWidth(2.5f);
  surface.Brush->SetAlpha(128);
  const std::vector<TPoint> points{{10, 10}, {500, 40}, {260, 500}, {30, 300}};
  for (auto _ : state) {
    surface.EllipseCoords(20, 30, 480, 400);
    surface.Polygon(points);
    surface.Line(0, 0, 511, 511);
  }
  UnloadGdiPlus();
}
BENCHMARK(BM_SmoothShapesSurface)->Unit(benchmark::kMicrosecond);

// The same pixels with QPainter called directly.
void BM_SmoothShapesQPainter(benchmark::State& state) {
  platform::TBitmap bitmap;
  platform::TCanvas& canvas = *Surface(bitmap).GetCanvas();
  const QPen pen(QColor(0, 0, 255), 2.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
  const QColor fill(255, 255, 255, 128);
  const QPolygonF polygon({QPointF(10, 10), QPointF(500, 40), QPointF(260, 500), QPointF(30, 300)});
  for (auto _ : state) {
    canvas.Paint([&](QPainter& painter) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.translate(0.5, 0.5);
      QPainterPath ellipse;
      ellipse.addEllipse(QRectF(20, 30, 459, 369));
      painter.fillPath(ellipse, fill);
    });
    canvas.Paint([&](QPainter& painter) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.translate(0.5, 0.5);
      painter.setPen(pen);
      painter.drawEllipse(QRectF(20, 30, 459, 369));
    });
    canvas.Paint([&](QPainter& painter) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.translate(0.5, 0.5);
      painter.setPen(pen);
      painter.drawPolygon(polygon);
    });
    canvas.Paint([&](QPainter& painter) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.translate(0.5, 0.5);
      QPainterPath path;
      path.setFillRule(Qt::OddEvenFill);
      path.addPolygon(polygon);
      path.closeSubpath();
      painter.fillPath(path, fill);
    });
    canvas.Paint([&](QPainter& painter) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.translate(0.5, 0.5);
      painter.setPen(pen);
      painter.drawLine(QPointF(0, 0), QPointF(511, 511));
    });
  }
}
BENCHMARK(BM_SmoothShapesQPainter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace calmora

CALMORA_BENCHMARK_MAIN_WITH_APPLICATION()

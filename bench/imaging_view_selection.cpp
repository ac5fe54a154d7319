// The selection in a 1920 x 1080 view of a 4000 x 3000 image: one mouse move of a rectangle
// drag against one Paint with a clean back buffer (the drag must not recompose); the outline of
// an irregular selection over half the image at 100 and 25 % against the mask's own outline
// drawing; the dashed lines of a 5,000-point lasso against QPainter's drawPolyline with a
// 4-on, 4-off pattern.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "bench/application_main.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "platform/canvas.h"
#include "platform/key_codes.h"
#include "platform/repeating_timer.h"

namespace calmora {
namespace {

// A view in a shown parent, showing a 4000 x 3000 image from its top-left corner, no bars.
struct Host {
  explicit Host(double zoom) {
    parent = std::make_unique<QWidget>();
    parent->resize(1960, 1120);
    view = new TPictavoView(nullptr);
    view->setParent(parent.get());
    view->SetBorderStyle(platform::bsNone);
    view->SetBounds(0, 0, 1920, 1080);
    parent->show();
    view->SetScrollBars(ssNone);
    TPVBitmap& image = *view->GetPVBitmap();
    image.Allocate(4000, 3000, pv24RGB);
    for (int32_t y = 0; y < 3000; ++y) {
      uint8_t* row = image.GetScanline(y);
      for (int32_t x = 0; x < 3 * 4000; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 3);
    }
    view->Update();
    view->SetZoom(zoom);
    view->SetViewXY(0, 0);
    view->SelectionBase = pvsbBitmap;
    view->Paint();
  }
  std::unique_ptr<QWidget> parent;
  TPictavoView* view;
};

platform::TShiftState LeftButton() {
  platform::TShiftState shift;
  shift.Include(platform::ssLeft);
  return shift;
}

void BM_RectangleDragMove(benchmark::State& state) {
  Host host(100);
  TPictavoView& view = *host.view;
  view.SetMouseInteract(MouseInteractBit(miSelect));
  view.MouseDown(platform::mbLeft, LeftButton(), 100, 100);
  int32_t step = 0;
  for (auto _ : state) {
    step = (step + 1) % 500;
    view.MouseMove(LeftButton(), 300 + step, 200 + step);
  }
  view.MouseUp(platform::mbLeft, LeftButton(), 300, 200);
}
BENCHMARK(BM_RectangleDragMove)->Unit(benchmark::kMicrosecond);

void BM_PaintCleanBackBuffer(benchmark::State& state) {
  Host host(100);
  for (auto _ : state) host.view->Paint();
}
BENCHMARK(BM_PaintCleanBackBuffer)->Unit(benchmark::kMicrosecond);

// A wavy closed polygon over about half the image, as a freehand selection is.
void SelectIrregularHalf(TPictavoView& view) {
  constexpr int kPoints = 400;
  for (int i = 0; i < kPoints; ++i) {
    const double angle = 2 * std::numbers::pi * i / kPoints;
    const double radius = 1350 + 150 * std::sin(9 * angle);
    view.AddSelPointNoPaint(static_cast<int32_t>(2000 + 1.3 * radius * std::cos(angle)),
                            static_cast<int32_t>(1500 + radius * std::sin(angle)));
  }
  view.EndSelect();
  view.AntsDelayCount = 0;
  view.FilterDelayCount = 0;
}

constexpr double kOutlineZooms[] = {100, 25};

void BM_DrawSelection(benchmark::State& state) {
  Host host(kOutlineZooms[state.range(0)]);
  SelectIrregularHalf(*host.view);
  for (auto _ : state) host.view->DrawSelection(nullptr, false);
  if (host.view->AntsTimer)
    state.counters["ants interval ms"] = host.view->AntsTimer->GetInterval();
}
BENCHMARK(BM_DrawSelection)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_MaskDrawOutline(benchmark::State& state) {
  Host host(kOutlineZooms[state.range(0)]);
  TPictavoView& view = *host.view;
  SelectIrregularHalf(view);
  const TPVLayer& layer = *view.GetCurrentLayerObject();
  const TPVDrawRect to{layer.DrawnDestX, layer.DrawnDestY, layer.DrawnDestWidth,
                       layer.DrawnDestHeight};
  const TPVDrawRect from{layer.DrawnSrcX, layer.DrawnSrcY, layer.DrawnSrcWidth,
                         layer.DrawnSrcHeight};
  for (auto _ : state)
    view.SelectionMask->DrawOutline(*view.GetCanvas(), 0, 0xFFFFFF, 0, to, from);
}
BENCHMARK(BM_MaskDrawOutline)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A lasso of 5,000 points inside the view, drawn as the selection polygon's dashed lines.
constexpr int kLassoPoints = 5000;
TPoint LassoPoint(int i) {
  const double angle = 2 * std::numbers::pi * i / kLassoPoints;
  const double radius = 450 + 60 * std::sin(37 * angle);
  return {static_cast<int32_t>(960 + 1.6 * radius * std::cos(angle)),
          static_cast<int32_t>(540 + radius * std::sin(angle))};
}

void BM_LassoDashes(benchmark::State& state) {
  Host host(100);
  TPictavoView& view = *host.view;
  for (int i = 0; i < kLassoPoints; ++i) {
    const TPoint p = LassoPoint(i);
    view.AddSelPointNoPaint(p.x, p.y);
  }
  // While the lasso is drawn its lines are dashed, without a mask outline.
  view.PolySelecting = true;
  view.CurrentPolygon->Visible = true;
  view.CreateAntsDot();
  view.AntsDelayCount = 0;
  view.FilterDelayCount = 0;
  for (auto _ : state) view.DrawSelection(nullptr, false);
}
BENCHMARK(BM_LassoDashes)->Unit(benchmark::kMillisecond);

void BM_QPainterDashedPolyline(benchmark::State& state) {
  QImage target(1920, 1080, QImage::Format_RGB32);
  target.fill(Qt::gray);
  QPolygon polygon;
  for (int i = 0; i < kLassoPoints; ++i) {
    const TPoint p = LassoPoint(i);
    polygon << QPoint(p.x, p.y);
  }
  QPen pen(Qt::black, 0);
  pen.setDashPattern({4, 4});
  for (auto _ : state) {
    QPainter painter(&target);
    painter.setPen(pen);
    painter.drawPolyline(polygon);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_QPainterDashedPolyline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

CALMORA_BENCHMARK_MAIN_WITH_APPLICATION()

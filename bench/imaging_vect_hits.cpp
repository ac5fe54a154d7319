// FindObjectAt over 10,000 mixed vector objects that all lie in the shown part of a view,
// against a plain loop over the same distance helpers (no visibility, culling or tolerance):
// the view's own scan should cost little more than the distances themselves.
#include <benchmark/benchmark.h>

#include <QWidget>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/application_main.h"
#include "imaging/base/geometry/geometry.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"

namespace calmora {
namespace {

constexpr int kObjects = 10000;
constexpr int32_t kImageWidth = 4000, kImageHeight = 3000;

// A 1920 x 1080 view at 25 %: the whole image, and so every object, is shown.
struct Scene {
  Scene() {
    parent = std::make_unique<QWidget>();
    parent->resize(1960, 1120);
    view = new TPictavoVect(nullptr);
    view->setParent(parent.get());
    view->SetBorderStyle(platform::bsNone);
    view->SetBounds(0, 0, 1920, 1080);
    parent->show();
    view->SetScrollBars(ssNone);
    view->GetPVBitmap()->Allocate(kImageWidth, kImageHeight, pv24RGB);
    view->Update();
    view->SetZoom(25);
    view->SetViewXY(0, 0);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> x(0, kImageWidth - 100), y(0, kImageHeight - 100),
        size(1, 100);
    const TPVVObjKind kinds[] = {pvvkLine, pvvkBox, pvvkEllipse, pvvkText, pvvkRuler};
    for (int i = 0; i < kObjects; ++i) {
      TPVVObject o;
      o.Kind = kinds[i % 5];
      o.X1 = x(rng);
      o.Y1 = y(rng);
      o.X2 = o.X1 + size(rng);
      o.Y2 = o.Y1 + size(rng);
      o.BrushStyle = i % 2 == 0 ? platform::bsSolid : platform::bsClear;
      view->AddObject(o);
    }
    for (int i = 0; i < 256; ++i) queries.push_back({x(rng), y(rng)});
  }
  std::unique_ptr<QWidget> parent;
  TPictavoVect* view;
  std::vector<TPoint> queries;
};

// The same distances in a plain loop, topmost first.
int32_t PlainNearest(TPictavoVect& view, int32_t x, int32_t y) {
  double best = 2147483647.0;
  int32_t found = PVV_NONE;
  for (int32_t h = view.ObjectCount() - 1; h >= 0; --h) {
    const TPVVObject& o = *view.GetObject(h);
    double d = -1;
    switch (o.Kind) {
      case pvvkLine:
      case pvvkRuler:
        d = CalcDistanceToSegment(x, y, o.X1, o.Y1, o.X2, o.Y2);
        break;
      case pvvkBox:
        d = CalcDistanceToRectangle(x, y, o.X1, o.Y1, o.X2, o.Y2,
                                    o.BrushStyle != platform::bsClear, o.PenWidth);
        break;
      case pvvkEllipse:
        d = CalcDistanceToEllipse(x, y, o.X1, o.Y1, o.X2, o.Y2,
                                  o.BrushStyle != platform::bsClear, o.PenWidth);
        break;
      default:
        d = CalcDistanceToRectangle(x, y, o.X1, o.Y1, o.X2, o.Y2, true, o.PenWidth);
        break;
    }
    if (d < best) {
      best = d;
      found = h;
    }
  }
  return found;
}

void BM_FindObjectAt(benchmark::State& state) {
  Scene scene;
  size_t i = 0;
  for (auto _ : state) {
    const TPoint& p = scene.queries[i++ % scene.queries.size()];
    double distance = 0;
    benchmark::DoNotOptimize(scene.view->FindObjectAt(p.x, p.y, false, distance));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindObjectAt)->Unit(benchmark::kMicrosecond);

void BM_PlainDistanceLoop(benchmark::State& state) {
  Scene scene;
  size_t i = 0;
  for (auto _ : state) {
    const TPoint& p = scene.queries[i++ % scene.queries.size()];
    benchmark::DoNotOptimize(PlainNearest(*scene.view, p.x, p.y));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainDistanceLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace calmora

CALMORA_BENCHMARK_MAIN_WITH_APPLICATION()

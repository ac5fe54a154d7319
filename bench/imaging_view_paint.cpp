// The view's paint with a dirty back buffer (a 4000 x 3000 pv24RGB image in a 1920 x 1080 view
// at 33.3, 100 and 400 %, no filter) against QPainter drawing the same visible rectangle; the
// composition of 1, 4 and 16 full-HD layers with alpha at transparency 128 against as many
// RenderToBitmap calls; a three-layer 4000 x 3000 layers stream against the compression
// classes on the layers' raw bitmap streams.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/application_main.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "imaging/zlib/z_streams.h"

namespace calmora {
namespace {

void Pattern(TPVBitmap& bitmap, int32_t width, int32_t height, uint32_t seed) {
  bitmap.Allocate(width, height, pv24RGB);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap.GetScanline(y);
    for (int32_t x = 0; x < 3 * width; ++x)
      row[x] = static_cast<uint8_t>((x * 7 + y * 3 + seed) ^ (x >> 5));
  }
}

// A view in a shown parent.
struct Host {
  Host(int32_t width, int32_t height) {
    parent = std::make_unique<QWidget>();
    parent->resize(width + 40, height + 40);
    view = new TPictavoView(nullptr);
    view->setParent(parent.get());
    view->SetBorderStyle(platform::bsNone);
    view->SetBounds(0, 0, width, height);
    parent->show();
  }
  std::unique_ptr<QWidget> parent;
  TPictavoView* view;
};

constexpr double kZooms[] = {100.0 / 3, 100, 400};

// A 4000 x 3000 image at a zoom, scrolled into its middle, without bars.
void ShowBigImage(TPictavoView& view, double zoom) {
  view.SetScrollBars(ssNone);
  Pattern(*view.GetPVBitmap(), 4000, 3000, 1);
  view.Update();
  view.SetZoom(zoom);
  view.SetViewXY(600, 400);
}

void BM_ViewPaintDirty(benchmark::State& state) {
  Host host(1920, 1080);
  TPictavoView& view = *host.view;
  ShowBigImage(view, kZooms[state.range(0)]);
  for (auto _ : state) {
    view.BackBufferDirty = true;
    view.Paint();
  }
  state.SetItemsProcessed(state.iterations());  // frames per second
}
BENCHMARK(BM_ViewPaintDirty)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same visible rectangle drawn by QPainter from a QImage over the same pixels.
void BM_QPainterDrawImage(benchmark::State& state) {
  Host host(1920, 1080);
  TPictavoView& view = *host.view;
  ShowBigImage(view, kZooms[state.range(0)]);
  view.Paint();
  TPVBitmap& image = *view.GetPVBitmap();
  const QImage source(image.GetScanline(0), 4000, 3000, image.GetRowLen(), QImage::Format_BGR888);
  QImage target(1920, 1080, QImage::Format_BGR888);
  const QRectF to(view.OffsetX, view.OffsetY, view.ExtentWidth, view.ExtentHeight);
  const QRectF from(view.SrcX, view.SrcY, view.SrcWidth, view.SrcHeight);
  for (auto _ : state) {
    target.fill(Qt::gray);
    QPainter painter(&target);
    painter.drawImage(to, source, from);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QPainterDrawImage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Full-HD layers with a half-transparent alpha ramp, each at transparency 128.
void LayerWithAlpha(TPVBitmap& bitmap, uint32_t seed) {
  Pattern(bitmap, 1920, 1080, seed);
  TPVBitmap* alpha = bitmap.GetAlphaChannel();
  for (int32_t y = 0; y < 1080; ++y) {
    uint8_t* row = alpha->GetScanline(y);
    for (int32_t x = 0; x < 1920; ++x) row[x] = static_cast<uint8_t>(x + y);
  }
  alpha->Opaque = false;
}

void BM_ComposeLayers(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  Host host(1920, 1080);
  TPictavoView& view = *host.view;
  view.SetScrollBars(ssNone);
  LayerWithAlpha(*view.GetPVBitmap(), 0);
  view.Update();
  view.LayersSynchronized = true;
  view.Layers[0]->Transparency = 128;
  for (int32_t i = 1; i < count; ++i) {
    view.LayersAdd();
    LayerWithAlpha(*view.CurrentBitmap, static_cast<uint32_t>(i));
    view.Layers[static_cast<size_t>(i)]->Transparency = 128;
  }
  view.Update();
  TPVBitmap target(1920, 1080, pv24RGB);
  TPVRenderRowTable rows;
  for (auto _ : state) view.PaintLayersTo(target, &rows, false, false, nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeLayers)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_RenderToBitmapCalls(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  std::vector<std::unique_ptr<TPVBitmap>> layers;
  for (int32_t i = 0; i < count; ++i) {
    layers.push_back(std::make_unique<TPVBitmap>());
    LayerWithAlpha(*layers.back(), static_cast<uint32_t>(i));
  }
  TPVBitmap target(1920, 1080, pv24RGB);
  TPVRenderRowTable rows;
  for (auto _ : state) {
    for (auto& layer : layers) {
      TPVRenderMap xMap, yMap;
      layer->RenderToBitmap(target, rows, xMap, yMap, nullptr, 0, 0, 1920, 1080, 0, 0, 1920,
                            1080, true, false, 128, rfNone, true, pvboNormal);
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderToBitmapCalls)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Three 4000 x 3000 layers of a view.
struct ThreeBigLayers {
  ThreeBigLayers() : host(200, 200) {
    Pattern(*host.view->GetPVBitmap(), 4000, 3000, 1);
    host.view->Update();
    for (uint32_t i = 2; i <= 3; ++i) {
      host.view->LayersAdd();
      Pattern(*host.view->CurrentBitmap, 4000, 3000, i);
    }
  }
  Host host;
};

void BM_LayersStreamSave(benchmark::State& state) {
  ThreeBigLayers layers;
  for (auto _ : state) {
    TMemoryStream stream;
    layers.host.view->SaveLayersToStream(&stream, -1);
    benchmark::DoNotOptimize(stream.GetMemory());
  }
  state.SetBytesProcessed(state.iterations() * 3 * 4000 * 3000 * 3);
}
BENCHMARK(BM_LayersStreamSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompressRawStreams(benchmark::State& state) {
  ThreeBigLayers layers;
  // Into one memory stream, as the layers stream writes all three images into its target.
  for (auto _ : state) {
    TMemoryStream packed;
    for (const auto& layer : layers.host.view->Layers) {
      TZCompressionStream deflater(&packed, 2);
      layer->Bitmap->SaveRawToStream(&deflater);
      deflater.Finish();
    }
    benchmark::DoNotOptimize(packed.GetMemory());
  }
  state.SetBytesProcessed(state.iterations() * 3 * 4000 * 3000 * 3);
}
BENCHMARK(BM_CompressRawStreams)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LayersStreamLoad(benchmark::State& state) {
  ThreeBigLayers layers;
  TMemoryStream saved;
  layers.host.view->SaveLayersToStream(&saved, -1);
  Host reader(200, 200);
  for (auto _ : state) {
    saved.SetPosition(0);
    if (!reader.view->LoadLayersFromStream(&saved)) state.SkipWithError("not read");
  }
  state.SetBytesProcessed(state.iterations() * 3 * 4000 * 3000 * 3);
}
BENCHMARK(BM_LayersStreamLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace calmora

CALMORA_BENCHMARK_MAIN_WITH_APPLICATION()

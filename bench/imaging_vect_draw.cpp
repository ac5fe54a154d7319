// The vector view's object drawing: DrawObjectsEx of 10,000 opaque antialiased lines, boxes,
// ellipses and polylines onto a 1920 x 1080 back buffer against the same QPainter calls made
// directly on a QImage over that buffer; 100 shadowed boxes through the compositing buffer
// against the same boxes drawn straight.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "bench/application_main.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/device_bitmap.h"

namespace calmora {
namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// 10,000 objects, a quarter of each kind, in reproducible places, sizes, colours and pens.
std::vector<TPVVObject> Objects() {
  std::mt19937 random(41);
  auto between = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(random);
  };
  const TPVVObjKind kinds[] = {pvvkLine, pvvkBox, pvvkEllipse, pvvkPolyline};
  std::vector<TPVVObject> objects;
  objects.reserve(10000);
  for (int32_t i = 0; i < 10000; ++i) {
    TPVVObject obj;
    obj.Kind = kinds[i % 4];
    obj.X1 = between(0, kWidth - 120);
    obj.Y1 = between(0, kHeight - 120);
    obj.X2 = obj.X1 + between(8, 110);
    obj.Y2 = obj.Y1 + between(8, 110);
    obj.PenColor = between(0, 0xFFFFFF);
    obj.BrushColor = between(0, 0xFFFFFF);
    obj.BrushStyle = platform::bsSolid;
    obj.PenWidth = between(1, 3);
    if (obj.Kind == pvvkPolyline) {
      obj.PolyPoints.emplace();
      for (int32_t k = 0; k < 6; ++k)
        obj.PolyPoints->push_back(TPoint{between(obj.X1, obj.X2), between(obj.Y1, obj.Y2)});
      obj.PolyBaseRect = TRect{obj.X1, obj.Y1, obj.X2, obj.Y2};
    }
    objects.push_back(std::move(obj));
  }
  return objects;
}

std::unique_ptr<platform::TBitmap> BackBuffer() {
  auto buffer = std::make_unique<platform::TBitmap>();
  buffer->SetPixelFormat(platform::pf24bit);
  buffer->SetSize(kWidth, kHeight);
  return buffer;
}

void Clear(platform::TBitmap& Buffer) {
  for (int32_t y = 0; y < kHeight; ++y) std::fill_n(Buffer.GetScanLine(y), 3 * kWidth, 0x80);
}

// A view with the antialiased layer on and the objects added; drawn in image coordinates.
struct VectHost {
  VectHost() : view(std::make_unique<TPictavoVect>(nullptr)) {
    view->ObjAntialias = true;
    view->ZoomObjectsWidth = false;
  }
  std::unique_ptr<TPictavoVect> view;
};

void BM_DrawObjectsEx(benchmark::State& state) {
  GdiPlusEnabled = true;
  VectHost host;
  if (!GdiPlusAvailable()) state.SkipWithError("the antialiased layer did not start");
  for (const TPVVObject& obj : Objects()) host.view->AddObject(obj);
  auto buffer = BackBuffer();
  for (auto _ : state) {
    Clear(*buffer);
    host.view->DrawObjectsEx(nullptr, true, *buffer, true, -1);
    benchmark::DoNotOptimize(buffer->GetScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DrawObjectsEx)->Unit(benchmark::kMillisecond);

QColor ToQColor(int32_t Color) {
  return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// The same shapes through QPainter: outline and fill as the objects have them, round caps and
// joins on lines and polylines.
void BM_QPainterShapes(benchmark::State& state) {
  const std::vector<TPVVObject> objects = Objects();
  auto buffer = BackBuffer();
  for (auto _ : state) {
    Clear(*buffer);
    QImage image(buffer->GetScanLine(0), kWidth, kHeight, buffer->GetRowLength(),
                 QImage::Format_BGR888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const TPVVObject& obj : objects) {
      QPen pen(ToQColor(obj.PenColor), obj.PenWidth, Qt::SolidLine, Qt::RoundCap,
               Qt::RoundJoin);
      painter.setBrush(QBrush(ToQColor(obj.BrushColor)));
      const QRectF box(obj.X1, obj.Y1, obj.X2 - obj.X1, obj.Y2 - obj.Y1);
      switch (obj.Kind) {
        case pvvkLine:
          painter.setPen(pen);
          painter.drawLine(QPointF(obj.X1, obj.Y1), QPointF(obj.X2, obj.Y2));
          break;
        case pvvkBox:
          pen.setJoinStyle(Qt::MiterJoin);
          painter.setPen(pen);
          painter.drawRect(box);
          break;
        case pvvkEllipse:
          painter.setPen(pen);
          painter.drawEllipse(box);
          break;
        default: {
          painter.setPen(pen);
          QPolygonF points;
          for (const TPoint& p : *obj.PolyPoints) points << QPointF(p.x, p.y);
          painter.drawPolyline(points);
          break;
        }
      }
    }
    painter.end();
    benchmark::DoNotOptimize(buffer->GetScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_QPainterShapes)->Unit(benchmark::kMillisecond);

// 100 boxes with a soft shadow (range 1), through the compositing buffer, or the same boxes
// with the shadow off (range 0), drawn straight.
void BM_ShadowedBoxes(benchmark::State& state) {
  GdiPlusEnabled = true;
  VectHost host;
  const bool shadowed = state.range(0) != 0;
  std::mt19937 random(7);
  for (int32_t i = 0; i < 100; ++i) {
    TPVVObject box;
    box.Kind = pvvkBox;
    box.X1 = std::uniform_int_distribution<int32_t>(20, kWidth - 160)(random);
    box.Y1 = std::uniform_int_distribution<int32_t>(20, kHeight - 160)(random);
    box.X2 = box.X1 + 120;
    box.Y2 = box.Y1 + 90;
    box.BrushColor = 0x3080F0;
    box.BrushStyle = platform::bsSolid;
    box.SoftShadow.emplace();
    box.SoftShadow->Enabled = shadowed;
    box.SoftShadow->OffsetX = box.SoftShadow->OffsetY = 4;
    host.view->AddObject(box);
  }
  auto buffer = BackBuffer();
  for (auto _ : state) {
    Clear(*buffer);
    host.view->DrawObjectsEx(nullptr, true, *buffer, true, -1);
    benchmark::DoNotOptimize(buffer->GetScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ShadowedBoxes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

CALMORA_BENCHMARK_MAIN_WITH_APPLICATION()

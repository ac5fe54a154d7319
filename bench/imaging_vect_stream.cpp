// The vector-object stream: SaveToStreamPVV and LoadFromStreamPVV of 10,000 objects without
// bitmaps (lines, boxes, texts and polylines) against plain compress2 and uncompress of the same
// record bytes at the same level, which is what the stream spends beyond its field work. The
// goal is within 1.5 times the plain zlib calls.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/application_main.h"
#include "imaging/base/streams/streams.h"
#include "imaging/view/pictavo_vect.h"

namespace calmora {
namespace {

constexpr int32_t kObjects = 10000;
// Header, length, scale, one entry (the template's, unused): the records' block follows.
constexpr size_t kRecordsAt = 24;

// A view with 10,000 objects in reproducible places, a quarter of each kind.
std::unique_ptr<TPictavoVect> ViewWithObjects() {
  auto view = std::make_unique<TPictavoVect>(nullptr);
  std::mt19937 random(17);
  auto between = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(random);
  };
  const TPVVObjKind kinds[] = {pvvkLine, pvvkBox, pvvkText, pvvkPolyline};
  for (int32_t i = 0; i < kObjects; ++i) {
    TPVVObject obj;
    obj.Kind = kinds[i % 4];
    obj.X1 = between(0, 1800);
    obj.Y1 = between(0, 1000);
    obj.X2 = obj.X1 + between(8, 110);
    obj.Y2 = obj.Y1 + between(8, 110);
    obj.PenColor = between(0, 0xFFFFFF);
    obj.Name.emplace("object " + std::to_string(i));
    if (obj.Kind == pvvkText) obj.Text.emplace("label " + std::to_string(i));
    if (obj.Kind == pvvkPolyline) {
      obj.PolyPoints.emplace();
      for (int32_t k = 0; k < 6; ++k)
        obj.PolyPoints->push_back(TPoint{between(obj.X1, obj.X2), between(obj.Y1, obj.Y2)});
      obj.PolyBaseRect = TRect{obj.X1, obj.Y1, obj.X2, obj.Y2};
    }
    view->AddObject(obj);
  }
  return view;
}

std::vector<uint8_t> Saved(TPictavoVect& view) {
  TMemoryStream stream;
  view.SaveToStreamPVV(&stream);
  const auto* p = static_cast<const uint8_t*>(stream.GetMemory());
  return std::vector<uint8_t>(p, p + stream.GetSize());
}

// The record bytes the stream deflates: its block inflated once.
std::vector<uint8_t> RecordBytes(const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> records(stream.size() * 20);
  uLongf size = records.size();
  if (uncompress(records.data(), &size, stream.data() + kRecordsAt,
                 static_cast<uLong>(stream.size() - kRecordsAt)) != Z_OK)
    records.clear();
  records.resize(size);
  return records;
}

void BM_SaveToStreamPVV(benchmark::State& state) {
  auto view = ViewWithObjects();
  for (auto _ : state) {
    TMemoryStream stream;
    view->SaveToStreamPVV(&stream);
    benchmark::DoNotOptimize(stream.GetMemory());
  }
}
BENCHMARK(BM_SaveToStreamPVV)->Unit(benchmark::kMillisecond);

void BM_Compress2Records(benchmark::State& state) {
  auto view = ViewWithObjects();
  const std::vector<uint8_t> records = RecordBytes(Saved(*view));
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(records.size())));
  for (auto _ : state) {
    uLongf size = packed.size();
    compress2(packed.data(), &size, records.data(), static_cast<uLong>(records.size()),
              Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(packed.data());
  }
}
BENCHMARK(BM_Compress2Records)->Unit(benchmark::kMillisecond);

void BM_LoadFromStreamPVV(benchmark::State& state) {
  auto source = ViewWithObjects();
  const std::vector<uint8_t> stream = Saved(*source);
  auto view = std::make_unique<TPictavoVect>(nullptr);
  for (auto _ : state) {
    TPVMemStream in(stream.data(), static_cast<int64_t>(stream.size()));
    if (!view->LoadFromStreamPVV(&in)) state.SkipWithError("the stream was refused");
  }
}
BENCHMARK(BM_LoadFromStreamPVV)->Unit(benchmark::kMillisecond);

void BM_UncompressRecords(benchmark::State& state) {
  auto view = ViewWithObjects();
  const std::vector<uint8_t> stream = Saved(*view);
  const std::vector<uint8_t> records = RecordBytes(stream);
  std::vector<uint8_t> out(records.size());
  for (auto _ : state) {
    uLongf size = out.size();
    uncompress(out.data(), &size, stream.data() + kRecordsAt,
               static_cast<uLong>(stream.size() - kRecordsAt));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_UncompressRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

CALMORA_BENCHMARK_MAIN_WITH_APPLICATION()

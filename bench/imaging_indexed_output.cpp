// What the choice of black and white, grey or palette output costs the writers, on 12 Mpx
// pictures: a colour photo saved as PNG and TIFF at 8 bits of three samples (which never asks
// for it), a grey picture saved as TIFF and BMP at 4 bits of one sample (which asks once), and
// the choice alone on each; a plain copy of the pixels is the peer every time is read against.
// Built on the code before and after a change, the ratios to the copy compare the two.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_pictures.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/bmp/bmp_codec.h"
#include "imaging/codecs/png/png_codec.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
#include "imaging/proc/colors/indexed_output.h"

namespace calmora {
namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// Smooth ramps with a sprinkle of noise, in colour or in grey (every level, so more than a
// 4-bit ramp holds).
TPVBitmap* NewPicture(bool grey) {
  BitmapFileThreshold = std::numeric_limits<int64_t>::max();
  auto* bitmap = new TPVBitmap(kWidth, kHeight, pv24RGB);
  std::mt19937 random(grey ? 2 : 1);
  for (int32_t y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<TPVRGB*>(bitmap->GetScanline(y));
    for (int32_t x = 0; x < kWidth; ++x) {
      const auto noise = static_cast<uint8_t>(random() % 5 == 0 ? random() % 6 : 0);
      const auto level = static_cast<uint8_t>((x + y) / 28 + noise);
      row[x] = grey ? TPVRGB{level, level, level}
                    : TPVRGB{level, static_cast<uint8_t>(y / 12 + noise),
                             static_cast<uint8_t>(x / 16)};
    }
  }
  return bitmap;
}

TPVBitmap& Photo() {
  static TPVBitmap* bitmap = NewPicture(false);
  return *bitmap;
}

TPVBitmap& GreyPicture() {
  static TPVBitmap* bitmap = NewPicture(true);
  return *bitmap;
}

void SetBytes(benchmark::State& state, const TPVBitmap& bitmap) {
  state.SetBytesProcessed(int64_t(state.iterations()) * bitmap.GetRowLen() * bitmap.GetHeight());
}

void BM_CopyPixels(benchmark::State& state) {
  TPVBitmap& source = Photo();
  std::vector<uint8_t> copy(size_t(source.GetRowLen()) * size_t(kHeight));
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y)
      std::memcpy(copy.data() + size_t(y) * size_t(source.GetRowLen()), source.GetScanline(y),
                  size_t(source.GetRowLen()));
    benchmark::DoNotOptimize(copy.data());
  }
  SetBytes(state, source);
}

enum class Writer { kPNG, kTIFF, kBMP };

void Save(benchmark::State& state, TPVBitmap& picture, Writer writer, int32_t bits,
          int32_t samples) {
  for (auto _ : state) {
    TMemoryStream stream;
    TIOParamsVals params(nullptr);
    params.BitsPerSample = bits;
    params.SamplesPerPixel = samples;
    params.PNG_Compression = 1;
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    switch (writer) {
      case Writer::kPNG: WritePNGStream(&stream, picture, params, progress, nullptr); break;
      case Writer::kTIFF: WriteTIFFStream(&stream, false, &picture, params, progress); break;
      case Writer::kBMP: WriteBMPStream(&stream, picture, params, progress, false); break;
    }
    if (aborting) state.SkipWithError("the save failed");
    benchmark::DoNotOptimize(stream.GetMemory());
  }
  SetBytes(state, picture);
}

void BM_PhotoAsPNG8(benchmark::State& state) { Save(state, Photo(), Writer::kPNG, 8, 3); }
void BM_PhotoAsTIFF8(benchmark::State& state) { Save(state, Photo(), Writer::kTIFF, 8, 3); }
void BM_GreyAsTIFF4(benchmark::State& state) { Save(state, GreyPicture(), Writer::kTIFF, 4, 1); }
void BM_GreyAsBMP4(benchmark::State& state) { Save(state, GreyPicture(), Writer::kBMP, 4, 1); }

// The choice alone: the whole grey picture is read (a colour pixel could come last); a colour
// photo's reading ends at its first colours.
void BM_ChoiceOnGrey4(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ChooseIndexedOutput(GreyPicture(), 16).Kind);
  SetBytes(state, GreyPicture());
}
void BM_ChoiceOnPhoto8(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ChooseIndexedOutput(Photo(), 256).Kind);
  SetBytes(state, Photo());
}

BENCHMARK(BM_CopyPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoAsPNG8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoAsTIFF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyAsTIFF4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyAsBMP4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChoiceOnGrey4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChoiceOnPhoto8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

BENCHMARK_MAIN();

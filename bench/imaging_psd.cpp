// The Photoshop document reader and writer on a 4000 x 3000 RGB 8-bit PackBits file held in
// memory, beside ImageMagick (one thread) turning the same file into PPM and back; PackBits
// packing of the same rows beside a plain copy of their bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "bench/peer_runs.h"
#include "imaging/base/defs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/psd/psd_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace calmora {
namespace {

// Three bytes a pixel make each row 12,000 bytes, the length given to the packer and to the row
// copy below.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Built on first use and kept for the whole process, so every benchmark here works on the same
// pixels.
TPVBitmap& Picture() {
  static TPVBitmap* picture = bench::NewBandedPicture(kWidth, kHeight);
  return *picture;
}

// Encoded once with default params and an empty fourth argument; our reader and the ImageMagick
// reader both parse these same bytes.
const std::string& PSDFile() {
  static const std::string file = [] {
    TIOParamsVals params(nullptr);
    TMemoryStream stream;
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    WritePSDStream(&stream, params, progress, {}, Picture());
    return bench::StreamBytes(stream);
  }();
  return file;
}

// Params, bitmap and stream are made anew in each iteration, so setting them up and allocating the
// bitmap are timed with the decode.
void BM_ReadPSDStream(benchmark::State& state) {
  const std::string& file = PSDFile();
  for (auto _ : state) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    TPVMemStream stream(file.data(), static_cast<int64_t>(file.size()));
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    ReadPSDStream(&stream, &bitmap, params, progress, false, nullptr);
    benchmark::DoNotOptimize(aborting);
  }
}
BENCHMARK(BM_ReadPSDStream)->Unit(benchmark::kMillisecond);

// A fresh stream each iteration means its growth to the file's full size is part of the timing.
void BM_WritePSDStream(benchmark::State& state) {
  TIOParamsVals params(nullptr);
  for (auto _ : state) {
    TMemoryStream stream;
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    WritePSDStream(&stream, params, progress, {}, Picture());
    benchmark::DoNotOptimize(aborting);
  }
}
BENCHMARK(BM_WritePSDStream)->Unit(benchmark::kMillisecond);

// Each row is packed on its own into a vector that is cleared but keeps its capacity. The reserve
// of 8,000 bytes is less than the 12,000-byte input, so a row that packs poorly can still grow the
// vector.
void BM_EncodePSDPackBitsRows(benchmark::State& state) {
  std::vector<uint8_t> packed;
  packed.reserve(size_t{kWidth} * 2);
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y) {
      packed.clear();
      EncodePSDPackBits(Picture().GetScanline(y), kWidth * 3, packed);
      benchmark::DoNotOptimize(packed.data());
    }
  }
}
BENCHMARK(BM_EncodePSDPackBitsRows)->Unit(benchmark::kMillisecond);

// The floor for the packing benchmark: the same 3,000 rows copied into one reused 12,000-byte
// buffer.
void BM_MemcpyRows(benchmark::State& state) {
  std::vector<uint8_t> to(size_t{kWidth} * 3);
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y) {
      std::memcpy(to.data(), Picture().GetScanline(y), to.size());
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_MemcpyRows)->Unit(benchmark::kMillisecond);

// Iteration time is set by hand to each command's measured run. A negative time from TimedRun
// counts as a failure and ends the loop. The temporary file is removed either way.
void PeerRun(benchmark::State& state, const std::string& path, const std::string& command) {
  for (auto _ : state) {
    const double seconds = bench::TimedRun(command);
    if (seconds < 0) {
      state.SkipWithError((command + " failed").c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::remove(path.c_str());
}

void BM_ImageMagickReadPSD(benchmark::State& state) {
  // The same PSD bytes are written to a temporary file so the external process can read them.
  const std::string path = "/tmp/calmora-bench-magick.psd";
  const std::string& file = PSDFile();
  std::ofstream(path, std::ios::binary)
      .write(file.data(), static_cast<std::streamsize>(file.size()));
  PeerRun(state, path, "/usr/bin/convert -limit thread 1 " + bench::Quoted(path) + " ppm:-");
}
// Manual time and three iterations, since every iteration starts a separate process.
BENCHMARK(BM_ImageMagickReadPSD)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ImageMagickWritePSD(benchmark::State& state) {
  const std::string path = "/tmp/calmora-bench-magick.ppm";
  // ImageMagick's write starts from a PPM of the same picture and emits RLE-compressed PSD to
  // stdout.
  if (!bench::SavePPM(Picture(), path)) {
    state.SkipWithError("no PPM");
    return;
  }
  PeerRun(state, path,
          "/usr/bin/convert -limit thread 1 " + bench::Quoted(path) + " -compress RLE psd:-");
}
BENCHMARK(BM_ImageMagickWritePSD)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

BENCHMARK_MAIN();

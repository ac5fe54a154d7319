// The any-map codec on a 6000 x 4000 P6 from and to memory, and the headerless pixel reader on
// the same pixels, each against a memcpy of the bytes it moves (one pass: what no codec beats).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pnm/pnm_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace calmora {
namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

TPVBitmap& Picture() {
  static TPVBitmap* picture = bench::NewGradientPicture(kWidth, kHeight);
  return *picture;
}

const std::string& Encoded() {
  static const std::string* bytes = [] {
    TIOParamsVals params(nullptr);
    TMemoryStream stream;
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    WritePXMStream(&stream, Picture(), params, progress);
    return new std::string(bench::StreamBytes(stream));
  }();
  return *bytes;
}

void ReadP6(benchmark::State& state) {
  const std::string& bytes = Encoded();
  TPVBitmap bitmap;
  bitmap.ForceReallocate = false;  // the storage is had once; the rows are what is timed
  TIOParamsVals params(nullptr);   // made once: it opens a colour profile when created
  auto read = [&] {
    TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    ReadPXMStream(&stream, bitmap, params, progress, false);
    return !aborting;
  };
  read();  // the first read has the storage's pages mapped; it is not timed
  for (auto _ : state) {
    const bool aborting = !read();
    if (aborting) state.SkipWithError("the read failed");
    benchmark::DoNotOptimize(bitmap.GetScanline(0));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void WriteP6(benchmark::State& state) {
  TPVBitmap& picture = Picture();
  TMemoryStream stream;
  stream.SetSize(static_cast<int64_t>(Encoded().size()));
  TIOParamsVals params(nullptr);
  auto write = [&] {
    stream.SetPosition(0);  // the stream keeps its memory, as the memcpy's target does
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    WritePXMStream(&stream, picture, params, progress);
    return !aborting;
  };
  write();  // the first write has the stream's pages mapped; it is not timed
  for (auto _ : state) {
    const bool aborting = !write();
    if (aborting) state.SkipWithError("the write failed");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Encoded().size()));
}

// Interleaved red-first rows of byte alignment: the raster of the P6 file after its header.
void ReadRawPixels(benchmark::State& state) {
  const std::string& bytes = Encoded();
  const size_t pixelBytes = size_t{kWidth} * kHeight * 3;
  TPVBitmap bitmap(kWidth, kHeight, pv24RGB);
  TIOParamsVals params(nullptr);
  params.RAWPIXELS_DataStart = static_cast<int32_t>(bytes.size() - pixelBytes);
  params.RAWPIXELS_ChannelOrder = 1;  // as stored: the comparison is with a plain copy
  bitmap.Fill(0);  // maps the storage's pages before the timing
  for (auto _ : state) {
    TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    ReadRawPixelStream(&stream, bitmap, params, progress);
    if (aborting) state.SkipWithError("the read failed");
    benchmark::DoNotOptimize(bitmap.GetScanline(0));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixelBytes));
}

void MemcpyBytes(benchmark::State& state) {
  const std::string& bytes = Encoded();
  std::vector<uint8_t> target(bytes.size());  // value-initialised: its pages are mapped
  for (auto _ : state) {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(ReadP6)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteP6)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRawPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyBytes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

BENCHMARK_MAIN();

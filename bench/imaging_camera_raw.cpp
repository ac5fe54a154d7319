// The camera raw reader on a generated 24-megapixel DNG (6000 x 4000 16-bit samples behind a
// colour filter array): the whole read, child process and pipe included, against LibRaw's own
// dcraw_emu doing the same decode (linear interpolation, 16-bit output) in the same run, less
// its start-up (a 64 x 64 file). LibRaw interpolates on as many threads as OpenMP gives it:
// run with OMP_NUM_THREADS=1 for one thread on both sides (dcraw_emu is always given one).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/peer_runs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/raw/raw_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
// The DNG the reader's tests decode, at the benchmark's size.
#include "tests/imaging/codecs/raw/camera_raw_fixture.h"

namespace calmora {
namespace {

constexpr int kSide = 4899;  // 4899 x 4899: 24 megapixels

const std::string& Encoded() {
  static const std::string* bytes =
      new std::string(test::CameraRawDNG(kSide, test::CameraRawExtras{}));
  return *bytes;
}

void Decode(benchmark::State& state) {
  const std::string& bytes = Encoded();
  TIOParamsVals params(nullptr);
  for (auto _ : state) {
    TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    TPVBitmap bitmap;
    TPVProgressRecord progress;
    bool aborting = false;
    progress.Aborting = &aborting;
    ReadCameraRawStream(&stream, bitmap, params, progress, false);
    if (aborting) state.SkipWithError("the decode failed");
    benchmark::DoNotOptimize(bitmap.GetScanline(0));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

void DcrawEmuDecode(benchmark::State& state) {
  const std::string folder = "/tmp/calmora-bench-raw-" + std::to_string(::getpid());
  std::system(("mkdir -p " + bench::Quoted(folder)).c_str());
  const std::string big = folder + "/big.dng";
  const std::string tiny = folder + "/tiny.dng";
  WriteFile(big, Encoded());
  WriteFile(tiny, test::CameraRawDNG(64, test::CameraRawExtras{}));
  const std::string command = "OMP_NUM_THREADS=1 dcraw_emu -4 -q 0 -t 0 -j -Z - ";
  for (auto _ : state) {
    const double whole = bench::TimedRun(command + bench::Quoted(big));
    const double startUp = bench::TimedRun(command + bench::Quoted(tiny));
    if (whole < 0 || startUp < 0) {
      state.SkipWithError("dcraw_emu did not run");
      break;
    }
    state.SetIterationTime(whole - startUp);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Encoded().size()));
  std::system(("rm -rf " + bench::Quoted(folder)).c_str());
}

BENCHMARK(Decode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DcrawEmuDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace calmora

BENCHMARK_MAIN();

// The icon writer making sizes 16, 32, 48 and 256 at 32 bits from a 256 x 256 picture with
// alpha, into memory, beside pamtowinicon writing the same four sizes from a PAM stream of
// images already scaled (its scaling is not timed; ours is: WriteICOStream resamples).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/peer_runs.h"
#include "imaging/base/defs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/ico/ico_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace calmora {
namespace {

constexpr int kSide = 256;
// Four square sizes go into one icon; kBitCounts gives each of them 32 bits, entry for entry.
const TICOSize kSizes[] = {{16, 16}, {32, 32}, {48, 48}, {256, 256}};
const int32_t kBitCounts[] = {32, 32, 32, 32};

TPVBitmap& Picture() {
  // Built once on the first call and shared by both benchmarks. Red is x, green is y and blue is
  // (x * y) >> 8, so pixel (128, 128) gets blue 64.
  static TPVBitmap* picture = [] {
    auto* bitmap = new TPVBitmap(kSide, kSide, pv24RGB);
    TPVBitmap* alpha = bitmap->GetAlphaChannel();
    for (int y = 0; y < kSide; ++y) {
      uint8_t* row = bitmap->GetScanline(y);
      uint8_t* alphaRow = alpha->GetScanline(y);
      for (int x = 0; x < kSide; ++x) {
        row[3 * x] = static_cast<uint8_t>(x);
        row[3 * x + 1] = static_cast<uint8_t>(y);
        row[3 * x + 2] = static_cast<uint8_t>((x * y) >> 8);
        const int dx = x - kSide / 2, dy = y - kSide / 2;
        // Opaque inside a disc of radius 120 about the centre. At (0, 0), dx = dy = -128 gives
        // 32768, which is not below 14400, so the corner is transparent.
        alphaRow[x] = dx * dx + dy * dy < 120 * 120 ? 255 : 0;
      }
    }
    return bitmap;
  }();
  return *picture;
}

void BM_WriteICOStream(benchmark::State& state) {
  TPVBitmap& picture = Picture();
  for (auto _ : state) {
    TMemoryStream stream;
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    // A fresh stream and fresh params each iteration; aborting set during the write is reported as
    // a failed write.
    TIOParamsVals params(nullptr);
    WriteICOStream(&stream, picture, params, progress, kSizes, kBitCounts);
    if (aborting) state.SkipWithError("the write failed");
    benchmark::DoNotOptimize(stream.GetMemory());
  }
}
BENCHMARK(BM_WriteICOStream)->Unit(benchmark::kMillisecond);

// pamtowinicon on the four sizes, made once by pamscale from the same picture.
void BM_Pamtowinicon(benchmark::State& state) {
  const std::string folder = "/tmp/calmora-bench-ico";
  std::system(("mkdir -p " + bench::Quoted(folder)).c_str());
  const std::string ppm = folder + "/in.ppm";
  bench::SavePPM(Picture(), ppm);
  // The alpha channel as a grey map, joined to the colours as RGB_ALPHA.
  TPVBitmap alpha(kSide, kSide, pv24RGB);
  // SavePPM is given an RGB bitmap, so each alpha byte goes into all three channels; ppmtopgm
  // turns it back into grey.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      for (int c = 0; c < 3; ++c)
        alpha.GetScanline(y)[3 * x + c] = Picture().GetAlphaChannel()->GetScanline(y)[x];
  bench::SavePPM(alpha, folder + "/alpha.ppm");
  const std::string stream = folder + "/sizes.pam";
  // The rm -f comes first because every size is appended with >>, so a stream left over from an
  // earlier run would otherwise grow. The steps are joined by &&, so one failing step stops the
  // rest.
  std::string make = "rm -f " + bench::Quoted(stream) + " && ppmtopgm " +
                     bench::Quoted(folder + "/alpha.ppm") + " > " +
                     bench::Quoted(folder + "/alpha.pgm");
  for (const TICOSize& size : kSizes) {
    const std::string side = std::to_string(size.Width);
    // For each size, the colours and the alpha are scaled separately, then pamstack joins them as
    // RGB_ALPHA and appends the image. The stream then holds sizes 16, 32, 48 and 256 in that
    // order.
    make += " && pamscale -xsize " + side + " -ysize " + side + " " + bench::Quoted(ppm) +
            " > " + bench::Quoted(folder + "/c.ppm") + " && pamscale -xsize " + side +
            " -ysize " + side + " " + bench::Quoted(folder + "/alpha.pgm") + " > " +
            bench::Quoted(folder + "/a.pgm") + " && pamstack -tupletype RGB_ALPHA " +
            bench::Quoted(folder + "/c.ppm") + " " + bench::Quoted(folder + "/a.pgm") +
            " 2>/dev/null >> " + bench::Quoted(stream);
  }
  if (bench::TimedRun(make) < 0) {
    state.SkipWithError("the PAM stream could not be made");
    return;
  }
  for (auto _ : state) {
    const double seconds =
        bench::TimedRun("pamtowinicon " + bench::Quoted(stream) + " > /dev/null");
    if (seconds < 0) {
      state.SkipWithError("pamtowinicon failed");
      break;
    }
    // With manual time only the pamtowinicon run counts; building the stream above is not timed.
    state.SetIterationTime(seconds);
  }
  // The folder is removed after a failed run too, since the loop breaks instead of returning.
  std::system(("rm -rf " + bench::Quoted(folder)).c_str());
}
BENCHMARK(BM_Pamtowinicon)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

BENCHMARK_MAIN();

// The PostScript and PDF writers on a 6000 x 4000 picture written to memory: PostScript with
// run-length colour rows beside netpbm's pnmtops (level 2, run-length, ASCII85) on the same
// pixels, uncompressed PDF beside tiff2pdf on the same pixels as an uncompressed TIFF. The
// peers are timed whole (start-up and reading their input included) into /dev/null.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_pictures.h"
#include "bench/peer_runs.h"
#include "imaging/base/defs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pspdf/pspdf_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace calmora {
namespace {

using PageWriterFn = void (*)(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                              TPVProgressRecord& Progress);

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

TPVBitmap& Picture() {
  static TPVBitmap* picture = bench::NewBandedPicture(kWidth, kHeight);
  return *picture;
}

// One of our writers into memory, rewritten in place: the stream's memory is had once, as a
// file's blocks would be.
void RunWriter(benchmark::State& state, PageWriterFn writer, TIOParamsVals& params) {
  TMemoryStream stream;
  for (auto _ : state) {
    stream.SetPosition(0);
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    writer(&stream, Picture(), params, progress);
    benchmark::DoNotOptimize(aborting);
  }
}

void BM_WritePSStreamRunLength(benchmark::State& state) {
  TIOParamsVals params(nullptr);
  params.PS_Compression = 0;
  RunWriter(state, WritePSStream, params);
}
BENCHMARK(BM_WritePSStreamRunLength)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_WritePDFStreamUncompressed(benchmark::State& state) {
  TIOParamsVals params(nullptr);
  params.PDF_Compression = 0;
  RunWriter(state, WritePDFStream, params);
}
BENCHMARK(BM_WritePDFStreamUncompressed)->Iterations(3)->Unit(benchmark::kMillisecond);

// The picture as a PPM file, and as an uncompressed TIFF made from it by netpbm.
const std::string& PPMFile() {
  static const std::string path = [] {
    const std::string file = "/tmp/calmora-bench-pspdf.ppm";
    bench::SavePPM(Picture(), file);
    return file;
  }();
  return path;
}

const std::string& TIFFFile() {
  static const std::string path = [] {
    const std::string file = "/tmp/calmora-bench-pspdf.tif";
    // Not through TimedRun, which sends the output to /dev/null.
    const std::string command =
        "pnmtotiff -none " + bench::Quoted(PPMFile()) + " > " + bench::Quoted(file) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) std::remove(file.c_str());
    return file;
  }();
  return path;
}

void PeerRun(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    const double seconds = bench::TimedRun(command);
    if (seconds < 0) {
      state.SkipWithError((command + " failed").c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_Pnmtops(benchmark::State& state) {
  PeerRun(state, "pnmtops -level 2 -psfilter -rle -ascii85 " + bench::Quoted(PPMFile()));
}
BENCHMARK(BM_Pnmtops)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Tiff2pdf(benchmark::State& state) {
  PeerRun(state, "tiff2pdf -o /dev/null " + bench::Quoted(TIFFFile()));
}
BENCHMARK(BM_Tiff2pdf)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

BENCHMARK_MAIN();

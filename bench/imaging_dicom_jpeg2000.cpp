// The DICOM reader on 2048 x 2048 16-bit images (native, and lossless JPEG made by dcmcjpeg)
// against dcmtk's dcmj2pnm (dcm2pnm with the JPEG decoders), and JPEG 2000 decode and encode of a 4000 x 3000 lossless RGB
// image against opj_decompress and opj_compress on one thread. Each outside tool's time is
// its run on the big file less its run on a tiny one (its start-up), in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "bench/peer_runs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/dicom/dicom_codec.h"
#include "imaging/codecs/jpeg2000/jpeg2000_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
// The data set writer the DICOM reader's tests build their files with.
#include "tests/imaging/codecs/dicom/dicom_test_files.h"

namespace calmora {
namespace {

constexpr int32_t kDICOMSide = 2048;
constexpr int32_t kJ2KWidth = 4000;
constexpr int32_t kJ2KHeight = 3000;

const std::string& Folder() {
  static const std::string* folder = [] {
    auto* path = new std::string("/tmp/calmora-bench-dicom-j2k-" + std::to_string(::getpid()));
    std::system(("mkdir -p " + bench::Quoted(*path)).c_str());
    return path;
  }();
  return *folder;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A smooth 12-bit-range picture with some noise, as medical images are: lossless JPEG
// compresses it as it would a real one.
std::string NativeDICOM(int32_t side) {
  std::vector<uint16_t> samples(static_cast<size_t>(side) * side);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      noise = noise * 1103515245u + 12345u;
      samples[static_cast<size_t>(y) * side + x] =
          static_cast<uint16_t>((x * 3 + y * 2) % 4000 + (noise >> 28));
    }
  test::DataSet set;
  test::GreyDescription(set, side, side, 16);
  set.Add(0x7FE0, 0x0010, "OW", set.Words(samples));
  return test::Part10(test::kExplicitLittle, set.Bytes());
}

struct DICOMFiles {
  std::string Native, Lossless;
};

// Native files written here, lossless ones by dcmcjpeg from them (big and tiny).
const DICOMFiles& DICOMBytes() {
  static const DICOMFiles* files = [] {
    for (const auto& [name, side] : {std::pair{"big", kDICOMSide}, std::pair{"tiny", 8}}) {
      const std::string native = Folder() + "/" + name + ".dcm";
      WriteFile(native, NativeDICOM(side));
      std::system(("dcmcjpeg +e1 " + bench::Quoted(native) + " " +
                   bench::Quoted(Folder() + "/" + name + "-lossless.dcm"))
                      .c_str());
    }
    return new DICOMFiles{ReadFile(Folder() + "/big.dcm"),
                          ReadFile(Folder() + "/big-lossless.dcm")};
  }();
  return *files;
}

// Reads the bytes from memory into a new bitmap each iteration, as a caller loading them would.
template <class Read>
void TimeReads(benchmark::State& state, const std::string& bytes, Read read) {
  for (auto _ : state) {
    TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    TPVProgressRecord progress;
    bool aborting = false;
    progress.Aborting = &aborting;
    read(&stream, bitmap, params, progress);
    if (aborting) state.SkipWithError("the read failed");
    benchmark::DoNotOptimize(bitmap.GetScanline(0));
  }
}

void ReadDICOM(benchmark::State& state, bool lossless) {
  const std::string& bytes = lossless ? DICOMBytes().Lossless : DICOMBytes().Native;
  if (bytes.empty()) {
    state.SkipWithError("dcmcjpeg did not make the file");
    return;
  }
  TimeReads(state, bytes, [](TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
                             TPVProgressRecord& progress) {
    ReadDICOMStream(stream, params, bitmap, progress, false);
  });
}

// The time of a command on the big file less its time on the tiny one.
void PeerRun(benchmark::State& state, const std::string& big, const std::string& tiny) {
  for (auto _ : state) {
    const double whole = bench::TimedRun(big);
    const double startUp = bench::TimedRun(tiny);
    if (whole < 0 || startUp < 0) {
      state.SkipWithError("the peer did not run");
      break;
    }
    state.SetIterationTime(whole - startUp);
  }
}

void Dcmj2pnm(benchmark::State& state, bool lossless) {
  DICOMBytes();
  const std::string suffix = lossless ? "-lossless.dcm" : ".dcm";
  auto command = [&](const char* name) {
    return "dcmj2pnm +on2 " + bench::Quoted(Folder() + "/" + name + suffix) + " /dev/null";
  };
  PeerRun(state, command("big"), command("tiny"));
}

void BM_ReadDICOMNative(benchmark::State& state) { ReadDICOM(state, false); }
void BM_Dcmj2pnmNative(benchmark::State& state) { Dcmj2pnm(state, false); }
void BM_ReadDICOMLossless(benchmark::State& state) { ReadDICOM(state, true); }
void BM_Dcmj2pnmLossless(benchmark::State& state) { Dcmj2pnm(state, true); }

TPVBitmap& J2KPicture() {
  static TPVBitmap* bitmap = bench::NewBandedPicture(kJ2KWidth, kJ2KHeight);
  return *bitmap;
}

std::string EncodeJ2K(TPVBitmap& bitmap, bool* failed) {
  TIOParamsVals params(nullptr);
  TMemoryStream stream;
  TPVProgressRecord progress;
  progress.Aborting = failed;
  WriteJPEG2000Stream(&stream, bitmap, params, progress, 1);
  return bench::StreamBytes(stream);
}

const std::string& J2KBytes() {
  static const std::string* bytes = [] {
    InitJPEG2000Codec();
    bool failed = false;
    auto* encoded = new std::string(EncodeJ2K(J2KPicture(), &failed));
    WriteFile(Folder() + "/big.j2k", *encoded);
    bench::SavePPM(J2KPicture(), Folder() + "/big.ppm");
    // OpenJPEG's default of six resolutions needs 32 pixels a side at least.
    std::unique_ptr<TPVBitmap> tiny(bench::NewBandedPicture(64, 64));
    WriteFile(Folder() + "/tiny.j2k", EncodeJ2K(*tiny, &failed));
    bench::SavePPM(*tiny, Folder() + "/tiny.ppm");
    return encoded;
  }();
  return *bytes;
}

void BM_ReadJPEG2000(benchmark::State& state) {
  const std::string& bytes = J2KBytes();
  TimeReads(state, bytes, [](TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
                             TPVProgressRecord& progress) {
    ReadJPEG2000Stream(stream, bitmap, params, progress, false);
  });
}

void BM_OpjDecompress(benchmark::State& state) {
  J2KBytes();
  auto command = [](const char* name) {
    return "opj_decompress -threads 1 -i " + bench::Quoted(Folder() + "/" + name + ".j2k") +
           " -o " + bench::Quoted(Folder() + "/" + name + "-out.ppm");
  };
  PeerRun(state, command("big"), command("tiny"));
}

void BM_WriteJPEG2000(benchmark::State& state) {
  J2KBytes();
  for (auto _ : state) {
    bool failed = false;
    benchmark::DoNotOptimize(EncodeJ2K(J2KPicture(), &failed));
    if (failed) state.SkipWithError("the encode failed");
  }
}

// Reversible wavelet, one layer: what our writer does by default.
void BM_OpjCompress(benchmark::State& state) {
  J2KBytes();
  auto command = [](const char* name) {
    return "opj_compress -threads 1 -i " + bench::Quoted(Folder() + "/" + name + ".ppm") +
           " -o " + bench::Quoted(Folder() + "/" + name + "-peer.j2k");
  };
  PeerRun(state, command("big"), command("tiny"));
}

BENCHMARK(BM_ReadDICOMNative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dcmj2pnmNative)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDICOMLossless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dcmj2pnmLossless)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJPEG2000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpjDecompress)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJPEG2000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpjCompress)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

BENCHMARK_MAIN();

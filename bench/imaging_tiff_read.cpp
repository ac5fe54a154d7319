// TIFF reading against libtiff, one thread each: a 6000 x 4000 RGB image in LZW strips with the
// predictor and in Deflate strips (libtiff's TIFFReadEncodedStrip over every strip), an A4
// 300-dpi text page in Group 4, and uncompressed RGB against a plain copy of its bytes.
// libtiff writes the fixtures and is linked into this benchmark only.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/lzw/lzw_codec.h"
#include "imaging/codecs/tiff/ccitt_codec.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace {

using namespace calmora;

struct Fixture {
  int32_t Width, Height, Samples, Bits;
  uint16_t Compression, Predictor;
  std::string Path;
};

// Pixels with some structure and some noise, so every coder has work to do.
std::vector<uint8_t> Row(const Fixture& f, int32_t y) {
  std::vector<uint8_t> row(static_cast<size_t>(f.Width) * f.Samples * f.Bits / 8);
  uint32_t noise = static_cast<uint32_t>(y) * 2654435761u;
  if (f.Bits == 1) {
    // Text-like: short black runs on lines of "characters", blank between lines.
    const bool textLine = (y / 12) % 4 != 3 && y % 12 < 9;
    for (int32_t x = 0; x < f.Width && textLine; ++x) {
      noise = noise * 1103515245u + 12345u;
      if (((x / 7) % 5 != 4) && ((noise >> 24) & 3) == 0) row[x / 8] |= 0x80 >> (x % 8);
    }
    return row;
  }
  for (size_t i = 0; i < row.size(); ++i) {
    noise = noise * 1103515245u + 12345u;
    row[i] = static_cast<uint8_t>(i / 3 + y / 2 + ((noise >> 28) & 3));
  }
  return row;
}

const Fixture& Written(Fixture f) {
  static std::vector<Fixture> made;
  for (const Fixture& m : made)
    if (m.Compression == f.Compression && m.Bits == f.Bits) return m;
  f.Path = "/tmp/calmora_bench_tiff_" + std::to_string(f.Compression) + "_" +
           std::to_string(f.Bits) + ".tif";
  TIFF* tif = TIFFOpen(f.Path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, f.Width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, f.Height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.Samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.Bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.Bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, f.Compression);
  if (f.Predictor > 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, f.Predictor);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, f.Bits == 1 ? f.Height : 16);
  for (int32_t y = 0; y < f.Height; ++y) {
    std::vector<uint8_t> row = Row(f, y);
    TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(tif);
  made.push_back(f);
  return made.back();
}

const Fixture kLZW{6000, 4000, 3, 8, COMPRESSION_LZW, 2, {}};
const Fixture kDeflate{6000, 4000, 3, 8, COMPRESSION_ADOBE_DEFLATE, 1, {}};
const Fixture kNone{6000, 4000, 3, 8, COMPRESSION_NONE, 1, {}};
const Fixture kG4{2480, 3508, 1, 1, COMPRESSION_CCITTFAX4, 1, {}};

void Ours(benchmark::State& state, const Fixture& fixture) {
  static const bool trees = (BuildCCITTDecodeTrees(), true);
  (void)trees;
  const Fixture& f = Written(fixture);
  TMemoryStream file;
  file.LoadFromFile(f.Path);
  // One bitmap for every iteration, as the other side reuses its buffer: a fresh 72 MB bitmap
  // would make each iteration mostly the kernel's first touch of its pages.
  TPVBitmap bitmap;
  bitmap.FileThreshold = INT64_MAX;  // in memory, as libtiff's strip buffer is
  for (auto _ : state) {
    TPVMemStream stream(file.GetMemory(), file.GetSize());
    TIOParamsVals params(nullptr);
    params.TIFF_LZWDecompress = DecompressTIFFLZW;
    int32_t pages = 0;
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    std::unique_ptr<TPVMask> mask;
    ReadTIFFStream(bitmap, &stream, pages, params, progress, false, mask, true, false, false);
    if (aborting) state.SkipWithError("our reader failed");
    benchmark::DoNotOptimize(bitmap.GetScanline(0));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{f.Width} * f.Height * f.Samples * f.Bits / 8);
}

void Libtiff(benchmark::State& state, const Fixture& fixture) {
  const Fixture& f = Written(fixture);
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(f.Path.c_str(), "r");
    // Debian's libtiff inflates with libdeflate unless told otherwise; ours inflates with zlib,
    // and the comparison is of the readers, not of the two inflaters.
    if (f.Compression == COMPRESSION_ADOBE_DEFLATE)
      TIFFSetField(tif, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
    std::vector<uint8_t> buffer(static_cast<size_t>(TIFFStripSize(tif)));
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
      TIFFReadEncodedStrip(tif, s, buffer.data(), static_cast<tmsize_t>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
    TIFFClose(tif);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{f.Width} * f.Height * f.Samples * f.Bits / 8);
}

void Memcpy(benchmark::State& state) {
  const Fixture& f = Written(kNone);
  TMemoryStream file;
  file.LoadFromFile(f.Path);
  std::vector<uint8_t> copy(static_cast<size_t>(file.GetSize()));
  for (auto _ : state) {
    std::memcpy(copy.data(), file.GetMemory(), copy.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * file.GetSize());
}

BENCHMARK_CAPTURE(Ours, LZWPredictor, kLZW)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libtiff, LZWPredictor, kLZW)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Deflate, kDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libtiff, Deflate, kDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, G4Page, kG4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libtiff, G4Page, kG4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Uncompressed, kNone)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

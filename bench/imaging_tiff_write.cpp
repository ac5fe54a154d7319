// The TIFF writer against libtiff's TIFFWriteEncodedStrip on one thread, both into memory and
// with the same strips: LZW with the horizontal predictor and Deflate at zlib's default level
// on a photo-like RGB picture, Group 4 on a bilevel page; uncompressed RGB against a plain copy
// of the pixels. File sizes are reported beside the times. libtiff deflates through zlib, as
// we do: left to itself it takes libdeflate where it was built with it, another compressor at
// the same level that would make the pair compare two libraries rather than two writers.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstring>
#include <random>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/lzw/lzw_codec.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/params/io_params.h"
#include "imaging/params/lzw_defaults.h"

namespace calmora {
namespace {

constexpr int32_t kWidth = 2000;
constexpr int32_t kHeight = 1500;

// Smooth ramps with a sprinkle of noise (a photograph's statistics, roughly).
const TPVBitmap& Photo() {
  static TPVBitmap* bitmap = [] {
    auto* b = new TPVBitmap(kWidth, kHeight, pv24RGB);
    std::mt19937 random(1);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const auto noise = [&] { return random() % 5 == 0 ? random() % 6 : 0u; };
        b->SetPixel24(
            x, y,
            TPVRGB{static_cast<uint8_t>((x + y) / 16 + noise()),
                   static_cast<uint8_t>(y / 6 + noise()), static_cast<uint8_t>(x / 8 + noise())});
      }
    return b;
  }();
  return *bitmap;
}

// A fax-like page: text-sized black blocks on white.
const TPVBitmap& Page() {
  static TPVBitmap* bitmap = [] {
    auto* b = new TPVBitmap(kWidth, kHeight, pv1g);
    std::mt19937 random(2);
    for (int32_t y = 0; y < kHeight; ++y) {
      uint8_t* row = b->GetScanline(y);
      std::memset(row, 0xFF, size_t(b->GetRowLen()));
      if ((y / 12) % 3 == 2) continue;  // line spacing
      for (int32_t x = 0; x < kWidth; ++x)
        if ((x / 9 + y / 12 * 7) % 5 < 2 && x % 9 < 6) row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    }
    return b;
  }();
  return *bitmap;
}

// Compression codes of the record and the matching libtiff settings.
struct Scheme {
  int Code;
  uint16_t Tag;
  bool Predictor;
  bool Bilevel;
};

int64_t WriteOurs(const Scheme& scheme) {
  TPVBitmap& bitmap = const_cast<TPVBitmap&>(scheme.Bilevel ? Page() : Photo());
  TIOParamsVals params(nullptr);
  params.TIFF_Compression = static_cast<uint8_t>(scheme.Code);
  params.TIFF_LZWCompress = CompressTIFFLZW;
  if (scheme.Bilevel) params.BitsPerSample = params.SamplesPerPixel = 1;
  // Into memory taken beforehand, as the copy and libtiff's block are.
  static TMemoryStream stream;
  stream.SetSize(int64_t(kWidth) * kHeight * 3 + 65536);
  stream.SetPosition(0);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  WriteTIFFStream(&stream, false, &bitmap, params, progress);
  return aborting ? -1 : stream.GetPosition();
}

// libtiff over a growable memory block.
struct MemoryFile {
  std::vector<uint8_t> Bytes;
  toff_t Position = 0;
};
tsize_t MemRead(thandle_t, tdata_t, tsize_t) { return 0; }
tsize_t MemWrite(thandle_t h, tdata_t data, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  if (f->Position + size > f->Bytes.size()) f->Bytes.resize(f->Position + size);
  std::memcpy(f->Bytes.data() + f->Position, data, size_t(size));
  f->Position += toff_t(size);
  return size;
}
toff_t MemSeek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  f->Position = whence == SEEK_SET   ? offset
                : whence == SEEK_CUR ? f->Position + offset
                                     : f->Bytes.size() + offset;
  return f->Position;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->Bytes.size(); }
int MemMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void MemUnmap(thandle_t, tdata_t, toff_t) {}

// The same picture and strips (about 512 KB, one strip for Deflate) through libtiff.
int64_t WriteLibtiff(const Scheme& scheme) {
  const TPVBitmap& bitmap = scheme.Bilevel ? Page() : Photo();
  MemoryFile file;
  file.Bytes.reserve(size_t(kWidth) * kHeight * 3 + 65536);
  TIFF* tiff = TIFFClientOpen("memory", "w", &file, MemRead, MemWrite, MemSeek, MemClose, MemSize,
                              MemMap, MemUnmap);
  const int32_t rowBytes = scheme.Bilevel ? (kWidth + 7) / 8 : kWidth * 3;
  const int32_t rows =
      scheme.Tag == COMPRESSION_ADOBE_DEFLATE
          ? kHeight
          : kHeight / std::max<int32_t>(int64_t(kHeight) * bitmap.GetRowLen() / 524288, 1);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, scheme.Bilevel ? 1 : 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, scheme.Bilevel ? 1 : 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               scheme.Bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, scheme.Tag);
  if (scheme.Predictor) TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (scheme.Tag == COMPRESSION_ADOBE_DEFLATE)
    TIFFSetField(tiff, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
  std::vector<uint8_t> strip(size_t(rowBytes) * size_t(rows));
  for (int32_t first = 0, index = 0; first < kHeight; first += rows, ++index) {
    const int32_t count = std::min(rows, kHeight - first);
    for (int32_t y = 0; y < count; ++y) {
      const uint8_t* source = bitmap.GetScanline(first + y);
      uint8_t* row = strip.data() + size_t(y) * size_t(rowBytes);
      if (scheme.Bilevel) {
        for (int32_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(~source[i]);
      } else {
        for (int32_t x = 0; x < kWidth; ++x) {
          row[3 * x] = source[3 * x + 2];
          row[3 * x + 1] = source[3 * x + 1];
          row[3 * x + 2] = source[3 * x];
        }
      }
    }
    TIFFWriteEncodedStrip(tiff, uint32_t(index), strip.data(), tmsize_t(count) * rowBytes);
  }
  TIFFClose(tiff);
  return int64_t(file.Bytes.size());
}

const Scheme kLZW{5, COMPRESSION_LZW, true, false};
const Scheme kDeflate{9, COMPRESSION_ADOBE_DEFLATE, false, false};
const Scheme kGroup4{4, COMPRESSION_CCITTFAX4, false, true};
const Scheme kNone{0, COMPRESSION_NONE, false, false};

void Run(benchmark::State& state, const Scheme& scheme, bool ours) {
  const auto write = [&] { return ours ? WriteOurs(scheme) : WriteLibtiff(scheme); };
  for (auto _ : state) benchmark::DoNotOptimize(write());
  state.counters["file_bytes"] = static_cast<double>(write());
  state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 3);
}

void BM_OursLZWPredictor(benchmark::State& s) { Run(s, kLZW, true); }
void BM_LibtiffLZWPredictor(benchmark::State& s) { Run(s, kLZW, false); }
void BM_OursDeflate(benchmark::State& s) { Run(s, kDeflate, true); }
void BM_LibtiffDeflate(benchmark::State& s) { Run(s, kDeflate, false); }
void BM_OursGroup4(benchmark::State& s) { Run(s, kGroup4, true); }
void BM_LibtiffGroup4(benchmark::State& s) { Run(s, kGroup4, false); }
void BM_OursUncompressedRGB(benchmark::State& s) { Run(s, kNone, true); }

// The floor for uncompressed RGB: the pixels copied once.
void BM_MemcpyRGB(benchmark::State& state) {
  const TPVBitmap& bitmap = Photo();
  std::vector<uint8_t> copy(size_t(kWidth) * 3 * kHeight);
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y)
      std::memcpy(copy.data() + size_t(y) * kWidth * 3, bitmap.GetScanline(y), size_t(kWidth) * 3);
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["file_bytes"] = static_cast<double>(copy.size());
  state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 3);
}

BENCHMARK(BM_OursLZWPredictor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffLZWPredictor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursGroup4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffGroup4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursUncompressedRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRGB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

BENCHMARK_MAIN();

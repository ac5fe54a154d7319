// Group 4 coding of an A4 page of text at 300 dpi (2480 x 3508), one thread: our row encoder and
// decoder against libtiff's codec on the same page, each coding the whole page as one strip.
// Figures on the shared machine are indicative; compare the pairs of one run.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/ccitt_codec.h"

namespace calmora {
namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;
// Rows are whole bytes: (2480 + 7) / 8 = 310, and since 2480 is a multiple of 8 no row has padding
// bits.
constexpr int32_t kRowBytes = (kWidth + 7) / 8;

// Black text (bit 1) on white: lines of 5 x 7 glyphs drawn 4 times larger, words apart, with
// margins, like a typed letter.
std::vector<uint8_t> TextPage() {
  // The page starts all zero, which is white; set turns single pixels black.
  std::vector<uint8_t> page(static_cast<size_t>(kRowBytes) * kHeight, 0);
  // A fixed seed, so every run draws and codes the same page.
  std::mt19937 random(42);
  const auto set = [&](int32_t x, int32_t y) {
    // Pixels are packed with the first pixel in the top bit: x = 10 lands in byte 1 under mask
    // 0x80 >> 2 = 0x20.
    page[static_cast<size_t>(y) * kRowBytes + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
  };
  // Text lines start 50 pixels apart from 300 down, and a line is drawn only while its
  // 28-pixel-high glyphs end above the 300-pixel bottom margin.
  for (int32_t top = 300; top + 28 < kHeight - 300; top += 50) {
    int32_t x = 250;
    while (x + 24 < kWidth - 250) {
      // Words of 2 to 9 letters, each letter advancing 24 pixels: 5 columns times 4 is 20, plus 4
      // of space.
      const int32_t letters = 2 + static_cast<int32_t>(random() % 8);
      for (int32_t l = 0; l < letters && x + 24 < kWidth - 250; ++l, x += 24) {
        // 64 random bits, of which bit gy * 5 + gx decides each of the 35 cells of the 5 x 7
        // glyph.
        const uint64_t glyph = (static_cast<uint64_t>(random()) << 32) | random();
        for (int32_t gy = 0; gy < 7; ++gy)
          for (int32_t gx = 0; gx < 5; ++gx)
            if ((glyph >> (gy * 5 + gx)) & 1)
              for (int32_t dy = 0; dy < 4; ++dy)
                for (int32_t dx = 0; dx < 4; ++dx) set(x + gx * 4 + dx, top + gy * 4 + dy);
      }
      x += 24;  // the space between words
    }
  }
  return page;
}

const std::vector<uint8_t>& Page() {
  // Built on the first call only; every benchmark codes this one page, and the decode checks
  // compare against it.
  static const std::vector<uint8_t> page = TextPage();
  return page;
}

std::vector<uint8_t> EncodeOurs(const std::vector<uint8_t>& page) {
  TMemoryStream stream;
  // The abort flag, pending bits and reference row live outside the row loop, so each row's call
  // sees what the previous call left in them.
  bool abort = false;
  uint8_t pendingByte = 0;
  int32_t pendingBits = 0;
  std::vector<uint8_t> ref;
  for (int32_t y = 0; y < kHeight; ++y)
    EncodeCCITTRowG4(page.data() + static_cast<size_t>(y) * kRowBytes, kWidth, &stream,
                     pendingByte, pendingBits, ref, abort, 1);
  // After the last row, one more call with no row and zero width, made before the stream's bytes
  // are copied out, so whatever it writes is in the result.
  EncodeCCITTRowG4(nullptr, 0, &stream, pendingByte, pendingBits, ref, abort, 1);
  // Copied out because the stream is destroyed when the function returns.
  const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
  return std::vector<uint8_t>(bytes, bytes + stream.GetSize());
}

// libtiff writes the page as one Group 4 strip of a file (WhiteIsZero, so 1 bits are black).
bool EncodeLibtiff(const std::vector<uint8_t>& page, const std::string& path) {
  // libtiff writes to a real file, so its timing includes the file's writing.
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kWidth));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kHeight));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  // MinIsWhite makes 1 bits black, as in TextPage, so libtiff's decoded rows can be compared with
  // the page byte for byte.
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // All 3508 rows in one strip, matching our encoder coding the whole page in one run.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(kHeight));
  const bool ok = TIFFWriteEncodedStrip(tiff, 0, const_cast<uint8_t*>(page.data()),
                                        static_cast<tmsize_t>(page.size())) >= 0;
  TIFFClose(tiff);
  return ok;
}

std::string TempPath(const char* name) {
  // The process id keeps concurrent runs from writing the same file.
  return "/tmp/calmora-ccitt-bench-" + std::to_string(getpid()) + "-" + name + ".tif";
}

void SetPageCounters(benchmark::State& state, size_t codedBytes) {
  // Items are coded rows: 3508 per iteration.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHeight);  // rows
  // The size from the last iteration; the libtiff benchmarks report 0 because they do not measure
  // it.
  state.counters["coded_bytes"] = static_cast<double>(codedBytes);
}

void BM_G4EncodeOurs(benchmark::State& state) {
  const std::vector<uint8_t>& page = Page();
  size_t coded = 0;
  for (auto _ : state) {
    std::vector<uint8_t> strip = EncodeOurs(page);
    coded = strip.size();
    benchmark::DoNotOptimize(strip.data());
  }
  SetPageCounters(state, coded);
}

void BM_G4EncodeLibtiff(benchmark::State& state) {
  const std::vector<uint8_t>& page = Page();
  const std::string path = TempPath("encode");
  // Passing nullptr turns libtiff's warnings off so they do not clutter the benchmark output.
  TIFFSetWarningHandler(nullptr);
  for (auto _ : state)
    if (!EncodeLibtiff(page, path)) state.SkipWithError("libtiff could not write the page");
  unlink(path.c_str());
  SetPageCounters(state, 0);
}

void BM_G4DecodeOurs(benchmark::State& state) {
  // The decode trees are built before the timed loop and freed after the check, so neither cost is
  // timed.
  BuildCCITTDecodeTrees();
  // The strip is encoded once, outside the timed loop.
  const std::vector<uint8_t> strip = EncodeOurs(Page());
  std::vector<uint8_t> rows(static_cast<size_t>(kRowBytes) * kHeight);
  std::vector<uint8_t> ref(kRowBytes);
  for (auto _ : state) {
    // Every pass starts from an all-ones reference row, which is all white in decoded form.
    std::memset(ref.data(), 0xFF, ref.size());
    int64_t pos = 0;
    // Each call returns the position where the next row's code begins, and that position is passed
    // on to the next row.
    for (int32_t y = 0; y < kHeight; ++y)
      pos = DecodeCCITTRow2D(rows.data() + static_cast<size_t>(y) * kRowBytes, strip.data(),
                             static_cast<int64_t>(strip.size()), kWidth, ref.data(), pos, 1,
                             false);
    benchmark::DoNotOptimize(rows.data());
  }
  // Decoded white is 1: the page comes back inverted.
  for (size_t i = 0; i < rows.size(); ++i)
    if (static_cast<uint8_t>(~rows[i]) != Page()[i]) {
      // Checked after timing, so the comparison costs nothing in the figures; the loop stops at
      // the first byte that differs.
      state.SkipWithError("our decoder did not give the page back");
      break;
    }
  FreeCCITTDecodeTrees();
  SetPageCounters(state, strip.size());
}

void BM_G4DecodeLibtiff(benchmark::State& state) {
  const std::string path = TempPath("decode");
  TIFFSetWarningHandler(nullptr);
  if (!EncodeLibtiff(Page(), path)) {
    state.SkipWithError("libtiff could not write the page");
    return;
  }
  // Opened once, outside the loop; each iteration decodes strip 0 of the same open file.
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  std::vector<uint8_t> rows(static_cast<size_t>(kRowBytes) * kHeight);
  for (auto _ : state) {
    if (TIFFReadEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size())) < 0)
      state.SkipWithError("libtiff could not read the page");
    benchmark::DoNotOptimize(rows.data());
  }
  // Compared directly, with no inversion, because under MinIsWhite libtiff gives black back as 1.
  if (rows != Page()) state.SkipWithError("libtiff did not give the page back");
  TIFFClose(tiff);
  unlink(path.c_str());
  SetPageCounters(state, 0);
}

BENCHMARK(BM_G4EncodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4EncodeLibtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4DecodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4DecodeLibtiff)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

BENCHMARK_MAIN();

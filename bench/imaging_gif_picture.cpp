// The GIF picture class's coder beside giflib: decoding a 4000 x 3000 file and a 100-frame
// animation (reading plus every frame decoded) against DGifSlurp, and coding the same indices
// against EGifPutLine, each per call on the calling thread; the file sizes go beside.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/gif_lzw.h"
#include "gif/gif_pixels.h"
#include "platform/streams.h"

namespace {

using namespace calmora;

// The frame size and frame count of one case; Width times Height times Frames is the pixel count
// each iteration reports as items.
struct Picture {
  int32_t Width;
  int32_t Height;
  int32_t Frames;
};

// One 12-megapixel frame, and 100 frames of 30,000 pixels each (3,000,000 pixels in all); OurFile
// tells the two apart only by Frames being 1.
constexpr Picture kLarge{4000, 3000, 1};
constexpr Picture kAnimation{200, 150, 100};

// Indices of one frame (top-down): areas, gradients and a little noise.
std::vector<uint8_t> Indices(const Picture& p, int32_t frame) {
  // The index at (x, y) is x/16 + y/16 + frame plus one noise bit, truncated to a byte. For
  // example, x = 40, y = 20 on frame 0 gives 2 + 1 = 3, or 4 when the bit is set. Sums above 255
  // wrap, so the large picture's bands repeat.
  std::vector<uint8_t> indices(static_cast<size_t>(p.Width) * p.Height);
  // The noise is seeded with frame + 1, so each frame has its own noise but every run produces the
  // same indices.
  uint32_t noise = 1 + static_cast<uint32_t>(frame);
  for (int32_t y = 0; y < p.Height; ++y) {
    for (int32_t x = 0; x < p.Width; ++x) {
      noise = noise * 1103515245u + 12345u;
      indices[static_cast<size_t>(y) * p.Width + x] =
          static_cast<uint8_t>((x / 16 + y / 16 + frame) + ((noise >> 28) & 1));
    }
  }
  return indices;
}

// The same indices as bottom-up DIB rows.
std::vector<uint8_t> DibRows(const std::vector<uint8_t>& indices, const Picture& p) {
  std::vector<uint8_t> rows(indices.size());
  for (int32_t y = 0; y < p.Height; ++y) {
    // Row y lands at Height - 1 - y; with Height 3, rows 0, 1 and 2 become rows 2, 1 and 0.
    std::memcpy(rows.data() + static_cast<size_t>(p.Height - 1 - y) * p.Width,
                indices.data() + static_cast<size_t>(y) * p.Width, static_cast<size_t>(p.Width));
  }
  return rows;
}

// giflib's output callback appends to the std::string given to EGifOpen as UserData, and reports
// all count bytes as written.
int WriteTo(GifFileType* gif, const GifByteType* bytes, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes),
                                                   static_cast<size_t>(count));
  return count;
}

// Read position over a file held in memory, given to DGifOpen as UserData.
struct Reader {
  const std::string* Bytes;
  size_t At = 0;
};

int ReadFrom(GifFileType* gif, GifByteType* bytes, int count) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  // Copies at most what remains past At, so at the end this returns 0 instead of reading past the
  // string.
  size_t n = std::min(static_cast<size_t>(count), reader->Bytes->size() - reader->At);
  std::memcpy(bytes, reader->Bytes->data() + reader->At, n);
  reader->At += n;
  return static_cast<int>(n);
}

// giflib's file of the picture's frames.
std::string GiflibEncode(const Picture& p, const std::vector<std::vector<uint8_t>>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteTo, &error);
  GifColorType colors[256];
  // Palette entry i is (i, 255 - i, i * 7) truncated to bytes, so i = 40 gives (40, 215, 24).
  // There are 256 entries, so any byte index has a colour.
  for (int i = 0; i < 256; ++i) {
    colors[i] = GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                             static_cast<GifByteType>(i * 7)};
  }
  ColorMapObject* map = GifMakeMapObject(256, colors);
  EGifSetGifVersion(gif, true);
  // The screen has the picture's size, colour resolution 8, background 0 and the global map;
  // frames get no local map, so they all use it.
  EGifPutScreenDesc(gif, p.Width, p.Height, 8, 0, map);
  for (const auto& indices : frames) {
    // Each frame covers the whole screen from (0, 0) and is not interlaced, so lines go in the
    // top-down order Indices stores.
    EGifPutImageDesc(gif, 0, 0, p.Width, p.Height, false, nullptr);
    for (int32_t y = 0; y < p.Height; ++y) {
      EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + static_cast<size_t>(y) * p.Width),
                  p.Width);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// Our file of the same frames, through the picture class.
std::string OurEncode(const Picture& p, const std::vector<std::vector<uint8_t>>& frames) {
  // Each frame is copied scanline by scanline into an 8-bit bitmap and added to the image. The
  // image is then saved to memory and copied out as a string.
  gif::TGIFImage image;
  for (const auto& indices : frames) {
    platform::TBitmap bitmap;
    bitmap.SetPixelFormat(platform::pf8bit);
    bitmap.SetSize(p.Width, p.Height);
    for (int32_t y = 0; y < p.Height; ++y) {
      std::memcpy(bitmap.GetScanLine(y), indices.data() + static_cast<size_t>(y) * p.Width,
                  static_cast<size_t>(p.Width));
    }
    image.AddFrame(&bitmap);
  }
  TMemoryStream stream;
  image.SaveToStream(stream);
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

std::vector<std::vector<uint8_t>> Frames(const Picture& p) {
  std::vector<std::vector<uint8_t>> frames;
  for (int32_t k = 0; k < p.Frames; ++k) frames.push_back(Indices(p, k));
  return frames;
}

// The first call builds both files with our encoder and keeps them for the program. Both decoders
// read these same bytes. The decode benchmarks call this before their loops, so the encoding is
// never timed.
const std::string& OurFile(const Picture& p) {
  static std::string large = OurEncode(kLarge, Frames(kLarge));
  static std::string animation = OurEncode(kAnimation, Frames(kAnimation));
  return p.Frames == 1 ? large : animation;
}

void BM_DecodeOurs(benchmark::State& state, Picture p) {
  const std::string& file = OurFile(p);
  for (auto _ : state) {
    gif::TGIFImage image;
    TMemoryStream source;
    // The stream is filled and rewound inside the loop, so copying the file into memory is timed
    // along with the reading.
    source.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
    source.SetPosition(0);
    image.ReadGif(static_cast<int32_t>(file.size()), source, false);
    // Every frame is decoded to a DIB in its own stream, matching DGifSlurp decoding all frames.
    for (int32_t k = 0; k < image.FrameCount(); ++k) {
      TMemoryStream dib;
      gif::DecodeToDib(*image.Frame(k), dib);
      benchmark::DoNotOptimize(dib.GetMemory());
    }
  }
  state.counters["file bytes"] = static_cast<double>(file.size());
  // Items are decoded pixels: 12,000,000 per iteration for the large case, and 200 x 150 x 100 =
  // 3,000,000 for the animation.
  state.SetItemsProcessed(state.iterations() * p.Width * p.Height * p.Frames);
}

void BM_DecodeGiflib(benchmark::State& state, Picture p) {
  const std::string& file = OurFile(p);
  for (auto _ : state) {
    Reader reader{&file};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFrom, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
    if (gif != nullptr) {
      benchmark::DoNotOptimize(gif->SavedImages);
      DGifCloseFile(gif, &error);
    }
  }
  state.counters["file bytes"] = static_cast<double>(file.size());
  state.SetItemsProcessed(state.iterations() * p.Width * p.Height * p.Frames);
}

void BM_EncodeOurs(benchmark::State& state, Picture p) {
  std::vector<std::vector<uint8_t>> rows;
  // The bottom-up rows are made before timing, so only the LZW coding is measured; giflib's
  // encoder gets the top-down indices instead.
  for (const auto& indices : Frames(p)) rows.push_back(DibRows(indices, p));
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream out;
    for (const auto& frame : rows) {
      gif::EncodeFrameLzw(out, p.Width, p.Height, 8, false, nullptr, frame.data());
    }
    // Only the last iteration's stream size is kept for the counter.
    bytes = out.GetSize();
  }
  state.counters["coded bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * p.Width * p.Height * p.Frames);
}

void BM_EncodeGiflib(benchmark::State& state, Picture p) {
  std::vector<std::vector<uint8_t>> frames = Frames(p);
  size_t bytes = 0;
  for (auto _ : state) bytes = GiflibEncode(p, frames).size();
  state.counters["file bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * p.Width * p.Height * p.Frames);
}

BENCHMARK_CAPTURE(BM_DecodeOurs, large, kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeGiflib, large, kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeOurs, animation, kAnimation)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeGiflib, animation, kAnimation)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeOurs, large, kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeGiflib, large, kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeOurs, animation, kAnimation)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeGiflib, animation, kAnimation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

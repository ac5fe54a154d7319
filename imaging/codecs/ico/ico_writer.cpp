// WriteICOStream: one image per requested size, each resampled from a private copy of the
// bitmap and written at its depth with its AND mask; the directory is written last, when the
// images' offsets and byte counts are known.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "imaging/base/bit_helpers.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/ico/ico_codec.h"
#include "imaging/codecs/ico/ico_internal.h"
#include "imaging/proc/colors/indexed_rows.h"
#include "imaging/proc/colors/one_bit_rows.h"
#include "imaging/proc/component/pictavo_proc.h"

namespace calmora {

namespace {

constexpr int64_t kEntryBytes = 16;
// A directory entry holds each side in one byte, 0 standing for 256: a larger image would be
// announced as another size.
constexpr int32_t kLargestSide = 256;

bool EntryCanName(int32_t width, int32_t height) {
  return width <= kLargestSide && height <= kLargestSide;
}

// What the directory entry of a written image says.
struct WrittenImage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Depth = 0;
  uint32_t Bytes = 0;
  uint32_t Offset = 0;  // from where the icon data start
};

class ByteSink {
 public:
  ByteSink(TStream* stream, bool& failed) : stream_(stream), failed_(failed) {}
  void Put(const void* data, int64_t count) {
    if (count > 0) SafeStreamWrite(stream_, failed_, data, static_cast<int32_t>(count));
  }
  void LE(uint32_t value, int32_t bytes) {
    uint8_t out[4];
    for (int32_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
    Put(out, bytes);
  }

 private:
  TStream* stream_;
  bool& failed_;
};

int32_t DepthOf(int32_t bitCount, const TIOParamsVals& Params) {
  if (bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 32) return bitCount;
  if (bitCount != 0) return 24;
  const int32_t samples = Params.SamplesPerPixel;
  const int32_t bits = Params.BitsPerSample;
  if (samples == 1 && bits == 1) return 1;
  if (samples == 1 && bits == 4) return 4;
  if (samples == 3 && bits == 8) return 24;
  if (samples == 4 && bits == 8) return 32;
  return 8;
}

// Dots per inch to pixels per metre, halves to even.
uint32_t PixelsPerMetre(int32_t dpi) {
  return static_cast<uint32_t>(static_cast<int32_t>(std::nearbyint(dpi / 2.54 * 100)));
}

// The pixels the AND mask hides (alpha below 255) take the first visible pixel's colour: their
// colour bits are written 0 whatever they hold, and the colour the resampler gave them must not
// count as one of the picture's. True when there are any.
bool HideMaskedColors(TPVBitmap& work, const TPVBitmap& alpha) {
  bool found = false, masked = false;
  TPVRGB shown{};
  for (int32_t y = 0; y < work.GetHeight() && !found; ++y) {
    const auto* pixels = reinterpret_cast<const TPVRGB*>(std::as_const(work).GetScanline(y));
    const uint8_t* alphas = alpha.GetScanline(y);
    for (int32_t x = 0; x < work.GetWidth() && !found; ++x)
      if (alphas[x] == 255) {
        shown = pixels[x];
        found = true;
      }
  }
  for (int32_t y = 0; y < work.GetHeight(); ++y) {
    auto* pixels = reinterpret_cast<TPVRGB*>(work.GetScanline(y));
    const uint8_t* alphas = alpha.GetScanline(y);
    for (int32_t x = 0; x < work.GetWidth(); ++x)
      if (alphas[x] < 255) {
        pixels[x] = shown;
        masked = true;
      }
  }
  return masked;
}

// The work copy's one-bit rows by the output choice, and the colour table their bits index: the
// picture's own one or two colours, or black and white. A set AND bit over a colour bit of 1
// (white) inverts the screen: transparent pixels get bit 0, so entry 0 must be black where there
// are any; an icon with transparent pixels and a darker colour other than black is written black
// and white. The alpha plane goes with the rows.
bool ToOneBit(TPVBitmap& work, std::array<TPVRGB, 2>& table) {
  std::unique_ptr<TPVBitmap> alpha;
  if (work.HasAlphaChannel()) {
    alpha = std::make_unique<TPVBitmap>();
    if (!alpha->Assign(work.GetAlphaChannel())) return false;
  }
  const bool masked = alpha && HideMaskedColors(work, *alpha);
  TPVOneBitRows rows = OneBitRows(work);
  if (rows.OwnColors && masked && rows.Colors[0] != TPVRGB{0, 0, 0})
    rows = OneBitRows(work, TPVOneBitColors::BlackAndWhite);
  if (rows.Made == nullptr) return false;
  table = rows.Colors;
  rows.Made->RemoveAlphaChannel(false, 0);
  if (alpha) rows.Made->AttachAlphaChannel(std::move(alpha));
  work.FreeImage(true);
  rows.Made->MoveStorageTo(work);
  return true;
}

// The work copy at the image's size and in the pixel format its depth needs; Table the two
// colours of one-bit rows.
bool PrepareWork(TPVBitmap& Bitmap, TPVBitmap& work, TICOSize size, int32_t depth,
                 std::array<TPVRGB, 2>& table) {
  if (!work.Assign(&Bitmap)) return false;
  if (work.GetPixelFormat() != pv1g && !work.SetPixelFormat(pv24RGB)) return false;
  TPictavoProc proc(nullptr);
  proc.AttachBitmap(&work);
  proc.Resample(size.Width, size.Height, work.GetPixelFormat() == pv1g ? rfNone : rfFastLinear);
  proc.AttachBitmap(nullptr);
  // A refused resampling keeps the old size: no image of the size asked for.
  if (work.GetWidth() < 1 || work.GetHeight() < 1) return false;
  if ((size.Width > 0 && work.GetWidth() != size.Width) ||
      (size.Height > 0 && work.GetHeight() != size.Height))
    return false;
  if (depth == 1 && work.GetPixelFormat() != pv1g) return ToOneBit(work, table);
  if (depth != 1 && work.GetPixelFormat() == pv1g) return work.SetPixelFormat(pv24RGB);
  return true;
}

bool IsTransparent(TPVBitmap& work, bool hasAlpha, int32_t x, int32_t y) {
  return hasAlpha && work.GetAlphaChannel()->GetScanline(y)[x] < 255;
}

void WriteRows(ByteSink& sink, TPVBitmap& work, int32_t depth, TIOParamsVals& Params) {
  const int32_t width = work.GetWidth();
  const int32_t height = work.GetHeight();
  const bool hasAlpha = work.HasAlphaChannel();
  std::vector<uint8_t> row(static_cast<size_t>(IconColorRowBytes(width, depth)));
  if (depth == 1 || depth == 24) {
    const size_t used = static_cast<size_t>(depth == 1 ? (width + 7) / 8 : width * 3);
    for (int32_t y = height - 1; y >= 0; --y) {
      std::copy_n(work.GetScanline(y), used, row.begin());
      // Under a set AND bit a colour of 1 (white) inverts the screen: transparent pixels are
      // black, entry 0 of the table.
      for (int32_t x = 0; depth == 1 && hasAlpha && x < width; ++x)
        if (IsTransparent(work, true, x, y)) SetBit(row.data(), x, 0);
      sink.Put(row.data(), static_cast<int64_t>(row.size()));
    }
    return;
  }
  if (depth == 32) {
    TPVBitmap* alpha = work.GetAlphaChannel();
    for (int32_t y = height - 1; y >= 0; --y) {
      const uint8_t* pixels = work.GetScanline(y);
      const uint8_t* alphas = alpha ? alpha->GetScanline(y) : nullptr;
      for (int32_t x = 0; x < width; ++x) {
        std::copy_n(pixels + 3 * x, 3, row.begin() + 4 * x);
        row[4 * x + 3] = alphas ? alphas[x] : 255;
      }
      sink.Put(row.data(), static_cast<int64_t>(row.size()));
    }
    return;
  }
  // 4 and 8 bits: 15 or 255 colours of the output choice after the transparent entry 0.
  const int32_t colors = 1 << depth;
  TPVIndexedRows entries(work, colors - 1);
  Params.ColorMap = std::make_unique<TPVRGB[]>(static_cast<size_t>(colors));
  Params.ColorMapCount = colors;
  std::copy_n(entries.Palette().begin(), colors - 1, Params.ColorMap.get());
  std::vector<uint8_t> indexes(static_cast<size_t>(width));
  std::vector<uint8_t> table(static_cast<size_t>(colors) * 4, 0);
  for (int32_t i = 1; i < colors; ++i) {
    const TPVRGB c = Params.ColorMap[i - 1];
    table[4 * i] = c.b;
    table[4 * i + 1] = c.g;
    table[4 * i + 2] = c.r;
  }
  sink.Put(table.data(), static_cast<int64_t>(table.size()));
  for (int32_t y = height - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    entries.Row(y, indexes.data());
    for (int32_t x = 0; x < width; ++x) {
      const auto index =
          static_cast<uint8_t>(IsTransparent(work, hasAlpha, x, y) ? 0 : indexes[x] + 1);
      if (depth == 8)
        row[x] = index;
      else
        row[x / 2] |= (x & 1) ? index : static_cast<uint8_t>(index << 4);
    }
    sink.Put(row.data(), static_cast<int64_t>(row.size()));
  }
}

// One bit per pixel, set where the pixel is not wholly opaque; all clear for 24 bits.
void WriteAndMask(ByteSink& sink, TPVBitmap& work, int32_t depth) {
  const int32_t width = work.GetWidth();
  const bool hasAlpha = depth != 24 && work.HasAlphaChannel();
  std::vector<uint8_t> row(static_cast<size_t>(IconMaskRowBytes(width)));
  for (int32_t y = work.GetHeight() - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    for (int32_t x = 0; hasAlpha && x < width; ++x)
      if (IsTransparent(work, true, x, y)) SetBit(row.data(), x, 1);
    sink.Put(row.data(), static_cast<int64_t>(row.size()));
  }
}

WrittenImage WriteImage(TStream* Stream, ByteSink& sink, TPVBitmap& work, int32_t depth,
                        const std::array<TPVRGB, 2>& oneBitTable, int64_t start,
                        TIOParamsVals& Params) {
  WrittenImage image;
  image.Width = work.GetWidth();
  image.Height = work.GetHeight();
  image.Depth = depth;
  const int64_t at = Stream->GetPosition();
  image.Offset = static_cast<uint32_t>(at - start);
  const int64_t width = image.Width;
  const int64_t height = image.Height;
  // The size field as icon writers have always filled it: the colour rows plus one bit per
  // pixel, whatever the mask rows' padding.
  int64_t imageSize = 0;
  if (depth == 1) imageSize = height * IconColorRowBytes(width, 1) + width * height / 8;
  if (depth == 4 || depth == 8)
    imageSize = width * height / 8 + height * IconColorRowBytes(width, depth);
  sink.LE(40, 4);
  sink.LE(static_cast<uint32_t>(image.Width), 4);
  sink.LE(static_cast<uint32_t>(image.Height * 2), 4);
  sink.LE(1, 2);
  sink.LE(static_cast<uint32_t>(depth), 2);
  sink.LE(0, 4);
  sink.LE(static_cast<uint32_t>(imageSize), 4);
  sink.LE(PixelsPerMetre(Params.DpiX), 4);
  sink.LE(PixelsPerMetre(Params.DpiY), 4);
  sink.LE(0, 4);
  sink.LE(0, 4);
  if (depth == 1) {
    const TPVRGB c0 = oneBitTable[0], c1 = oneBitTable[1];
    const uint8_t table[8] = {c0.b, c0.g, c0.r, 0, c1.b, c1.g, c1.r, 0};
    sink.Put(table, sizeof table);
  }
  WriteRows(sink, work, depth, Params);
  WriteAndMask(sink, work, depth);
  image.Bytes = static_cast<uint32_t>(Stream->GetPosition() - at);
  return image;
}

void WriteDirectory(ByteSink& sink, const std::vector<WrittenImage>& images) {
  for (const WrittenImage& image : images) {
    const bool trueColor = image.Depth == 24 || image.Depth == 32;
    // A side of 256 is written 0, as readers expect; larger ones are refused before.
    sink.LE(static_cast<uint32_t>(image.Width) & 0xFF, 1);
    sink.LE(static_cast<uint32_t>(image.Height) & 0xFF, 1);
    sink.LE(trueColor ? 0 : static_cast<uint32_t>(std::min(1 << image.Depth, 255)), 1);
    sink.LE(0, 1);
    sink.LE(trueColor ? 1 : 0, 2);
    sink.LE(trueColor ? static_cast<uint32_t>(image.Depth) : 0, 2);
    sink.LE(image.Bytes, 4);
    sink.LE(image.Offset, 4);
  }
}

void WriteBody(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
               TPVProgressRecord& Progress, std::span<const TICOSize> Sizes,
               std::span<const int32_t> BitCounts) {
  bool& aborting = *Progress.Aborting;
  const auto count = static_cast<int32_t>(Sizes.size());
  const bool named = std::all_of(Sizes.begin(), Sizes.end(), [](TICOSize size) {
    return EntryCanName(size.Width, size.Height);
  });
  if (count < 1 || count > 65535 || Bitmap.GetWidth() < 1 || Bitmap.GetHeight() < 1 || !named) {
    aborting = true;
    return;
  }
  ByteSink sink(Stream, aborting);
  const int64_t start = Stream->GetPosition();
  sink.LE(0, 2);
  sink.LE(1, 2);
  sink.LE(static_cast<uint32_t>(count), 2);
  const int64_t directory = Stream->GetPosition();
  const std::vector<uint8_t> blank(static_cast<size_t>(count * kEntryBytes), 0);
  sink.Put(blank.data(), static_cast<int64_t>(blank.size()));
  Progress.Step = 100.0 / count;
  Params.ColorMap.reset();
  Params.ColorMapCount = 0;
  if (Bitmap.GetPixelFormat() != pv24RGB) {
    Params.BitsPerSample = 1;
    Params.SamplesPerPixel = 1;
  }
  std::vector<WrittenImage> images;
  for (int32_t i = 0; i < count; ++i) {
    if (Progress.OnProgress)
      Progress.OnProgress(Progress.Sender, static_cast<int32_t>(std::trunc(i * Progress.Step)));
    if (aborting) return;
    const int32_t bitCount = i < static_cast<int32_t>(BitCounts.size()) ? BitCounts[i] : 0;
    const int32_t depth = DepthOf(bitCount, Params);
    TPVBitmap work;
    std::array<TPVRGB, 2> oneBitTable{TPVRGB{0, 0, 0}, TPVRGB{255, 255, 255}};
    // A side left to the picture's proportions may still come out too large.
    if (!PrepareWork(Bitmap, work, Sizes[i], depth, oneBitTable) ||
        !EntryCanName(work.GetWidth(), work.GetHeight())) {
      aborting = true;
      return;
    }
    images.push_back(WriteImage(Stream, sink, work, depth, oneBitTable, start, Params));
  }
  if (aborting) return;
  const int64_t end = Stream->GetPosition();
  Stream->SetPosition(directory);
  WriteDirectory(sink, images);
  Stream->SetPosition(end);
}

}  // namespace

void WriteICOStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, std::span<const TICOSize> Sizes,
                    std::span<const int32_t> BitCounts) {
  RunInReaderBoundary(Progress,
                      [&] { WriteBody(Stream, Bitmap, Params, Progress, Sizes, BitCounts); });
}

}  // namespace calmora

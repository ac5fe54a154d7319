#include "imaging/proc/resample/resample_channels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/proc/resample/resample_common.h"
#include "imaging/proc/resample/resample_kernels.h"

namespace calmora {

namespace {

// How a format's pixels hold their channels.
struct ChannelLayout {
  int32_t channels = 0;
  int32_t sampleBytes = 0;     // 1, 2, or 4 for a float
  uint8_t signedChannels = 0;  // bit c: channel c is a signed byte
  int32_t PixelBytes() const { return channels * sampleBytes; }
};

ChannelLayout LayoutOf(TPVPixelFormat format) {
  switch (format) {
    case pvCMYK:
    case pv32RGB: return {4, 1, 0};
    case pvCIELab: return {3, 1, 0b110};
    case pvRGB48: return {3, 2, 0};
    case pv32f: return {1, 4, 0};
    default: return {};
  }
}

// A float sample as a 16-bit level of 0.0 .. 1.0, and back.
uint16_t FloatToLevel(float value) {
  const double level = std::nearbyint(static_cast<double>(value) * 65535);
  return static_cast<uint16_t>(std::clamp(level, 0.0, 65535.0));
}

float LevelToFloat(uint16_t level) { return static_cast<float>(level / 65535.0); }

// Channel c of every pixel of row into the plane's row: bytes (a signed byte moved to offset
// binary, so that 0 lies in the middle) or words.
void TakeChannel(const uint8_t* row, int32_t width, const ChannelLayout& layout, int32_t c,
                 uint8_t* out) {
  const int32_t pixelBytes = layout.PixelBytes();
  const bool flip = (layout.signedChannels >> c) & 1;
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* pixel = row + static_cast<int64_t>(x) * pixelBytes;
    switch (layout.sampleBytes) {
      case 1: out[x] = static_cast<uint8_t>(pixel[c] ^ (flip ? 0x80 : 0)); break;
      case 2: std::memcpy(out + 2 * int64_t{x}, pixel + 2 * c, 2); break;
      default: {
        float value = 0;
        std::memcpy(&value, pixel, sizeof value);
        const uint16_t level = FloatToLevel(value);
        std::memcpy(out + 2 * int64_t{x}, &level, 2);
      }
    }
  }
}

void PutChannel(const uint8_t* in, int32_t width, const ChannelLayout& layout, int32_t c,
                uint8_t* row) {
  const int32_t pixelBytes = layout.PixelBytes();
  const bool flip = (layout.signedChannels >> c) & 1;
  for (int32_t x = 0; x < width; ++x) {
    uint8_t* pixel = row + static_cast<int64_t>(x) * pixelBytes;
    switch (layout.sampleBytes) {
      case 1: pixel[c] = static_cast<uint8_t>(in[x] ^ (flip ? 0x80 : 0)); break;
      case 2: std::memcpy(pixel + 2 * c, in + 2 * int64_t{x}, 2); break;
      default: {
        uint16_t level = 0;
        std::memcpy(&level, in + 2 * int64_t{x}, 2);
        const float value = LevelToFloat(level);
        std::memcpy(pixel, &value, sizeof value);
      }
    }
  }
}

}  // namespace

bool ResampledByChannels(TPVPixelFormat Format) { return LayoutOf(Format).channels > 0; }

bool ResampleByChannels(const TPVBitmap& Source, TPVBitmap& Destination, TResampleFilter Filter,
                        TObject* Sender, const TPVProgressEvent& OnProgress) {
  const TPVPixelFormat format = Source.GetPixelFormat();
  const ChannelLayout layout = LayoutOf(format);
  const resample::Sizes size(Source, Destination);
  if (layout.channels == 0 || Destination.GetPixelFormat() != format ||
      resample::Refused(Source, Destination, size))
    return false;
  const TPVPixelFormat planeFormat = layout.sampleBytes == 1 ? pv8g : pv16g;
  TPVBitmap from, to;
  for (TPVBitmap* plane : {&from, &to}) {
    plane->Location = Source.Location == pvTBitmap ? pvMemory : Source.Location;
    plane->FileThreshold = Source.FileThreshold;
  }
  if (!from.Allocate(size.sw, size.sh, planeFormat) || !to.Allocate(size.dw, size.dh, planeFormat))
    return false;
  const resample::ProgressReporter reporter(Sender, OnProgress);
  for (int32_t c = 0; c < layout.channels; ++c) {
    for (int32_t y = 0; y < size.sh; ++y) {
      const uint8_t* row = Source.GetScanline(y);
      uint8_t* out = from.GetScanline(y);
      if (!row || !out) return false;
      TakeChannel(row, size.sw, layout, c, out);
    }
    if (!ResampleFiltered(from, to, Filter, nullptr, nullptr)) return false;
    for (int32_t y = 0; y < size.dh; ++y) {
      const uint8_t* in = to.GetScanline(y);
      uint8_t* row = Destination.GetScanline(y);
      if (!in || !row) return false;
      PutChannel(in, size.dw, layout, c, row);
    }
    reporter.Report(static_cast<int32_t>((c + 1) * 100 / layout.channels));
  }
  return true;
}

}  // namespace calmora

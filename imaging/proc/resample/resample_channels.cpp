// ResampleByChannels: each channel taken out into a plane, resampled, and put back.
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
  bool Signed(int32_t c) const { return (signedChannels >> c) & 1; }
};

ChannelLayout LayoutOf(TPVPixelFormat format) {
  switch (format) {
    case pv8g: return {1, 1, 0};
    case pv16g: return {1, 2, 0};
    case pv24RGB: return {3, 1, 0};
    case pvCMYK:
    case pv32RGB: return {4, 1, 0};
    case pvCIELab: return {3, 1, 0b110};
    case pvRGB48: return {3, 2, 0};
    case pv32f: return {1, 4, 0};
    default: return {};
  }
}

// One channel of a pixel as a plane sample. Byte planes hold bytes as they are (a signed byte
// moved to offset binary, so that 0 lies in the middle); word planes hold 16-bit levels:
// words, bytes x 257, floats of 0.0 .. 1.0 x 65535.
int32_t PlaneSample(const uint8_t* pixel, const ChannelLayout& layout, int32_t c, bool words) {
  switch (layout.sampleBytes) {
    case 1: {
      const int32_t byte = pixel[c] ^ (layout.Signed(c) ? 0x80 : 0);
      return words ? byte * 257 : byte;
    }
    case 2: return pixel[2 * c] | (pixel[2 * c + 1] << 8);
    default: {
      float value = 0;
      std::memcpy(&value, pixel, sizeof value);
      // Beyond 0.0 .. 1.0 (and a NaN) the nearer end.
      const double level = static_cast<double>(value) * 65535;
      return level >= 65535 ? 65535 : level > 0 ? static_cast<int32_t>(std::nearbyint(level)) : 0;
    }
  }
}

void PutPlaneSample(uint8_t* pixel, const ChannelLayout& layout, int32_t c, bool words,
                    int32_t sample) {
  switch (layout.sampleBytes) {
    case 1: {
      const int32_t byte = words ? (sample + 128) / 257 : sample;
      pixel[c] = static_cast<uint8_t>(byte ^ (layout.Signed(c) ? 0x80 : 0));
      break;
    }
    case 2:
      pixel[2 * c] = static_cast<uint8_t>(sample);
      pixel[2 * c + 1] = static_cast<uint8_t>(sample >> 8);
      break;
    default: {
      const auto value = static_cast<float>(sample / 65535.0);
      std::memcpy(pixel, &value, sizeof value);
    }
  }
}

int32_t Word(const uint8_t* row, int32_t x) { return row[2 * x] | (row[2 * x + 1] << 8); }

void PutWord(uint8_t* row, int32_t x, int32_t word) {
  row[2 * x] = static_cast<uint8_t>(word);
  row[2 * x + 1] = static_cast<uint8_t>(word >> 8);
}

void PutPlane(uint8_t* row, int32_t x, bool words, int32_t sample) {
  if (words)
    PutWord(row, x, sample);
  else
    row[x] = static_cast<uint8_t>(sample);
}

int32_t Plane(const uint8_t* row, int32_t x, bool words) { return words ? Word(row, x) : row[x]; }

// Weighted by alpha, a level is premultiplied on the way in, a / 255 of it, and divided by the
// resampled weight on the way out: L = P x 65535 / A with A the resampled alpha x 257. Where no
// weight is left the pixel is transparent, and black.
int32_t Premultiplied(int32_t level, int32_t alpha) { return (level * alpha + 127) / 255; }

int32_t Unpremultiplied(int32_t premultiplied, int32_t weight) {
  if (weight <= 0) return 0;
  const int64_t level = (int64_t{premultiplied} * 65535 + weight / 2) / weight;
  return static_cast<int32_t>(std::min<int64_t>(level, 65535));
}

bool PreparePlane(TPVBitmap& plane, const TPVBitmap& like, int32_t width, int32_t height,
                  TPVPixelFormat format) {
  plane.Location = like.Location == pvTBitmap ? pvMemory : like.Location;
  plane.FileThreshold = like.FileThreshold;
  return plane.Allocate(width, height, format);
}

}  // namespace

bool ResampledByChannels(TPVPixelFormat Format) { return LayoutOf(Format).channels > 0; }

bool ResampleByChannels(const TPVBitmap& Source, TPVBitmap& Destination, TResampleFilter Filter,
                        const TPVBitmap* Weights, TPVBitmap* ResampledWeights, TObject* Sender,
                        const TPVProgressEvent& OnProgress) {
  const TPVPixelFormat format = Source.GetPixelFormat();
  const ChannelLayout layout = LayoutOf(format);
  const resample::Sizes size(Source, Destination);
  if (layout.channels == 0 || Destination.GetPixelFormat() != format ||
      resample::Refused(Source, Destination, size) ||
      (Weights && (Weights->GetPixelFormat() != pv8g || Weights->GetWidth() != size.sw ||
                   Weights->GetHeight() != size.sh)))
    return false;
  const bool words = Weights || layout.sampleBytes != 1;
  const TPVPixelFormat planeFormat = words ? pv16g : pv8g;
  TPVBitmap from, to, weightFrom, weightTo;
  if (!PreparePlane(from, Source, size.sw, size.sh, planeFormat) ||
      !PreparePlane(to, Source, size.dw, size.dh, planeFormat))
    return false;
  if (Weights) {
    // The weights themselves resampled as 16-bit levels, as the channels are.
    if (!PreparePlane(weightFrom, Source, size.sw, size.sh, pv16g) ||
        !PreparePlane(weightTo, Source, size.dw, size.dh, pv16g))
      return false;
    for (int32_t y = 0; y < size.sh; ++y) {
      const uint8_t* alpha = Weights->GetScanline(y);
      uint8_t* out = weightFrom.GetScanline(y);
      if (!alpha || !out) return false;
      for (int32_t x = 0; x < size.sw; ++x) PutWord(out, x, alpha[x] * 257);
    }
    if (!ResampleFiltered(weightFrom, weightTo, Filter, nullptr, nullptr)) return false;
    if (ResampledWeights) {
      if (!ResampledWeights->Allocate(size.dw, size.dh, pv8g)) return false;
      for (int32_t y = 0; y < size.dh; ++y) {
        const uint8_t* weight = weightTo.GetScanline(y);
        uint8_t* out = ResampledWeights->GetScanline(y);
        if (!weight || !out) return false;
        for (int32_t x = 0; x < size.dw; ++x)
          out[x] = static_cast<uint8_t>((Word(weight, x) + 128) / 257);
      }
    }
  }

  const int32_t pixelBytes = layout.PixelBytes();
  const resample::ProgressReporter reporter(Sender, OnProgress);
  for (int32_t c = 0; c < layout.channels; ++c) {
    for (int32_t y = 0; y < size.sh; ++y) {
      const uint8_t* row = Source.GetScanline(y);
      const uint8_t* alpha = Weights ? Weights->GetScanline(y) : nullptr;
      uint8_t* out = from.GetScanline(y);
      if (!row || !out || (Weights && !alpha)) return false;
      for (int32_t x = 0; x < size.sw; ++x) {
        const int32_t sample = PlaneSample(row + int64_t{x} * pixelBytes, layout, c, words);
        PutPlane(out, x, words, alpha ? Premultiplied(sample, alpha[x]) : sample);
      }
    }
    if (!ResampleFiltered(from, to, Filter, nullptr, nullptr)) return false;
    for (int32_t y = 0; y < size.dh; ++y) {
      const uint8_t* in = to.GetScanline(y);
      const uint8_t* weight = Weights ? weightTo.GetScanline(y) : nullptr;
      uint8_t* row = Destination.GetScanline(y);
      if (!in || !row || (Weights && !weight)) return false;
      for (int32_t x = 0; x < size.dw; ++x) {
        const int32_t sample = Plane(in, x, words);
        PutPlaneSample(row + int64_t{x} * pixelBytes, layout, c, words,
                       weight ? Unpremultiplied(sample, Word(weight, x)) : sample);
      }
    }
    reporter.Report(static_cast<int32_t>((c + 1) * 100 / layout.channels));
  }
  return true;
}

}  // namespace calmora

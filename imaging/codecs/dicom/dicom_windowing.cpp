// WindowDICOMPixels8, WindowDICOMPixels16 and InvertMonochrome1: the grey mapping of decoded
// samples. Rescale and the optional linear window come first; a stretch then spreads the
// values over the whole output range.
#include <algorithm>
#include <cmath>
#include <limits>

#include "imaging/base/text_helpers.h"
#include "imaging/codecs/dicom/dicom_codec.h"

namespace calmora {

namespace {

// The sample's value before any mapping: signed samples keep their sign.
template <class Sample>
double SampleValue(Sample sample, bool isSigned) {
  if constexpr (sizeof(Sample) == 1)
    return isSigned ? static_cast<int8_t>(sample) : sample;
  else
    return isSigned ? static_cast<int16_t>(sample) : sample;
}

// Rescaled values are held within this magnitude: a slope or intercept near the end of the
// double range would otherwise give infinities, and the shift and the range below (each at
// most twice the bound) would turn them into NaN. Values past it saturate at its ends.
constexpr double kMostRescaled = std::numeric_limits<double>::max() / 2;

// A stretched value as a sample. NaN, which the bound above rules out, still becomes 0 rather
// than reach a cast that would be undefined.
template <class Sample>
Sample ToSample(double value) {
  constexpr double kTop = std::numeric_limits<Sample>::max();
  if (!(value > 0)) return 0;
  return static_cast<Sample>(std::min(value, kTop));
}

template <class Sample>
void Window(const TDICOMContext& context, Sample* samples, int64_t count) {
  constexpr double kTop = std::numeric_limits<Sample>::max();
  const bool isSigned = context.PixelRepresentation == 1;
  const bool windowed = context.WindowCenter != -1.0 && context.WindowWidth != -1.0;
  const double c = context.WindowCenter;
  const double w = context.WindowWidth;
  const double low = std::trunc(c - 0.5 - (w - 1) / 2);
  const double high = std::trunc(c - 0.5 + (w - 1) / 2);
  const auto mapped = [&](Sample sample) {
    const double v = std::clamp(
        SampleValue(sample, isSigned) * context.RescaleSlope + context.RescaleIntercept,
        -kMostRescaled, kMostRescaled);
    if (!windowed) return v;
    if (v <= low) return 0.0;
    if (v >= high) return kTop;
    return ((v - (c - 0.5)) / (w - 1) + 0.5) * kTop;
  };
  if (count <= 0) return;
  // First pass: the range of the mapped values. Rescaled values may lie below 0 (signed data,
  // negative intercepts): they are shifted up by the least amount that brings them to 0.
  double smallest = std::numeric_limits<double>::infinity();
  for (int64_t i = 0; i < count; ++i) smallest = std::min(smallest, mapped(samples[i]));
  const double shift = smallest < 0 ? -smallest : 0;
  double low0 = std::numeric_limits<double>::infinity();
  double high0 = -std::numeric_limits<double>::infinity();
  for (int64_t i = 0; i < count; ++i) {
    const double stored = std::trunc(mapped(samples[i]) + shift);
    low0 = std::min(low0, stored);
    high0 = std::max(high0, stored);
  }
  // Second pass: the stretch. An image of one value has no range to stretch: it keeps that
  // value, within what the samples can hold.
  const double range = high0 - low0;
  for (int64_t i = 0; i < count; ++i) {
    const double stored = std::trunc(mapped(samples[i]) + shift);
    const double out =
        range > 0 ? std::trunc((stored - low0) / range * kTop) : std::min(stored, kTop);
    samples[i] = ToSample<Sample>(out);
  }
}

}  // namespace

void WindowDICOMPixels8(const TDICOMContext& Context, uint8_t* Samples, int64_t Count) {
  Window(Context, Samples, Count);
}

void WindowDICOMPixels16(const TDICOMContext& Context, uint16_t* Samples, int64_t Count) {
  Window(Context, Samples, Count);
}

void InvertMonochrome1(const TDICOMContext& Context, TDICOMPixels& Pixels) {
  if (UpperCaseText(TrimText(Context.PhotometricInterpretation)) != "MONOCHROME1") return;
  for (uint8_t& byte : Pixels.Bytes) byte = static_cast<uint8_t>(~byte);
  for (uint16_t& word : Pixels.Words) word = static_cast<uint16_t>(~word);
}

}  // namespace calmora

// The plain inner loops of the kernel engine, written as the arithmetic reads: a sum of
// weight x sample per output sample, then KernelResult. The vectorised loops
// (resample_kernel_rows_fast.cpp) are checked against these.
#include "imaging/proc/resample/resample_kernel_rows.h"

#include <algorithm>

namespace calmora::resample::plain {

namespace {

// Sums are kept in 64 bits: a reduction by millions weighs millions of samples.
template <typename Sample, int Channels>
void ConvolveSamples(const Sample* extended, const KernelAxis& axis, Sample* out) {
  for (const KernelTaps& taps : axis.taps) {
    const int32_t* weights = axis.WeightsOf(taps);
    const Sample* samples = extended + static_cast<int64_t>(taps.first) * Channels;
    for (int c = 0; c < Channels; ++c) {
      int64_t acc = 0;
      for (int32_t k = 0; k < taps.count; ++k) acc += weights[k] * samples[k * Channels + c];
      *out++ = KernelResultOf<Sample>(acc, taps.weightSum);
    }
  }
}

template <typename Sample>
void CombineSamples(const Sample* const* rows, const int32_t* weights, int32_t count,
                    int32_t weightSum, int32_t samples, Sample* out) {
  for (int32_t x = 0; x < samples; ++x) {
    int64_t acc = 0;
    for (int32_t k = 0; k < count; ++k) acc += weights[k] * rows[k][x];
    out[x] = KernelResultOf<Sample>(acc, weightSum);
  }
}

}  // namespace

template <int Channels>
void ConvolveRow(const uint8_t* extended, const KernelAxis& axis, uint8_t* out) {
  ConvolveSamples<uint8_t, Channels>(extended, axis, out);
}

template <int Channels>
void ConvolveRow(const uint16_t* extended, const KernelAxis& axis, uint16_t* out) {
  ConvolveSamples<uint16_t, Channels>(extended, axis, out);
}

template void ConvolveRow<1>(const uint8_t*, const KernelAxis&, uint8_t*);
template void ConvolveRow<3>(const uint8_t*, const KernelAxis&, uint8_t*);
template void ConvolveRow<1>(const uint16_t*, const KernelAxis&, uint16_t*);

void CombineRows(const uint8_t* const* rows, const int32_t* weights, int32_t count,
                 int32_t weightSum, int32_t samples, uint8_t* out) {
  CombineSamples(rows, weights, count, weightSum, samples, out);
}

void CombineRows(const uint16_t* const* rows, const int32_t* weights, int32_t count,
                 int32_t weightSum, int32_t samples, uint16_t* out) {
  CombineSamples(rows, weights, count, weightSum, samples, out);
}

}  // namespace calmora::resample::plain

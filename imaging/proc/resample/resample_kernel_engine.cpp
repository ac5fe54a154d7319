// KernelResample: the separable kernel engine, one template over how source samples are read
// (24-bit, 8-bit, 16-bit, 1-bit) and how the results are written (as they are, or grey pixels).
#include "imaging/proc/resample/resample_kernel_engine.h"

#include <cstring>
#include <vector>

#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/base/bit_helpers.h"
#include "imaging/proc/resample/resample_kernel_axis.h"
#include "imaging/proc/resample/resample_kernel_rows.h"

namespace calmora::resample {

namespace {

// ---- Reading source rows as bytes ----

// Samples stored as they are: bytes, or the native words of pv16g.
template <typename SampleType, int Channels, TPVPixelFormat Format>
struct StoredSamples {
  using Sample = SampleType;
  // Read copies width x Channels samples byte for byte, so a pv16g row keeps its words in the
  // machine's own order; a pv24RGB row of 4 pixels is 12 bytes.
  static constexpr int kChannels = Channels;
  static constexpr TPVPixelFormat kFormat = Format;
  static void Read(const uint8_t* row, int32_t width, Sample* out) {
    std::memcpy(out, row, static_cast<size_t>(width) * Channels * sizeof(Sample));
  }
};

// A set bit is white.
struct BitSamples {
  using Sample = uint8_t;
  static constexpr int kChannels = 1;
  static constexpr TPVPixelFormat kFormat = pv1g;
  // One sample per pixel, bit x of the row as 0 or 255, so the kernel weighs the bits as grey
  // levels.
  static void Read(const uint8_t* row, int32_t width, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x) out[x] = GetBit(row, x) ? 255 : 0;
  }
};

// ---- Writing the results into destination rows ----

template <typename Sample, TPVPixelFormat Format>
struct StoredRows {
  static constexpr TPVPixelFormat kFormat = Format;
  // count is a number of samples, not pixels (dw x Channels), so a pv24RGB row of 100 pixels
  // copies 300 bytes.
  static void Write(const Sample* samples, int32_t count, uint8_t* row) {
    std::memcpy(row, samples, static_cast<size_t>(count) * sizeof(Sample));
  }
};

struct GreyPixelRows {
  static constexpr TPVPixelFormat kFormat = pv24RGB;
  // Each grey result becomes three equal bytes of a pv24RGB pixel; count here is the destination
  // width, since pv1g reads give one sample per pixel.
  static void Write(const uint8_t* samples, int32_t count, uint8_t* row) {
    for (int32_t x = 0; x < count; ++x, row += 3) row[0] = row[1] = row[2] = samples[x];
  }
};

// Progress of the two passes on one scale, reported only when the percentage changes.
class KernelProgress {
 public:
  // A reporter that wants no progress is dropped here, so After returns at once. The 0.5 added to
  // the row count keeps the last report below 100: with sh = dh = 50, row 100 gives 100 x 100 /
  // 100.5 = 99.5, truncated to 99.
  KernelProgress(const ProgressReporter* reporter, int32_t sh, int32_t dh)
      : reporter_(reporter && reporter->Wanted() ? reporter : nullptr),
        factor_(100.0 / (sh + dh + 0.5)) {}
  // After the rowsDone-th row of both passes together.
  void After(int64_t rowsDone) {
    if (!reporter_) return;
    const auto percent = static_cast<int32_t>(static_cast<double>(rowsDone) * factor_);
    // last_ starts at -1, so the first call always reports, even 0; after that a percentage goes
    // out only when it changes, so tall images send at most about one report per percent.
    if (percent == last_) return;
    last_ = percent;
    reporter_->Report(percent);
  }

 private:
  const ProgressReporter* reporter_;
  double factor_;
  int32_t last_ = -1;
};

// Mirrors the row, which starts at the axis's position 0, into the margins before and after it.
template <typename Sample, int Channels>
void MirrorMargins(const KernelAxis& axis, Sample* extended) {
  // Input position 0 sits -low entries into extended, low being 0 or below. Each margin entry is
  // copied from its reflected input sample, which lies inside the row itself, so the two loops can
  // run in either order: with low = -2, entry 0 (position -2) takes input 2, found at entry 4.
  const int64_t rowStart = -axis.low;
  const auto mirror = [&](int64_t k) {
    const int64_t from = rowStart + ReflectedIndex(axis.low + k, axis.inputSize);
    std::memcpy(extended + k * Channels, extended + from * Channels, Channels * sizeof(Sample));
  };
  for (int64_t k = 0; k < rowStart; ++k) mirror(k);
  for (int64_t k = rowStart + axis.inputSize; k < axis.Extent(); ++k) mirror(k);
}

// A single source pixel is every destination pixel.
template <class Samples, class Rows>
bool FillWithPixel(const TPVBitmap& source, TPVBitmap& destination, const Sizes& size) {
  constexpr int kChannels = Samples::kChannels;
  using Sample = typename Samples::Sample;
  std::vector<Sample> samples;
  // One pixel is read and repeated dw times into a whole row, which every destination row then
  // receives.
  if (!TryResize(samples, int64_t{size.dw} * kChannels)) return false;
  const uint8_t* row = source.GetScanline(0);
  if (!row) return false;
  Samples::Read(row, 1, samples.data());
  for (int32_t x = 1; x < size.dw; ++x)
    std::memcpy(samples.data() + static_cast<int64_t>(x) * kChannels, samples.data(),
                kChannels * sizeof(Sample));
  // Opened only after the source pixel is read; every destination byte is then written.
  TPVDataAccessScope writeOnly(destination, pvdWrite);
  for (int32_t y = 0; y < size.dh; ++y) {
    uint8_t* out = destination.GetScanline(y);
    if (!out) return false;
    Rows::Write(samples.data(), size.dw * kChannels, out);
  }
  return true;
}

template <class Samples, class Rows>
bool SeparableKernel(const TPVBitmap& source, TPVBitmap& destination, const TResampleKernel& kernel,
                     const ProgressReporter* reporter) {
  constexpr int kChannels = Samples::kChannels;
  using Sample = typename Samples::Sample;
  // Bytes take the vectorised loops; the words of pv16g the plain ones.
  constexpr bool kBytes = sizeof(Sample) == 1;
  const Sizes size(source, destination);
  // All refusals come before any allocation; the destination must already have Rows::kFormat, so a
  // pv1g source needs a pv24RGB destination.
  if (Refused(source, destination, size) || source.GetPixelFormat() != Samples::kFormat ||
      destination.GetPixelFormat() != Rows::kFormat)
    return false;
  const auto [sw, sh, dw, dh] = size;
  // Both sizes below 2 means a 1 x 1 source, empty ones being refused; a source with only one axis
  // of length 1 goes through the kernel, whose scale is then outputSize / inputSize.
  if (sw < 2 && sh < 2) return FillWithPixel<Samples, Rows>(source, destination, size);

  KernelAxis columns, rows;
  // Both axes are built before any row memory, so a failure here leaves the destination untouched.
  if (!BuildKernelAxis(sw, dw, kernel, columns) || !BuildKernelAxis(sh, dh, kernel, rows))
    return false;
  const int64_t rowSamples = int64_t{dw} * kChannels;
  std::vector<Sample> extended, between, result;
  std::vector<const Sample*> tapRows;
  // between holds the whole first pass, dw x Channels x sh samples: 2.4 million bytes for dw =
  // 1000, sh = 800 in pv24RGB. extended holds one source row with its mirrored margins, plus
  // kRowReadSlack spare samples at the end.
  if (!TryResize(extended, columns.Extent() * kChannels + kRowReadSlack) ||
      !TryResize(between, rowSamples * sh) || !TryResize(result, rowSamples))
    return false;
  ColumnConvolver<kChannels> convolver;
  // Only the byte path uses the vectorised convolver; when Prepare refuses the columns the call
  // fails before the destination is written.
  if (kBytes && !convolver.Prepare(columns)) return false;
  KernelProgress progress(reporter, sh, dh);

  // Points where input position 0 falls in extended, so each row is read in place between its
  // margins: low = -3 with 3 channels starts it 9 samples in.
  Sample* rowStart = extended.data() - columns.low * kChannels;
  for (int32_t y = 0; y < sh; ++y) {
    const uint8_t* row = source.GetScanline(y);
    if (!row) return false;
    Samples::Read(row, sw, rowStart);
    MirrorMargins<Sample, kChannels>(columns, extended.data());
    if constexpr (kBytes)
      convolver.Run(extended.data(), between.data() + rowSamples * y);
    else
      plain::ConvolveRow<kChannels>(extended.data(), columns, between.data() + rowSamples * y);
    // The first pass reports rows 1 .. sh; the second continues from sh + 1 to sh + dh.
    progress.After(int64_t{y} + 1);
  }

  // Every byte of a destination row's pixels is written, so a file-stored row is not read.
  TPVDataAccessScope writeOnly(destination, pvdWrite);
  for (int32_t j = 0; j < dh; ++j) {
    const KernelTaps& taps = rows.taps[j];
    tapRows.resize(static_cast<size_t>(taps.count));
    // Each tap names an intermediate row by its input index, mirrored at the top and bottom edges,
    // so a run reaching past the image reads rows inside it.
    for (int32_t k = 0; k < taps.count; ++k)
      tapRows[k] = between.data() + rowSamples * rows.InputIndex(taps, k);
    if constexpr (kBytes)
      CombineRows(tapRows.data(), rows.WeightsOf(taps), taps.count, taps.weightSum,
                  static_cast<int32_t>(rowSamples), result.data());
    else
      plain::CombineRows(tapRows.data(), rows.WeightsOf(taps), taps.count, taps.weightSum,
                         static_cast<int32_t>(rowSamples), result.data());
    uint8_t* out = destination.GetScanline(j);
    if (!out) return false;
    Rows::Write(result.data(), static_cast<int32_t>(rowSamples), out);
    progress.After(int64_t{sh} + j + 1);
  }
  return true;
}

}  // namespace

bool KernelResample(const TPVBitmap& source, TPVBitmap& destination, TResampleFilter filter,
                    const ProgressReporter* progress) {
  // The filter is checked before it indexes ResampleKernels.
  if (!IsKernelFilter(filter)) return false;
  const TResampleKernel& kernel = ResampleKernels[filter];
  switch (source.GetPixelFormat()) {
    // Only pv24RGB passes progress on; the other formats run without reports whatever the caller
    // gave.
    case pv24RGB:
      return SeparableKernel<StoredSamples<uint8_t, 3, pv24RGB>, StoredRows<uint8_t, pv24RGB>>(
          source, destination, kernel, progress);
    case pv8g:
      return SeparableKernel<StoredSamples<uint8_t, 1, pv8g>, StoredRows<uint8_t, pv8g>>(
          source, destination, kernel, nullptr);
    case pv16g:
      return SeparableKernel<StoredSamples<uint16_t, 1, pv16g>, StoredRows<uint16_t, pv16g>>(
          source, destination, kernel, nullptr);
    // pv1g becomes grey pv24RGB, so the destination must already be pv24RGB or the call answers
    // false.
    case pv1g:
      return SeparableKernel<BitSamples, GreyPixelRows>(source, destination, kernel, nullptr);
    default: return false;
  }
}

}  // namespace calmora::resample

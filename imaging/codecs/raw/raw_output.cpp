// The output stage after LibRaw's colour conversion: the white point from the brightness
// histogram, the gamma curve indexed by brightness, and the Super CCD rotation that turns a
// Fujifilm image sampled on a 45-degree grid upright.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/codecs/raw/raw_codec.h"
#include "imaging/core/bitmap/bitmap_internal.h"

namespace calmora {

// Half the length of the colour vector, truncated. For example, (1000, 2000, 2000) gives
// sqrt(9,000,000) = 3,000, and half of that is 1,500.
uint16_t RawBrightness(uint16_t Red, uint16_t Green, uint16_t Blue) {
  const double r = Red, g = Green, b = Blue;
  // At most 65,535 x sqrt(3) / 2, 56,754: always a curve index.
  return static_cast<uint16_t>(std::sqrt(r * r + g * g + b * b) / 2.0);
}

// Writes Count brightness values and adds each one to the bin of its value shifted right by three,
// so each bin spans eight levels. The caller zeroes Histogram and must give it room for bin 7,094,
// which is 56,754 >> 3.
void RawBrightnessRun(const uint16_t (*Pixels)[4], int64_t Count, uint16_t* Out,
                      uint32_t* Histogram) {
  int64_t i = 0;
#if defined(__SSE2__)
  // Two square roots at once: the sums of squares are whole numbers below 2^34, exact in a
  // double as the one-pixel form computes them, and the packed root rounds as the single one.
  const auto squares = [](const uint16_t* p) {
    const uint64_t r = p[0], g = p[1], b = p[2];
    return static_cast<double>(r * r + g * g + b * b);
  };
  const __m128d half = _mm_set1_pd(0.5);
  // Pixels go in pairs. An odd last pixel falls through to the one-pixel loop below.
  for (; i + 2 <= Count; i += 2) {
    const __m128d sums = _mm_set_pd(squares(Pixels[i + 1]), squares(Pixels[i]));
    const __m128i values = _mm_cvttpd_epi32(_mm_mul_pd(_mm_sqrt_pd(sums), half));
    const auto first = static_cast<uint16_t>(_mm_cvtsi128_si32(values));
    // The two truncated results sit in 32-bit lanes 0 and 1. The 16-bit lane 2 is the low half of
    // the second result, and since every result is below 65,536 it is the whole value.
    const auto second = static_cast<uint16_t>(_mm_extract_epi16(values, 2));
    Out[i] = first;
    Out[i + 1] = second;
    ++Histogram[first >> 3];
    ++Histogram[second >> 3];
  }
#endif
  for (; i < Count; ++i) {
    Out[i] = RawBrightness(Pixels[i][0], Pixels[i][1], Pixels[i][2]);
    ++Histogram[Out[i] >> 3];
  }
}

// Adds bins from the top down until their count passes Percentile of the pixels. With 10,000,000
// pixels and 0.01, the limit is 100,000. If the count passes that at bin 3,000, white is 3,000 ×
// 16 = 48,000. The bin's brightness of bin × 8 is doubled back to the colour-vector scale. Bin 0
// is never added, and a result of 0 becomes 1 so that White can divide.
double RawWhitePoint(const std::vector<uint32_t>& Histogram, int64_t Pixels, double Percentile) {
  const double limit = static_cast<double>(Pixels) * Percentile;
  int32_t bin = std::min<int32_t>(static_cast<int32_t>(Histogram.size()), kRawHistogramBins) - 1;
  double sum = 0;
  for (; bin > 0; --bin) {
    sum += Histogram[bin];
    if (sum > limit) break;
  }
  const double white = std::max(bin, 0) * 16.0;
  return white == 0 ? 1.0 : white;
}

std::vector<double> RawOutputCurve(double White, double Gamma, double Bright, bool Sixteen) {
  std::vector<double> curve(65536, 0.0);
  // A 16-bit output stretches the same curve by 65,535 / 255.
  const double scale = Bright * 442.0 / White * (Sixteen ? 65535.0 / 255.0 : 1.0);
  // curve[0] stays 0, so black stays black even when Gamma is below one. At i = White / 2 the
  // power is 1, so the entry equals scale for any Gamma. For example, with White 48,000 that
  // happens at i = 24,000.
  for (int32_t i = 1; i < 65536; ++i) curve[i] = std::pow(2.0 * i / White, Gamma - 1.0) * scale;
  return curve;
}

namespace {

// Returns false on a wrong pixel format or a failed allocation. It returns true and leaves the
// image as it is when the first row gives no extent or the sizes fall outside the limits.
template <class Sample>
bool RotateSuperCCD(TPVBitmap& bitmap, TPVPixelFormat format) {
  if (bitmap.GetPixelFormat() != format) return false;
  const int32_t w = bitmap.GetWidth();
  const int32_t h = bitmap.GetHeight();
  if (w <= 0 || h <= 0) return false;
  TPVDataAccessScope access(bitmap, pvdRead);
  const auto pixel = [&](int32_t r, int32_t c) {
    return reinterpret_cast<const Sample*>(bitmap.GetScanline(r)) + 3 * static_cast<int64_t>(c);
  };
  const auto black = [](const Sample* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; };
  int32_t first = -1, last = -1;
  for (int32_t c = 0; c < w; ++c) {
    if (black(pixel(0, c))) continue;
    if (first < 0) first = c;
    last = c;
  }
  // An all-black first row gives no extent: the image stays as it is.
  if (first < 0 || last < 1) return true;
  const int32_t inWidth = last;
  // For example, w = 100 and first = 10 give 200 - 20 - 4 = 176 rows.
  const int64_t inHeight = 2 * int64_t{w} - 2 * int64_t{first} - 4;
  if (inHeight < 2 || 2 * int64_t{inWidth} * inHeight > kRawMostPixels) return true;
  const auto height = static_cast<int32_t>(inHeight);
  std::vector<Sample> inter(static_cast<size_t>(inWidth) * height * 3, 0);
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      // Each source pixel is placed on the diagonal grid at row r + c - inWidth + 5 and column (c
      // + inWidth - r - 1) / 2. Pixels that land outside the grid are dropped.
      const int64_t row = int64_t{r} + c - inWidth + 5;
      const int64_t across = int64_t{c} + inWidth - r - 1;
      if (row < 0 || row >= height || across < 0 || across / 2 >= inWidth) continue;
      std::memcpy(&inter[(static_cast<size_t>(row) * inWidth + across / 2) * 3], pixel(r, c),
                  3 * sizeof(Sample));
    }
  }
  const auto at = [&](int32_t row, int32_t column) {
    return &inter[(static_cast<size_t>(row) * inWidth + column) * 3];
  };
  TPVBitmap result;
  if (!result.Allocate(2 * inWidth, height, format)) return false;
  {
    TPVDataAccessScope resultAccess(result, pvdWrite);
    for (int32_t y = 0; y < height; ++y)
      std::memset(result.GetScanline(y), 0, static_cast<size_t>(result.GetRowLen()));
    // Output row j - 1 comes from grid row j. The last output row keeps the zeroes written above.
    for (int32_t j = 1; j < height; ++j) {
      auto* out = reinterpret_cast<Sample*>(result.GetScanline(j - 1));
      for (int32_t m = 1; m < 2 * inWidth; ++m) {
        Sample* target = out + 3 * static_cast<int64_t>(m);
        // Where j + m is even, the grid sample is taken as it is. Otherwise the four neighbours
        // are averaged, except along the last row and column, which stay black.
        if ((j + m) % 2 == 0) {
          std::memcpy(target, at(j, m / 2), 3 * sizeof(Sample));
        } else if (j - 1 < height - 2 && m - 1 < 2 * inWidth - 2) {
          for (int ch = 0; ch < 3; ++ch) {
            // Four 16-bit samples add up to at most 262,140, so 32 bits hold the sum before the
            // shift takes a quarter.
            const uint32_t sum = uint32_t{at(j - 1, m / 2)[ch]} + at(j + 1, m / 2)[ch] +
                                 at(j, (m - 1) / 2)[ch] + at(j, (m + 1) / 2)[ch];
            target[ch] = static_cast<Sample>(sum >> 2);
          }
        }
      }
    }
  }
  return bitmap.Assign(&result);
}

}  // namespace

bool RotateSuperCCD24(TPVBitmap& Bitmap) { return RotateSuperCCD<uint8_t>(Bitmap, pv24RGB); }
bool RotateSuperCCD48(TPVBitmap& Bitmap) { return RotateSuperCCD<uint16_t>(Bitmap, pvRGB48); }

}  // namespace calmora

// TTIFFRowMaker: one work-bitmap row as the TIFF file stores it.
#include "imaging/codecs/tiff/tiff_write_rows.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "imaging/core/color/color_rows.h"
#include "imaging/proc/colors/quantizer.h"
#include "imaging/proc/processor_features.h"

namespace calmora {

namespace {

void PutWord(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Blue, green, red to red, green, blue. Five pixels go at a time through a 16-byte register:
// the green bytes stay, the red ones move two bytes down and the blue ones two up, so no
// byte shuffle instruction is needed and the plain SSE2 of every x86-64 does it. A store's
// sixteenth byte is the next pixel's first, which the next store or the scalar end writes
// again.
void SwapRedAndBlue(const uint8_t* __restrict source, uint8_t* __restrict out, int32_t count) {
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i green = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
  const __m128i red = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
  const __m128i blue = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
  // Six pixels left: the 16-byte load of five stays within the row.
  for (; x + 6 <= count; x += 5) {
    const __m128i pixels =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + size_t(x) * 3));
    const __m128i swapped =
        _mm_or_si128(_mm_and_si128(pixels, green),
                     _mm_or_si128(_mm_and_si128(_mm_srli_si128(pixels, 2), red),
                                  _mm_and_si128(_mm_slli_si128(pixels, 2), blue)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 3), swapped);
  }
#endif
  for (int32_t i = x * 3; i < count * 3; i += 3) {
    out[i] = source[i + 2];
    out[i + 1] = source[i + 1];
    out[i + 2] = source[i];
  }
}

#if defined(__SSE2__)
// The same with one byte shuffle per five pixels, where the processor has it (every one with
// AVX2 does): the masks above keep the one shuffle unit busy twice as long.
__attribute__((target("avx2"))) void SwapRedAndBlueShuffled(const uint8_t* __restrict source,
                                                            uint8_t* __restrict out,
                                                            int32_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int32_t x = 0;
  for (; x + 6 <= count; x += 5) {
    const __m128i pixels =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + size_t(x) * 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 3),
                     _mm_shuffle_epi8(pixels, order));
  }
  SwapRedAndBlue(source + size_t(x) * 3, out + size_t(x) * 3, count - x);
}
#endif

}  // namespace

TTIFFRowMaker::TTIFFRowMaker(TPVBitmap& Bitmap, const TTIFFWriteContext& Context)
    : bitmap_(Bitmap),
      context_(Context),
      width_(Bitmap.GetWidth()),
      samples_(Context.Params->SamplesPerPixel) {
  const int64_t bitsPerRow = int64_t(width_) * Context.BitsPerSample * samples_;
  length_ = static_cast<int32_t>((bitsPerRow + 7) / 8);
  // Colour conversions write four bytes a pixel whatever is kept.
  row_.assign(std::max<size_t>(size_t(length_), size_t(width_) * 4), 0);
  values_.assign(size_t(width_), 0);
}

// Samples of fewer than 8 bits, most significant bit first.
void TTIFFRowMaker::PackSamples(const uint16_t* values, int32_t count) {
  const int32_t bits = context_.BitsPerSample;
  std::fill(row_.begin(), row_.begin() + length_, 0);
  int64_t bit = 0;
  for (int32_t i = 0; i < count; ++i, bit += bits) {
    const uint32_t value = values[i] & ((1u << bits) - 1);
    for (int32_t b = bits - 1; b >= 0; --b) {
      const int64_t at = bit + (bits - 1 - b);
      if ((value >> b) & 1) row_[size_t(at / 8)] |= static_cast<uint8_t>(0x80 >> (at % 8));
    }
  }
}

const uint8_t* TTIFFRowMaker::Row(int32_t Y) {
  const uint8_t* source = bitmap_.GetScanline(Y);
  uint8_t* out = row_.data();
  const int32_t bits = context_.BitsPerSample;
  const auto indexes = [&](auto indexOf) {
    for (int32_t x = 0; x < width_; ++x) values_[size_t(x)] = static_cast<uint16_t>(indexOf(x));
    if (bits == 8)
      for (int32_t x = 0; x < width_; ++x) out[x] = static_cast<uint8_t>(values_[size_t(x)]);
    else if (bits == 16)
      for (int32_t x = 0; x < width_; ++x) PutWord(out + 2 * x, values_[size_t(x)] * 257u);
    else
      PackSamples(values_.data(), width_);
  };

  switch (bitmap_.GetPixelFormat()) {
    case pv1g: std::memcpy(out, source, size_t(length_)); break;
    case pv8g:
      // Fewer bits keep the high bits: the inverse of a reader's scaling up.
      indexes([&](int32_t x) { return bits < 8 ? source[x] >> (8 - bits) : source[x]; });
      break;
    case pv8p: indexes([&](int32_t x) { return source[x]; }); break;
    case pv16g:
      for (int32_t x = 0; x < width_; ++x)
        PutWord(out + 2 * x, uint32_t(source[2 * x]) | uint32_t(source[2 * x + 1]) << 8);
      break;
    case pvCMYK:
      // The bitmap keeps 255 minus the ink; the file holds the ink.
      for (int32_t i = 0; i < width_ * 4; ++i) out[i] = static_cast<uint8_t>(255 - source[i]);
      break;
    case pvRGB48: {
      const auto* pixels = reinterpret_cast<const TPVRGB48*>(source);
      for (int32_t x = 0; x < width_; ++x) {
        PutWord(out + 6 * x, pixels[x].r);
        PutWord(out + 6 * x + 2, pixels[x].g);
        PutWord(out + 6 * x + 4, pixels[x].b);
      }
      break;
    }
    case pv24RGB: {
      const auto* pixels = reinterpret_cast<const TPVRGB*>(source);
      switch (context_.PhotometricKind) {
        case 5:
          ConvertColorRowProc(source, clBGR24, out, clInvertedCMYK, width_, context_.Params);
          for (int32_t i = 0; i < width_ * 4; ++i) out[i] = static_cast<uint8_t>(255 - out[i]);
          break;
        case 7: ConvertColorRowProc(source, clBGR24, out, clCIELab, width_, context_.Params); break;
        case 1:
        case 3:
          indexes([&](int32_t x) { return std::max(context_.Quantizer->RGBIndex(pixels[x]), 0); });
          break;
        default:
          if (context_.WriteAlpha) {
            const uint8_t* alpha = bitmap_.GetAlphaChannel()->GetScanline(Y);
            for (int32_t x = 0; x < width_; ++x) {
              out[4 * x] = pixels[x].r;
              out[4 * x + 1] = pixels[x].g;
              out[4 * x + 2] = pixels[x].b;
              out[4 * x + 3] = alpha[x];
            }
            break;
          }
#if defined(__SSE2__)
          if (ProcessorHasAvx2())
            SwapRedAndBlueShuffled(source, out, width_);
          else
#endif
            SwapRedAndBlue(source, out, width_);
          if (context_.Predictor == 2)
            for (int32_t i = width_ * 3 - 1; i >= 3; --i)
              out[i] = static_cast<uint8_t>(out[i] - out[i - 3]);
          break;
      }
      break;
    }
    default: break;
  }
  return out;
}

}  // namespace calmora

// TTIFFRowMaker: one work-bitmap row as the TIFF file stores it.
#include "imaging/codecs/tiff/tiff_write_rows.h"

#include <algorithm>
#include <cstring>

#include "imaging/base/bit_helpers.h"
#include "imaging/core/color/color_rows.h"
#include "imaging/proc/colors/indexed_rows.h"

namespace calmora {

namespace {

void PutWord(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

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
  indexes_.assign(size_t(width_), 0);
}

// Samples of fewer than 8 bits, most significant bit first.
void TTIFFRowMaker::PackSamples(const uint8_t* values, int32_t count) {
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
  // The palette or ramp entries of the output choice: bytes, 16-bit words (grey levels times
  // 257) or packed most significant bit first.
  const auto entries = [&] {
    context_.Indexes->Row(Y, indexes_.data());
    if (bits == 8)
      std::memcpy(out, indexes_.data(), size_t(width_));
    else if (bits == 16)
      for (int32_t x = 0; x < width_; ++x) PutWord(out + 2 * x, indexes_[size_t(x)] * 257u);
    else
      PackSamples(indexes_.data(), width_);
  };

  switch (bitmap_.GetPixelFormat()) {
    case pv1g: std::memcpy(out, source, size_t(length_)); break;
    case pv8g:
    case pv8p: entries(); break;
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
      // The 8-bit alpha plane widened to 16 bits (x 257, so that 255 stays opaque).
      const uint8_t* alpha =
          context_.WriteAlpha ? bitmap_.GetAlphaChannel()->GetScanline(Y) : nullptr;
      uint8_t* at = out;
      for (int32_t x = 0; x < width_; ++x, at += alpha ? 8 : 6) {
        PutWord(at, pixels[x].r);
        PutWord(at + 2, pixels[x].g);
        PutWord(at + 4, pixels[x].b);
        if (alpha) PutWord(at + 6, alpha[x] * 257u);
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
        case 3: entries(); break;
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
          CopySwapRB(out, source, width_);  // blue, green, red to red, green, blue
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

// The conversion table of decoded TIFF rows: each combination of photometric interpretation,
// samples per pixel and bits per sample that the reader takes, written once as a row
// converter into the bitmap's pixel format (and the alpha mask). Anything else has none.
#include "imaging/codecs/tiff/tiff_row_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/core/color/color_rows.h"

namespace calmora {

namespace {

// Scratch room for a row compacted or expanded before the colour conversion.
uint8_t* Scratch(size_t bytes) {
  thread_local std::vector<uint8_t> buffer;
  if (buffer.size() < bytes) buffer.resize(bytes);
  return buffer.data();
}

void PutAlpha(const TTIFFVars& v, int32_t x, const TTIFFRowPlace& at, uint8_t alpha) {
  v.AlphaMask->SetPixel(at.X0 + x, at.Y, alpha);
}

void ClearAllSet(const TTIFFVars& v) {
  if (v.AlphaMask) v.AlphaMask->AllSet = false;
}

// The first three of every Samples samples (of Size bytes each), packed.
const uint8_t* FirstThree(const uint8_t* src, int32_t width, int32_t samples, int32_t size) {
  if (samples == 3) return src;
  uint8_t* out = Scratch(size_t(width) * 3 * size);
  for (int32_t x = 0; x < width; ++x)
    std::memcpy(out + size_t(x) * 3 * size, src + size_t(x) * samples * size, 3 * size_t(size));
  return out;
}

void ConvertRGB(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width) {
  ConvertColorRowProc(FirstThree(src, width, v.SamplesPerPixel, 1), clRGB24, dst, clBGR24, width,
                      v.Params);
}

uint16_t Word(const TTIFFVars& v, const uint8_t* p) {
  return v.LittleEndian ? static_cast<uint16_t>(p[0] | p[1] << 8)
                        : static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// One sample of Bytes bytes (1, or 2 in the file's byte order).
template <int Bytes>
uint32_t SampleAt(const TTIFFVars& v, const uint8_t* p) {
  if constexpr (Bytes == 1) return *p;
  else return Word(v, p);
}

// What an extra sample of RGB holds: 1 associated alpha, 2 unassociated alpha, 0 anything the
// reader skips. A fourth sample is alpha even where no tag says so (older writers leave the tag
// out); it is associated only when the tag says that.
int32_t ExtraKind(const TTIFFVars& v, int32_t index) {
  const int32_t kind = index < v.ExtraSamplesCount ? v.ExtraSamples[index] : 0;
  if (v.SamplesPerPixel == 4 && index == 0) return kind == 1 ? 1 : 2;
  return kind == 1 || kind == 2 ? kind : 0;
}

// Extra samples looked at: those the tag describes (the fourth sample without one).
int32_t ExtraCount(const TTIFFVars& v) {
  return std::min(v.SamplesPerPixel - 3, std::max(v.ExtraSamplesCount, 1));
}

// Whether the rows of RGB with extra samples give the mask its alpha. Without it (alpha
// ignored) the colours are taken as stored, as a viewer without alpha shows them.
bool TakesAlpha(const TTIFFVars& v) {
  if (v.IgnoreAlpha || v.AlphaMask == nullptr) return false;
  for (int32_t i = 0; i < ExtraCount(v); ++i)
    if (ExtraKind(v, i) != 0) return true;
  return false;
}

// The colour of one RGB pixel with extra samples, un-premultiplied by each associated alpha,
// and its alpha (the last extra sample that carries one), both in the samples' range.
template <int Bytes>
void ColourAndAlpha(const TTIFFVars& v, const uint8_t* pixel, uint32_t (&rgb)[3],
                    uint32_t& alpha) {
  constexpr uint32_t kMaximum = Bytes == 1 ? 0xFF : 0xFFFF;
  for (int32_t c = 0; c < 3; ++c) rgb[c] = SampleAt<Bytes>(v, pixel + c * Bytes);
  alpha = kMaximum;
  for (int32_t i = 0; i < ExtraCount(v); ++i) {
    const int32_t kind = ExtraKind(v, i);
    if (kind == 0) continue;
    alpha = SampleAt<Bytes>(v, pixel + (3 + i) * Bytes);
    if (kind == 1)
      for (uint32_t& c : rgb) c = UnpremultiplyTIFFSample(c, alpha, kMaximum);
  }
}

// RGB, 8 bits, with or without extra samples: R, G, B to B, G, R and alpha to the mask when a
// sample carries it (colours stored multiplied by it are divided back); without alpha the
// first three samples go through the colour conversion.
void RGB8(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
          const TTIFFRowPlace& at) {
  if (!TakesAlpha(v)) {
    ConvertRGB(v, src, dst, width);
    return;
  }
  ClearAllSet(v);
  const int32_t spp = v.SamplesPerPixel;
  for (int32_t x = 0; x < width; ++x, src += spp, dst += 3) {
    uint32_t rgb[3], alpha = 0;
    ColourAndAlpha<1>(v, src, rgb, alpha);
    dst[0] = static_cast<uint8_t>(rgb[2]);
    dst[1] = static_cast<uint8_t>(rgb[1]);
    dst[2] = static_cast<uint8_t>(rgb[0]);
    PutAlpha(v, x, at, static_cast<uint8_t>(alpha));
  }
}

void PutWord(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// RGB, 16 bits: to pvRGB48 as host words, or to 24 bits through the colour conversion. A
// sample carrying alpha gives the mask its high byte (as the colours keep theirs) and
// un-premultiplies the colour, at 16 bits, when it is associated.
void RGB16(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
           const TTIFFRowPlace& at) {
  const int32_t spp = v.SamplesPerPixel;
  const bool alpha = TakesAlpha(v);
  if (alpha) ClearAllSet(v);
  if (at.Format == pvRGB48) {
    for (int32_t x = 0; x < width; ++x, src += 2 * spp, dst += 6) {
      uint32_t rgb[3] = {Word(v, src), Word(v, src + 2), Word(v, src + 4)}, a = 0;
      if (alpha) ColourAndAlpha<2>(v, src, rgb, a);
      const TPVRGB48 pixel{static_cast<uint16_t>(rgb[0]), static_cast<uint16_t>(rgb[1]),
                           static_cast<uint16_t>(rgb[2])};
      std::memcpy(dst, &pixel, 6);
      if (alpha) PutAlpha(v, x, at, static_cast<uint8_t>(a >> 8));
    }
    return;
  }
  if (!alpha) {
    ConvertColorRowProc(FirstThree(src, width, spp, 2),
                        v.LittleEndian ? clRGB48 : clRGB48BigEndian, dst, clBGR24, width,
                        v.Params);
    return;
  }
  uint8_t* words = Scratch(size_t(width) * 6);  // R, G, B little-endian, un-premultiplied
  for (int32_t x = 0; x < width; ++x, src += 2 * spp) {
    uint32_t rgb[3], a = 0;
    ColourAndAlpha<2>(v, src, rgb, a);
    for (int32_t c = 0; c < 3; ++c) PutWord(words + 6 * x + 2 * c, rgb[c]);
    PutAlpha(v, x, at, static_cast<uint8_t>(a >> 8));
  }
  ConvertColorRowProc(words, clRGB48, dst, clBGR24, width, v.Params);
}

void RGB555(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
            const TTIFFRowPlace&) {
  for (int32_t x = 0; x < width; ++x, src += 2, dst += 3) {
    const uint16_t w = Word(v, src);
    dst[0] = static_cast<uint8_t>((w & 0x1F) * 8);
    dst[1] = static_cast<uint8_t>((w >> 5 & 0x1F) * 8);
    dst[2] = static_cast<uint8_t>((w >> 10 & 0x1F) * 8);
  }
}

TPVRGB PaletteColor(const TTIFFVars& v, uint8_t index) {
  return index < v.ColorMap.size() ? v.ColorMap[index] : TPVRGB{};
}

// A palette index and an alpha sample. TIFF's alpha is opacity, 255 opaque, whether or not
// the colours are premultiplied, so the sample goes to the mask as it is stored.
void PaletteAlpha8(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
                   const TTIFFRowPlace& at) {
  for (int32_t x = 0; x < width; ++x, src += 2, dst += 3) {
    const TPVRGB c = PaletteColor(v, src[0]);
    std::memcpy(dst, &c, 3);
    if (v.AlphaMask) PutAlpha(v, x, at, src[1]);
  }
}

void Palette(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
             const TTIFFRowPlace& at) {
  const int32_t spp = v.SamplesPerPixel;
  for (int32_t x = 0; x < width; ++x, src += spp) {
    if (at.Format == pv8p) {
      *dst++ = src[0];
    } else {
      const TPVRGB c = PaletteColor(v, src[0]);
      std::memcpy(dst, &c, 3);
      dst += 3;
    }
  }
}

void Grey8(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
           const TTIFFRowPlace& at) {
  const uint8_t flip = v.Photometric == 0 ? 255 : 0;
  if (at.Format == pv8g) {
    for (int32_t x = 0; x < width; ++x) dst[x] = src[x] ^ flip;
    return;
  }
  for (int32_t x = 0; x < width; ++x, dst += 3) std::memset(dst, src[x] ^ flip, 3);
}

// Grey and alpha. A grey stored multiplied by its alpha (ExtraSamples 1) is divided back as
// RGB colours are; without alpha taken it stays as stored, as a viewer without alpha shows it.
void GreyAlpha8(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
                const TTIFFRowPlace& at) {
  const uint8_t flip = v.Photometric == 0 ? 255 : 0;
  const bool alpha = !v.IgnoreAlpha && v.AlphaMask;
  const bool associated = alpha && v.ExtraSamplesCount >= 1 && v.ExtraSamples[0] == 1;
  if (alpha) ClearAllSet(v);
  for (int32_t x = 0; x < width; ++x, src += 2, dst += 3) {
    const uint32_t grey = associated ? UnpremultiplyTIFFSample(src[0], src[1], 255) : src[0];
    std::memset(dst, static_cast<uint8_t>(grey) ^ flip, 3);
    if (alpha) PutAlpha(v, x, at, src[1]);
  }
}

void Grey16(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
            const TTIFFRowPlace& at) {
  const uint16_t flip = v.Photometric == 0 ? 0xFFFF : 0;
  if (at.Format == pv16g) {
    for (int32_t x = 0; x < width; ++x, src += 2, dst += 2) {
      const uint16_t value = Word(v, src) ^ flip;
      dst[0] = static_cast<uint8_t>(value);
      dst[1] = static_cast<uint8_t>(value >> 8);
    }
    return;
  }
  // One program wrote 12-bit data in 16-bit samples.
  const int32_t shift = v.Software.compare(0, 15, "Look@Molli v1.1") == 0 ? 4 : 8;
  for (int32_t x = 0; x < width; ++x, src += 2, dst += 3)
    std::memset(dst, static_cast<uint8_t>((Word(v, src) ^ flip) >> shift), 3);
}

// Bilevel rows go to pv1g (set bits white) copied or inverted: WhiteIsZero data is stored
// with 0 white unless a CCITT decoder already gave white as 1, and the other way round.
void Bilevel(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
             const TTIFFRowPlace&) {
  const bool ccitt = v.Compression >= 2 && v.Compression <= 4;
  const bool invert = (v.Photometric == 0 && !ccitt) || (v.Photometric == 1 && ccitt);
  const int32_t bytes = (width + 7) / 8;
  for (int32_t i = 0; i < bytes; ++i) dst[i] = invert ? static_cast<uint8_t>(~src[i]) : src[i];
}

// CMYK stores ink; the bitmap's pvCMYK and the conversion take 255 minus the ink.
void WriteInvertedCMYK(const TTIFFVars& v, uint8_t* cmyk, uint8_t* dst, int32_t width,
                       TPVPixelFormat format) {
  if (format == pvCMYK)
    std::memcpy(dst, cmyk, size_t(width) * 4);
  else
    ConvertColorRowProc(cmyk, clInvertedCMYK, dst, clBGR24, width, v.Params);
}

void CMYK8(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
           const TTIFFRowPlace& at) {
  const int32_t spp = v.SamplesPerPixel;
  uint8_t* cmyk = Scratch(size_t(width) * 4);
  for (int32_t x = 0; x < width; ++x, src += spp)
    for (int32_t i = 0; i < 4; ++i) cmyk[4 * x + i] = static_cast<uint8_t>(255 - src[i]);
  WriteInvertedCMYK(v, cmyk, dst, width, at.Format);
}

void CMYK16(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
            const TTIFFRowPlace& at) {
  const int32_t high = v.LittleEndian ? 1 : 0;  // the sample's most significant byte
  uint8_t* cmyk = Scratch(size_t(width) * 4);
  for (int32_t x = 0; x < width; ++x, src += 8)
    for (int32_t i = 0; i < 4; ++i) cmyk[4 * x + i] = static_cast<uint8_t>(255 - src[2 * i + high]);
  WriteInvertedCMYK(v, cmyk, dst, width, at.Format);
}

void Lab8(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
          const TTIFFRowPlace&) {
  ConvertColorRowProc(src, clCIELab, dst, clBGR24, width, v.Params);
}

// Pairs of pixels stored as Y0 Y1 Cb Cr.
void YCbCr21(const TTIFFVars& v, const uint8_t* src, uint8_t* dst, int32_t width,
             const TTIFFRowPlace&) {
  uint8_t* ycc = Scratch(size_t(width + 1) * 3);
  for (int32_t x = 0; x < width; x += 2, src += 4) {
    uint8_t* p = ycc + size_t(x) * 3;
    p[0] = src[0], p[1] = src[2], p[2] = src[3];
    p[3] = src[1], p[4] = src[2], p[5] = src[3];
  }
  ConvertColorRowProc(ycc, clYCbCr, dst, clBGR24, width, v.Params);
}

}  // namespace

uint32_t UnpremultiplyTIFFSample(uint32_t Colour, uint32_t Alpha, uint32_t Maximum) {
  // Alpha 0 leaves no colour to recover: taken as the smallest alpha above it, so that black
  // stays black and any other colour goes to the top of the range instead of wrapping round.
  const uint32_t alpha = std::max<uint32_t>(Alpha, 1);
  // Both integers and their quotient are exact in a double; lrint rounds halves to even.
  const long value = std::lrint(double(Colour) * Maximum / alpha);
  return static_cast<uint32_t>(std::clamp<long>(value, 0, long(Maximum)));
}

TTIFFRowConverter FindTIFFRowConverter(const TTIFFVars& v, TPVPixelFormat format) {
  const int32_t ph = v.Photometric, spp = v.SamplesPerPixel, bps = v.BitsPerSample;
  const bool rgb24 = format == pv24RGB;
  const bool grey = ph == 0 || ph == 1;
  if (ph == 2 && (spp == 3 || spp == 4 || (spp >= 5 && v.ExtraSamplesCount >= 1)) && bps == 8)
    return rgb24 ? RGB8 : nullptr;
  if (ph == 2 && (spp == 3 || spp == 4) && bps == 16)
    return rgb24 || format == pvRGB48 ? RGB16 : nullptr;
  if (ph == 2 && spp == 1 && bps == 16) return rgb24 ? RGB555 : nullptr;
  if (ph == 3 && spp == 2 && bps == 8) return rgb24 ? PaletteAlpha8 : nullptr;
  if (ph == 3 && bps <= 8) return rgb24 || format == pv8p ? Palette : nullptr;
  if (grey && spp == 1 && (bps == 8 || bps == 4 || bps == 2 || bps == 7))
    return rgb24 || format == pv8g ? Grey8 : nullptr;
  if (grey && spp == 2 && bps == 8) return rgb24 ? GreyAlpha8 : nullptr;
  if (grey && spp == 1 && bps == 16) return rgb24 || format == pv16g ? Grey16 : nullptr;
  if (grey && spp == 1 && bps == 1) return format == pv1g ? Bilevel : nullptr;
  if (ph == 5 && spp >= 4 && bps == 8) return rgb24 || format == pvCMYK ? CMYK8 : nullptr;
  if (ph == 5 && spp == 4 && bps == 16) return rgb24 || format == pvCMYK ? CMYK16 : nullptr;
  if (ph == 8 && spp == 3 && bps == 8) return rgb24 ? Lab8 : nullptr;
  if (ph == 6 && spp == 3 && bps == 8 && v.YCbCrSubsamplingH == 2 && v.YCbCrSubsamplingV == 1)
    return rgb24 ? YCbCr21 : nullptr;
  return nullptr;
}

}  // namespace calmora

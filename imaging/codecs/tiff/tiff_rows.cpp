// One stored TIFF row at a time: decompressed by the strip's compression (each bounded by the
// bytes its strip holds), samples below 8 bits unpacked to a byte each, and the horizontal
// predictor undone.
#include <algorithm>
#include <cstring>

#include "imaging/base/row_bits.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/ccitt_codec.h"
#include "imaging/codecs/tiff/tiff_reader.h"
#include "imaging/codecs/tiff/tiff_tags.h"
#include "imaging/zlib/zlib_codec.h"

namespace calmora {

namespace {

using namespace tiff;

// Bytes inflated per read: the buffer grows with what the strip really makes, so a few bytes
// claiming a huge strip (or tile) cost no more than what they inflate to.
constexpr int64_t kInflateStep = int64_t{1} << 20;

// Inflates the whole strip once, never past the bytes its rows need (a small strip may claim to
// inflate to gigabytes). Damaged data is an error of the whole read. Reverse: the stored bytes
// hold their bits the other way round (FillOrder 2), and are turned back aside first.
bool InflateStrip(TTIFFRowSource& source, bool reverse, bool& fatal) {
  source.InflateDone = true;
  std::vector<uint8_t> turned;
  const uint8_t* stored = source.Data;
  if (reverse) {
    turned.assign(source.Data, source.Data + source.Size);
    for (uint8_t& value : turned) ReverseByteBits(value);
    stored = turned.data();
  }
  try {
    TPVMemStream input(stored, source.Size);
    TZDecompressionStream inflater(&input);
    std::vector<uint8_t>& inflated = *source.Inflated;
    source.InflatedSize = 0;
    int64_t done = 0;
    while (done < source.ExpectedBytes) {
      const int64_t chunk = std::min(source.ExpectedBytes - done, kInflateStep);
      // Grown only as far as this strip needs; what an earlier strip left is overwritten.
      if (static_cast<int64_t>(inflated.size()) < done + chunk)
        inflated.resize(static_cast<size_t>(done + chunk));
      const int32_t got = inflater.Read(inflated.data() + done, static_cast<int32_t>(chunk));
      if (got <= 0) break;
      done += got;
    }
    source.InflatedSize = done;
  } catch (const EZDecompressionError&) {
    fatal = true;
    return false;
  }
  return true;
}

// PackBits into Row until RowByteLength bytes are made or the strip is used up; the rest of the
// row is zeroed.
void UnpackBitsRow(TTIFFRowSource& source, uint8_t* row, int32_t rowByteLength, bool reverse) {
  int32_t made = 0;
  const auto next = [&] {
    uint8_t value = source.Data[source.Position++];
    if (reverse) ReverseByteBits(value);
    return value;
  };
  while (made < rowByteLength && source.Position < source.Size) {
    const auto header = static_cast<int8_t>(next());
    if (header >= 0) {
      for (int32_t i = 0; i <= header && source.Position < source.Size; ++i) {
        const uint8_t value = next();
        if (made < rowByteLength) row[made++] = value;
      }
    } else if (header != -128) {
      if (source.Position >= source.Size) break;
      const uint8_t value = next();
      const int32_t run = 1 - header;
      const int32_t copy = std::min(run, rowByteLength - made);
      std::memset(row + made, value, static_cast<size_t>(copy));
      made += copy;
    }
  }
  std::memset(row + made, 0, static_cast<size_t>(rowByteLength - made));
}

// Samples of Bits bits (2 to 7, and 1 for palette images), most significant first, to a byte
// each; works from the end so the row can be unpacked in place.
void UnpackSamples(uint8_t* row, int32_t samples, int32_t bits) {
  if (bits == 4) {
    for (int32_t i = samples - 1; i >= 0; --i) {
      const uint8_t packed = row[i / 2];
      row[i] = static_cast<uint8_t>((i & 1) == 0 ? packed >> 4 : packed & 0x0F);
    }
    return;
  }
  const uint32_t mask = (1u << bits) - 1;
  for (int32_t i = samples - 1; i >= 0; --i) {
    const int64_t bit = int64_t{i} * bits;
    const uint32_t pair = uint32_t{row[bit / 8]} << 8 | row[bit / 8 + 1];
    row[i] = static_cast<uint8_t>(pair >> (16 - bits - bit % 8) & mask);
  }
}

// Each byte of the first Pixels x Samples plus its left neighbour of the same channel, the
// running sums held in registers: summing through the row itself makes every byte wait for the
// store of the one before.
template <int Samples>
void AccumulateBytes(uint8_t* row, int64_t pixels) {
  if (pixels <= 0) return;
  uint8_t sum[Samples];
  for (int s = 0; s < Samples; ++s) sum[s] = row[s];
  for (int64_t x = 1; x < pixels; ++x) {
    uint8_t* pixel = row + x * Samples;
    for (int s = 0; s < Samples; ++s) {
      sum[s] = static_cast<uint8_t>(sum[s] + pixel[s]);
      pixel[s] = sum[s];
    }
  }
}

bool IsCCITT(uint16_t compression) {
  return compression >= kCompressionCCITTRLE && compression <= kCompressionCCITTFax4;
}

}  // namespace

int32_t TIFFRowByteLength(const TTIFFVars& Vars, int32_t Width, bool OnePlane) {
  if (!OnePlane && Vars.Photometric == 6 && Vars.YCbCrSubsamplingH == 2 &&
      Vars.YCbCrSubsamplingV == 1 && Vars.BitsPerSample == 8 && Vars.SamplesPerPixel == 3)
    return 4 * ((Width + 1) / 2);  // Y0 Y1 Cb Cr for each pair of pixels
  const int64_t samples = OnePlane ? 1 : Vars.SamplesPerPixel;
  return static_cast<int32_t>((samples * Width * Vars.BitsPerSample + 7) / 8);
}

bool DecodeTIFFRow(int32_t RowIndex, const uint8_t*& Row, TTIFFRowSource& Source,
                   const TTIFFVars& Vars, int32_t Width, int32_t RowByteLength, int32_t Samples,
                   bool& Fatal) {
  Fatal = false;
  // Fax rows decoded without the code trees come out blank: a failed read, not a white page.
  if (IsCCITT(Vars.Compression) && !CCITTDecodeTreesBuilt()) {
    Fatal = true;
    return false;
  }
  if (Source.Exhausted) return false;
  const bool reverse = Vars.FillOrder == 2;
  uint8_t* row = Source.RowBuffer;  // where the decoders write
  switch (Vars.Compression) {
    case kCompressionNone:
      if (Source.Size - Source.Position < RowByteLength) {
        Source.Exhausted = true;
        return false;
      }
      if (Vars.BitsPerSample >= 8 && !reverse) {
        // Straight from the strip, no copy: nothing below unpacks it or undoes a predictor.
        Row = Source.Data + Source.Position;
        Source.Position += RowByteLength;
        return true;
      }
      std::memcpy(row, Source.Data + Source.Position, static_cast<size_t>(RowByteLength));
      // FillOrder 2 stores every byte's bits the other way round, whatever the sample depth.
      if (reverse)
        for (int32_t i = 0; i < RowByteLength; ++i) ReverseByteBits(row[i]);
      Source.Position += RowByteLength;
      break;
    case kCompressionCCITTRLE:
      if (Source.Position >= Source.Size) {
        Source.Exhausted = true;
        return false;
      }
      Source.Position += DecodeCCITTRowRLE(row, Source.Data + Source.Position,
                                           Source.Size - Source.Position, Width, Vars.FillOrder);
      break;
    case kCompressionCCITTFax3:
    case kCompressionCCITTFax4:
      if (Source.BitPos >= Source.Size * 8) {
        Source.Exhausted = true;
        return false;
      }
      if (Source.RefRow.empty()) Source.RefRow.assign(static_cast<size_t>(Width + 7) / 8 + 1, 0xFF);
      if (Vars.Compression == kCompressionCCITTFax3 && (Vars.T4Options & 1) == 0)
        Source.BitPos = DecodeCCITTRow1D(row, Source.Data, Source.Size, Width, Source.BitPos,
                                         Vars.FillOrder);
      else
        Source.BitPos = DecodeCCITTRow2D(
            row, Source.Data, Source.Size, Width, Source.RefRow.data(), Source.BitPos,
            Vars.FillOrder,
            Vars.Compression == kCompressionCCITTFax3 || (Vars.T4Options & 4) != 0);
      break;
    case kCompressionLZW: {
      const uint8_t* decoded =
          Vars.LZWDecompress(Source.Data, RowByteLength, Source.LZWState, Vars.FillOrder,
                             Source.Size);
      if (decoded == nullptr) {
        Fatal = true;
        return false;
      }
      std::memcpy(row, decoded, static_cast<size_t>(RowByteLength));
      break;
    }
    case kCompressionDeflate:
    case kCompressionDeflateOld: {
      if (!Source.InflateDone && !InflateStrip(Source, reverse, Fatal)) return false;
      const int64_t at = int64_t{RowIndex} * RowByteLength;
      if (at + RowByteLength > Source.InflatedSize) {
        Source.Exhausted = true;
        return false;
      }
      row = Source.Inflated->data() + at;
      break;
    }
    case kCompressionPackBits:
      if (Source.Position >= Source.Size) {
        Source.Exhausted = true;
        return false;
      }
      UnpackBitsRow(Source, row, RowByteLength, reverse);
      break;
    default:
      Fatal = true;  // a compression we cannot decode
      return false;
  }

  const int32_t bits = Vars.BitsPerSample;
  const bool unpack = bits == 4 || ((bits >= 2 && bits <= 7) && !IsCCITT(Vars.Compression)) ||
                      (bits == 1 && Vars.Photometric == 3);
  if (unpack) {
    if (row != Source.RowBuffer) {
      std::memcpy(Source.RowBuffer, row, static_cast<size_t>(RowByteLength));
      row = Source.RowBuffer;
    }
    row[RowByteLength] = 0;  // the last sample's pair read looks one byte ahead
    UnpackSamples(row, Source.SamplesPerRow, bits);
    if (Vars.Photometric <= 1) {
      const int32_t scale = bits == 4 ? 17 : bits == 2 ? 85 : bits == 7 ? 2 : 1;
      if (scale != 1)
        for (int32_t i = 0; i < Source.SamplesPerRow; ++i)
          row[i] = static_cast<uint8_t>(row[i] * scale);
    }
  }
  UndoTIFFPredictor(Vars, row, RowByteLength, Samples);
  Row = row;
  return true;
}

void UndoTIFFPredictor(const TTIFFVars& Vars, uint8_t* Row, int32_t RowByteLength,
                       int32_t Samples) {
  if (Vars.Predictor != 2 || Samples < 1 || RowByteLength <= 0) return;
  if (Vars.Compression != kCompressionLZW && Vars.Compression != kCompressionDeflate &&
      Vars.Compression != kCompressionDeflateOld)
    return;
  // The sums run over the bytes the row holds, Samples apart. Most layouts hold whole pixels of
  // Samples samples; pairs of YCbCr pixels (Y0 Y1 Cb Cr, two bytes a pixel) do not, and are
  // summed three bytes apart all the same, as writers difference them.
  if (Vars.BitsPerSample == 8) {
    const int64_t pixels = RowByteLength / Samples;
    switch (Samples) {
      case 1: AccumulateBytes<1>(Row, pixels); break;
      case 3: AccumulateBytes<3>(Row, pixels); break;
      case 4: AccumulateBytes<4>(Row, pixels); break;
      default:
        for (int64_t i = Samples; i < pixels * Samples; ++i)
          Row[i] = static_cast<uint8_t>(Row[i] + Row[i - Samples]);
    }
    for (int64_t i = std::max<int64_t>(pixels * Samples, Samples); i < RowByteLength; ++i)
      Row[i] = static_cast<uint8_t>(Row[i] + Row[i - Samples]);
  } else if (Vars.BitsPerSample == 16) {
    // Words are added in the file's byte order.
    const int64_t count = RowByteLength / 2;
    const auto get = [&](int64_t i) -> uint16_t {
      return Vars.LittleEndian ? static_cast<uint16_t>(Row[2 * i] | Row[2 * i + 1] << 8)
                               : static_cast<uint16_t>(Row[2 * i] << 8 | Row[2 * i + 1]);
    };
    for (int64_t i = Samples; i < count; ++i) {
      const auto sum = static_cast<uint16_t>(get(i) + get(i - Samples));
      Row[2 * i + (Vars.LittleEndian ? 0 : 1)] = static_cast<uint8_t>(sum);
      Row[2 * i + (Vars.LittleEndian ? 1 : 0)] = static_cast<uint8_t>(sum >> 8);
    }
  }
}

void ReleaseTIFFRowSource(const TTIFFVars& Vars, TTIFFRowSource& Source) {
  if (Source.LZWState != nullptr && Vars.LZWDecompress != nullptr)
    Vars.LZWDecompress(nullptr, 0, Source.LZWState, Vars.FillOrder, 0);
  Source.LZWState = nullptr;
  Source.InflatedSize = 0;
}

}  // namespace calmora

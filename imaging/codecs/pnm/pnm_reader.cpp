// ReadPXMStream: the header's tokens, then the pixels by magic, plain-text samples (P1-P3)
// through the tokens and binary rows (P4-P6) straight from the stream. The size is checked
// against the bytes left before any storage is asked for.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "imaging/base/bit_helpers.h"
#include "imaging/base/row_bits.h"
#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pnm/pnm_codec.h"
#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/core/dpi_globals.h"

namespace calmora {

namespace {

constexpr int32_t kReadAheadBytes = 64 * 1024;

struct PXMHeader {
  int Magic = 0;  // 1 to 6; 0 when the first token is no magic
  int64_t Width = -1;
  int64_t Height = -1;
  int64_t Maxval = -1;
  bool HasMaxval() const { return Magic != 1 && Magic != 4; }
};

// The next token that is not a comment; comments on the way go to the record without "#".
bool NextValue(TPVByteReader& in, std::string& token, TIOParamsVals& params) {
  while (ReadPXMToken(in, token)) {
    if (token[0] != '#') return true;
    params.PXM_Comments.push_back(token.substr(1));
  }
  return false;
}

PXMHeader ReadHeader(TPVByteReader& in, TIOParamsVals& params) {
  PXMHeader header;
  std::string token;
  if (!NextValue(in, token, params)) return header;
  if (token.size() == 2 && token[0] == 'P' && token[1] >= '1' && token[1] <= '6')
    header.Magic = token[1] - '0';
  else
    return header;
  // A width of 0 is passed over: the next number is taken as the width again.
  header.Width = 0;
  while (header.Width == 0) {
    header.Width = NextValue(in, token, params) ? PXMTokenNumber(token) : -1;
  }
  header.Height = NextValue(in, token, params) ? PXMTokenNumber(token) : -1;
  if (header.HasMaxval()) header.Maxval = NextValue(in, token, params) ? PXMTokenNumber(token) : -1;
  return header;
}

// A sample brought to 0..top; samples above the largest value count as it.
int64_t ScaledSample(int64_t value, int64_t maxval, int64_t top = 255) {
  if (value <= 0) return 0;
  if (value >= maxval) return top;
  return value * top / maxval;
}

// A binary sample as a byte. Full-range samples need no scaling: a byte is kept, and a word of
// maxval 65535 gives its high byte.
uint8_t ByteSample(int64_t value, int64_t maxval) {
  if (maxval == 255) return static_cast<uint8_t>(value);
  if (maxval == 65535) return static_cast<uint8_t>(value >> 8);
  return static_cast<uint8_t>(ScaledSample(value, maxval));
}

// The big-endian sample at data, one or two bytes wide.
int64_t BinarySample(const uint8_t* data, bool wide) {
  return wide ? data[0] << 8 | data[1] : data[0];
}

// Per-row progress and the abort test of every row loop.
class RowProgress {
 public:
  RowProgress(TPVProgressRecord& progress, int32_t height) : progress_(progress) {
    progress_.Step = 100.0 / height;
    progress_.Value = 0;
  }
  void RowDone() {
    ++progress_.Value;
    if (progress_.OnProgress)
      progress_.OnProgress(progress_.Sender, static_cast<int>(progress_.Value * progress_.Step));
  }
  bool Stopped() const { return *progress_.Aborting; }

 private:
  TPVProgressRecord& progress_;
};

// ---- Plain text ----

bool ReadPlainBits(TPVByteReader& in, TPVBitmap& bitmap, RowProgress& rows) {
  const int32_t width = bitmap.Width;
  for (int32_t y = 0; y < bitmap.Height && !rows.Stopped(); ++y) {
    uint8_t* line = bitmap.GetScanline(y);
    std::memset(line, 0, static_cast<size_t>(bitmap.RowBytes));
    for (int32_t x = 0; x < width;) {
      if (in.Left() == 0) return false;
      const uint8_t c = in.ReadByte();
      if (c != '0' && c != '1') continue;
      // pv1g keeps white as a set bit; "0" is white.
      if (c == '0') line[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      ++x;
    }
    if (y + 1 < bitmap.Height) rows.RowDone();
  }
  return true;
}

// P2 (one token per pixel, put in all three channels) and P3 (red, green, blue tokens). A
// comment among the samples is a token that is no number, and reads as 0.
bool ReadPlainSamples(TPVByteReader& in, TPVBitmap& bitmap, int64_t maxval, bool color,
                      RowProgress& rows) {
  std::string token;
  auto next = [&](uint8_t& sample) {
    if (!ReadPXMToken(in, token)) return false;
    sample = static_cast<uint8_t>(ScaledSample(PXMTokenNumber(token), maxval));
    return true;
  };
  for (int32_t y = 0; y < bitmap.Height && !rows.Stopped(); ++y) {
    auto* pixels = reinterpret_cast<TPVRGB*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      TPVRGB& pixel = pixels[x];
      if (color) {
        if (!next(pixel.r) || !next(pixel.g) || !next(pixel.b)) return false;
      } else {
        if (!next(pixel.r)) return false;
        pixel.g = pixel.b = pixel.r;
      }
    }
    rows.RowDone();
  }
  return true;
}

// ---- Binary rows ----

// Each of the bitmap's rows from RowBytes bytes of the data, turned into pixels by convert
// (given the data and the bitmap's row).
template <class Convert>
bool ReadBinaryRows(TPVByteReader& in, TPVBitmap& bitmap, int64_t rowBytes, RowProgress& rows,
                    Convert convert) {
  std::vector<uint8_t> buffer(static_cast<size_t>(rowBytes));
  for (int32_t y = 0; y < bitmap.Height && !rows.Stopped(); ++y) {
    if (!in.Read(buffer.data(), rowBytes)) return false;
    convert(buffer.data(), bitmap.GetScanline(y));
    rows.RowDone();
  }
  return true;
}

// Rows that go into the bitmap's row as they are, then are fixed up there.
template <class FixUp>
bool ReadRowsInPlace(TPVByteReader& in, TPVBitmap& bitmap, int64_t rowBytes, RowProgress& rows,
                     FixUp fixUp) {
  for (int32_t y = 0; y < bitmap.Height && !rows.Stopped(); ++y) {
    uint8_t* line = bitmap.GetScanline(y);
    if (!in.Read(line, rowBytes)) return false;
    fixUp(line);
    rows.RowDone();
  }
  return true;
}

// P6 rows of two-byte samples: scaled to words for a pvRGB48 bitmap, else to bytes.
bool ReadWideRGB(TPVByteReader& in, TPVBitmap& bitmap, int64_t maxval, bool native,
                 RowProgress& rows) {
  const int32_t width = bitmap.Width;
  const int64_t rowBytes = int64_t{width} * 6;
  if (native) {
    return ReadBinaryRows(in, bitmap, rowBytes, rows, [&](const uint8_t* data, uint8_t* line) {
      const auto word = [&](int64_t i) {
        return static_cast<uint16_t>(ScaledSample(BinarySample(data + 2 * i, true), maxval, 65535));
      };
      auto* pixels = reinterpret_cast<TPVRGB48*>(line);
      for (int32_t x = 0; x < width; ++x)
        pixels[x] = TPVRGB48{word(3 * x), word(3 * x + 1), word(3 * x + 2)};
    });
  }
  return ReadBinaryRows(in, bitmap, rowBytes, rows, [&](const uint8_t* data, uint8_t* line) {
    const auto byte = [&](int64_t i) {
      return ByteSample(BinarySample(data + 2 * i, true), maxval);
    };
    auto* pixels = reinterpret_cast<TPVRGB*>(line);
    for (int32_t x = 0; x < width; ++x)
      pixels[x] = TPVRGB{byte(3 * x + 2), byte(3 * x + 1), byte(3 * x)};
  });
}

bool ReadBinary(TPVByteReader& in, TPVBitmap& bitmap, const PXMHeader& header, bool native,
                RowProgress& rows) {
  const int32_t width = bitmap.Width;
  const int64_t maxval = header.Maxval;
  const bool wide = maxval > 255;
  const int64_t sampleBytes = wide ? 2 : 1;
  switch (header.Magic) {
    case 4:
      // 1 is black in the file, white in pv1g.
      return ReadRowsInPlace(in, bitmap, (int64_t{width} + 7) / 8, rows, [&](uint8_t* line) {
        InvertBytes(line, static_cast<int32_t>((int64_t{width} + 7) / 8));
      });
    case 5:
      return ReadBinaryRows(in, bitmap, int64_t{width} * sampleBytes, rows,
                            [&](const uint8_t* data, uint8_t* line) {
                              auto* pixels = reinterpret_cast<TPVRGB*>(line);
                              for (int32_t x = 0; x < width; ++x) {
                                const uint8_t v =
                                    ByteSample(BinarySample(data + x * sampleBytes, wide), maxval);
                                pixels[x] = TPVRGB{v, v, v};
                              }
                            });
    default:
      if (!wide)
        return ReadRowsInPlace(in, bitmap, int64_t{width} * 3, rows, [&](uint8_t* line) {
          SwapRBInPlace(line, width);
          if (maxval == 255) return;
          for (int64_t i = 0; i < int64_t{width} * 3; ++i) line[i] = ByteSample(line[i], maxval);
        });
      return ReadWideRGB(in, bitmap, maxval, native, rows);
  }
}

// The fewest bytes the pixels can take: a character per P1 pixel, a digit and a separator per
// plain sample (the last needs none), whole rows for the binary forms. -1 when no stream
// could hold them.
int64_t LeastDataBytes(const PXMHeader& header) {
  const int64_t pixels = header.Width * header.Height;  // both below 2^31
  switch (header.Magic) {
    case 1: return pixels;
    case 2: return 2 * pixels - 1;
    case 3: return pixels > std::numeric_limits<int64_t>::max() / 6 ? -1 : 6 * pixels - 1;
    case 4: return CalcImageByteSize((header.Width + 7) / 8, header.Height);
    case 5: return CalcImageByteSize(header.Width * (header.Maxval > 255 ? 2 : 1), header.Height);
    default: return CalcImageByteSize(header.Width * (header.Maxval > 255 ? 6 : 3), header.Height);
  }
}

bool ReadPXM(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
             TPVProgressRecord& progress, bool paramsOnly) {
  if (stream == nullptr) return false;
  params.PXM_Comments.clear();
  const int64_t start = stream->GetPosition();
  TPVBufferedReadStream buffered(stream, kReadAheadBytes, true);
  TPVByteReader in(&buffered);
  const PXMHeader header = ReadHeader(in, params);
  if (header.Magic == 0) return false;
  constexpr int64_t kMostSide = std::numeric_limits<int32_t>::max();
  if (header.Width < 1 || header.Height < 1 || header.Width > kMostSide ||
      header.Height > kMostSide)
    return false;
  // Samples are scaled by the largest value: 0 would divide by nothing.
  if (header.HasMaxval() && header.Maxval < 1) return false;

  params.ColorMap.reset();
  params.ColorMapCount = 0;
  params.Width = params.OriginalWidth = static_cast<int32_t>(header.Width);
  params.Height = params.OriginalHeight = static_cast<int32_t>(header.Height);
  params.SetDpiX(DefaultDpiX);
  params.SetDpiY(DefaultDpiY);
  const bool oneBit = header.Magic == 1 || header.Magic == 4;
  const bool color = header.Magic == 3 || header.Magic == 6;
  // Two-byte samples have no room for more than 16 bits.
  if ((header.Magic == 5 || header.Magic == 6) && header.Maxval > 65535) return false;
  params.BitsPerSample = oneBit ? 1 : header.Magic == 6 && header.Maxval > 255 ? 16 : 8;
  params.SamplesPerPixel = color ? 3 : 1;
  if (paramsOnly) {
    stream->SetPosition(start + in.Position());
    return true;
  }

  const bool binary = header.Magic >= 4;
  // Binary rows come straight from the stream, after the header's bytes.
  stream->SetPosition(start + in.Position());
  TPVByteReader data(stream);
  TPVByteReader& source = binary ? data : in;
  const int64_t least = LeastDataBytes(header);
  if (least < 0 || least > source.Left()) return false;

  const bool native = header.Magic == 6 && header.Maxval > 255 && params.NativePixelFormat;
  const TPVPixelFormat format = oneBit ? pv1g : native ? pvRGB48 : pv24RGB;
  const auto width = static_cast<int32_t>(header.Width);
  const auto height = static_cast<int32_t>(header.Height);
  if (!bitmap.Allocate(width, height, format) || bitmap.Width != width) return false;

  TPVDataAccessScope access(bitmap, pvdWrite);
  RowProgress rows(progress, height);
  bool complete = false;
  switch (header.Magic) {
    case 1: complete = ReadPlainBits(in, bitmap, rows); break;
    case 2:
    case 3: complete = ReadPlainSamples(in, bitmap, header.Maxval, color, rows); break;
    default: complete = ReadBinary(data, bitmap, header, native, rows); break;
  }
  if (!binary) stream->SetPosition(start + in.Position());
  return complete;
}

}  // namespace

void ReadPXMStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, bool ParamsOnly) {
  RunInReaderBoundary(Progress,
                      [&] { return ReadPXM(Stream, Bitmap, Params, Progress, ParamsOnly); });
}

}  // namespace calmora

// ReadTIFFStream over every layout of the row conversion table (photometric, samples, bits,
// YCbCr subsampling, extra samples) and some beside it, in strips, tiles and planes, each
// compression the row decoder handles, each predictor and both byte orders, from buffers of
// exactly the file's size: no read or write outside them (under the address sanitizer), and
// where the table takes the layout, the same pixels as the image stored plainly.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/imaging/codecs/tiff/tiff_test_files.h"

namespace calmora::test {
namespace {

using namespace tiff;

struct SampleLayout {
  const char* Name;
  uint16_t Photometric;
  int32_t Samples, Bits;
  int32_t SubsamplingH = 0, SubsamplingV = 0;  // 0: tag absent
  std::vector<uint32_t> ExtraSamples = {};
  bool Listed = true;  // the conversion table stores it
};

const SampleLayout kLayouts[] = {
    {"rgb8", 2, 3, 8},
    {"rgba8", 2, 4, 8, 0, 0, {2}},
    {"rgb8_plus_unmarked", 2, 4, 8},
    {"rgb8_associated_and_other", 2, 5, 8, 0, 0, {1, 0}},
    {"rgb16", 2, 3, 16},
    {"rgba16", 2, 4, 16, 0, 0, {2}},
    {"rgb555", 2, 1, 16},
    {"palette_alpha8", 3, 2, 8},
    {"palette1", 3, 1, 1},
    {"palette2", 3, 1, 2},
    {"palette4", 3, 1, 4},
    {"palette8", 3, 1, 8},
    {"grey2", 1, 1, 2},
    {"grey4", 1, 1, 4},
    {"grey7", 1, 1, 7},
    {"grey8", 1, 1, 8},
    {"white_is_zero8", 0, 1, 8},
    {"grey_alpha8", 1, 2, 8},
    {"grey16", 1, 1, 16},
    {"white_is_zero16", 0, 1, 16},
    {"bilevel", 1, 1, 1},
    {"bilevel_white_is_zero", 0, 1, 1},
    {"cmyk8", 5, 4, 8},
    {"cmyk8_plus_one", 5, 5, 8},
    {"cmyk16", 5, 4, 16},
    {"cielab8", 8, 3, 8},
    {"ycbcr_2x1", 6, 3, 8, 2, 1},
    {"ycbcr_1x1", 6, 3, 8, 1, 1, {}, false},
    {"ycbcr_2x2", 6, 3, 8, 2, 2, {}, false},
    {"ycbcr_4x2", 6, 3, 8, 4, 2, {}, false},
    {"ycbcr_default", 6, 3, 8, 0, 0, {}, false},
    {"ycbcr_2x1_16", 6, 3, 16, 2, 1, {}, false},
    {"grey3", 1, 1, 3, 0, 0, {}, false},
    {"grey5", 1, 1, 5, 0, 0, {}, false},
    {"grey6", 1, 1, 6, 0, 0, {}, false},
    {"rgb4", 2, 3, 4, 0, 0, {}, false},
    {"rgb8_two_samples", 2, 2, 8, 0, 0, {}, false},
    {"cielab16", 8, 3, 16, 0, 0, {}, false},
};

enum class Chunking { Strips, Tiles, Planes };

const uint16_t kCompressions[] = {kCompressionNone, kCompressionLZW, kCompressionDeflate,
                                  kCompressionDeflateOld, kCompressionPackBits};

// Stored pairs of pixels (Y0 Y1 Cb Cr) instead of whole pixels of every sample.
bool Paired(const SampleLayout& l) {
  return l.Photometric == 6 && l.SubsamplingH == 2 && l.SubsamplingV == 1 && l.Bits == 8;
}

// Bytes of a stored row of Width pixels: every sample, or one plane's; pairs of YCbCr pixels
// in four bytes. Other subsamplings are stored as if whole pixels (the reader refuses them).
int64_t RowBytes(const SampleLayout& l, int32_t width, bool onePlane) {
  if (Paired(l) && !onePlane) return 4 * ((width + 1) / 2);
  return (int64_t{onePlane ? 1 : l.Samples} * width * l.Bits + 7) / 8;
}

// Byte at which the pixel of column X starts in a stored row (columns on byte boundaries).
int64_t ColumnByte(const SampleLayout& l, int32_t x) {
  return Paired(l) ? 2 * int64_t{x} : int64_t{x} * l.Samples * l.Bits / 8;
}

// Whether the reader sums differences for these samples (the rest are left as decoded).
bool PredictorUndone(int32_t bits, int32_t samples) {
  return bits == 8 || (bits == 16 && (samples == 1 || samples == 3));
}

// Turns a stored row into horizontal differences, Samples apart, as a writer would.
void Difference(std::string& row, int32_t bits, int32_t samples, bool little) {
  if (bits == 8) {
    for (size_t i = row.size(); i-- > size_t(samples);)
      row[i] = static_cast<char>(row[i] - row[i - samples]);
    return;
  }
  const auto word = [&](size_t i) {
    const auto a = static_cast<uint8_t>(row[2 * i]), b = static_cast<uint8_t>(row[2 * i + 1]);
    return static_cast<uint16_t>(little ? a | b << 8 : a << 8 | b);
  };
  for (size_t i = row.size() / 2; i-- > size_t(samples);) {
    const auto d = static_cast<uint16_t>(word(i) - word(i - samples));
    row[2 * i] = static_cast<char>(little ? d & 0xFF : d >> 8);
    row[2 * i + 1] = static_cast<char>(little ? d >> 8 : d & 0xFF);
  }
}

// Sample Index of a row, Bits bits wide, most significant bit first.
uint32_t GetSample(const std::string& row, int64_t index, int32_t bits) {
  uint32_t value = 0;
  for (int32_t b = 0; b < bits; ++b) {
    const int64_t bit = index * bits + b;
    value = value << 1 | (static_cast<uint8_t>(row[bit / 8]) >> (7 - bit % 8) & 1);
  }
  return value;
}

void PutSample(std::string& row, int64_t index, int32_t bits, uint32_t value) {
  for (int32_t b = 0; b < bits; ++b) {
    const int64_t bit = index * bits + b;
    const auto mask = static_cast<char>(1 << (7 - bit % 8));
    if (value >> (bits - 1 - b) & 1) row[bit / 8] |= mask;
    else row[bit / 8] &= static_cast<char>(~mask);
  }
}

// One chunk (strip, tile or plane strip) of Rows rows of RowLength bytes, compressed.
std::string Compressed(const std::string& rows, int64_t rowLength, uint16_t compression) {
  TMemoryStream stream;
  switch (compression) {
    case kCompressionLZW: return LZWCoded(rows);
    case kCompressionDeflate:
    case kCompressionDeflateOld: return Deflated(rows);
    case kCompressionPackBits: {
      bool failed = false;
      for (size_t at = 0; at < rows.size(); at += size_t(rowLength))
        PackBitsEncodeRow(reinterpret_cast<const uint8_t*>(rows.data()) + at,
                          static_cast<int32_t>(rowLength), &stream, failed);
      break;
    }
    default: return rows;
  }
  return std::string(static_cast<const char*>(stream.GetMemory()), size_t(stream.GetSize()));
}

struct Sweep {
  const SampleLayout& Layout;
  Chunking Chunks;
  uint16_t Compression;
  uint16_t Predictor;
  bool Little;
};

constexpr int32_t kWidth = 20, kHeight = 18, kTile = 16, kRowsPerStrip = 7;

// The image's stored rows (chunky), the same for every file of a layout.
std::vector<std::string> ImageRows(const SampleLayout& l) {
  std::vector<std::string> rows;
  uint32_t seed = 12345;
  for (int32_t y = 0; y < kHeight; ++y) {
    std::string row(size_t(RowBytes(l, kWidth, false)), '\0');
    for (char& c : row) {
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>(seed >> 16);
    }
    rows.push_back(row);
  }
  return rows;
}

// The chunk's rows: columns [x0, x0 + width) of rows [y0, y0 + count), one plane or every
// sample, zero past the image; differenced when the reader is to sum them.
std::string ChunkRows(const Sweep& s, const std::vector<std::string>& image, int32_t x0,
                      int32_t width, int32_t y0, int32_t count, int32_t plane) {
  const SampleLayout& l = s.Layout;
  const bool onePlane = plane >= 0;
  const int64_t length = RowBytes(l, width, onePlane);
  const bool difference = s.Predictor == 2 && s.Compression != kCompressionNone &&
                          s.Compression != kCompressionPackBits &&
                          PredictorUndone(l.Bits, onePlane ? 1 : l.Samples);
  std::string out;
  for (int32_t y = y0; y < y0 + count; ++y) {
    std::string row(size_t(length), '\0');
    if (y < kHeight) {
      const std::string& source = image[size_t(y)];
      const int32_t columns = std::min(width, kWidth - x0);
      if (onePlane) {
        for (int32_t x = 0; x < columns; ++x)
          PutSample(row, x, l.Bits, GetSample(source, int64_t{x0 + x} * l.Samples + plane, l.Bits));
      } else {
        const int64_t from = ColumnByte(l, x0);
        const int64_t bytes = std::min<int64_t>(length, int64_t(source.size()) - from);
        std::memcpy(row.data(), source.data() + from, size_t(bytes));
      }
    }
    if (difference) Difference(row, l.Bits, onePlane ? 1 : l.Samples, s.Little);
    out += row;
  }
  return Compressed(out, length, s.Compression);
}

// The tags that tell what the samples are, beyond those of TIFFBuilder::Image.
void DescribeSamples(TIFFBuilder& b, TIFFDirectory& d, const SampleLayout& l) {
  if (l.SubsamplingH > 0)
    b.Shorts(d, kTagYCbCrSubsampling, {uint32_t(l.SubsamplingH), uint32_t(l.SubsamplingV)});
  if (!l.ExtraSamples.empty()) b.Shorts(d, kTagExtraSamples, l.ExtraSamples);
  if (l.Photometric == 3) {
    std::vector<uint32_t> map;
    for (int32_t i = 0; i < 3 << l.Bits; ++i) map.push_back(uint32_t(i * 7919) & 0xFFFF);
    b.Shorts(d, kTagColorMap, map);
  }
}

std::string BuildFile(const Sweep& s, const std::vector<std::string>& image) {
  const SampleLayout& l = s.Layout;
  TIFFBuilder b(s.Little);
  std::vector<std::string> chunks;
  if (s.Chunks == Chunking::Tiles) {
    for (int32_t y = 0; y < kHeight; y += kTile)
      for (int32_t x = 0; x < kWidth; x += kTile)
        chunks.push_back(ChunkRows(s, image, x, kTile, y, kTile, -1));
  } else {
    const int32_t planes = s.Chunks == Chunking::Planes ? l.Samples : 1;
    for (int32_t g = 0; g < planes; ++g)
      for (int32_t y = 0; y < kHeight; y += kRowsPerStrip)
        chunks.push_back(ChunkRows(s, image, 0, kWidth, y, std::min(kRowsPerStrip, kHeight - y),
                                   s.Chunks == Chunking::Planes ? g : -1));
  }
  TIFFDirectory& d = b.Image(kWidth, kHeight, l.Bits, l.Samples, l.Photometric, chunks,
                             kRowsPerStrip);
  if (s.Chunks == Chunking::Tiles) {
    d.Fields.erase(kTagRowsPerStrip);
    d.Tiled = true;
    b.Longs(d, kTagTileWidth, {kTile});
    b.Longs(d, kTagTileLength, {kTile});
  }
  if (s.Chunks == Chunking::Planes) b.Shorts(d, kTagPlanarConfig, {2});
  b.Shorts(d, kTagCompression, {s.Compression});
  b.Shorts(d, kTagPredictor, {s.Predictor});
  DescribeSamples(b, d, l);
  return b.Build();
}

// The uncompressed chunky file of the same image in one strip.
std::string PlainFile(const SampleLayout& l, const std::vector<std::string>& image, bool little) {
  TIFFBuilder b(little);
  std::string rows;
  for (const std::string& row : image) rows += row;
  TIFFDirectory& d = b.Image(kWidth, kHeight, l.Bits, l.Samples, l.Photometric, {rows}, kHeight);
  DescribeSamples(b, d, l);
  return b.Build();
}

struct Loaded {
  TIOParamsVals Params{nullptr};
  TPVBitmap Bitmap;
  TIFFReadResult Result;
};

// Read from a heap block of exactly the file's size, so any byte read past it is reported.
std::unique_ptr<Loaded> Load(const std::string& file, bool native) {
  auto loaded = std::make_unique<Loaded>();
  loaded->Params.NativePixelFormat = native;
  const auto exact = std::make_unique<uint8_t[]>(file.size());
  std::memcpy(exact.get(), file.data(), file.size());
  TPVMemStream stream(exact.get(), static_cast<int64_t>(file.size()));
  loaded->Result = ReadTIFFFromStream(stream, loaded->Bitmap, loaded->Params);
  return loaded;
}

bool Tileable(TPVPixelFormat format) {
  return format == pv24RGB || format == pv1g || format == pv8g || format == pv8p ||
         format == pv16g;
}

// What differs between two reads, or empty.
std::string Mismatch(const Loaded& a, const Loaded& b) {
  if (a.Bitmap.GetPixelFormat() != b.Bitmap.GetPixelFormat()) return "pixel format";
  if (a.Bitmap.GetWidth() != b.Bitmap.GetWidth() || a.Bitmap.GetHeight() != b.Bitmap.GetHeight())
    return "size";
  for (int32_t y = 0; y < a.Bitmap.GetHeight(); ++y) {
    for (int32_t x = 0; x < a.Bitmap.GetWidth(); ++x)
      if (!(a.Bitmap.GetPixelAsRGB(x, y) == b.Bitmap.GetPixelAsRGB(x, y)))
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
    const int32_t bits = a.Bitmap.GetBitCount();
    if (bits >= 8 && std::memcmp(a.Bitmap.GetScanline(y), b.Bitmap.GetScanline(y),
                                 size_t(a.Bitmap.GetWidth()) * bits / 8) != 0)
      return "row " + std::to_string(y);
  }
  const bool maskA = a.Result.Mask && a.Result.Mask->Width > 0;
  const bool maskB = b.Result.Mask && b.Result.Mask->Width > 0;
  if (maskA != maskB) return "mask present";
  if (maskA)
    for (int32_t y = 0; y < a.Bitmap.GetHeight(); ++y)
      for (int32_t x = 0; x < a.Bitmap.GetWidth(); ++x)
        if (a.Result.Mask->GetPixel(x, y) != b.Result.Mask->GetPixel(x, y))
          return "alpha " + std::to_string(x) + "," + std::to_string(y);
  return {};
}

class TIFFLayoutSweep : public ::testing::TestWithParam<SampleLayout> {};

TEST_P(TIFFLayoutSweep, StaysInItsBuffersAndMatchesThePlainImage) {
  const SampleLayout& l = GetParam();
  const std::vector<std::string> image = ImageRows(l);
  for (const bool little : {true, false}) {
    for (const bool native : {false, true}) {
      const auto plain = Load(PlainFile(l, image, little), native);
      if (l.Listed) {
        ASSERT_FALSE(plain->Result.Aborting) << (little ? "II" : "MM");
      }
      const TPVPixelFormat format = plain->Bitmap.GetPixelFormat();
      for (const Chunking chunks : {Chunking::Strips, Chunking::Tiles, Chunking::Planes}) {
        if (chunks == Chunking::Planes && (l.Samples == 1 || Paired(l))) continue;
        for (const uint16_t compression : kCompressions)
          for (const uint16_t predictor : {1, 2, 3}) {
            const Sweep s{l, chunks, compression, predictor, little};
            const auto read = Load(BuildFile(s, image), native);
            const std::string what = std::string(little ? "II" : "MM") +
                                     (native ? " native" : "") + " chunks " +
                                     std::to_string(int(chunks)) + " compression " +
                                     std::to_string(compression) + " predictor " +
                                     std::to_string(predictor);
            if (!l.Listed || plain->Result.Aborting) continue;
            const bool planarTaken =
                l.Bits == 8 && ((l.Photometric == 2 && l.Samples == 3) ||
                                (l.Photometric == 5 && l.Samples >= 4));
            const bool taken = chunks == Chunking::Strips ||
                               (chunks == Chunking::Tiles && Tileable(format)) ||
                               (chunks == Chunking::Planes && planarTaken);
            const bool summed =
                PredictorUndone(l.Bits, chunks == Chunking::Planes ? 1 : l.Samples);
            if (!taken) continue;
            EXPECT_FALSE(read->Result.Aborting) << what;
            if (predictor == 2 && !summed) continue;  // left as decoded: not the plain image
            EXPECT_EQ(Mismatch(*read, *plain), "") << what;
          }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TIFFLayoutSweep, ::testing::ValuesIn(kLayouts),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

}  // namespace
}  // namespace calmora::test

// ReadTIFFStream on 16-bit samples stored as horizontal differences, in both byte orders (the
// words are added as the file holds them, before any swap), against a model and against files
// of tiffcp; and LZW strips whose data end exactly where the file ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/imaging/codecs/tiff/tiff_test_files.h"

namespace calmora::test {
namespace {

using namespace tiff;

// Word i of a picture's samples, in a pattern whose neighbours differ by more than 255 and
// wrap past 65535, so a byte-wise sum or a swap before the sum shows.
uint16_t SampleWord(int32_t i) { return static_cast<uint16_t>(i * 40503u + (i * i) * 977u); }

std::string Word(uint16_t v, bool little) {
  return little ? std::string{char(v & 0xFF), char(v >> 8)}
                : std::string{char(v >> 8), char(v & 0xFF)};
}

struct Layout {
  const char* Name;
  int32_t Samples;     // 1: grey, 3: RGB
  uint16_t Compression;
};

const Layout kLayouts[] = {
    {"grey Deflate", 1, kCompressionDeflate},
    {"grey old Deflate", 1, kCompressionDeflateOld},
    {"grey LZW", 1, kCompressionLZW},
    {"RGB Deflate", 3, kCompressionDeflate},
    {"RGB LZW", 3, kCompressionLZW},
};

// Rows of differences made by the model: each word minus the word Samples before it, modulo
// 65536, written in the file's order. The native read gives the words back.
TEST(TIFFPredictor, SixteenBitDifferencesAreAddedAsFileWordsInBothOrders) {
  const int32_t width = 9, height = 4;
  for (const Layout& layout : kLayouts) {
    for (const bool little : {true, false}) {
      const std::string what = std::string(layout.Name) + (little ? " II" : " MM");
      const int32_t perRow = width * layout.Samples;
      std::string differences;
      for (int32_t y = 0; y < height; ++y)
        for (int32_t i = 0; i < perRow; ++i) {
          const uint16_t word = SampleWord(y * perRow + i);
          const uint16_t left = i >= layout.Samples ? SampleWord(y * perRow + i - layout.Samples) : 0;
          differences += Word(static_cast<uint16_t>(word - left), little);
        }
      const std::string strip = layout.Compression == kCompressionLZW ? LZWCoded(differences)
                                                                      : Deflated(differences);
      TIFFBuilder b(little);
      TIFFDirectory& d =
          b.Image(width, height, 16, layout.Samples, layout.Samples == 1 ? 1 : 2, {strip}, height);
      b.Shorts(d, kTagCompression, {layout.Compression});
      b.Shorts(d, kTagPredictor, {2});
      TIOParamsVals params(nullptr);
      params.NativePixelFormat = true;
      TPVBitmap bitmap;
      ASSERT_FALSE(ReadTIFFBytes(b.Build(), bitmap, params).Aborting) << what;
      ASSERT_EQ(bitmap.GetPixelFormat(), layout.Samples == 1 ? pv16g : pvRGB48) << what;
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          const int32_t i = y * perRow + x * layout.Samples;
          if (layout.Samples == 1) {
            ASSERT_EQ(bitmap.GetPixel16(x, y), SampleWord(i)) << what << " at " << x << "," << y;
          } else {
            const TPVRGB48 p = bitmap.GetPixel48(x, y);
            ASSERT_EQ(p.r, SampleWord(i)) << what << " at " << x << "," << y;
            ASSERT_EQ(p.g, SampleWord(i + 1)) << what << " at " << x << "," << y;
            ASSERT_EQ(p.b, SampleWord(i + 2)) << what << " at " << x << "," << y;
          }
        }
    }
  }
}

// tiffcp's differenced files in both byte orders read as the uncompressed file does.
TEST(TIFFPredictor, TiffcpFilesInBothByteOrdersReadAsTheUncompressedFile) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("tiffcp");
  ScratchFolder folder("tiff-predictor16");
  const std::string in = folder.File("in.ppm"), plain = folder.File("plain.tif");
  ASSERT_TRUE(WriteFileBytes(in, PatternPPM(37, 21)));
  for (const char* type : {"-colorspace Gray", ""}) {
    ASSERT_EQ(RunTool("convert " + in + " " + type +
                      " -evaluate multiply 0.9 -depth 16 -compress None " + plain)
                  .Status,
              0);
    TIOParamsVals plainParams(nullptr);
    plainParams.NativePixelFormat = true;
    TPVBitmap expected;
    ASSERT_FALSE(ReadTIFFBytes(ReadFileBytes(plain), expected, plainParams).Aborting);
    ASSERT_TRUE(expected.GetPixelFormat() == pv16g || expected.GetPixelFormat() == pvRGB48);
    const int32_t rowBytes = 37 * (expected.GetPixelFormat() == pv16g ? 2 : 6);
    for (const char* options : {"-B -c lzw:2", "-B -c zip:2", "-L -c lzw:2", "-L -c zip:2"}) {
      const std::string file = folder.File("coded.tif");
      ASSERT_EQ(RunTool(std::string("tiffcp ") + options + " " + plain + " " + file).Status, 0);
      TIOParamsVals params(nullptr);
      params.NativePixelFormat = true;
      TPVBitmap bitmap;
      const std::string bytes = ReadFileBytes(file);
      ASSERT_EQ(bytes.substr(0, 2), options[1] == 'B' ? "MM" : "II");
      ASSERT_FALSE(ReadTIFFBytes(bytes, bitmap, params).Aborting) << options;
      ASSERT_EQ(bitmap.GetPixelFormat(), expected.GetPixelFormat()) << options;
      for (int32_t y = 0; y < 21; ++y)
        ASSERT_EQ(std::memcmp(bitmap.GetScanline(y), expected.GetScanline(y), rowBytes), 0)
            << type << " " << options << " row " << y;
    }
  }
}

// Rows of pairs of pixels stored as Y0 Y1 Cb Cr, two bytes a pixel: the differences run three
// bytes (the samples of a pixel) apart over the bytes the row really holds, as libtiff reads
// them, and the sums never leave the row. Width 64 gives rows of 128 bytes, 48 rows of 96 (a
// whole number of steps, which libtiff also reads), 5 rows of 12 with half a pair at the end.
TEST(TIFFPredictor, YCbCrPairsAreSummedOverTheBytesTheirRowsHold) {
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  CALMORA_REQUIRE_TOOL("convert");
  ScratchFolder folder("tiff-predictor-ycbcr");
  const int32_t height = 6;
  for (const int32_t width : {64, 48, 5}) {
    const int32_t rowBytes = 4 * ((width + 1) / 2);
    std::string plain, differences;
    for (int32_t y = 0; y < height; ++y) {
      std::string row;
      for (int32_t pair = 0; pair < rowBytes / 4; ++pair) {
        row += static_cast<char>(40 + pair * 5 + y * 3);
        row += static_cast<char>(43 + pair * 5 + y * 3);
        row += static_cast<char>(90 + pair * 2);
        row += static_cast<char>(170 - pair * 2 - y);
      }
      plain += row;
      for (int32_t i = 0; i < rowBytes; ++i)
        differences += static_cast<char>(i < 3 ? row[i] : row[i] - row[i - 3]);
    }
    const auto file = [&](const std::string& strip, uint16_t compression, uint16_t predictor) {
      TIFFBuilder b;
      TIFFDirectory& d = b.Image(width, height, 8, 3, 6, {strip}, height);
      b.Shorts(d, kTagYCbCrSubsampling, {2, 1});
      b.Shorts(d, kTagCompression, {compression});
      b.Shorts(d, kTagPredictor, {predictor});
      return b.Build();
    };
    TIOParamsVals plainParams(nullptr);
    TPVBitmap expected;
    ASSERT_FALSE(ReadTIFFBytes(file(plain, kCompressionNone, 1), expected, plainParams).Aborting);
    for (const uint16_t compression :
         {kCompressionDeflate, kCompressionDeflateOld, kCompressionLZW}) {
      const std::string what = std::to_string(width) + " wide, compression " +
                               std::to_string(compression);
      const std::string strip = compression == kCompressionLZW ? LZWCoded(differences)
                                                                : Deflated(differences);
      const std::string bytes = file(strip, compression, 2);
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      ASSERT_FALSE(ReadTIFFBytes(bytes, bitmap, params).Aborting) << what;
      for (int32_t y = 0; y < height; ++y)
        ASSERT_EQ(std::memcmp(bitmap.GetScanline(y), expected.GetScanline(y), size_t(width) * 3), 0)
            << what << " row " << y;
      if (rowBytes % 3 != 0) continue;  // libtiff refuses such rows
      const std::string path = folder.File("ycbcr.tif");
      ASSERT_TRUE(WriteFileBytes(path, bytes));
      const std::string reference = ReferenceRGBA(path);
      ASSERT_EQ(reference.size(), size_t(width) * height * 4) << what;
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          const TPVRGB p = bitmap.GetPixel24(x, y);
          const uint8_t* r = reinterpret_cast<const uint8_t*>(reference.data()) + (y * width + x) * 4;
          ASSERT_LE(std::abs(p.r - r[0]) + std::abs(p.g - r[1]) + std::abs(p.b - r[2]), 6)
              << what << " at " << x << "," << y;
        }
    }
  }
}

// An LZW strip placed last, its data ending with the file's last byte, read from a buffer of
// exactly the file's size: the decoder's look-ahead stays in the strip buffer's spare bytes.
// A byte count past the end is cut to the bytes there.
TEST(TIFFLZWStrips, DataEndingAtTheFilesEndDecode) {
  const int32_t width = 23, height = 5;
  std::string pixels;
  for (int32_t i = 0; i < width * height; ++i) pixels += static_cast<char>((i * 7) % 13 + (i % 5) * 40);
  const std::string strip = LZWCoded(pixels);
  for (const bool little : {true, false}) {
    for (const uint32_t extraCount : {0u, 100u}) {
      // Directory first, then the strip at the end; the offset and count are the builder's
      // entries, rewritten to point there.
      TIFFBuilder b(little);
      TIFFDirectory& d = b.Image(width, height, 8, 1, 1, {}, height);
      b.Shorts(d, kTagCompression, {kCompressionLZW});
      b.Longs(d, kTagStripOffsets, {0});
      b.Longs(d, kTagStripByteCounts, {0});
      std::string file = b.Build();
      const uint32_t at = static_cast<uint32_t>(file.size());
      b.Longs(d, kTagStripOffsets, {at});
      b.Longs(d, kTagStripByteCounts, {static_cast<uint32_t>(strip.size()) + extraCount});
      file = b.Build();
      ASSERT_EQ(file.size(), at);
      file += strip;
      const std::vector<uint8_t> exact(file.begin(), file.end());
      TPVMemStream stream(exact.data(), static_cast<int64_t>(exact.size()));
      TIOParamsVals params(nullptr);
      params.NativePixelFormat = true;
      TPVBitmap bitmap;
      ASSERT_FALSE(ReadTIFFFromStream(stream, bitmap, params).Aborting) << extraCount;
      ASSERT_EQ(bitmap.GetPixelFormat(), pv8g);
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
          ASSERT_EQ(bitmap.GetPixel8(x, y), uint8_t(pixels[y * width + x]))
              << (little ? "II " : "MM ") << extraCount << " at " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace calmora::test

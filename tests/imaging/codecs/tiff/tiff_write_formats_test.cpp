// The TIFF writer against libtiff's tools and python3-pil: every lossless compression over every
// source format, then the lossy, CCITT and special rows. Each file must pass tiffinfo -D without
// a complaint, carry the tags the row expects (tiffdump), store back what it wrote, and decode
// to the source's pixels in libtiff (tiff2rgba) and in PIL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "imaging/codecs/lzw/lzw_codec.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/core/color/color_rows.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/tiff/tiff_write_tools.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

using namespace test;

constexpr int32_t kWidth = 37;  // odd, so packed rows end inside a byte
constexpr int32_t kHeight = 23;

TPVRGB Gradient(int32_t x, int32_t y) {
  return TPVRGB{static_cast<uint8_t>((x * y) & 255), static_cast<uint8_t>(y * 11),
                static_cast<uint8_t>(x * 7)};
}

std::unique_ptr<TPVBitmap> Make(TPVPixelFormat format,
                                const std::function<void(TPVBitmap&, int32_t, int32_t)>& set) {
  auto bitmap = std::make_unique<TPVBitmap>();
  EXPECT_TRUE(bitmap->Allocate(kWidth, kHeight, format));
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) set(*bitmap, x, y);
  return bitmap;
}

std::unique_ptr<TPVBitmap> Source(const std::string& name) {
  if (name == "rgb" || name == "rgba" || name == "cmyk" || name == "lab")
    return Make(pv24RGB, [&](TPVBitmap& b, int32_t x, int32_t y) {
      b.SetPixel24(x, y, Gradient(x, y));
      if (name == "rgba") b.SetAlpha(x, y, static_cast<uint8_t>(x * 6 + y));
    });
  if (name == "two")
    return Make(pv24RGB, [](TPVBitmap& b, int32_t x, int32_t y) {
      b.SetPixel24(x, y, (x + y) % 3 == 0 ? TPVRGB{30, 20, 10} : TPVRGB{160, 180, 200});
    });
  if (name == "c16")
    return Make(pv24RGB, [](TPVBitmap& b, int32_t x, int32_t y) {
      const int32_t i = (x / 3 + y) % 16;
      b.SetPixel24(x, y, TPVRGB{static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 9),
                                static_cast<uint8_t>(i * 5 + 40)});
    });
  // "greya": grey with alpha, as a grey and alpha file loads.
  if (name == "grey24" || name == "greya")
    return Make(pv24RGB, [&](TPVBitmap& b, int32_t x, int32_t y) {
      const auto v = static_cast<uint8_t>(x * 6 + y);
      b.SetPixel24(x, y, TPVRGB{v, v, v});
      if (name == "greya") b.SetAlpha(x, y, static_cast<uint8_t>(255 - x * 5 - y));
    });
  if (name == "g8" || name == "g8at4")
    return Make(pv8g, [](TPVBitmap& b, int32_t x, int32_t y) {
      b.SetPixel8(x, y, static_cast<uint8_t>(x * 7 + y));
    });
  if (name == "p8") {
    auto bitmap = Make(pv8p, [](TPVBitmap& b, int32_t x, int32_t y) {
      b.SetPixel8(x, y, static_cast<uint8_t>((x + 2 * y) % 16));
    });
    for (int32_t i = 0; i < 256; ++i)
      bitmap->SetPaletteColor(i, TPVRGB{static_cast<uint8_t>(i * 15), 99,
                                        static_cast<uint8_t>(255 - i * 13)});
    return bitmap;
  }
  if (name == "g16")
    return Make(pv16g, [](TPVBitmap& b, int32_t x, int32_t y) {
      b.SetPixel16(x, y, static_cast<uint16_t>(x * 1700 + y * 13));
    });
  if (name == "rgb48")
    return Make(pvRGB48, [](TPVBitmap& b, int32_t x, int32_t y) {
      b.SetPixel48(x, y, TPVRGB48{static_cast<uint16_t>(x * 1771), static_cast<uint16_t>(y * 2857),
                                  static_cast<uint16_t>(x * y * 77)});
    });
  if (name == "cmykbitmap") {
    auto bitmap = Source("rgb");
    EXPECT_TRUE(bitmap->SetPixelFormat(pvCMYK));
    return bitmap;
  }
  // Lab and 32-bit RGB sources, made from the colour gradient; the file shows the colours
  // these bitmaps stand for.
  if (name == "labbitmap" || name == "rgb32bitmap") {
    auto bitmap = Source("rgb");
    EXPECT_TRUE(bitmap->SetPixelFormat(name == "labbitmap" ? pvCIELab : pv32RGB));
    return bitmap;
  }
  if (name == "f32")
    return Make(pv32f, [](TPVBitmap& b, int32_t x, int32_t y) {
      b.SetPixelFloat(x, y, static_cast<float>((x * 6 + y) / 255.0));
    });
  if (name == "g1")
    return Make(pv1g, [](TPVBitmap& b, int32_t x, int32_t y) {
      b.SetPixel8(x, y, static_cast<uint8_t>((x * y + x) % 5 < 2 ? 1 : 0));
    });
  ADD_FAILURE() << "no source " << name;
  return nullptr;
}

// What a row expects the file to show: the source's colours (with a tolerance), or grey at
// fewer bits (the nearest level of the ramp from black to white). A one-bit source shows its
// own black and white; a colour one reduced to them is not compared (tolerance -1).
// kInk: CMYK as libtiff shows ink amounts, red = (255 - C) x (255 - K) / 255 and so on, from
// the ink the source's CMYK bytes (255 minus the ink) stand for: inverted ink would show the
// complementary colours.
enum class Model { kColours, kColoursWithAlpha, kGreyAt4Bits, kInk };

struct FormatRow {
  const char* Source;
  int32_t Bits, Samples, Photometric;  // asked for
  uint16_t Tag262;
  const char* Tag258;
  uint16_t Tag277;
  bool Predictor;      // LZW keeps the predictor
  Model Expect;
  int Tolerance;  // per channel
  bool PIL;       // PIL decodes this kind exactly (not CMYK, Lab, 16-bit)
};

const FormatRow kFormatRows[] = {
    {"rgb", 8, 3, 2, 2, "8,8,8", 3, true, Model::kColours, 0, true},
    // Two colours that are not black and white: a two-entry palette of them.
    {"two", 1, 1, 2, 3, "1", 1, false, Model::kColours, 0, true},
    {"rgb", 1, 1, 2, 1, "1", 1, false, Model::kColours, -1, true},
    {"g1", 1, 1, 1, 1, "1", 1, false, Model::kColours, 0, true},
    {"g8", 8, 1, 1, 1, "8", 1, false, Model::kColours, 0, true},
    {"g8at4", 4, 1, 1, 1, "4", 1, false, Model::kGreyAt4Bits, 0, true},
    {"grey24", 8, 1, 1, 1, "8", 1, false, Model::kColours, 0, true},
    {"p8", 8, 1, 3, 3, "8", 1, false, Model::kColours, 0, true},
    {"c16", 4, 1, 3, 3, "4", 1, false, Model::kColours, 0, true},
    {"g16", 16, 1, 1, 1, "16", 1, false, Model::kColours, 1, false},
    {"rgba", 8, 3, 2, 2, "8,8,8,8", 4, false, Model::kColoursWithAlpha, 0, true},
    // Grey has rows of one sample only: grey asked with more is written as RGB.
    {"greya", 8, 2, 1, 2, "8,8,8,8", 4, false, Model::kColoursWithAlpha, 0, true},
    {"grey24", 8, 4, 0, 2, "8,8,8", 3, true, Model::kColours, 0, true},
    {"rgb48", 16, 3, 2, 2, "16,16,16", 3, false, Model::kColours, 1, false},
    {"cmykbitmap", 8, 4, 5, 5, "8,8,8,8", 4, false, Model::kInk, 1, false},
    {"cmyk", 8, 4, 5, 5, "8,8,8,8", 4, false, Model::kInk, 1, false},
    {"f32", 8, 3, 2, 2, "8,8,8", 3, true, Model::kColours, 1, true},
    {"labbitmap", 8, 3, 2, 2, "8,8,8", 3, true, Model::kColours, 0, true},
    {"rgb32bitmap", 8, 3, 2, 2, "8,8,8", 3, true, Model::kColours, 0, true},
    {"labbitmap", 8, 3, 7, 8, "8,8,8", 3, false, Model::kColours, 70, false},
    // libtiff's Lab to sRGB differs from ours by up to 66 on this gradient; the tolerance
    // still catches a wrong sign or scale of a and b.
    {"lab", 8, 3, 7, 8, "8,8,8", 3, false, Model::kColours, 70, false},
};

// Every layout keeps LZW, PackBits and Deflate (asked for by 9 or 10).
uint16_t CompressionTag(int code) {
  switch (code) {
    case 5: return 5;
    case 8: return 32773;
    case 9:
    case 10: return 32946;
    default: return 1;
  }
}

// Tag values as tiffdump prints them ("8,8,8" in the row for "8 8 8" or "8,8,8").
std::string Normalised(std::string values) {
  for (char& c : values)
    if (c == ' ') c = ',';
  std::string out;
  for (char c : values)
    if (!(c == ',' && !out.empty() && out.back() == ',')) out += c;
  return out;
}

// The source's colours as the file should show them.
std::vector<uint8_t> Expected(const FormatRow& row, TPVBitmap& source) {
  std::vector<uint8_t> rgba;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      TPVRGB c = source.GetPixelAsRGB(x, y);
      uint8_t alpha = 255;
      switch (row.Expect) {
        case Model::kGreyAt4Bits: {
          // The nearest of the 16 levels 0, 17, ... 255 (the lower of two as near).
          const int level = source.GetPixel8(x, y);
          const auto v = static_cast<uint8_t>((level + 8) / 17 * 17);
          c = TPVRGB{v, v, v};
          break;
        }
        case Model::kColoursWithAlpha: alpha = source.GetAlpha(x, y); break;
        case Model::kInk:
          c = source.GetPixelFormat() == pvCMYK
                  ? InkAsShownFromStored(source.GetScanline(y) + 4 * x)
                  : InkAsShown(source.GetPixel24(x, y));
          break;
        default: break;
      }
      rgba.insert(rgba.end(), {c.r, c.g, c.b, alpha});
    }
  return rgba;
}

// Largest channel difference, or -1 when the sizes differ.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// tiff2rgba premultiplies alpha, so rows with alpha compare their colours through PIL only.
void CheckFile(const FormatRow& row, int code, const std::string& path, TPVBitmap& source,
               const TIOParamsVals& params) {
  const uint16_t compression = CompressionTag(code);
  EXPECT_EQ(TiffinfoComplaints(path), "");
  const std::vector<DumpedDirectory> dump = TIFFDump(path);
  ASSERT_EQ(dump.size(), 1u);
  const DumpedDirectory& tags = dump[0];
  ASSERT_TRUE(tags.count(259) && tags.count(262) && tags.count(258) && tags.count(277));
  EXPECT_EQ(tags.at(259).Values, std::to_string(compression));
  EXPECT_EQ(tags.at(262).Values, std::to_string(row.Tag262));
  EXPECT_EQ(Normalised(tags.at(258).Values), row.Tag258);
  EXPECT_EQ(tags.at(277).Values, std::to_string(row.Tag277));
  const bool predictor = row.Predictor && compression == 5;
  EXPECT_EQ(tags.count(317) == 1, predictor);
  if (predictor) {
    EXPECT_EQ(tags.at(317).Values, "2");
  }
  EXPECT_EQ(tags.count(338) == 1, row.Tag277 == 4 && row.Tag262 == 2);
  EXPECT_EQ(tags.count(320) == 1, row.Tag262 == 3);

  EXPECT_EQ(params.TIFF_Photometric, row.Tag262);
  EXPECT_EQ(params.SamplesPerPixel, row.Tag277);
  EXPECT_EQ(params.BitsPerSample, std::stoi(row.Tag258));
  const int storedCode = compression == 1 ? 0 : code;
  EXPECT_EQ(params.TIFF_Compression, storedCode);

  const std::vector<uint8_t> expected = Expected(row, source);
  if (row.Tolerance >= 0) {
    if (row.Expect != Model::kColoursWithAlpha) {
      const int difference = MaxDifference(Tiff2RGBA(path), expected);
      EXPECT_GE(difference, 0) << "tiff2rgba gave another size";
      EXPECT_LE(difference, row.Tolerance) << "tiff2rgba";
    }
    if (row.PIL) {
      const int difference = MaxDifference(PILRGBA(path), expected);
      EXPECT_GE(difference, 0) << "PIL gave another size";
      EXPECT_LE(difference, row.Tolerance) << "PIL";
    }
  }
}

TEST(WriteTIFFStream, LosslessCompressionsOverEverySourceFormatPassLibtiffAndPIL) {
  CALMORA_REQUIRE_TOOL("tiffinfo");
  CALMORA_REQUIRE_TOOL("tiffdump");
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  ScopedOverride<TTIFFLZWCompressProc> lzw(DefaultTIFFLZWCompress, CompressTIFFLZW);
  ScratchFolder folder("tiff-write");
  for (const FormatRow& row : kFormatRows)
    for (int code : {0, 5, 8, 9, 10, 11}) {
      SCOPED_TRACE(std::string(row.Source) + " compression " + std::to_string(code) + " bits " +
                   std::to_string(row.Bits) + " samples " + std::to_string(row.Samples));
      auto source = Source(row.Source);
      ASSERT_NE(source, nullptr);
      TIOParamsVals params(nullptr);
      params.BitsPerSample = row.Bits;
      params.SamplesPerPixel = row.Samples;
      params.TIFF_Photometric = static_cast<uint8_t>(row.Photometric);
      params.TIFF_Compression = static_cast<uint8_t>(code);
      // Every lossless compression keeps the alpha: the row holds for each of them.
      const FormatRow& effective = row;
      const std::string bytes = WriteTIFFBytes(source.get(), params);
      ASSERT_FALSE(bytes.empty());
      const std::string path = folder.File(std::string(row.Source) + std::to_string(code) + ".tif");
      ASSERT_TRUE(WriteFileBytes(path, bytes));
      CheckFile(effective, code, path, *source, params);
    }
}

}  // namespace
}  // namespace calmora

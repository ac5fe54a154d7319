// A flat picture stays flat through ResampleBitmap: every pixel format, every filter that keeps
// the format, ordinary ratios both ways and reductions by hundreds and thousands to one, in
// memory and in the temporary file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/proc/resample/resample_kernels.h"
#include "tests/imaging/proc/resample/resample_test_support.h"

namespace calmora::test {
namespace {

// A flat picture of one format: the bytes of its one pixel, and the format and pixel the
// resampled picture must show (a pv1g picture comes back as grey pv24RGB).
struct FlatCase {
  const char* name;
  TPVPixelFormat format;
  std::vector<uint8_t> pixel;
  TPVPixelFormat resultFormat;
  std::vector<uint8_t> resultPixel;
};

std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> bytes;
  for (const uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}

std::vector<uint8_t> FloatBytes(float value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

const std::vector<FlatCase>& FlatCases() {
  static const std::vector<FlatCase> cases = {
      {"pv1g", pv1g, {}, pv24RGB, {255, 255, 255}},
      {"pv8g", pv8g, {137}, pv8g, {137}},
      {"pv24RGB", pv24RGB, {40, 120, 200}, pv24RGB, {40, 120, 200}},
      {"pv8p", pv8p, {3}, pv24RGB, {3, 7, 252}},
      {"pv16g", pv16g, Words({40000}), pv16g, Words({40000})},
      {"pvRGB48", pvRGB48, Words({1000, 30000, 60000}), pvRGB48, Words({1000, 30000, 60000})},
      {"pv32f", pv32f, FloatBytes(0.37f), pv32f, FloatBytes(0.37f)},
      {"pvCMYK", pvCMYK, {10, 200, 30, 90}, pvCMYK, {10, 200, 30, 90}},
      {"pvCIELab", pvCIELab, {60, 0xEC, 35}, pvCIELab, {60, 0xEC, 35}},
      {"pv32RGB", pv32RGB, {40, 120, 200, 77}, pv32RGB, {40, 120, 200, 77}},
  };
  return cases;
}

// A pixel's samples as numbers: bytes, little-endian words for the 16-bit formats, the float
// of pv32f, signed a and b of pvCIELab.
std::vector<double> SamplesOf(TPVPixelFormat format, const uint8_t* pixel) {
  switch (format) {
    case pv16g:
    case pvRGB48: {
      std::vector<double> samples;
      for (int32_t c = 0; c < PixelFormatChannels[format]; ++c)
        samples.push_back(pixel[2 * c] | (pixel[2 * c + 1] << 8));
      return samples;
    }
    case pv32f: {
      float value = 0;
      std::memcpy(&value, pixel, sizeof value);
      return {value * 65535.0};  // in 16-bit levels
    }
    case pvCIELab:
      return {static_cast<double>(pixel[0]), static_cast<double>(static_cast<int8_t>(pixel[1])),
              static_cast<double>(static_cast<int8_t>(pixel[2]))};
    default: {
      std::vector<double> samples;
      for (int32_t c = 0; c < PixelFormatBits[format] / 8; ++c) samples.push_back(pixel[c]);
      return samples;
    }
  }
}

void FillFlat(TPVBitmap& bitmap, const FlatCase& flat) {
  const int32_t bytes = PixelFormatBits[flat.format] / 8;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    uint8_t* row = bitmap.GetScanline(y);
    ASSERT_NE(row, nullptr);
    if (flat.format == pv1g) {
      std::memset(row, 255, static_cast<size_t>((bitmap.GetWidth() + 7) / 8));
      continue;
    }
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
      std::memcpy(row + static_cast<int64_t>(x) * bytes, flat.pixel.data(), flat.pixel.size());
  }
}

// The number of pixels more than one level away from the flat result, and the first of them.
std::string FlatnessErrors(const TPVBitmap& bitmap, const FlatCase& flat) {
  const int32_t bytes = PixelFormatBits[flat.resultFormat] / 8;
  const std::vector<double> wanted = SamplesOf(flat.resultFormat, flat.resultPixel.data());
  int64_t wrong = 0;
  std::string first;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* row = bitmap.GetScanline(y);
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
      const std::vector<double> got =
          SamplesOf(flat.resultFormat, row + static_cast<int64_t>(x) * bytes);
      for (size_t c = 0; c < got.size(); ++c)
        if (std::fabs(got[c] - wanted[c]) > 1) {
          if (wrong++ == 0)
            first = "(" + std::to_string(x) + "," + std::to_string(y) + ") channel " +
                    std::to_string(c) + " is " + std::to_string(got[c]) + " for " +
                    std::to_string(wanted[c]);
          break;
        }
    }
  }
  return wrong == 0 ? "" : std::to_string(wrong) + " pixels off, first " + first;
}

struct Ratio {
  int32_t sw, sh, dw, dh;
};

constexpr Ratio kRatios[] = {
    {100, 60, 37, 23}, {37, 23, 100, 60}, {1200, 3, 2, 3}, {3000, 2, 7, 2}};

class FlatPictures : public ::testing::TestWithParam<Storage> {
 protected:
  TempFolderScope temp_;
};

TEST_P(FlatPictures, StayFlatInTheirFormatWithEveryFilterAndRatio) {
  for (const FlatCase& flat : FlatCases())
    for (const Ratio& ratio : kRatios)
      for (int f = rfTriangle; f <= rfBicubic; ++f) {
        const auto filter = static_cast<TResampleFilter>(f);
        TPVBitmap from, to;
        MakeBitmap(from, GetParam(), ratio.sw, ratio.sh, flat.format);
        if (flat.format == pv8p)
          for (int32_t i = 0; i < 256; ++i)
            from.SetPaletteColor(
                i, TPVRGB{static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i)});
        FillFlat(from, flat);
        MakeBitmap(to, GetParam(), ratio.dw, ratio.dh, flat.format);
        const std::string what = std::string(flat.name) + " " + std::to_string(ratio.sw) + "x" +
                                 std::to_string(ratio.sh) + " to " + std::to_string(ratio.dw) +
                                 "x" + std::to_string(ratio.dh) + " filter " + std::to_string(f);
        ASSERT_TRUE(ResampleBitmap(from, to, filter, nullptr, nullptr)) << what;
        ASSERT_EQ(to.GetPixelFormat(), flat.resultFormat) << what;
        ASSERT_EQ(to.GetWidth(), ratio.dw) << what;
        ASSERT_EQ(to.GetHeight(), ratio.dh) << what;
        EXPECT_EQ(FlatnessErrors(to, flat), "") << what;
      }
}

INSTANTIATE_TEST_SUITE_P(Storages, FlatPictures, ::testing::ValuesIn(kStorages),
                         StorageCaseName);

}  // namespace
}  // namespace calmora::test

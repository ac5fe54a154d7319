// The processing component's background in pictures whose fill is not a colour: the new
// pixels of Rotate, ImageResize and Clear take the colour in the picture's own format (the
// grey level of pv8g and pv16g, 0.0 .. 1.0 in pv32f, the nearest palette entry of pv8p).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/proc/component/pictavo_proc.h"

namespace calmora::test {
namespace {

struct Colour {
  const char* name;
  uint8_t r, g, b;
  TColor AsTColor() const { return TColor{r} | (TColor{g} << 8) | (TColor{b} << 16); }
};

constexpr Colour kColours[] = {
    {"green", 0, 255, 0}, {"red", 255, 0, 0}, {"white", 255, 255, 255}, {"grey", 128, 128, 128},
    {"brown", 160, 82, 45}};

// A palette whose entry 0 is blue and whose entries 200 .. 204 hold the colours above, so
// neither a red byte nor a grey level taken as an index finds them.
void PutPalette(TPVBitmap& bitmap) {
  for (int32_t i = 0; i < 256; ++i)
    bitmap.SetPaletteColor(i, TPVRGB{static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 3),
                                     static_cast<uint8_t>(i)});
  int32_t index = 200;
  for (const Colour& c : kColours) bitmap.SetPaletteColor(index++, TPVRGB{c.b, c.g, c.r});
}

// How far the pixel at (x, y) is from the colour in the format's terms; 0 when it is right.
double Distance(const TPVBitmap& bitmap, int32_t x, int32_t y, const Colour& c) {
  const double grey8 = (c.r * GrayWeightRed + c.g * GrayWeightGreen + c.b * GrayWeightBlue) / 100;
  const double grey16 = (c.r * 257.0 * 212 + c.g * 257.0 * 713 + c.b * 257.0 * 75) / 1000;
  const double linear = (c.r * 0.2126 + c.g * 0.7152 + c.b * 0.0722) / 255;
  switch (bitmap.GetPixelFormat()) {
    case pv8g: return std::fabs(bitmap.GetPixel8(x, y) - std::floor(grey8));
    case pv16g: return std::fabs(bitmap.GetPixel16(x, y) - std::floor(grey16));
    case pv32f: return std::fabs(bitmap.GetPixelFloat(x, y) - linear) > 0.001 ? 1 : 0;
    case pv8p: {
      const TPVRGB entry = bitmap.GetPaletteColor(bitmap.GetPixel8(x, y));
      return std::abs(entry.r - c.r) + std::abs(entry.g - c.g) + std::abs(entry.b - c.b);
    }
    default: return -1;
  }
}

struct Operation {
  const char* name;
  std::function<void(TPictavoProc&, const Colour&)> run;
};

const Operation kOperations[] = {
    {"Rotate", [](TPictavoProc& p, const Colour& c) { p.Rotate(30, false, 0, c.AsTColor()); }},
    {"Rotate with the component's background",
     [](TPictavoProc& p, const Colour& c) {
       p.SetBackground(c.AsTColor());
       p.Rotate(-30, true, 1, kUseComponentBackground);
     }},
    {"ImageResize",
     [](TPictavoProc& p, const Colour& c) {
       p.SetBackground(c.AsTColor());
       p.ImageResize(20, 16, 1, 1);
     }},
    {"Clear",
     [](TPictavoProc& p, const Colour& c) {
       p.SetBackground(c.AsTColor());
       p.Clear();
     }},
};

TEST(PictavoProcBackground, NewPixelsTakeTheColourInThePicturesFormat) {
  for (const TPVPixelFormat format : {pv8g, pv16g, pv32f, pv8p})
    for (const Operation& operation : kOperations)
      for (const Colour& colour : kColours) {
        const std::string what = std::to_string(format) + " " + operation.name + " " + colour.name;
        TPVBitmap image;
        image.Location = pvMemory;
        ASSERT_TRUE(image.Allocate(12, 8, format));
        if (format == pv8p) PutPalette(image);
        for (int32_t y = 0; y < 8; ++y) std::memset(image.GetScanline(y), 0x3C, image.RowBytes);
        TPictavoProc proc(nullptr);
        proc.AttachBitmap(&image);
        operation.run(proc, colour);
        ASSERT_GE(image.GetWidth(), 12) << what;
        EXPECT_EQ(image.GetPixelFormat(), format) << what;
        EXPECT_EQ(Distance(image, 0, 0, colour), 0) << what;
        EXPECT_EQ(Distance(image, image.GetWidth() - 1, image.GetHeight() - 1, colour), 0) << what;
      }
}

}  // namespace
}  // namespace calmora::test

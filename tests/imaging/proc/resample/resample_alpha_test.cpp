// Resampling a picture with an alpha plane: transparent pixels never colour the visible ones,
// so a flat object keeps its colour wherever it is visible, whatever the transparent pixels
// hold; and the source is only read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "imaging/proc/resample/resample_kernels.h"
#include "tests/imaging/proc/resample/resample_test_support.h"

namespace calmora::test {
namespace {

constexpr int32_t kSide = 40;

// The object's colour per format, in the format's sample order and depth.
Plane ObjectColour(TPVPixelFormat format) {
  Plane colour(1, 1, PixelFormatChannels[format]);
  const int32_t bgr[3] = {40, 120, 200};
  for (int32_t c = 0; c < colour.channels; ++c) {
    const int32_t level = format == pv8g ? 150 : format == pvRGB48 ? bgr[2 - c] : bgr[c];
    colour.at(0, 0, c) = BytesPerSample(format) == 2 ? level * 257 : level;
  }
  return colour;
}

// A disc of the object's colour, opaque, with a ring of half-transparent pixels; the rest is
// transparent and holds black or (ownColour) the object's colour too.
void MakeObject(TPVBitmap& bitmap, TPVPixelFormat format, bool ownColour) {
  const Plane colour = ObjectColour(format);
  Plane pixels(kSide, kSide, colour.channels), levels(kSide, kSide, 1);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const int32_t d2 = (x - 20) * (x - 20) + (y - 19) * (y - 19);
      levels.at(x, y) = d2 <= 100 ? 255 : d2 <= 144 ? 128 : 0;
      for (int32_t c = 0; c < colour.channels; ++c)
        pixels.at(x, y, c) = levels.at(x, y) > 0 || ownColour ? colour.at(0, 0, c) : 0;
    }
  MakeBitmap(bitmap, Storage::MemoryBlock, pixels, format);
  auto alpha = std::make_unique<TPVBitmap>();
  MakeBitmap(*alpha, Storage::MemoryBlock, levels, pv8g);
  bitmap.AttachAlphaChannel(std::move(alpha));
}

TEST(ResampleAlpha, AFlatObjectKeepsItsColourWhereverItIsVisible) {
  TempFolderScope temp;
  for (const TPVPixelFormat format : {pv24RGB, pv8g, pvRGB48})
    for (const TResampleFilter filter : {rfTriangle, rfBSpline, rfBilinear})
      for (const int32_t side : {25, 57})
        for (const bool ownColour : {false, true}) {
          const std::string what = std::to_string(format) + " filter " +
                                   std::to_string(filter) + " to " + std::to_string(side) +
                                   (ownColour ? " over its own colour" : " over black");
          TPVBitmap source, destination;
          MakeObject(source, format, ownColour);
          const Plane pixelsBefore = ReadPlane(source);
          const Plane alphaBefore = ReadPlane(*source.AlphaBitmap);
          MakeBitmap(destination, Storage::MemoryBlock, side, side, format);
          ASSERT_TRUE(ResampleBitmap(source, destination, filter, nullptr, nullptr)) << what;
          EXPECT_EQ(ReadPlane(source), pixelsBefore) << what << ": the source changed";
          EXPECT_EQ(ReadPlane(*source.AlphaBitmap), alphaBefore) << what;
          ASSERT_EQ(destination.GetPixelFormat(), format) << what;
          ASSERT_TRUE(destination.HasAlphaChannel()) << what;

          const Plane colour = ObjectColour(format);
          const int32_t tolerance = BytesPerSample(format) == 2 ? 3 * 257 : 3;
          const Plane pixels = ReadPlane(destination);
          const Plane alpha = ReadPlane(*destination.AlphaBitmap);
          int32_t visible = 0, wrong = 0, worst = 0;
          for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
              if (alpha.at(x, y) < 64) continue;
              ++visible;
              int32_t off = 0;
              for (int32_t c = 0; c < colour.channels; ++c)
                off = std::max(off, std::abs(pixels.at(x, y, c) - colour.at(0, 0, c)));
              if (off > tolerance) ++wrong;
              worst = std::max(worst, off);
            }
          EXPECT_GT(visible, 0) << what;
          EXPECT_EQ(wrong, 0) << what << ": of " << visible << " visible pixels, up to " << worst
                              << " off";
        }
}

}  // namespace
}  // namespace calmora::test

// Rotate on each of its paths (nearest into a canvas, shears, bilinear, bicubic) keeps the
// whole picture centred in a canvas of at least its bounding box: a one-pixel frame keeps its
// brightness, a centred block stays at the canvas centre, and bicubic sampling leaves the
// background outside the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>

#include "imaging/proc/component/pictavo_proc.h"
#include "tests/imaging/proc/component/pictavo_proc_test_support.h"
#include "tests/support/outside_tool.h"

namespace calmora::test {
namespace {

struct Path {
  const char* name;
  bool antiAlias;
  uint8_t mode;
};

constexpr Path kPaths[] = {
    {"nearest", false, 0}, {"shears", true, 0}, {"bilinear", true, 1}, {"bicubic", true, 2}};
constexpr double kAngles[] = {1, 30, -30, 180.5};

// A black pv24RGB picture where paint(x, y) says white.
template <typename Paint>
void PaintPicture(TPVBitmap& image, int32_t width, int32_t height, Paint paint) {
  image.Location = pvMemory;
  ASSERT_TRUE(image.Allocate(width, height, pv24RGB));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      std::memset(image.GetScanline(y) + 3 * x, paint(x, y) ? 255 : 0, 3);
}

// The rotated picture, black background.
void Rotated(TPVBitmap& image, const Path& path, double angle) {
  TPictavoProc proc(nullptr);
  proc.AttachBitmap(&image);
  proc.Rotate(angle, path.antiAlias, path.mode, 0);
}

double Brightness(const TPVBitmap& image) {
  double sum = 0;
  for (int32_t y = 0; y < image.GetHeight(); ++y)
    for (int32_t x = 0; x < 3 * image.GetWidth(); ++x) sum += image.GetScanline(y)[x];
  return sum;
}

std::string What(const Path& path, double angle, int32_t width, int32_t height) {
  return std::string(path.name) + " at " + std::to_string(angle) + " of " +
         std::to_string(width) + "x" + std::to_string(height);
}

TEST(PictavoProcRotate, TheCanvasHoldsTheWholeFrame) {
  for (const Path& path : kPaths)
    for (const double angle : kAngles)
      for (const auto& [width, height] : {std::pair{21, 15}, std::pair{41, 21}}) {
        const std::string what = What(path, angle, width, height);
        TPVBitmap image;
        PaintPicture(image, width, height, [&, w = width, h = height](int32_t x, int32_t y) {
          return x == 0 || y == 0 || x == w - 1 || y == h - 1;
        });
        const double before = Brightness(image);
        Rotated(image, path, angle);
        const double theta = angle * std::numbers::pi / 180;
        const double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
        EXPECT_GE(image.GetWidth(), std::floor(c * width + s * height)) << what;
        EXPECT_GE(image.GetHeight(), std::floor(s * width + c * height)) << what;
        EXPECT_GE(Brightness(image), 0.9 * before) << what;
      }
}

TEST(PictavoProcRotate, ACentredBlockStaysAtTheCanvasCentre) {
  for (const Path& path : kPaths)
    for (const double angle : kAngles) {
      const std::string what = What(path, angle, 21, 15);
      TPVBitmap image;
      PaintPicture(image, 21, 15, [](int32_t x, int32_t y) {
        return std::abs(x - 10) <= 1 && std::abs(y - 7) <= 1;
      });
      Rotated(image, path, angle);
      double sum = 0, sx = 0, sy = 0;
      for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
          const double v = image.GetScanline(y)[3 * x];
          sum += v;
          sx += v * x;
          sy += v * y;
        }
      ASSERT_GT(sum, 0) << what;
      EXPECT_NEAR(sx / sum, (image.GetWidth() - 1) / 2.0, 0.5) << what;
      EXPECT_NEAR(sy / sum, (image.GetHeight() - 1) / 2.0, 0.5) << what;
    }
}

// Every pixel whose centre maps back more than a pixel outside the picture is black: there
// the cubic weighs the picture's edge negatively, and the overshoot must not show.
TEST(PictavoProcRotate, BicubicSamplingLeavesTheBackgroundOutside) {
  for (const double angle : {30.0, 10.0, -30.0}) {
    TPVBitmap image;
    PaintPicture(image, 21, 15, [](int32_t, int32_t) { return true; });
    Rotated(image, kPaths[3], angle);
    const double theta = angle * std::numbers::pi / 180;
    const double cx = (image.GetWidth() - 1) / 2.0, cy = (image.GetHeight() - 1) / 2.0;
    int32_t lit = 0;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
      for (int32_t x = 0; x < image.GetWidth(); ++x) {
        const double sx = (x - cx) * std::cos(theta) - (y - cy) * std::sin(theta) + 10;
        const double sy = (x - cx) * std::sin(theta) + (y - cy) * std::cos(theta) + 7;
        const bool outside = sx < -1.05 || sx > 21.05 || sy < -1.05 || sy > 15.05;
        if (outside && image.GetScanline(y)[3 * x] != 0) ++lit;
      }
    EXPECT_EQ(lit, 0) << angle;
  }
}

// The interpolating paths make a canvas no larger than ImageMagick's -rotate makes for the
// same picture (which may pad a pixel more on each side), centred the same way: each side
// differs from ImageMagick's by an even number.
TEST(PictavoProcRotate, InterpolatedCanvasesFitImageMagicks) {
  CALMORA_REQUIRE_TOOL("convert");
  for (const double angle : {1.0, 30.0, -30.0, 180.5, 7.25})
    for (const auto& [width, height] : {std::pair{21, 15}, std::pair{41, 21}, std::pair{100, 50}}) {
      const ToolResult info = RunTool("convert -size " + std::to_string(width) + "x" +
                                          std::to_string(height) +
                                          " xc:white -background black -rotate " +
                                          std::to_string(angle) + " -format '%w %h' info:",
                                      false);
      ASSERT_EQ(info.Status, 0) << info.Output;
      int32_t judgedWidth = 0, judgedHeight = 0;
      ASSERT_EQ(std::sscanf(info.Output.c_str(), "%d %d", &judgedWidth, &judgedHeight), 2);
      for (const Path& path : {kPaths[2], kPaths[3]}) {
        const std::string what = What(path, angle, width, height);
        TPVBitmap image;
        PaintPicture(image, width, height, [](int32_t, int32_t) { return true; });
        Rotated(image, path, angle);
        EXPECT_LE(image.GetWidth(), judgedWidth) << what;
        EXPECT_LE(image.GetHeight(), judgedHeight) << what;
        EXPECT_EQ((judgedWidth - image.GetWidth()) % 2, 0) << what;
        EXPECT_EQ((judgedHeight - image.GetHeight()) % 2, 0) << what;
      }
    }
}

}  // namespace
}  // namespace calmora::test

// Polygon fills of the mask against the even-odd rule: simple and concave outlines, lists of
// several polygons, and outlines that cross themselves (bow tie, one-stroke star, figure
// eight, random hexagons). Away from the outline every pixel must follow the rule at its
// centre, as the even-odd model and ImageMagick's polygon fill both tell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "imaging/core/mask/mask.h"
#include "tests/imaging/support/even_odd_model.h"
#include "tests/support/outside_tool.h"

namespace calmora {
namespace {

using test::Outline;

constexpr int32_t kSide = 64;
// Pixels whose centre lies closer than this to an edge may go either way.
constexpr double kMargin = 1.5;

struct PolygonCase {
  std::string name;
  std::vector<Outline> polygons;  // filled independently, as a separated list is
};

void PrintTo(const PolygonCase& c, std::ostream* os) { *os << c.name; }

Outline Star(double cx, double cy, double radius) {
  Outline points;
  for (int k = 0; k < 5; ++k) {
    const double angle = -std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
    points.push_back({static_cast<int32_t>(std::lround(cx + radius * std::cos(angle))),
                      static_cast<int32_t>(std::lround(cy + radius * std::sin(angle)))});
  }
  return points;
}

// Two lobes side by side, crossing in the middle of two long edges (no corner lies there).
Outline FigureEight(double cx, double cy, double half, double height) {
  Outline points;
  for (int k = 0; k < 12; ++k) {
    const double t = (k + 0.5) * 2 * std::numbers::pi / 12;
    points.push_back({static_cast<int32_t>(std::lround(cx + half * std::sin(t))),
                      static_cast<int32_t>(std::lround(cy + height * std::sin(2 * t)))});
  }
  return points;
}

std::vector<PolygonCase> Cases() {
  std::vector<PolygonCase> cases = {
      {"square", {{{8, 8}, {40, 8}, {40, 40}, {8, 40}}}},
      {"concave", {{{5, 5}, {58, 5}, {58, 58}, {30, 20}, {5, 58}}}},
      {"two", {{{4, 4}, {40, 4}, {40, 30}, {4, 30}}, {{20, 20}, {60, 20}, {40, 60}}}},
      {"bow_tie", {{{10, 10}, {50, 50}, {50, 10}, {10, 50}}}},
      {"star", {Star(32, 34, 30)}},
      {"figure_eight", {FigureEight(32, 32, 30, 24)}},
      {"crossing_off_the_mask", {{{-20, -10}, {80, 70}, {70, -15}, {-5, 75}}}},
  };
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int32_t> coordinate(-10, kSide + 10);
  for (int i = 0; i < 10; ++i) {
    Outline hexagon(6);
    for (TPoint& p : hexagon) p = {coordinate(random), coordinate(random)};
    cases.push_back({"hexagon_" + std::to_string(i), {hexagon}});
  }
  return cases;
}

std::vector<TPoint> Separated(const std::vector<Outline>& polygons) {
  std::vector<TPoint> points;
  for (const Outline& outline : polygons) {
    if (!points.empty()) points.push_back({TPVMask::PolygonSeparator, TPVMask::PolygonSeparator});
    points.insert(points.end(), outline.begin(), outline.end());
  }
  return points;
}

// ImageMagick's non-antialiased even-odd fill of the polygons, one byte per pixel. Its pixel
// (x, y) is the point (x, y), half a pixel from our centre; at the margin both lie on the same
// side of every edge.
std::vector<uint8_t> MagickFill(const std::vector<Outline>& polygons) {
  std::string draw = "fill-rule evenodd";
  for (const Outline& outline : polygons) {
    draw += " polygon";
    for (const TPoint& p : outline) draw += " " + std::to_string(p.x) + "," + std::to_string(p.y);
  }
  const std::string size = std::to_string(kSide) + "x" + std::to_string(kSide);
  const test::ToolResult result =
      test::RunTool("convert -size " + size + " xc:black +antialias -fill white -draw " +
                        test::ShellQuoted(draw) + " -depth 8 gray:-",
                    false);
  EXPECT_EQ(result.Status, 0) << draw;
  return std::vector<uint8_t>(result.Output.begin(), result.Output.end());
}

class MaskPolygonTest : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(MaskPolygonTest, FollowsTheEvenOddRuleAwayFromTheOutline) {
  CALMORA_REQUIRE_TOOL("convert");
  const PolygonCase& c = GetParam();
  const std::vector<uint8_t> magick = MagickFill(c.polygons);
  ASSERT_EQ(magick.size(), static_cast<size_t>(kSide * kSide));
  const std::vector<TPoint> points = Separated(c.polygons);
  for (int32_t bits : {1, 8}) {
    TPVMask mask;
    ASSERT_TRUE(mask.Allocate(kSide, kSide, bits));
    mask.FillPolygons(bits == 1 ? 1 : 255, points.data(), static_cast<int32_t>(points.size()));
    const test::EvenOddVerdict verdict = test::JudgeEvenOdd(mask, c.polygons, kMargin);
    EXPECT_EQ(verdict.Wrong, 0) << c.name << ", " << bits << " bits, of " << verdict.Judged
                                << " judged pixels";
  }
  int32_t magickDiffers = 0;
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      if (test::DistanceToOutlines(c.polygons, cx, cy) < kMargin) continue;
      const bool selected = magick[static_cast<size_t>(y * kSide + x)] != 0;
      magickDiffers += selected != test::InsideAny(c.polygons, cx, cy) ? 1 : 0;
    }
  EXPECT_EQ(magickDiffers, 0) << c.name << ": the model and ImageMagick disagree";
}

INSTANTIATE_TEST_SUITE_P(Outlines, MaskPolygonTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PolygonCase>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace calmora

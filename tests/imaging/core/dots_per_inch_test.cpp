// Whole dots per inch from per-centimetre and per-inch resolutions: the nearest dot for a
// conversion, the fraction dropped for dots per inch, and whatever a file holds kept in range.
#include "imaging/core/dots_per_inch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace calmora {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int32_t kMost = std::numeric_limits<int32_t>::max();

struct Case {
  double Value;
  int32_t FromCentimetres;
  int32_t Whole;
};

const Case kCases[] = {
    {118.11, 300, 118},   // 299.9994 dpi: a camera's 300
    {118, 300, 118},      // 299.72
    {59.055, 150, 59},    // 149.9997
    {1, 3, 1},            // 2.54
    {300.9, 764, 300},    // 764.286
    {0.1, 0, 0},          // 0.254: no whole dot
    {0, 0, 0},
    {-118, 0, 0},
    {kNaN, 0, 0},
    {kInfinity, kMost, kMost},
    {1e12, kMost, kMost},
};

TEST(DotsPerInch, ConvertsOnceToAWholeDot) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(DotsPerInchFromCentimetres(c.Value), c.FromCentimetres);
    EXPECT_EQ(WholeDotsPerInch(c.Value), c.Whole);
  }
}

}  // namespace
}  // namespace calmora

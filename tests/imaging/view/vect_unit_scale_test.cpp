// The size of an image pixel in each measure unit, over resolutions and measure scales,
// against the unit's length of an inch written here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imaging/view/pictavo_vect.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

struct UnitCase {
  TPVUnits unit;
  double perInch;  // the unit's count of an inch; 0 for pixels
};

TEST(VectUnitScaleTest, EveryUnitFromTheResolutionTimesTheMeasureScale) {
  const UnitCase units[] = {{pvuPIXELS, 0},        {pvuINCHES, 1},
                            {pvuKM, 0.0000254},    {pvuMT, 0.0254},
                            {pvuCM, 2.54},         {pvuMM, 25.4},
                            {pvuMICRONS, 25400},   {pvuNANOMETERS, 25400000}};
  const int32_t dpis[][2] = {{300, 300}, {72, 96}, {1, 2400}};
  const double scales[] = {1.0, 2.5, 1e-12};
  TPictavoVect view(nullptr);
  for (const UnitCase& u : units)
    for (const auto& dpi : dpis)
      for (const double scale : scales) {
        SCOPED_TRACE(testing::Message() << int(u.unit) << " " << dpi[0] << "x" << dpi[1] << " "
                                        << scale);
        view.SetDpiX(dpi[0]);
        view.SetDpiY(dpi[1]);
        view.MeasureScale = scale;
        double x = 0, y = 0;
        view.ComputeUnitScale(u.unit, x, y);
        if (u.unit == pvuPIXELS) {
          EXPECT_EQ(x, 1.0);
          EXPECT_EQ(y, 1.0);
          continue;
        }
        EXPECT_DOUBLE_EQ(x, u.perInch / dpi[0] * scale);
        EXPECT_DOUBLE_EQ(y, u.perInch / dpi[1] * scale);
      }
}

TEST(VectUnitScaleTest, AnUnsetResolutionGivesNoFiniteScale) {
  TPictavoVect view(nullptr);
  view.DpiX = 0;
  double x = 0, y = 0;
  view.ComputeUnitScale(pvuMM, x, y);
  EXPECT_FALSE(std::isfinite(x));
  EXPECT_TRUE(std::isfinite(y));
}

}  // namespace
}  // namespace calmora

// The size of an image pixel in a measure unit, from the view's resolution.
#include "imaging/view/pictavo_vect.h"

#include <limits>

namespace calmora {

void TPictavoVect::ComputeUnitScale(TPVUnits Unit, double& ScaleX, double& ScaleY) const {
  if (Unit == pvuPIXELS) {
    ScaleX = ScaleY = 1.0;
    return;
  }
  // Inches per pixel, then the unit's count of an inch.
  double perInch = 1.0;
  switch (Unit) {
    case pvuKM: perInch = 2.54 / 100000; break;
    case pvuMT: perInch = 2.54 / 100; break;
    case pvuCM: perInch = 2.54; break;
    case pvuMM: perInch = 2.54 * 10; break;
    case pvuMICRONS: perInch = 2.54 * 10000; break;
    case pvuNANOMETERS: perInch = 2.54 * 10000000; break;
    default: break;
  }
  auto inchesPerPixel = [](int32_t dpi) {
    return dpi != 0 ? 1.0 / dpi : std::numeric_limits<double>::infinity();
  };
  ScaleX = inchesPerPixel(DpiX) * perInch * MeasureScale;
  ScaleY = inchesPerPixel(DpiY) * perInch * MeasureScale;
}

}  // namespace calmora

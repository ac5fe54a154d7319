// The size of one image pixel in a measure unit, from the view's resolution.
#include "imaging/view/pictavo_vect.h"

namespace calmora {

void TPictavoVect::ComputeUnitScale(TPVUnits Unit, double& ScaleX, double& ScaleY) {
  if (Unit == pvuPIXELS) {
    ScaleX = 1.0;
    ScaleY = 1.0;
    return;
  }
  // Inches per pixel first, then inches to the unit.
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
  ScaleX = 1.0 / DpiX * perInch * MeasureScale;
  ScaleY = 1.0 / DpiY * perInch * MeasureScale;
}

}  // namespace calmora

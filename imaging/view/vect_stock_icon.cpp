// The error sign drawn in code in place of the platform's stock icon: a red disc with a dark
// rim and a white diagonal cross, computed per pixel at any size.
#include "imaging/view/vect_stock_icon.h"

#include <algorithm>
#include <cmath>

#include "platform/device_bitmap.h"

namespace calmora {

namespace {

struct TIconColor {
  uint8_t b, g, r;
};
constexpr TIconColor kSignRim = {16, 16, 150};
constexpr TIconColor kSignFace = {40, 40, 222};
constexpr TIconColor kSignCross = {255, 255, 255};

// Fractions of the half size: the disc's outer edge, its rim's inner edge, how far the
// cross's arms reach on each axis and half their width measured along an axis.
constexpr double kDiscRadius = 0.92;
constexpr double kFaceRadius = 0.78;
constexpr double kArmReach = 0.46;
constexpr double kArmHalfWidth = 0.17;

// The colour of the sign at (u, v), both from -1 to 1 across the picture; nil outside it.
const TIconColor* SignColor(double u, double v) {
  const double r2 = u * u + v * v;
  if (r2 > kDiscRadius * kDiscRadius) return nullptr;
  const bool onArm = std::abs(u - v) <= kArmHalfWidth || std::abs(u + v) <= kArmHalfWidth;
  if (onArm && std::abs(u) <= kArmReach && std::abs(v) <= kArmReach) return &kSignCross;
  return r2 > kFaceRadius * kFaceRadius ? &kSignRim : &kSignFace;
}

}  // namespace

bool DrawStockIcon(platform::TBitmap& Dest, int32_t Icon, int32_t Width, int32_t Height) {
  if (Icon != IDI_HAND || Dest.GetPixelFormat() != platform::pf24bit) return false;
  const int32_t w = std::min(Width, Dest.GetWidth());
  const int32_t h = std::min(Height, Dest.GetHeight());
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = Dest.GetScanLine(y);
    // Pixel centres measured from the picture's centre in half pixels, so that the picture
    // is exactly symmetric about both middle lines whatever its size.
    const double v = static_cast<double>(2 * int64_t{y} + 1 - Height) / Height;
    for (int32_t x = 0; x < w; ++x) {
      const double u = static_cast<double>(2 * int64_t{x} + 1 - Width) / Width;
      const TIconColor* c = SignColor(u, v);
      if (!c) continue;
      row[3 * x] = c->b;
      row[3 * x + 1] = c->g;
      row[3 * x + 2] = c->r;
    }
  }
  return true;
}

}  // namespace calmora

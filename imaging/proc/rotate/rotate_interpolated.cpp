// Interpolating rotation in place: RotateInterpolated (pv24RGB) and RotateInterpolated8 (a
// one-byte plane), bilinear or bicubic, one engine over the bytes per pixel. The image is
// sampled inside a frame of background, into a canvas that holds the whole rotated picture.
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/base/color_helpers.h"
#include "imaging/proc/resample/resample_common.h"
#include "imaging/proc/rotate/rotate_sampling.h"
#include "imaging/proc/rotate/rotation.h"
#include "imaging/proc/rotate/rotation_support.h"

namespace calmora {

using resample::ProgressReporter;

namespace {

// The frame around the image: the sampler sees the image at an offset of 3 with background
// around it, so every position a bilinear or bicubic tap reaches near the image is positive.
constexpr int32_t kFrame = 3;

enum : uint8_t { kBilinear = 1, kBicubic = 2 };

// A side of the canvas: at least the rotated bounding box (so nothing of the picture is cut
// off), and of the parity of the image's side, so that the centres of image and canvas stay
// on matching grids. 0 when no allocation could hold it.
int32_t CanvasSide(double boundingSide, int32_t side) {
  const double grown = side + 2 * std::ceil((boundingSide - side) / 2 - 1e-9);
  return grown >= 1 && grown <= 2147483647.0 ? static_cast<int32_t>(grown) : 0;
}

// The rotation of the image (W x H) into a canvas of W' x H' (see CanvasSide) around both
// centres (size - 1) / 2. Destination pixel (i, r) samples the framed image at
// sx = [(i - cx') cos] + [-(r - cy') sin + cx] and sy = [(i - cx') sin] + [(r - cy') cos + cy],
// the column terms tabled once. Progress counts every row.
template <int Channels>
bool RotateFramed(TPVBitmap& Bitmap, const std::array<uint8_t, Channels>& background, uint8_t kind,
                  const ProgressReporter& reporter, double Angle) {
  if ((kind != kBilinear && kind != kBicubic) || Bitmap.IsEmpty() || !std::isfinite(Angle))
    return false;
  const int32_t width = Bitmap.GetWidth(), height = Bitmap.GetHeight();
  const double theta = Angle * std::numbers::pi / 180;
  const double cosine = std::cos(theta), sine = std::sin(theta);
  const int32_t dWidth =
      CanvasSide(std::fabs(cosine) * width + std::fabs(sine) * height, width);
  const int32_t dHeight =
      CanvasSide(std::fabs(sine) * width + std::fabs(cosine) * height, height);
  if (dWidth < 1 || dHeight < 1) return false;

  std::vector<double> columnX, columnY;
  if (!resample::TryResize(columnX, dWidth) || !resample::TryResize(columnY, dWidth)) return false;
  const double cx = (width - 1) / 2.0 + kFrame, cy = (height - 1) / 2.0 + kFrame;
  const double cxOut = (dWidth - 1) / 2.0, cyOut = (dHeight - 1) / 2.0;
  for (int32_t i = 0; i < dWidth; ++i) {
    columnX[i] = (i - cxOut) * cosine;
    columnY[i] = (i - cxOut) * sine;
  }

  rotation::InPlaceResult place(Bitmap);
  const rotation::SourceRows rows(place.Source());
  if (!rows.Complete() || !place.Allocate(dWidth, dHeight)) return false;
  const rotation::SampledSource<Channels> source{rows.Table(), width, height, kFrame, background};
  {
    TPVBitmap& result = place.Result();
    TPVDataAccessScope writeOnly(result, pvdWrite);
    const int32_t pixelBytes = dWidth * Channels;
    for (int32_t r = 0; r < dHeight; ++r) {
      uint8_t* out = rotation::RowToWrite(result, r, pixelBytes, false);
      if (!out) return false;
      const double rowX = -(r - cyOut) * sine + cx;
      const double rowY = (r - cyOut) * cosine + cy;
      for (int32_t i = 0; i < dWidth; ++i, out += Channels) {
        if (kind == kBilinear)
          source.Bilinear(columnX[i] + rowX, columnY[i] + rowY, out);
        else
          source.Bicubic(columnX[i] + rowX, columnY[i] + rowY, out);
      }
      reporter.Report(static_cast<int32_t>(int64_t{r} * 100 / static_cast<double>(dHeight)));
    }
  }
  // New alpha is opaque, as the frame's was.
  return place.Commit(rotation::AlphaPlane::Fit, 255);
}

}  // namespace

bool RotateInterpolated(TPVBitmap& Bitmap, TColor Background, uint8_t Kind, TObject* Sender,
                        const TPVProgressEvent& OnProgress, double Angle) {
  if (Bitmap.GetPixelFormat() != pv24RGB) return false;
  const TPVRGB b = ColorToRGBRecord(Background);
  return RotateFramed<3>(Bitmap, {b.b, b.g, b.r}, Kind, ProgressReporter(Sender, OnProgress),
                         Angle);
}

bool RotateInterpolated8(TPVBitmap& Bitmap, uint8_t Fill, uint8_t Kind, double Angle) {
  const TPVPixelFormat format = Bitmap.GetPixelFormat();
  if (format != pv8g && format != pv8p) return false;
  return RotateFramed<1>(Bitmap, {Fill}, Kind, ProgressReporter(nullptr, nullptr), Angle);
}

}  // namespace calmora

// The measure hint of the vector view: the dragged distance, the selection's area or the
// selection polygon's length in the measure unit, in a box beside the pointer that is drawn
// straight onto the client area and taken away by putting back what it covered.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/base/text_helpers.h"
#include "imaging/core/drawing/drawing_helpers.h"
#include "imaging/core/mask/mask.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_units.h"
#include "platform/canvas.h"
#include "platform/canvas_blit.h"
#include "platform/device_bitmap.h"

namespace calmora {

namespace {

// The superscript two, one character in our UTF-8 texts.
constexpr const char* kSquared = "\xC2\xB2";

bool IsSeparator(const TPoint& P) { return P.x == TPVMask::PolygonSeparator; }

}  // namespace

void TPictavoVect::ShowMeasureHint(int32_t X, int32_t Y) {
  if (!MeasureHintVisible) return;
  if (X == LastHintPosition) X = HintPosX;
  if (Y == LastHintPosition) Y = HintPosY;
  if (X < 0) X = 0;
  if (Y < 0) Y = 0;

  // The first tool that applies decides what is measured; with none there is nothing to show.
  double value = 0.0;
  const char* suffix = "";
  if (VectorTools & VectorToolBit(pvvtMeasureArea)) {
    value = MeasureSelectionArea();
    suffix = kSquared;
  } else if (VectorTools & VectorToolBit(pvvtMeasurePerimeter)) {
    value = MeasurePolygonLength();
  } else if (VectorTools & VectorToolBit(pvvtMeasureDrag)) {
    // The drag covers both end pixels, hence the added one on each axis.
    const double dx = (static_cast<double>(X) - DownClampX + 1) * UnitScaleX * InvZoomX;
    const double dy = (static_cast<double>(Y) - DownClampY + 1) * UnitScaleY * InvZoomY;
    value = std::sqrt(dx * dx + dy * dy);
  } else {
    return;
  }
  // Nothing measured yet (an empty selection) keeps the last value on show.
  if (value == 0.0) value = LastMeasure;
  LastMeasure = value;
  std::string text = FormatFloatText(value, ffFixed, FloatPrecision, FloatDigits) + " " +
                     UnitName(MUnit) + suffix;
  DoMeasureHint(text, value);

  // A box still on the screen is taken away first, or the new one would save it as background.
  HideMeasureHint();
  DrawHintBox(*GetCanvas(), X, Y, text, HintFont, HintBrush, HintBitmap, GetViewWidth(),
              GetViewHeight(), HintLightColor, HintDarkColor);
  HintPosX = X;
  HintPosY = Y;
}

void TPictavoVect::HideMeasureHint() {
  if (!HintBitmap || HintBitmap->GetWidth() <= 1) return;
  platform::TCanvas* saved = HintBitmap->GetCanvas();
  if (saved != nullptr)
    platform::BitBlt(*GetCanvas(), HintPosX, HintPosY, HintBitmap->GetWidth(),
                     HintBitmap->GetHeight(), *saved, 0, 0);
  HintBitmap->SetWidth(1);
}

void TPictavoVect::RefreshMeasureHint(int32_t X, int32_t Y) {
  HideMeasureHint();
  ShowMeasureHint(X, Y);
}

double TPictavoVect::MeasurePolygonLength() {
  if (CurrentPolygon == nullptr) return 0.0;
  const std::vector<TPoint>& points = CurrentPolygon->Points;
  auto segment = [this](const TPoint& A, const TPoint& B) {
    const double dx = (static_cast<double>(B.x) - A.x) * UnitScaleX;
    const double dy = (static_cast<double>(B.y) - A.y) * UnitScaleY;
    return std::sqrt(dx * dx + dy * dy);
  };
  double length = 0.0;
  size_t first = 0;  // first point of the sub-polygon being walked
  for (size_t i = 0; i < points.size(); ++i) {
    if (IsSeparator(points[i])) {
      // A separator closes the sub-polygon before it.
      if (i > first) length += segment(points[i - 1], points[first]);
      first = i + 1;
    } else if (i > first) {
      length += segment(points[i - 1], points[i]);
    }
  }
  // A separator ends no segment, so a polygon that ends with one has nothing more to close.
  const bool endsOpen = !points.empty() && !IsSeparator(points.back());
  if (PolySelecting) {
    if (endsOpen) length += segment(points.back(), TPoint{XScr2Bmp(RubberX), YScr2Bmp(RubberY)});
  } else if (points.size() > 2 && endsOpen) {
    length += segment(points.back(), points[first]);
  }
  return length;
}

double TPictavoVect::MeasureSelectionArea() {
  const double pixelArea = UnitScaleX * UnitScaleY;
  if (CurrentPolygon != nullptr && CurrentPolygon->Points.size() > 2) {
    const std::vector<TPoint>& points = CurrentPolygon->Points;
    // The shoelace sum; every sub-polygon is closed back to its first point.
    double sum = 0.0;
    size_t first = 0;
    auto cross = [](const TPoint& A, const TPoint& B) {
      return static_cast<double>(A.x) * B.y - static_cast<double>(B.x) * A.y;
    };
    for (size_t i = 0; i <= points.size(); ++i) {
      if (i == points.size() || IsSeparator(points[i])) {
        if (i > first) sum += cross(points[i - 1], points[first]);
        first = i + 1;
      } else if (i > first) {
        sum += cross(points[i - 1], points[i]);
      }
    }
    return std::fabs(sum) / 2.0 * pixelArea;
  }
  const TPVMask* mask = SelectionMask.get();
  if (mask == nullptr || mask->IsEmpty() || mask->BitsPerPixel != 1) return 0.0;
  int64_t count = 0;
  for (int32_t y = std::max(mask->BoxTop, 0); y <= std::min(mask->BoxBottom, mask->Height - 1);
       ++y)
    for (int32_t x = std::max(mask->BoxLeft, 0); x <= std::min(mask->BoxRight, mask->Width - 1);
         ++x)
      count += mask->GetPixel(x, y);
  return static_cast<double>(count) * pixelArea;
}

}  // namespace calmora

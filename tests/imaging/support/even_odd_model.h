// The model polygon fills are judged by: a pixel is selected when its centre lies inside any
// of the outlines by the even-odd rule (outlines of a list are filled independently). Pixels
// whose centre lies near an outline may go either way, so judges skip them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/base/geometry/geometry.h"
#include "imaging/core/mask/mask.h"

namespace calmora::test {

using Outline = std::vector<TPoint>;

// The outlines of a list split at separator points (x = TPVMask::PolygonSeparator).
inline std::vector<Outline> SplitOutlines(const std::vector<TPoint>& list) {
  std::vector<Outline> outlines(1);
  for (const TPoint& p : list) {
    if (p.x == TPVMask::PolygonSeparator)
      outlines.emplace_back();
    else
      outlines.back().push_back(p);
  }
  std::erase_if(outlines, [](const Outline& o) { return o.empty(); });
  return outlines;
}

// A ray from (x, y) to the right crosses an odd number of the outline's edges.
inline bool InsideEvenOdd(const Outline& outline, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const double xi = outline[i].x, yi = outline[i].y, xj = outline[j].x, yj = outline[j].y;
    if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi)) inside = !inside;
  }
  return inside;
}

inline bool InsideAny(const std::vector<Outline>& outlines, double x, double y) {
  return std::any_of(outlines.begin(), outlines.end(),
                     [&](const Outline& o) { return InsideEvenOdd(o, x, y); });
}

inline double DistanceToSegment(double x, double y, const TPoint& a, const TPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  const double along = lengthSquared == 0 ? 0 : ((x - a.x) * dx + (y - a.y) * dy) / lengthSquared;
  const double t = std::clamp(along, 0.0, 1.0);
  return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// The distance from (x, y) to the nearest edge of any outline (closing edges included).
inline double DistanceToOutlines(const std::vector<Outline>& outlines, double x, double y) {
  double nearest = INFINITY;
  for (const Outline& outline : outlines)
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
      nearest = std::min(nearest, DistanceToSegment(x, y, outline[j], outline[i]));
  return nearest;
}

struct EvenOddVerdict {
  int32_t Judged = 0;  // pixels at least the margin from every outline
  int32_t Wrong = 0;   // of those, the ones whose selection differs from the model
};

// Judges every pixel of the mask whose centre lies at least the margin from the outlines.
inline EvenOddVerdict JudgeEvenOdd(const TPVMask& mask, const std::vector<Outline>& outlines,
                                   double margin) {
  EvenOddVerdict verdict;
  for (int32_t y = 0; y < mask.Height; ++y)
    for (int32_t x = 0; x < mask.Width; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      if (DistanceToOutlines(outlines, cx, cy) < margin) continue;
      ++verdict.Judged;
      verdict.Wrong += mask.IsPointInside(x, y) != InsideAny(outlines, cx, cy) ? 1 : 0;
    }
  return verdict;
}

}  // namespace calmora::test

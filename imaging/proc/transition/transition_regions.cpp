// The region builders of the clip-region transitions. Patterns of many pieces collect their
// rectangles first and unite them in one sweep.
#include "imaging/proc/transition/transition_regions.h"

#include <algorithm>
#include <cmath>

#include "imaging/base/random.h"

namespace calmora::transitions {

namespace {

// Rounds to the nearest integer, halves to even.
int32_t RoundToInt(long double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// The jitter of a shred edge: the first draw added, the second taken away.
int32_t Jitter(int32_t range) {
  // Two statements, so the draws happen in a fixed order; in one expression the order of the two
  // Random calls would be unspecified.
  const int32_t added = Random(range);
  return added - Random(range);
}

// A rectangle given along a pattern's axis: along runs across for rows, down for columns.
TRegionRect Oriented(bool columns, int32_t alongFirst, int32_t acrossFirst, int32_t alongLast,
                     int32_t acrossLast) {
  // For columns the axes swap: along 10..20 and across 0..5 give the rectangle {0, 10, 5, 20}.
  return columns ? TRegionRect{acrossFirst, alongFirst, acrossLast, alongLast}
                 : TRegionRect{alongFirst, acrossFirst, alongLast, acrossLast};
}

// The bars of one direction. For rows, "along" is x (side W) and bars stack down to H.
void AddBars(std::vector<TRegionRect>& rects, bool columns, int32_t progress, int32_t side,
             int32_t extent, int32_t band, int32_t kind) {
  // Each step of 10 covers two 5-pixel bands, [i, i+5) and [i+5, i+10), and the loop runs up to 5
  // past the extent. With extent 23, i takes 0, 10 and 20. Past the side, i starts at 5 so that
  // the full-length piece [i-5, i) begins at 0.
  for (int32_t i = progress > side ? 5 : 0; i < extent + 5; i += 10) {
    // Past the side, one band stays full and the other grows back from the opposite edge: with
    // side 100 and progress 150, kinds 1 and 4 add 50..100 and kinds 2 and 5 add 0..50.
    if (progress > side) {
      rects.push_back(Oriented(columns, 0, i - 5, side, i));
      if (kind == 1 || kind == 4) rects.push_back(Oriented(columns, 2 * side - progress, i, side, i + 5));
      if (kind == 2 || kind == 5) rects.push_back(Oriented(columns, 0, i, progress - side, i + 5));
      continue;
    }
    // Within one band of the end the bars snap to their full length.
    if (side < band + progress) progress = side;
    // The snapped progress persists in the parameter for the later bands.
    if (kind == 1 || kind == 5) rects.push_back(Oriented(columns, side - progress, i, side, i + 5));
    if (kind == 2 || kind == 4) rects.push_back(Oriented(columns, 0, i, progress, i + 5));
    // Kind 3 interleaves: the second band of each pair grows from the near edge, the first from
    // the far edge.
    if (kind == 3) {
      rects.push_back(Oriented(columns, 0, i + 5, progress, i + 10));
      rects.push_back(Oriented(columns, side - progress, i, side, i + 5));
    }
  }
}

// One 5-pixel strip per step, each with its own jittered edge.
void AddShreds(std::vector<TRegionRect>& rects, bool columns, int32_t progress, int32_t side,
               int32_t extent, int32_t kind) {
  // Once progress reaches the side the jitter range is 0, so the edges stop moving and the strips
  // are straight. With side 70 the range is 10.
  const int32_t range = progress < side ? side / 7 : 0;
  for (int32_t at = 0; at < extent; at += 5) {
    // Each strip is stretched by extent % 5 so that the last one passes the extent: with extent
    // 23, strips start at 0 to 20 and end 8 later, the last at 28.
    const int32_t end = at + 5 + extent % 5;
    switch (kind) {
      case 1: rects.push_back(Oriented(columns, side - progress + Jitter(range), at, side, end)); break;
      case 2: rects.push_back(Oriented(columns, 0, at, progress + Jitter(range), end)); break;
      case 3:
        // Kind 3 opens from the middle line toward both edges, each half moving at half the
        // progress.
        rects.push_back(Oriented(columns, (side - progress + Jitter(range)) / 2, at, side / 2, end));
        rects.push_back(Oriented(columns, side / 2, at, (side + progress + Jitter(range)) / 2, end));
        break;
      case 4:
        // The near half takes the odd middle line, so that the halves meet at the end.
        rects.push_back(Oriented(columns, side - (progress + Jitter(range)) / 2, at, side, end));
        rects.push_back(Oriented(columns, 0, at, (progress + Jitter(range) + 1) / 2, end));
        break;
      default: break;
    }
  }
}

// A solid band progress deep, plus loose squares scattered ahead of its edge within reach. With
// side 800: reach 80, size 4, 20 square slots, the nearest 15 counted as near.
void AddSpeckles(std::vector<TRegionRect>& rects, bool columns, int32_t progress, int32_t side,
                 int32_t extent, int32_t kind) {
  const int32_t reach = progress < side ? side / 10 : 0;
  const int32_t size = std::max(reach / 20, 2);
  const int32_t nearLimit = (3 * reach / size) / 4;
  // Rows step by half a square, so neighbouring rows overlap.
  for (int32_t at = 0; at < extent; at += size / 2) {
    if (kind == 1)
      rects.push_back(Oriented(columns, side - progress, at, side, at + size));
    else
      rects.push_back(Oriented(columns, 0, at, progress, at + size));
    for (int32_t i = reach / size; i >= 1; --i) {
      const bool near = i <= nearLimit;
      // A near square is kept when Random(i) is at most 1, a far one only when it is 0.
      if ((near ? 1 : 0) < Random(i)) continue;
      // Slot 1 sits against the band's edge; higher slots lie further out.
      const int32_t first = kind == 1 ? side - progress - size * i : progress + size * (i - 1);
      rects.push_back(Oriented(columns, first, at, first + size, at + size));
    }
  }
}

}  // namespace

TRegion TriangleRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  const TRegionPoint points[] = {{x1, y1}, {x2, y2}, {x3, y3}};
  return TRegion::FromPolygon(points, 3);
}

TRegion PieRegion(int32_t cx, int32_t cy, int32_t r, double StartAngle, double EndAngle,
                  int32_t Count) {
  // Count is the number of chords along the arc; below 1 there is no area.
  if (Count < 1) return TRegion();
  std::vector<TRegionPoint> points;
  // The centre plus Count + 1 arc points: Count 25 gives 27 points.
  points.reserve(static_cast<size_t>(Count) + 2);
  points.push_back(TRegionPoint{cx, cy});
  for (int32_t k = 0; k <= Count; ++k) {
    // At k equal to Count the angle is exactly EndAngle.
    const long double angle = StartAngle + k * (EndAngle - StartAngle) / Count;
    points.push_back(TRegionPoint{cx + RoundToInt(r * std::cos(angle)),
                                  cy + RoundToInt(r * std::sin(angle))});
  }
  return TRegion::FromPolygon(points.data(), static_cast<int32_t>(points.size()));
}

// With y growing downward, a positive angle turns the points clockwise on screen.
void RotatePoints(std::vector<TRegionPoint>& Points, int32_t cx, int32_t cy, long double Angle) {
  const long double sine = std::sin(Angle);
  const long double cosine = std::cos(Angle);
  for (TRegionPoint& point : Points) {
    const long double dx = point.X - cx;
    const long double dy = point.Y - cy;
    point = TRegionPoint{cx + RoundToInt(dx * cosine - dy * sine),
                         cy + RoundToInt(dx * sine + dy * cosine)};
  }
}

TRegion BarsRegion(int32_t XProg, int32_t YProg, int32_t W, int32_t H, int32_t Band,
                   int32_t KindX, int32_t KindY) {
  std::vector<TRegionRect> rects;
  // A kind of 0 skips that axis; two non-zero kinds unite both sets.
  if (KindX != 0) AddBars(rects, false, XProg, W, H, Band, KindX);
  if (KindY != 0) AddBars(rects, true, YProg, H, W, Band, KindY);
  return TRegion::FromRects(rects);
}

TRegion ShredRegion(int32_t XProg, int32_t YProg, int32_t W, int32_t H, int32_t KindX,
                    int32_t KindY) {
  std::vector<TRegionRect> rects;
  // Both axes are walked even for kind 0; the switch's default then adds nothing and draws no
  // random numbers.
  AddShreds(rects, false, XProg, W, H, KindX);
  AddShreds(rects, true, YProg, H, W, KindY);
  return TRegion::FromRects(rects);
}

TRegion SpeckleRegion(int32_t XProg, int32_t YProg, int32_t W, int32_t H, int32_t KindX,
                      int32_t KindY) {
  std::vector<TRegionRect> rects;
  if (KindX != 0) AddSpeckles(rects, false, XProg, W, H, KindX);
  if (KindY != 0) AddSpeckles(rects, true, YProg, H, W, KindY);
  return TRegion::FromRects(rects);
}

}  // namespace calmora::transitions

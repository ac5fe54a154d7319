// FindObjectAt over 10,000 random objects of every hit-tested kind at 6,000 query points,
// against a plain scan with distances worked out here: the nearest object wins, the topmost
// on ties, only visible (and, when asked, selectable) objects overlapping the shown part
// count, and the hit tolerance turns far answers into none. Ellipses are measured, as the
// view measures them, against the polygon of their integer samples; a polyline of one point
// has no segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "imaging/view/pictavo_vect.h"
#include "tests/imaging/view/vect_mouse_host.h"
#include "tests/imaging/view/vect_object_builders.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::MakeObject;

// ---- Distances of the model ----

double Segment(double px, double py, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double length2 = dx * dx + dy * dy;
  double t = length2 == 0 ? 0 : ((px - x1) * dx + (py - y1) * dy) / length2;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

double Outline(double px, double py, const TRect& r, bool filled) {
  if (filled && px >= r.Left && px <= r.Right && py >= r.Top && py <= r.Bottom) return 0;
  return std::min({Segment(px, py, r.Left, r.Top, r.Right, r.Top),
                   Segment(px, py, r.Right, r.Top, r.Right, r.Bottom),
                   Segment(px, py, r.Right, r.Bottom, r.Left, r.Bottom),
                   Segment(px, py, r.Left, r.Bottom, r.Left, r.Top)});
}

// The view measures an ellipse against integer samples of the curve, not the curve itself:
// per pen offset l, radii (half width + l, half height + l) in whole pixels about left + half
// width, v = trunc(2 pi min radius) samples for a filled ellipse and trunc(2 pi sqrt(max
// radius)) for an outline (at least 2), sample k at (trunc(cos(2 pi k / v) rx),
// trunc(sin(2 pi k / v) ry)). An outline is the closed chain of chords from sample 0 through
// sample v (where sample 0 lies again); a filled ellipse is the whole-pixel distance to the
// spokes from the centre to samples 1 to v.
double Ellipse(double px, double py, const TRect& r, bool filled, int32_t penWidth) {
  const int64_t hw = (int64_t{r.Right} - r.Left) / 2, hh = (int64_t{r.Bottom} - r.Top) / 2;
  px -= static_cast<double>(r.Left + hw);
  py -= static_cast<double>(r.Top + hh);
  double best = 2147483647.0;
  for (int64_t l = -(penWidth / 2); l <= penWidth / 2; ++l) {
    const int64_t rx = hw + l, ry = hh + l;
    constexpr long double kTurn = 2 * std::numbers::pi_v<long double>;
    const auto larger = static_cast<long double>(std::max(rx, ry));
    int64_t v = static_cast<int64_t>(filled ? kTurn * static_cast<long double>(std::min(rx, ry))
                                     : larger > 0 ? kTurn * std::sqrt(larger)
                                                  : 0);
    v = std::max<int64_t>(v, 2);
    auto sample = [&](int64_t k) {
      const long double a = kTurn * static_cast<long double>(k) / static_cast<long double>(v);
      return std::pair<double, double>(std::trunc(std::cos(a) * static_cast<long double>(rx)),
                                       std::trunc(std::sin(a) * static_cast<long double>(ry)));
    };
    for (int64_t k = 1; k <= v; ++k) {
      const auto [x, y] = sample(k);
      if (filled) {
        best = std::min(best, std::trunc(Segment(px, py, 0, 0, x, y)));
      } else {
        const auto [x0, y0] = sample(k - 1);
        best = std::min(best, Segment(px, py, x0, y0, x, y));
      }
    }
  }
  return best;
}

// A single point of an open chain has no segment: the far distance the view's helpers give.
double Chain(double px, double py, const std::vector<TPoint>& points, bool closed) {
  double d = 1000000.0;
  for (size_t i = 0; i + 1 < points.size(); ++i)
    d = std::min(d, Segment(px, py, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y));
  if (closed && !points.empty())
    d = std::min(d, Segment(px, py, points.back().x, points.back().y, points[0].x, points[0].y));
  return d;
}

double ModelDistance(const TPVVObject& o, int32_t x, int32_t y) {
  const TRect box{o.X1, o.Y1, o.X2, o.Y2};
  const bool solid = o.BrushStyle != platform::bsClear;
  switch (o.Kind) {
    case pvvkLine: {
      const double d = Segment(x, y, o.X1, o.Y1, o.X2, o.Y2);
      if (o.PenWidth <= 1) return d;
      return d < o.PenWidth / 2.0 ? 0 : d - o.PenWidth / 2.0;
    }
    case pvvkRuler:
      return Segment(x, y, o.X1, o.Y1, o.X2, o.Y2);
    case pvvkBox:
      return Outline(x, y, box, solid);
    case pvvkEllipse:
      return Ellipse(x, y, box, solid, o.PenWidth);
    case pvvkBitmap:
    case pvvkText:
    case pvvkMemo:
      return Outline(x, y, box, true);
    case pvvkPolyline:
      return Chain(x, y, *o.PolyPoints, o.PolyClosed);
    case pvvkAngle:
      return Chain(x, y, {o.AnglePoints[0], o.AnglePoints[1], o.AnglePoints[2]}, false);
    default:
      return -1;
  }
}

// ---- The random scene ----

constexpr int32_t kImageSide = 2000;
constexpr int kObjects = 10000;
constexpr int kQueries = 6000;
// At 200 % with the view's origin at client (1000, 1000), its 300 x 200 client area shows
// bitmap x 500 to 650 and y 500 to 600.
const TRect kShown{500, 500, 650, 600};

TPVVObject RandomObject(std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> at(0, kImageSide - 1), size(0, 60), pen(1, 5),
      percent(0, 99);
  const TPVVObjKind kinds[] = {pvvkLine,     pvvkRuler, pvvkBox,      pvvkEllipse, pvvkBitmap,
                               pvvkText,     pvvkMemo,  pvvkPolyline, pvvkAngle};
  const TPVVObjKind kind = kinds[std::uniform_int_distribution<size_t>(0, 8)(rng)];
  int32_t x = at(rng), y = at(rng), w = size(rng), h = size(rng);
  // Ellipses with half-axes of 15 to 30.
  if (kind == pvvkEllipse) {
    w = 30 + w / 2;
    h = 30 + h / 2;
  }
  TPVVObject o = MakeObject(kind, x, y, x + w, y + h);
  o.BrushStyle = percent(rng) < 50 ? platform::bsSolid : platform::bsClear;
  if (kind == pvvkLine) {
    o.PenWidth = pen(rng);
    if (percent(rng) < 50) std::swap(o.Y1, o.Y2);  // lines keep their direction
  }
  if (kind == pvvkPolyline) {
    std::vector<TPoint> points;
    const int count = 1 + percent(rng) % 5;
    for (int i = 0; i < count; ++i)
      points.push_back({x + std::uniform_int_distribution<int32_t>(0, w)(rng),
                        y + std::uniform_int_distribution<int32_t>(0, h)(rng)});
    TRect b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const TPoint& p : points) {
      b.Left = std::min(b.Left, p.x);
      b.Top = std::min(b.Top, p.y);
      b.Right = std::max(b.Right, p.x);
      b.Bottom = std::max(b.Bottom, p.y);
    }
    o.PolyPoints.emplace(points);
    o.PolyBaseRect = b;
    o.X1 = b.Left;
    o.Y1 = b.Top;
    o.X2 = b.Right;
    o.Y2 = b.Bottom;
  }
  if (kind == pvvkAngle) {
    o.AnglePoints[0] = {x, y};
    o.AnglePoints[1] = {x + w / 2, y + h};
    o.AnglePoints[2] = {x + w, y};
    const TRect b = AngleBoundingBox(o.AnglePoints[0], o.AnglePoints[1], o.AnglePoints[2]);
    o.X1 = b.Left;
    o.Y1 = b.Top;
    o.X2 = b.Right;
    o.Y2 = b.Bottom;
  }
  if (percent(rng) < 10) o.Style &= static_cast<uint8_t>(~PVV_VISIBLE);
  if (percent(rng) < 10) o.Style &= static_cast<uint8_t>(~PVV_SELECTABLE);
  return o;
}

bool Overlaps(const TPVVObject& o, const TRect& r) {
  return std::max(o.X1, o.X2) >= r.Left && std::min(o.X1, o.X2) <= r.Right &&
         std::max(o.Y1, o.Y2) >= r.Top && std::min(o.Y1, o.Y2) <= r.Bottom;
}

// The visible objects overlapping the shown part, topmost first: the only ones a query in
// this view can find, worked out once for a scene that does not change.
std::vector<int32_t> Candidates(TPictavoVect& view, const TRect& shown) {
  std::vector<int32_t> handles;
  for (int32_t h = view.ObjectCount() - 1; h >= 0; --h) {
    const TPVVObject& o = *view.GetObject(h);
    if ((o.Style & PVV_VISIBLE) != 0 && Overlaps(o, shown)) handles.push_back(h);
  }
  return handles;
}

struct ScanResult {
  int32_t winner = PVV_NONE;
  double best = 2147483647.0;
  std::vector<double> distances;  // per candidate, -2 when it does not count
};

// The plain scan, topmost first, a strictly nearer object replacing the one found.
ScanResult PlainScan(TPictavoVect& view, const std::vector<int32_t>& candidates, int32_t x,
                     int32_t y, bool onlySelectable) {
  ScanResult r;
  r.distances.assign(candidates.size(), -2);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const TPVVObject& o = *view.GetObject(candidates[i]);
    if (onlySelectable && (o.Style & PVV_SELECTABLE) == 0) continue;
    r.distances[i] = ModelDistance(o, x, y);
    if (r.distances[i] < r.best) {
      r.best = r.distances[i];
      r.winner = candidates[i];
    }
  }
  return r;
}

// The model's ellipse samples may land a pixel away from the view's where cos or sin times a
// radius rounds to a whole number differently in the last bit.
constexpr double kEllipseTolerance = 1;
double Tolerance(const TPVVObject& o) { return o.Kind == pvvkEllipse ? kEllipseTolerance : 1e-9; }

TEST(VectHitsFind, RandomSceneAgreesWithAPlainScan) {
  test::VectMouse host(200, kImageSide, kImageSide);
  auto& view = host.view();
  view.SetViewXY(1000, 1000);
  host.Repaint();
  ASSERT_EQ(view.ViewX, 1000);
  std::mt19937 rng(20261212);
  for (int i = 0; i < kObjects; ++i) view.AddObject(RandomObject(rng));

  const std::vector<int32_t> candidates = Candidates(view, kShown);

  std::uniform_int_distribution<int32_t> qx(kShown.Left - 30, kShown.Right + 30),
      qy(kShown.Top - 30, kShown.Bottom + 30);
  int checkedWinners = 0, checkedTies = 0, checkedMisses = 0;
  for (int q = 0; q < kQueries; ++q) {
    const int32_t x = qx(rng), y = qy(rng);
    const bool onlySelectable = q % 2 == 1;
    const bool tolerant = q % 3 == 2;
    // 6 client pixels at 200 %: 3 bitmap pixels.
    view.HitTolerance = tolerant ? 6 : -1;
    const ScanResult scan = PlainScan(view, candidates, x, y, onlySelectable);
    const int32_t winner = scan.winner;
    const double best = scan.best;
    double distance = 0;
    const int32_t found = view.FindObjectAt(x, y, onlySelectable, distance);
    SCOPED_TRACE("query " + std::to_string(q) + " at " + std::to_string(x) + "," +
                 std::to_string(y));
    if (winner < 0) {
      EXPECT_EQ(found, PVV_NONE);
      continue;
    }
    const double tol = Tolerance(*view.GetObject(winner));
    if (tolerant && std::fabs(best - 3.0) <= 2 * kEllipseTolerance) continue;  // too near to tell
    if (tolerant && best > 3.0) {
      EXPECT_EQ(found, PVV_NONE);
      ++checkedMisses;
      continue;
    }
    ASSERT_GE(found, 0);
    EXPECT_NEAR(distance, best, tol + Tolerance(*view.GetObject(found)));
    // Others as near as the winner, within what the model can tell apart.
    bool nearTie = false, exactOnly = true;
    double foundModelDistance = -2;
    for (size_t i = 0; i < candidates.size(); ++i) {
      const double d = scan.distances[i];
      if (candidates[i] == found) foundModelDistance = d;
      if (candidates[i] == winner || d < -1) continue;
      const double t = Tolerance(*view.GetObject(candidates[i])) + tol;
      if (std::fabs(d - best) <= t) {
        nearTie = true;
        exactOnly = exactOnly && t < 1e-6;
      }
    }
    ASSERT_GE(foundModelDistance, 0) << "found " << found << ", which cannot count";
    if (!nearTie || (exactOnly && best == 0 && tol < 1e-6)) {
      EXPECT_EQ(found, winner) << "best " << best << ", found at " << foundModelDistance;
      ++(nearTie ? checkedTies : checkedWinners);
    } else {
      EXPECT_LE(foundModelDistance, best + 2 * kEllipseTolerance);
    }
  }
  // The scene is dense enough that every rule was put to the test many times.
  EXPECT_GT(checkedWinners, 100);
  EXPECT_GT(checkedTies, 10);
  EXPECT_GT(checkedMisses, 10);
}

// Two places where a careless measure goes wrong, each beside an object that competes: the last
// stretch of an outlined ellipse, closed by the chord back to its first sample, and an open
// polyline of one point, which draws nothing and has no segment to be near.
TEST(VectHitsFind, SampledEllipseAndOnePointPolylineAgreeWithThePlainScan) {
  test::VectMouse host(200, kImageSide, kImageSide);
  auto& view = host.view();
  view.SetViewXY(1000, 1000);
  host.Repaint();
  using Make = TPVVObject (*)();
  const Make ellipse = [] { return MakeObject(pvvkEllipse, 573, 475, 605, 525); };  // 31 chords
  const Make lineBesideEllipse = [] { return MakeObject(pvvkLine, 607, 480, 607, 506); };
  // A copied object does not take its points along: each is built where it is added.
  const Make dot = [] {
    TPVVObject o = MakeObject(pvvkPolyline, 544, 500, 544, 500);
    o.PolyPoints.emplace(std::vector<TPoint>{{544, 500}});
    o.PolyBaseRect = TRect{544, 500, 544, 500};
    return o;
  };
  const Make closedDot = [] {
    TPVVObject o = MakeObject(pvvkPolyline, 544, 500, 544, 500);
    o.PolyPoints.emplace(std::vector<TPoint>{{544, 500}});
    o.PolyBaseRect = TRect{544, 500, 544, 500};
    o.PolyClosed = true;
    return o;
  };
  const Make boxBesideDot = [] { return MakeObject(pvvkBox, 520, 505, 530, 515); };
  struct Case {
    const char* name;
    std::vector<Make> objects;  // bottom to top
    TPoint at;
    size_t want;  // index into objects
    double distance;
  };
  const Case cases[] = {
      // 0.4 from the closing chord (samples (15, -5) to (16, 0) about the centre); a chain
      // left open would put it 2 away, tied with the line on top of it.
      {"outlined ellipse, on its closing chord", {ellipse, lineBesideEllipse}, {605, 498}, 0, 0.4},
      {"outlined ellipse, on a chord", {ellipse, lineBesideEllipse}, {604, 506}, 0, 0.2},
      {"open one-point polyline", {dot, boxBesideDot}, {540, 492}, 1, std::hypot(10, 13)},
      // Closed, its point joins itself: a segment of no length, measured to the point.
      {"closed one-point polyline", {closedDot, boxBesideDot}, {540, 492}, 0, std::hypot(4, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.RemoveAllObjects();
    std::vector<int32_t> handles;
    for (const Make make : c.objects) handles.push_back(view.AddObject(make()));
    const int32_t want = handles[static_cast<size_t>(c.want)];
    const ScanResult scan = PlainScan(view, Candidates(view, kShown), c.at.x, c.at.y, false);
    EXPECT_EQ(scan.winner, want);
    double distance = 0;
    EXPECT_EQ(view.FindObjectAt(c.at.x, c.at.y, false, distance), want);
    EXPECT_NEAR(distance, c.distance, 0.5);
    EXPECT_NEAR(scan.best, distance, 1e-9);
  }
}

TEST(VectHitsFind, DistanceOfEachKind) {
  struct Case {
    const char* name;
    TPVVObject obj;
    TPoint at;
    double want;
  };
  TPVVObject wideLine = MakeObject(pvvkLine, 10, 10, 110, 10);
  wideLine.PenWidth = 6;
  TPVVObject clearBox = MakeObject(pvvkBox, 10, 10, 110, 60);
  TPVVObject solidBox = clearBox;
  solidBox.BrushStyle = platform::bsSolid;
  TPVVObject arc = MakeObject(pvvkArc, 10, 10, 110, 110);
  arc.BrushStyle = platform::bsSolid;
  TPVVObject label = MakeObject(pvvkLineLabel, 10, 10, 20, 10);
  label.LabelRect = TRect{100, 100, 140, 120};
  const Case cases[] = {
      {"wide line, inside its pen", wideLine, {60, 12}, 0},
      {"wide line, beyond its pen", wideLine, {60, 20}, 7},
      {"clear box, inside", clearBox, {30, 30}, 20},
      {"solid box, inside", solidBox, {30, 30}, 0},
      {"arc, inside never counts", arc, {60, 60}, 50 - 1},  // its polygon cuts the curve
      {"labelled line, in its label", label, {120, 110}, 0},
      {"labelled line, by its line", label, {15, 13}, 3},
      {"no kind", MakeObject(pvvkNone), {500, 500}, -1},
  };
  test::VectMouse host(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(host.view().GetObjectDistance(c.obj, c.at.x, c.at.y), c.want, 0.5);
  }
  // With HitClearBoxInside a clear box counts its inside too.
  host.view().HitClearBoxInside = true;
  EXPECT_EQ(host.view().GetObjectDistance(clearBox, 30, 30), 0);
}

}  // namespace
}  // namespace calmora

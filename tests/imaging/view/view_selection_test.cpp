// The view's selection: polygon edits, rectangle and wand selections, the mask they make
// (checked pixel by pixel against a point-in-polygon model written here), moves, grip resizes
// and keeping the ratio inside the bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/core/mask/mask.h"
#include "imaging/proc/component/pictavo_proc.h"
#include "imaging/proc/filters/magic_wand.h"
#include "imaging/view/pv_layer.h"
#include "tests/imaging/view/view_test_support.h"

namespace calmora {
namespace {

using Points = std::vector<TPoint>;
constexpr TPoint kSep{0xFFFFF, 0xFFFFF};

// Even-odd test of the point (x, y) against one closed polygon, by ray casting to the right.
bool InsidePolygon(const Points& poly, double x, double y) {
  bool inside = false;
  const size_t n = poly.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// A pixel is selected when its centre lies in any sub-polygon of the list.
bool Selects(const Points& list, int x, int y) {
  Points current;
  auto test = [&] { return current.size() >= 3 && InsidePolygon(current, x + 0.5, y + 0.5); };
  for (const TPoint& p : list) {
    if (p == kSep) {
      if (test()) return true;
      current.clear();
    } else {
      current.push_back(p);
    }
  }
  return test();
}

// Number of pixels where the mask and the model disagree.
int MaskMismatches(const TPVMask& mask, const Points& model) {
  int bad = 0;
  for (int y = 0; y < mask.Height; ++y)
    for (int x = 0; x < mask.Width; ++x)
      if ((mask.GetPixel(x, y) != 0) != Selects(model, x, y)) ++bad;
  return bad;
}

Points Rect(int l, int t, int r, int b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

Points Join(const Points& a, const Points& b) {
  Points out = a;
  out.push_back(kSep);
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    v.SetImage(100, 100);
    v.Lay();
    view().SelectionBase = pvsbBitmap;
  }
  TPictavoView& view() { return *v.view; }
  Points Polygon() {
    return Points(view().GetPolySelPoints(),
                  view().GetPolySelPoints() + view().GetPolySelCount());
  }
  TRect Bounds() {
    const TPVSelPolygon& p = *view().CurrentPolygon;
    return {p.Left, p.Top, p.Right, p.Bottom};
  }
  // Client coordinates of a bitmap point of the current layer.
  int ClientX(int x) { return view().GetCurrentLayerObject()->ConvXBmp2Scr(x); }
  int ClientY(int y) { return view().GetCurrentLayerObject()->ConvYBmp2Scr(y); }
  test::ViewInParent v{300, 200};
};

TEST(SelectionRectPolygon, OnlyFourPointsWithAlternatingAxisParallelEdges) {
  struct Case {
    Points points;
    bool rect;
  };
  const Case cases[] = {
      {Rect(10, 10, 50, 40), true},
      {{{10, 10}, {10, 40}, {50, 40}, {50, 10}}, true},  // starting with a vertical edge
      {{{10, 10}, {50, 10}, {50, 40}}, false},
      {{{10, 10}, {50, 10}, {50, 40}, {10, 40}, {10, 10}}, false},
      {{{10, 10}, {50, 10}, {40, 40}, {10, 40}}, false},
      {{{10, 10}, {10, 10}, {50, 40}, {50, 40}}, false},  // degenerate edges
      {{{10, 10}, {50, 10}, {50, 10}, {10, 10}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsRectPolygon(c.points.data(), static_cast<int32_t>(c.points.size())), c.rect);
  EXPECT_FALSE(IsRectPolygon(nullptr, 4));
}

TEST_F(SelectionTest, SelectEdgeCases) {
  struct Case {
    int x1, y1, x2, y2;
    double ratio;
    Points polygon;  // empty: no selection
  };
  const Case cases[] = {
      {10, 10, 10, 50, -1, {}},                        // zero width
      {10, 10, 60, 10, -1, {}},                        // zero height
      {50, 40, 10, 10, -1, Rect(10, 10, 50, 40)},      // corners ordered
      {20, 30, 500, 60, -1, Rect(20, 30, 100, 60)},    // right edge clamped, exclusive
      {-5, -7, 30, 20, -1, Rect(0, 0, 30, 20)},
      {0, 0, 100, 80, 0.5, Rect(0, 0, 100, 50)},       // height from the ratio
      {0, 0, 45, 99, 0.5, Rect(0, 0, 45, 22)},         // 22.5 rounds to even
      {0, 0, 47, 99, 0.5, Rect(0, 0, 47, 24)},         // 23.5 rounds to even
      {0, 0, 300, 10, 0.5, Rect(0, 0, 100, 100)},      // past the bottom: width follows
      {0, 10, 20, 30, 1e9, {}},  // a height past any int: the width follows it to nothing
      // Wholly outside selects nothing on every side; partly outside is clipped.
      {200, 10, 300, 50, -1, {}},
      {10, 150, 50, 250, -1, {}},
      {200, 200, 300, 300, -1, {}},
      {100, 10, 130, 50, -1, {}},  // from the exclusive right edge on
      {10, 100, 50, 130, -1, {}},
      {-300, 10, -200, 50, -1, {}},
      {10, -250, 50, -150, -1, {}},
      {-30, -30, -10, -10, -1, {}},
      {99, 10, 300, 50, -1, Rect(99, 10, 100, 50)},
      {90, 95, 300, 300, -1, Rect(90, 95, 100, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " " +
                 std::to_string(c.x2) + "," + std::to_string(c.y2));
    view().Deselect();
    view().SelectionAspectRatio = c.ratio;
    view().Select(c.x1, c.y1, c.x2, c.y2, 0);
    EXPECT_EQ(Polygon(), c.polygon);
    EXPECT_EQ(view().Selected, !c.polygon.empty());
    EXPECT_EQ(view().SelectionMask->IsEmpty(), c.polygon.empty());
    EXPECT_EQ(MaskMismatches(*view().SelectionMask, c.polygon), 0);
  }
}

TEST_F(SelectionTest, SelectGivesMaskBoxAndBoundsInclusive) {
  view().Select(50, 40, 10, 10, 0);
  EXPECT_EQ(view().GetSelX1(), 10);
  EXPECT_EQ(view().GetSelY1(), 10);
  EXPECT_EQ(view().GetSelX2(), 49);
  EXPECT_EQ(view().GetSelY2(), 39);
  int count = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) count += view().SelectionMask->GetPixel(x, y);
  EXPECT_EQ(count, 40 * 30);
  // While a gesture runs the polygon's bounds answer, right and bottom made inclusive.
  view().AppendPoint(70, 80);
  view().RectSelecting = true;
  EXPECT_EQ(view().GetSelX2(), 69);
  EXPECT_EQ(view().GetSelY2(), 79);
  view().RectSelecting = false;
  EXPECT_EQ(view().GetSelX2(), 49);
}

TEST_F(SelectionTest, AddedRectangleKeepsTheFirstAndMaskIsTheUnion) {
  view().Select(10, 10, 50, 40, 0);
  view().Select(30, 20, 80, 90, 1);
  const Points expected = Join(Rect(10, 10, 50, 40), Rect(30, 20, 80, 90));
  EXPECT_EQ(Polygon(), expected);
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, expected), 0);
  // A new selection replaces both.
  view().Select(5, 5, 15, 15, 0);
  EXPECT_EQ(Polygon(), Rect(5, 5, 15, 15));
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, Rect(5, 5, 15, 15)), 0);
}

TEST_F(SelectionTest, ClientBaseConvertsThroughTheCurrentLayer) {
  view().SelectionBase = pvsbClientArea;
  view().Select(ClientX(10), ClientY(20), ClientX(30), ClientY(60), 0);
  EXPECT_EQ(Polygon(), Rect(10, 20, 30, 60));
  view().Deselect();
  view().AddSelPoint(ClientX(0) - 50, ClientY(0) - 50);  // clamped into the bitmap
  view().AddSelPoint(ClientX(99) + 60, ClientY(40));
  EXPECT_EQ(Polygon(), (Points{{0, 0}, {100, 40}}));
}

TEST_F(SelectionTest, ApplyRectSelectionSquareAndKeepInside) {
  struct Case {
    int x1, y1, x2, y2;
    bool square, keepInside;
    Points polygon;
  };
  const Case cases[] = {
      {10, 20, 40, 90, true, false, Rect(10, 20, 40, 50)},
      {10, 20, 40, 5, true, false, Rect(10, 20, 40, 50)},
      {-10, 10, 30, 40, false, true, Rect(0, 10, 40, 40)},
      {10, -10, 30, 40, false, true, Rect(10, 0, 30, 50)},
      {80, 10, 120, 40, false, true, Rect(59, 10, 99, 40)},
      {10, 70, 30, 130, false, true, Rect(10, 39, 30, 99)},
  };
  for (const Case& c : cases) {
    view().ClearPolygon();
    view().ApplyRectSelection(c.x1, c.y1, c.x2, c.y2, 0, c.square, c.keepInside);
    EXPECT_EQ(Polygon(), c.polygon) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(SelectionTest, ARatioPastWhatASideHoldsIsKeptInsideTheBitmap) {
  // (X2 - X1) x 1e9 is beyond int32; moving such a rectangle inside shifts it by as much.
  view().SelectionAspectRatio = 1e9;
  view().ApplyRectSelection(-5, 10, 20, 30, 0, false, true);
  EXPECT_EQ(Polygon(), (Points{{0, 0}, {0, 0}, {0, 99}, {0, 99}}));
  view().ClearPolygon();
  view().SelectionAspectRatio = 1e9;
  view().ApplyRectSelection(20, -5, 10, 30, 0, false, true);  // the height upward
  EXPECT_EQ(Polygon(), (Points{{20, 0}, {20, 0}, {20, 0}, {20, 0}}));
}

TEST_F(SelectionTest, AspectRatioWriterTurnsResizingOnAndOff) {
  const TPVSelectionOptions sizeable = SelectionOptionBit(pvsoSizeable);
  const TPVSelectionOptions others =
      SelectionOptionBit(pvsoMoveable) | SelectionOptionBit(pvsoCutBorders);
  view().SetSelectionOptions(others);
  view().SetSelectionAspectRatio(0.75);
  EXPECT_EQ(view().SelectionAspectRatio, 0.75);
  EXPECT_EQ(view().SelectionOptions, others | sizeable);
  EXPECT_TRUE(view().CurrentPolygon->Sizeable);
  view().SetSelectionAspectRatio(0);  // the fixed size: no grips
  EXPECT_EQ(view().SelectionAspectRatio, 0);
  EXPECT_EQ(view().SelectionOptions, others);
  EXPECT_FALSE(view().CurrentPolygon->Sizeable);
  view().SetSelectionAspectRatio(-1);
  EXPECT_EQ(view().SelectionOptions, others | sizeable);
  // The ratio already set leaves the options as they are.
  view().SetSelectionOptions(others);
  view().SetSelectionAspectRatio(-1);
  EXPECT_EQ(view().SelectionOptions, others);
  EXPECT_FALSE(view().CurrentPolygon->Sizeable);
}

TEST_F(SelectionTest, PolygonEditsAsTable) {
  enum Op { Append, Separator, SelSeparator, Drop, RemoveSub, Clear };
  struct Step {
    Op op;
    int x, y;
  };
  struct Case {
    std::vector<Step> steps;
    Points points;
    TRect bounds;  // checked when points remain
  };
  const Case cases[] = {
      {{{Append, 5, 7}, {Append, 1, 2}}, {{5, 7}, {1, 2}}, {1, 2, 5, 7}},
      {{{Append, 5, 7}, {Append, 1, 9}, {Append, 8, 0}}, {{5, 7}, {1, 9}, {8, 0}}, {1, 0, 8, 9}},
      {{{SelSeparator, 0, 0}}, {}, {}},
      {{{Append, 1, 1}, {Separator, 0, 0}, {Separator, 0, 0}}, {{1, 1}, kSep}, {}},
      {{{Append, 1, 1}, {Append, 4, 4}, {SelSeparator, 0, 0}, {Append, 9, 2}},
       {{1, 1}, {4, 4}, kSep, {9, 2}},
       {1, 1, 9, 4}},
      {{{Append, 1, 1}, {Append, 4, 4}, {Separator, 0, 0}, {Append, 9, 2}, {Drop, 0, 0}},
       {{1, 1}, {4, 4}},
       {}},
      {{{Append, 1, 1}, {Append, 4, 4}, {Drop, 0, 0}}, {{1, 1}}, {}},
      {{{Drop, 0, 0}}, {}, {}},
      {{{Append, 1, 1}, {Append, 4, 4}, {Separator, 0, 0}, {Append, 9, 2}, {Append, 3, 3},
        {RemoveSub, 0, 0}},
       {{1, 1}, {4, 4}},
       {}},
      {{{Append, 1, 1}, {Append, 4, 4}, {RemoveSub, 0, 0}}, {}, {}},
      {{{RemoveSub, 0, 0}}, {}, {}},
      {{{Append, 1, 1}, {Append, 4, 4}, {Clear, 0, 0}}, {}, {}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    view().ClearPolygon();
    for (const Step& s : c.steps) {
      switch (s.op) {
        case Append: view().AppendPoint(s.x, s.y); break;
        case Separator: view().AppendSeparator(); break;
        case SelSeparator: view().AddSelSeparator(); break;
        case Drop: view().DropLastPoint(); break;
        case RemoveSub: view().RemoveLastSubPolygon(); break;
        case Clear: view().ClearPolygon(); break;
      }
    }
    EXPECT_EQ(Polygon(), c.points);
    if (c.bounds.Right != 0) {
      EXPECT_EQ(Bounds(), c.bounds);
    }
  }
}

TEST_F(SelectionTest, PointArrayGrowsInBlocksOf64) {
  for (int i = 0; i < 64; ++i) view().AppendPoint(i, i);
  EXPECT_EQ(view().CurrentPolygon->Points.capacity(), 64u);
  view().AppendPoint(1, 2);
  EXPECT_EQ(view().CurrentPolygon->Points.capacity(), 128u);
}

TEST_F(SelectionTest, EndSelectFillsEveryShapeLikeThePointModel) {
  const Points shapes[] = {
      // an L, a U with a notch, two overlapping parts, a frame made of two rings
      {{10, 10}, {30, 10}, {30, 60}, {70, 60}, {70, 80}, {10, 80}},
      {{5, 5}, {95, 5}, {95, 95}, {70, 95}, {70, 30}, {30, 30}, {30, 95}, {5, 95}},
      Join(Rect(10, 10, 60, 60), {{40, 40}, {90, 40}, {90, 90}, {40, 90}}),
      {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10}, {30, 30}, {30, 70}, {70, 70},
       {70, 30}, {30, 30}},
  };
  int index = 0;
  for (const Points& shape : shapes) {
    SCOPED_TRACE(index++);
    view().Deselect();
    for (const TPoint& p : shape) {
      if (p == kSep)
        view().AppendSeparator();
      else
        view().AppendPoint(p.x, p.y);
    }
    view().EndSelect();
    EXPECT_TRUE(view().Selected);
    EXPECT_EQ(MaskMismatches(*view().SelectionMask, shape), 0);
  }
}

TEST_F(SelectionTest, PolygonEnclosingNothingLeavesNoSelection) {
  view().AppendPoint(10, 10);
  view().AppendPoint(20, 20);
  view().AppendPoint(30, 30);
  EXPECT_TRUE(view().Selected);
  view().EndSelect();
  EXPECT_FALSE(view().Selected);
  EXPECT_EQ(view().GetPolySelCount(), 0);
  EXPECT_TRUE(view().SelectionMask->IsEmpty());
}

TEST_F(SelectionTest, DeselectClearsEverything) {
  view().Select(10, 10, 50, 40, 0);
  view().PolySelecting = view().LassoSelecting = view().RectSelecting = true;
  view().CircleSelecting = true;
  view().SelectionGrip = 3;
  view().SelectionMoving = 0;
  view().Deselect();
  EXPECT_FALSE(view().Selected);
  EXPECT_FALSE(view().PolySelecting || view().LassoSelecting || view().RectSelecting ||
               view().CircleSelecting);
  EXPECT_EQ(view().SelectionGrip, 0);
  EXPECT_EQ(view().SelectionMoving, -1);
  EXPECT_EQ(view().GetPolySelCount(), 0);
  EXPECT_TRUE(view().SelectionMask->IsEmpty());
  EXPECT_FALSE(view().CurrentPolygon->Visible);
}

TEST_F(SelectionTest, ClosePolygonDropsTheDoubleClicksPointAndFills) {
  const Points shape{{10, 10}, {60, 10}, {60, 50}, {30, 50}, {30, 70}, {10, 70}};
  int changes = 0;
  view().OnSelectionChange = [&](TObject*) { ++changes; };
  // A lasso is not closed by a double click.
  view().PolySelecting = view().LassoSelecting = true;
  view().ClosePolygonSelection(false);
  EXPECT_TRUE(view().PolySelecting);
  EXPECT_EQ(changes, 0);
  view().LassoSelecting = false;
  view().Select(80, 80, 95, 95, 0);
  view().PolySelecting = true;
  view().AddSelSeparator();
  for (const TPoint& p : shape) view().AppendPoint(p.x, p.y);
  view().AppendSeparator();
  view().AppendPoint(10, 70);  // the double click's first click
  view().ClosePolygonSelection(true);  // Shift: added to the rectangle
  EXPECT_FALSE(view().PolySelecting);
  EXPECT_EQ(changes, 1);
  const Points expected = Join(Rect(80, 80, 95, 95), shape);
  EXPECT_EQ(Polygon(), expected);
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, expected), 0);
  // Without Shift only the polygon stays selected.
  view().Deselect();
  view().Select(80, 80, 95, 95, 0);
  view().ClearPolygon();
  view().PolySelecting = true;
  for (const TPoint& p : shape) view().AppendPoint(p.x, p.y);
  view().AppendPoint(10, 70);
  view().ClosePolygonSelection(false);
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, shape), 0);
}

TEST_F(SelectionTest, MagicWandSelectsWhatTheWandFills) {
  TPVBitmap& bitmap = *view().CurrentBitmap;
  for (int y = 0; y < 100; ++y) std::memset(bitmap.GetScanline(y), 0xFF, 300);
  auto paint = [&](int l, int t, int r, int b) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) {
        uint8_t* p = bitmap.GetScanline(y) + 3 * x;
        p[0] = 0;
        p[1] = 0;
        p[2] = 200;
      }
  };
  paint(20, 30, 40, 50);
  paint(30, 50, 35, 70);  // an arm below: not a rectangle
  paint(70, 70, 90, 80);
  view().MagicWandSelect(25, 35, 0);
  TPVMask filled;
  filled.Allocate(100, 100, 1);
  MagicWandFill(bitmap, 25, 35, false, 15, filled, 1);
  int differ = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      differ += view().SelectionMask->GetPixel(x, y) != filled.GetPixel(x, y);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, Polygon()), 0);
  EXPECT_TRUE(view().Selected);
  // Added: the second region joins with a separator.
  const int before = view().GetPolySelCount();
  view().MagicWandSelect(75, 75, 1);
  EXPECT_EQ(Polygon()[before], kSep);
  MagicWandFill(bitmap, 75, 75, false, 15, filled, 1);
  differ = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      differ += view().SelectionMask->GetPixel(x, y) != filled.GetPixel(x, y);
  EXPECT_EQ(differ, 0);
  // A seed outside the bitmap changes nothing.
  const Points kept = Polygon();
  view().MagicWandSelect(-1, 5, 0);
  view().MagicWandSelect(5, 101, 0);
  EXPECT_EQ(Polygon(), kept);
}

TEST_F(SelectionTest, MovesClampOrCutAtTheEdges) {
  struct Case {
    Points start;
    int dx, dy;
    bool cut;
    Points moved;
  };
  const Points ell{{10, 10}, {30, 10}, {30, 40}, {50, 40}, {50, 60}, {10, 60}};
  const Case cases[] = {
      {Rect(10, 10, 50, 40), 20, 5, false, Rect(30, 15, 70, 45)},
      {Rect(10, 10, 50, 40), 80, 0, false, Rect(60, 10, 100, 40)},
      {Rect(10, 10, 50, 40), -30, -30, false, Rect(0, 0, 40, 30)},
      {Rect(10, 10, 50, 40), 80, 0, true, Rect(90, 10, 100, 40)},
      {Rect(10, 10, 50, 40), -30, 70, true, Rect(0, 80, 20, 100)},
      {Rect(10, 10, 50, 40), 200, 0, true, Rect(60, 10, 100, 40)},  // would leave: held
      {Rect(0, 0, 100, 50), 10, 0, false, Rect(0, 0, 100, 50)},     // nowhere to go
      {ell, 20, 10, false, {{30, 20}, {50, 20}, {50, 50}, {70, 50}, {70, 70}, {30, 70}}},
      {ell, 60, 0, false, {{60, 10}, {80, 10}, {80, 40}, {100, 40}, {100, 60}, {60, 60}}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    view().Deselect();
    for (const TPoint& p : c.start) view().AppendPoint(p.x, p.y);
    view().EndSelect();
    view().SelectionOptions = c.cut ? SelectionOptionBit(pvsoCutBorders) : 0;
    view().MoveSelectionBy(c.dx, c.dy);
    EXPECT_EQ(Polygon(), c.moved);
    EXPECT_EQ(MaskMismatches(*view().SelectionMask, c.moved), 0);
    EXPECT_FALSE(view().MovingRectSelection);
  }
}

TEST_F(SelectionTest, MovingARectangleRebuildsTheMaskOnlyAtTheEnd) {
  view().Select(10, 10, 50, 40, 0);
  view().MoveSelection(5, 5, false);
  EXPECT_TRUE(view().MovingRectSelection);
  EXPECT_TRUE(view().SelectionMask->IsEmpty());
  EXPECT_EQ(view().GetSelX1(), 15);  // the polygon answers during the move
  EXPECT_EQ(view().GetSelY2(), 44);
  view().EndSelect();
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, Rect(15, 15, 55, 45)), 0);
}

// Grip drags on the rectangle (20, 20)-(60, 50), right and bottom exclusive; the target is a
// bitmap point, handed over as the client point showing it.
TEST_F(SelectionTest, ResizeSelectionEveryGripWithoutRatio) {
  struct Case {
    int grip, x, y;
    int result;
    TRect box;
  };
  const Case cases[] = {
      {1, 10, 15, 1, {10, 15, 60, 50}},  {2, 70, 10, 2, {20, 10, 71, 50}},
      {3, 80, 70, 3, {20, 20, 81, 71}},  {4, 5, 90, 4, {5, 20, 60, 91}},
      {5, 30, 0, 5, {30, 20, 60, 50}},   {6, 40, 99, 6, {20, 20, 41, 50}},
      {7, 0, 45, 7, {20, 45, 60, 50}},   {8, 99, 30, 8, {20, 20, 60, 31}},
      {2, 10, 30, 1, {11, 30, 20, 50}},  // past the left edge: grip 1
      {3, 10, 10, 1, {11, 11, 20, 20}},  // both ways: 3 -> 4 -> 1
      {8, 0, 10, 7, {20, 11, 60, 20}},
      {1, 99, 99, 3, {60, 50, 99, 99}},
      {6, 19, 0, 6, {20, 20, 21, 50}},   // onto the left edge: one pixel wide
      {7, 0, 50, 7, {20, 49, 60, 50}},   // onto the bottom edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.grip) + " to " + std::to_string(c.x) + "," +
                 std::to_string(c.y));
    view().ApplyRectSelection(20, 20, 60, 50, 0, false, false);
    const int grip = view().ResizeSelection(c.grip, ClientX(c.x), ClientY(c.y), false);
    EXPECT_EQ(grip, c.result);
    EXPECT_EQ(Bounds(), c.box);
    EXPECT_EQ(Polygon(), Rect(c.box.Left, c.box.Top, c.box.Right, c.box.Bottom));
  }
}

TEST_F(SelectionTest, ResizeSelectionKeepingTheRatio) {
  struct Case {
    int grip, x, y;
    double ratio;
    int result;
    TRect box;
  };
  // Box at grab (20, 20)-(59, 49): 40 x 30, width over height 4 / 3.
  const Case cases[] = {
      {3, 79, 0, -1, 3, {20, 20, 80, 65}},  {6, 79, 0, -1, 3, {20, 20, 80, 65}},
      {1, 0, 99, -1, 1, {0, 5, 60, 50}},    {5, 0, 99, -1, 1, {0, 5, 60, 50}},
      {2, 79, 99, -1, 2, {20, 4, 80, 50}},  {4, 0, 0, -1, 4, {0, 20, 60, 67}},
      {7, 99, 5, -1, 1, {0, 5, 60, 50}},    {8, 0, 64, -1, 3, {20, 20, 80, 65}},
      // An aspect ratio (height over width) of 1: squares.
      {3, 49, 0, 1, 3, {20, 20, 50, 50}},
      {1, 10, 99, -1, 1, {10, 12, 60, 50}},  // 12.5 rounds to even
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.grip) + " to " + std::to_string(c.x) + "," +
                 std::to_string(c.y));
    view().SelectionAspectRatio = -1;
    view().ApplyRectSelection(20, 20, 60, 50, 0, false, false);
    view().SelBoxAtGrab = {20, 20, 59, 49};
    view().SelectionAspectRatio = c.ratio;
    const int grip = view().ResizeSelection(c.grip, ClientX(c.x), ClientY(c.y), true);
    EXPECT_EQ(grip, c.result);
    EXPECT_EQ(Bounds(), c.box);
  }
}

TEST_F(SelectionTest, ResizeSelectionDoesNothingWhereItCannot) {
  // Not a rectangle.
  for (const TPoint& p : Points{{10, 10}, {50, 10}, {30, 40}}) view().AppendPoint(p.x, p.y);
  EXPECT_EQ(view().ResizeSelection(3, ClientX(90), ClientY(90), false), 3);
  EXPECT_EQ(Polygon(), (Points{{10, 10}, {50, 10}, {30, 40}}));
  // A grab box of no height, or of no width, has no ratio.
  view().ApplyRectSelection(20, 20, 60, 50, 0, false, false);
  view().SelBoxAtGrab = {20, 20, 59, 19};
  EXPECT_EQ(view().ResizeSelection(3, ClientX(90), ClientY(90), true), 3);
  view().SelBoxAtGrab = {20, 20, 19, 49};
  EXPECT_EQ(view().ResizeSelection(3, ClientX(90), ClientY(90), true), 3);
  EXPECT_EQ(Polygon(), Rect(20, 20, 60, 50));
  // No such grip.
  EXPECT_EQ(view().ResizeSelection(9, ClientX(90), ClientY(90), false), 9);
  EXPECT_EQ(Polygon(), Rect(20, 20, 60, 50));
}

TEST_F(SelectionTest, KeepRatioInsideAsTable) {
  struct Case {
    TRect in;
    TRect out;
  };
  // Ratio 4 / 3 (width over height) on the 100 x 100 bitmap; halves round to even.
  const Case cases[] = {
      {{20, 20, 60, 120}, {20, 20, 125, 120}},  // bottom out: right from left
      {{20, -10, 60, 50}, {-7, -10, 60, 50}},   // top out: left from right
      {{20, 20, 120, 50}, {20, 20, 120, 79}},   // right out: bottom from left
      {{-10, 20, 60, 50}, {-10, 5, 60, 50}},    // left out: top from right
      {{10, 10, 50, 40}, {10, 10, 50, 40}},
  };
  for (const Case& c : cases) {
    TRect r = c.in;
    view().KeepRatioInside(r.Left, r.Top, r.Right, r.Bottom, 4.0 / 3.0);
    EXPECT_EQ(r, c.out) << c.in.Left << "," << c.in.Top << "," << c.in.Right << ","
                        << c.in.Bottom;
  }
  TRect r{-10, 20, 60, 50};
  view().KeepRatioInside(r.Left, r.Top, r.Right, r.Bottom, 2.0);  // 50 - 0.5 x 60 = 20
  EXPECT_EQ(r, (TRect{-10, 20, 60, 50}));
}

// ---- The selection stream and the saved selections ----

// Little-endian bytes, written here independently of the view.
struct Bytes {
  std::vector<uint8_t> b;
  void I32(int32_t v) {
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  void U8(uint8_t v) { b.push_back(v); }
};

std::vector<uint8_t> Saved(TPictavoView& view) {
  TMemoryStream stream;
  view.SaveSelectionToStream(&stream);
  std::vector<uint8_t> out(static_cast<size_t>(stream.GetSize()));
  stream.SetPosition(0);
  if (!out.empty()) stream.ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

bool Load(TPictavoView& view, const std::vector<uint8_t>& bytes, int mode) {
  TMemoryStream stream;
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  stream.SetPosition(0);
  return view.LoadSelectionFromStream(&stream, mode);
}

TEST_F(SelectionTest, StreamIsTheElevenItemsInOrder) {
  v.SetImage(40, 3);
  view().GetCurrentLayerObject()->PosX = 7;
  view().GetCurrentLayerObject()->PosY = -2;
  view().Select(33, 1, 36, 3, 0);
  Bytes want;
  want.I32(40);
  want.I32(3);
  want.I32(4);
  for (const TPoint& p : Rect(33, 1, 36, 3)) {
    want.I32(p.x);
    want.I32(p.y);
  }
  for (int value : {33, 1, 36, 3}) want.I32(value);
  want.U8(1);
  want.I32(7);
  want.I32(-2);
  want.I32(1);
  for (int value : {33, 1, 35, 2}) want.I32(value);
  want.U8(0);
  // Rows bottom-up, 8 bytes each (40 bits, 32-bit aligned); pixels 33..35 of rows 1 and 2
  // are bits 6, 5 and 4 of byte 4 (its high bit is x = 32).
  for (int row = 2; row >= 0; --row) {
    for (int i = 0; i < 8; ++i) want.U8(row >= 1 && i == 4 ? 0x70 : 0);
  }
  EXPECT_EQ(Saved(view()), want.b);
}

TEST_F(SelectionTest, StreamRoundTripsAndLeavesTheSelectionOnDamage) {
  const Points shape{{10, 10}, {60, 10}, {60, 50}, {30, 50}, {30, 70}, {10, 70}};
  for (const TPoint& p : shape) view().AppendPoint(p.x, p.y);
  view().EndSelect();
  view().Select(70, 70, 90, 95, 1);
  const std::vector<uint8_t> bytes = Saved(view());
  const Points polygon = Polygon();
  view().Deselect();
  ASSERT_TRUE(Load(view(), bytes, 1));
  EXPECT_TRUE(view().Selected);
  EXPECT_EQ(Polygon(), polygon);
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, polygon), 0);
  EXPECT_EQ(Saved(view()), bytes);

  // Damaged streams: false, and the selection stays as it is.
  auto patchedAll = [&](std::initializer_list<std::pair<size_t, int32_t>> fields) {
    std::vector<uint8_t> out = bytes;
    for (const auto& [at, value] : fields)
      for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return out;
  };
  auto patched = [&](size_t at, int32_t value) { return patchedAll({{at, value}}); };
  const size_t n = polygon.size();
  const size_t bppAt = 12 + 8 * n + 16 + 1 + 8;
  const std::vector<std::vector<uint8_t>> hostile = {
      {},
      std::vector<uint8_t>(bytes.begin(), bytes.begin() + 11),
      std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12 + 8 * n - 1),
      std::vector<uint8_t>(bytes.begin(), bytes.begin() + bppAt + 4 + 16),
      std::vector<uint8_t>(bytes.begin(), bytes.end() - 1),
      patched(8, 0x7FFFFFFF),   // more points than bytes
      patched(8, -1),
      patched(0, -5),           // negative width
      patched(0, 100000),       // wider rows than there are bytes
      patched(4, 0x7FFFFFFF),   // more rows than there are bytes
      patched(bppAt, 4),        // no such depth
      patched(bppAt, 8),        // 8 bits: eight times the rows there are
      patched(bppAt, 0),        // pixels without a depth
      patchedAll({{0, 40000}, {4, 40000}, {bppAt, 0}}),  // a large plane, no row behind it
  };
  // A box beyond the plane is not believed: the rows decide.
  ASSERT_TRUE(Load(view(), patched(bppAt + 12, 100000), 1));
  EXPECT_EQ(view().SelectionMask->BoxRight, 89);
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, polygon), 0);

  view().Select(5, 5, 15, 15, 0);
  const std::vector<uint8_t> before = Saved(view());
  int index = 0;
  for (const std::vector<uint8_t>& bad : hostile) {
    SCOPED_TRACE(index++);
    for (int mode : {1, 2}) {
      EXPECT_FALSE(Load(view(), bad, mode)) << "mode " << mode;
      EXPECT_EQ(Saved(view()), before);
    }
  }
}

TEST_F(SelectionTest, ModeOneMovesALargerSelectionInside) {
  v.SetImage(200, 200);
  view().Select(150, 20, 181, 60, 0);
  const std::vector<uint8_t> bytes = Saved(view());
  v.SetImage(100, 100);
  view().Deselect();
  ASSERT_TRUE(Load(view(), bytes, 1));
  EXPECT_EQ(view().SelectionMask->Width, 100);
  EXPECT_EQ(view().SelectionMask->Height, 100);
  EXPECT_EQ(view().GetSelX1(), 69);
  EXPECT_EQ(view().GetSelX2(), 99);
  EXPECT_EQ(view().GetSelY1(), 20);
  EXPECT_EQ(view().GetSelY2(), 59);
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, Rect(69, 20, 100, 60)), 0);
}

TEST_F(SelectionTest, ModeTwoFollowsTheLayerPosition) {
  TPVLayer& layer = *view().GetCurrentLayerObject();
  layer.PosX = 10;
  layer.PosY = 5;
  view().Select(40, 40, 60, 70, 0);
  const std::vector<uint8_t> bytes = Saved(view());
  layer.PosX = 30;
  layer.PosY = 0;
  view().Deselect();
  ASSERT_TRUE(Load(view(), bytes, 2));
  EXPECT_TRUE(view().Selected);
  EXPECT_EQ(view().GetPolySelCount(), 0);
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, Rect(20, 45, 40, 75)), 0);
  // An empty selection loads as none.
  view().Deselect();
  const std::vector<uint8_t> empty = Saved(view());
  view().Select(1, 1, 9, 9, 0);
  ASSERT_TRUE(Load(view(), empty, 1));
  EXPECT_FALSE(view().Selected);
  EXPECT_TRUE(view().SelectionMask->IsEmpty());
}

// Mode 2 with the rectangle (40, 40)-(60, 70) saved at a layer position, loaded with the
// current layer elsewhere: a pixel left of or above the image's origin is lost, the rest lands
// at its image position on the current layer. Positions far off need no plane reaching them.
TEST_F(SelectionTest, ModeTwoPlacesTheMaskByFarLayerPositions) {
  struct Case {
    int32_t savedX, savedY, layerX, layerY;
    Points selected;  // empty: nothing lands on the layer
  };
  constexpr int32_t kMost = 0x7FFFFFFF, kLeast = -kMost - 1;
  const Case cases[] = {
      {kMost, 0, 0, 0, {}},
      {0, kMost, 0, 0, {}},
      {kLeast, kLeast, 0, 0, {}},  // left of and above the origin: lost on the way
      {1000000, 0, 999980, 0, Rect(60, 40, 80, 70)},
      {0, -30, 0, -40, Rect(40, 50, 60, 80)},
      {-30, 0, 0, 0, Rect(10, 40, 30, 70)},
      {-50, 0, -50, 0, Rect(50, 40, 60, 70)},  // columns 40..49 were left of the origin
      {0, 0, 50, 0, Rect(0, 40, 10, 70)},
  };
  view().Select(40, 40, 60, 70, 0);
  const std::vector<uint8_t> bytes = Saved(view());
  const size_t positionAt = 12 + 8 * 4 + 16 + 1;
  TPVLayer& layer = *view().GetCurrentLayerObject();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.savedX) + "," + std::to_string(c.savedY) + " to " +
                 std::to_string(c.layerX) + "," + std::to_string(c.layerY));
    std::vector<uint8_t> patched = bytes;
    for (int i = 0; i < 4; ++i) {
      patched[positionAt + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.savedX) >> (8 * i));
      patched[positionAt + 4 + i] =
          static_cast<uint8_t>(static_cast<uint32_t>(c.savedY) >> (8 * i));
    }
    layer.PosX = c.layerX;
    layer.PosY = c.layerY;
    view().Select(1, 1, 9, 9, 0);
    ASSERT_TRUE(Load(view(), patched, 2));
    EXPECT_EQ(view().Selected, !c.selected.empty());
    EXPECT_EQ(view().SelectionMask->Width, 100);
    EXPECT_EQ(view().SelectionMask->Height, 100);
    EXPECT_EQ(MaskMismatches(*view().SelectionMask, c.selected), 0);
    layer.PosX = layer.PosY = 0;
  }
}

TEST_F(SelectionTest, SavedSelectionsStack) {
  EXPECT_FALSE(view().RestoreSelection(false, 1));
  EXPECT_FALSE(view().Selected);
  view().Select(10, 10, 30, 30, 0);
  view().SaveSelection();
  view().Select(50, 50, 90, 60, 0);
  view().SaveSelection();
  view().Deselect();
  EXPECT_TRUE(view().RestoreSelection(false, 1));  // kept: read again below
  EXPECT_EQ(Polygon(), Rect(50, 50, 90, 60));
  view().Deselect();
  EXPECT_TRUE(view().RestoreSelection(true, 1));
  EXPECT_EQ(Polygon(), Rect(50, 50, 90, 60));
  EXPECT_TRUE(view().RestoreSelection(true, 1));
  EXPECT_EQ(Polygon(), Rect(10, 10, 30, 30));
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, Rect(10, 10, 30, 30)), 0);
  EXPECT_TRUE(view().SavedSelections.empty());
  EXPECT_FALSE(view().RestoreSelection(true, 1));
  EXPECT_EQ(Polygon(), Rect(10, 10, 30, 30));
}

TEST_F(SelectionTest, UndoAndRedoThroughTheProcessingComponent) {
  TPictavoProc& proc = *view().GetProc();
  view().Select(10, 10, 30, 30, 0);
  proc.SaveUndo(pvuSelection);
  view().Select(50, 50, 90, 60, 0);
  ASSERT_EQ(proc.UndoCount(), 1);
  proc.Undo(true);
  EXPECT_EQ(Polygon(), Rect(10, 10, 30, 30));
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, Rect(10, 10, 30, 30)), 0);
  proc.Redo();
  EXPECT_EQ(Polygon(), Rect(50, 50, 90, 60));
  EXPECT_EQ(MaskMismatches(*view().SelectionMask, Rect(50, 50, 90, 60)), 0);
}

// A selection that a new, smaller image leaves wholly outside is no selection: an operation
// would otherwise take the whole image for it. One partly inside stays, clipped.
TEST_F(SelectionTest, ASelectionLeftOutsideBySizeChangesIsNoSelection) {
  const struct {
    const char* name;
    std::function<void(TPictavoView&)> shrink;  // to 100 x 80
  } cases[] = {
      {"Resample", [](TPictavoView& w) { w.GetProc()->Resample(100, 80, rfBilinear); }},
      {"ImageResize", [](TPictavoView& w) { w.GetProc()->ImageResize(100, 80, 0, 0); }},
      {"Crop", [](TPictavoView& w) { w.GetProc()->Crop(0, 0, 99, 79); }},
      {"new picture",
       [](TPictavoView& w) {
         w.GetPVBitmap()->Allocate(100, 80, pv24RGB);
         w.Update();
       }},
  };
  for (const auto& c : cases) {
    for (bool partly : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (partly ? ", partly inside" : ", wholly outside"));
      v.SetImage(200, 160);
      view().GetPVBitmap()->Fill(0x102030);
      view().Deselect();
      if (partly)
        view().Select(90, 70, 190, 150, 0);
      else
        view().Select(150, 120, 190, 150, 0);
      ASSERT_TRUE(view().Selected);
      c.shrink(view());
      ASSERT_EQ(view().GetPVBitmap()->GetWidth(), 100);
      ASSERT_EQ(view().GetPVBitmap()->GetHeight(), 80);
      if (partly && std::string(c.name) != "Crop") {
        EXPECT_TRUE(view().Selected);
        EXPECT_EQ(MaskMismatches(*view().SelectionMask, Rect(90, 70, 100, 80)), 0);
        continue;
      }
      EXPECT_FALSE(view().Selected);
      EXPECT_FALSE(view().GetSelected());
      EXPECT_TRUE(Polygon().empty());
      EXPECT_TRUE(view().SelectionMask->IsEmpty());
    }
  }
}

// Cropping to a selection: the selection stood over the uncropped image and does not stay
// over other content.
TEST_F(SelectionTest, CroppingToTheSelectionDropsIt) {
  v.SetImage(200, 160);
  TPVBitmap& image = *view().GetPVBitmap();
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 200; ++x)
      image.SetPixel24(x, y, TPVRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7});
  view().Select(30, 20, 110, 90, 0);
  ASSERT_EQ(MaskMismatches(*view().SelectionMask, Rect(30, 20, 110, 90)), 0);
  view().GetProc()->Crop(30, 20, 109, 89);
  ASSERT_EQ(image.GetWidth(), 80);
  ASSERT_EQ(image.GetHeight(), 70);
  EXPECT_FALSE(view().Selected);
  EXPECT_TRUE(Polygon().empty());
  EXPECT_TRUE(view().SelectionMask->IsEmpty());
  // With no selection a fill takes the whole image.
  view().GetProc()->Fill(TPVRGB{1, 2, 3});
  int unfilled = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 80; ++x) unfilled += image.GetPixel24(x, y) != image.GetPixel24(0, 0);
  EXPECT_EQ(unfilled, 0);
}

}  // namespace
}  // namespace calmora

// The view's geometry against a model written from the rules in words, with no tables: the
// placement, the visible part (never past the image), the snapped origin and both conversions
// for every client column and bitmap column, over many image widths, view widths, zooms and
// origins; and closed forms where the zoom is a whole ratio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/view/pictavo_view.h"
#include "tests/imaging/view/view_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

int32_t Round(double v) { return static_cast<int32_t>(std::nearbyint(v)); }
int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

// One axis as the rules describe it.
struct AxisModel {
  int32_t imageSize, viewSize;
  double zoom, f, inv;
  bool center;
  int32_t zoomed, extent, offset, dst;

  AxisModel(int32_t image, int32_t view, double z, bool centre)
      : imageSize(image), viewSize(view), zoom(z), f(z / 100), inv(100 / z), center(centre) {
    zoomed = Round(image * f);
    extent = std::min(zoomed, view);
    offset = (center && extent < view) ? (view - extent) / 2 : 0;
  }
  // The bitmap column shown at zoomed x.
  int32_t Column(int64_t x) const {
    if (zoom > 100) return std::min(Trunc(x * inv), std::max(imageSize - 1, 0));
    // The smallest c with Trunc(c x f) = x.
    int64_t c = static_cast<int64_t>(std::floor(x * inv)) - 2;
    if (c < 0) c = 0;
    while (Trunc(c * f) < x) ++c;
    return std::min(static_cast<int32_t>(c), std::max(imageSize - 1, 0));
  }
  // The first zoomed x of column c.
  int32_t FirstX(int64_t c) const {
    if (zoom <= 100) return Trunc(c * f);
    int64_t x = static_cast<int64_t>(std::floor(c * f)) - 2;
    if (x < 0) x = 0;
    while (Trunc(x * inv) < c) ++x;
    return static_cast<int32_t>(x);
  }
  int32_t Snap(int32_t v) const {
    if (v < 0) v = 0;
    return v < zoomed ? FirstX(Column(v)) : v;
  }
  struct Span {
    int32_t src, srcLength, dst;
  };
  Span Visible(int32_t origin) const {
    Span s{0, 0, 0};
    if (zoomed != 0) {
      const double r = static_cast<double>(imageSize) / zoomed;
      s.src = Round(Snap(origin) * r);
      s.srcLength = Round(r * extent);
      if (s.src + s.srcLength > imageSize) s.srcLength = imageSize - s.src;
    }
    if (zoom > 100) {
      s.dst = Trunc(s.srcLength * f);
      if (s.dst < extent && s.src + s.srcLength + 1 <= imageSize) s.dst = Trunc(++s.srcLength * f);
    } else {
      s.dst = extent;
    }
    return s;
  }
  int32_t ScrToBmp(int32_t x, int32_t origin) const {
    const Span s = Visible(origin);
    const int32_t d = x - offset;
    if (d >= 0 && d < s.dst) return Column(Snap(origin) + d);
    return Trunc(d * inv + s.src);
  }
  int32_t BmpToScr(int32_t b, int32_t origin) const {
    const Span s = Visible(origin);
    const int32_t d = b - s.src;
    if (d >= 0 && d < Trunc(s.dst * inv))
      return FirstX(std::max(0, Column(Snap(origin)) - s.src) + d) + offset;
    return Round((Round(-Snap(origin) * inv) + b) * f + offset);
  }
};

const double kZooms[] = {10, 25, 33.3, 50, 75, 100, 150, 200, 400, 800, 3200};

TEST(ViewGeometryTest, MatchesTheModelForEveryColumn) {
  const int32_t widths[] = {1, 2, 3, 7, 50, 99, 125, 256, 400};
  const int32_t views[] = {1, 17, 50, 120, 300};
  int64_t checked = 0;
  for (int32_t view : views) {
    test::ViewInParent host(view, 400);
    host.view->SetScrollBars(ssNone);
    for (int32_t width : widths) {
      host.view->SetZoom(100);
      host.SetImage(width, 40);
      for (double zoom : kZooms) {
        host.view->SetZoom(zoom);
        const AxisModel model(width, view, zoom, true);
        int32_t maxX = 0;
        int32_t maxY = 0;
        host.view->GetMaxViewXY(maxX, maxY);
        // Every origin for small ranges, about 40 spread over large ones, and the last ones.
        const int32_t step = std::max(1, maxX / 40);
        std::vector<int32_t> origins;
        for (int32_t o = 0; o <= maxX; o += step) origins.push_back(o);
        for (int32_t o = std::max(0, maxX - 3); o <= maxX; ++o) origins.push_back(o);
        for (int32_t origin : origins) {
          host.view->SetViewXY(origin, 0);
          ASSERT_EQ(host.view->ViewX, origin);
          host.Lay();
          TPictavoView& v = *host.view;
          SCOPED_TRACE(testing::Message() << "width " << width << " view " << view << " zoom "
                                          << zoom << " origin " << origin);
          ASSERT_EQ(v.ZoomedWidth, model.zoomed);
          ASSERT_EQ(v.ExtentWidth, model.extent);
          ASSERT_EQ(v.OffsetX, model.offset);
          const AxisModel::Span span = model.Visible(origin);
          ASSERT_EQ(v.SrcX, span.src);
          ASSERT_EQ(v.SrcWidth, span.srcLength);
          ASSERT_EQ(v.DstWidth, span.dst);
          ASSERT_LE(v.SrcX + v.SrcWidth, width);  // never past the image
          ASSERT_EQ(v.SnapViewX(origin), model.Snap(origin));
          for (int32_t x = -2; x < view + 2; ++x) {
            ASSERT_EQ(v.XScr2Bmp(x), model.ScrToBmp(x, origin)) << "client x " << x;
            if (x >= v.OffsetX && x < v.OffsetX + v.DstWidth) {
              ASSERT_GE(v.XScr2Bmp(x), 0);
              ASSERT_LT(v.XScr2Bmp(x), width);
            }
          }
          for (int32_t b = -2; b < width + 2; ++b)
            ASSERT_EQ(v.XBmp2Scr(b), model.BmpToScr(b, origin)) << "bitmap x " << b;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

// At whole ratios the conversions have closed forms.
TEST(ViewGeometryTest, ClosedFormsAtWholeRatios) {
  test::ViewInParent host(200, 200);
  host.view->SetScrollBars(ssNone);
  host.SetImage(300, 300);
  for (int32_t n : {100, 200, 400, 800}) {
    host.view->SetZoom(n);
    const int32_t k = n / 100;
    for (int32_t origin : {0, k * 7, k * 33}) {
      host.view->SetViewXY(origin, origin);
      host.Lay();
      TPictavoView& v = *host.view;
      ASSERT_EQ(v.ViewX, origin);
      for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(v.XScr2Bmp(x), (origin + x) / k);
      for (int32_t b = v.SrcX; b < v.SrcX + v.SrcWidth; ++b)
        ASSERT_EQ(v.XBmp2Scr(b), b * k - origin) << "zoom " << n;
    }
  }
  for (int32_t n : {25, 50}) {
    host.view->SetZoom(n);
    const int32_t k = 100 / n;
    host.Lay();
    TPictavoView& v = *host.view;
    for (int32_t x = v.OffsetX; x < v.OffsetX + v.DstWidth; ++x)
      ASSERT_EQ(v.XScr2Bmp(x), (x - v.OffsetX) * k);
    for (int32_t b = 0; b < 300; b += k) ASSERT_EQ(v.XBmp2Scr(b), b / k + v.OffsetX);
  }
}

// The visible part of a 125-wide image at 50 % seen 50 wide from origin 13 ends at the image.
TEST(ViewGeometryTest, VisiblePartEndsAtTheImage) {
  test::ViewInParent host(50, 50);
  host.view->SetScrollBars(ssHorizontal);
  host.SetImage(125, 2);
  host.view->SetZoom(50);
  host.view->SetViewXY(13, 0);
  host.Lay();
  EXPECT_EQ(host.view->SrcX, 26);
  EXPECT_EQ(host.view->SrcWidth, 99);
  EXPECT_LE(host.view->SrcX + host.view->SrcWidth, 125);
}

// The tables hold every index they write, at the zooms where (j + 1) x 100 / zoom is whole.
TEST(ViewGeometryTest, TablesHoldEveryIndexWritten) {
  for (double zoom : {10.0, 25.0, 50.0, 100.0}) {
    for (int32_t width : {10, 40, 100, 399}) {
      test::ViewInParent host(97, 13);
      host.view->SetScrollBars(ssNone);
      host.SetImage(width, 40);
      host.view->SetZoom(zoom);
      host.Lay();
      const TPictavoView& v = *host.view;
      ASSERT_FALSE(v.Cols.Table.empty());
      const int64_t k = static_cast<int64_t>(v.Cols.Start.size()) - 1;
      for (int64_t c = 0; c <= k; ++c)
        ASSERT_LT(static_cast<size_t>(std::trunc(c * zoom / 100)), v.Cols.Table.size());
    }
  }
}

}  // namespace
}  // namespace calmora

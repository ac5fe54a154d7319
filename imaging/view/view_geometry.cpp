// Where the zoomed image lies in the client area, which part of the bitmap shows, and the
// tables that turn client columns and rows into bitmap ones and back. Both axes follow the same
// rules, so each rule is written once for one axis.
#include <algorithm>
#include <limits>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/view_math.h"

namespace calmora {

using view_math::Round;
using view_math::Trunc;

namespace {

// One axis of the visible part: first column, count and drawn width.
struct TVisibleSpan {
  int32_t Src = 0;
  int32_t SrcLength = 0;
  int32_t DstLength = 0;
};

TVisibleSpan VisibleSpan(int32_t snappedOrigin, int32_t imageSize, int32_t zoomedSize,
                         int32_t extent, double zoom, double factor) {
  TVisibleSpan span;
  if (zoomedSize != 0) {
    const double r = static_cast<double>(imageSize) / zoomedSize;
    span.Src = std::clamp(Round(snappedOrigin * r), 0, imageSize);
    span.SrcLength = Round(r * extent);
    // Never past the image's last column.
    if (span.Src + static_cast<int64_t>(span.SrcLength) > imageSize)
      span.SrcLength = imageSize - span.Src;
  }
  if (zoom > 100) {
    span.DstLength = Trunc(span.SrcLength * factor);
    if (span.DstLength < extent && span.Src + static_cast<int64_t>(span.SrcLength) + 1 <= imageSize) {
      ++span.SrcLength;
      span.DstLength = Trunc(span.SrcLength * factor);
    }
  } else {
    span.DstLength = extent;
  }
  return span;
}

// Builds one axis' tables; going downward leaves the smallest matching value in each entry.
void BuildAxis(TPVZoomAxis& axis, int32_t zoomedSize, int32_t dstLength, int32_t imageSize,
               double zoom, double factor, double inverse) {
  const int64_t j = static_cast<int64_t>(zoomedSize) + dstLength;
  const int64_t k = Trunc((j + 1) * inverse);
  const int32_t lastColumn = std::max(imageSize - 1, 0);
  if (zoom > 100) {
    axis.Table.assign(static_cast<size_t>(j + 1), 0);
    axis.Start.assign(static_cast<size_t>(k + 1), 0);
    for (int64_t x = j; x >= 0; --x) {
      const int32_t c = Trunc(x * inverse);
      axis.Start[static_cast<size_t>(c)] = static_cast<int32_t>(x);
      axis.Table[static_cast<size_t>(x)] = std::min(c, lastColumn);
    }
  } else {
    // Trunc(k x factor) reaches j + 1 whenever (j + 1) x inverse is whole: the table holds
    // every index written.
    const int64_t largest = std::max<int64_t>(j, Trunc(k * factor));
    axis.Table.assign(static_cast<size_t>(largest + 1), 0);
    axis.Start.assign(static_cast<size_t>(k + 1), 0);
    for (int64_t c = k; c >= 0; --c) {
      const int32_t x = Trunc(c * factor);
      axis.Start[static_cast<size_t>(c)] = x;
      axis.Table[static_cast<size_t>(x)] = std::min(static_cast<int32_t>(c), lastColumn);
    }
  }
}

int32_t SnapAxis(const TPVZoomAxis& axis, int32_t v, int32_t zoomedSize) {
  if (v < 0) v = 0;
  if (v < zoomedSize && static_cast<size_t>(v) < axis.Table.size()) {
    const int32_t column = axis.Table[static_cast<size_t>(v)];
    if (static_cast<size_t>(column) < axis.Start.size()) return axis.Start[static_cast<size_t>(column)];
  }
  return v;
}

void PlaceWindows(TPVZoomAxis& axis, int32_t snapped, int32_t dstLength, int32_t src,
                  double inverse) {
  axis.ScrToBmpOffset = snapped;
  axis.ScrToBmpLength = dstLength;
  const int32_t column = static_cast<size_t>(snapped) < axis.Table.size()
                             ? axis.Table[static_cast<size_t>(snapped)]
                             : src;
  axis.BmpToScrOffset = std::max(0, column - src);
  axis.BmpToScrLength = Trunc(dstLength * inverse);
}

int32_t ScrToBmp(const TPVZoomAxis& axis, int32_t d, double inverse, int32_t src) {
  if (d >= 0 && d < axis.ScrToBmpLength) {
    const int64_t at = static_cast<int64_t>(axis.ScrToBmpOffset) + d;
    if (at < static_cast<int64_t>(axis.Table.size())) return axis.Table[static_cast<size_t>(at)];
  }
  return Trunc(d * inverse + src);
}

// The table's screen position for the bitmap column d past the visible start, or nullptr
// where the table does not reach.
const int32_t* BmpToScrEntry(const TPVZoomAxis& axis, int32_t d) {
  if (d >= 0 && d < axis.BmpToScrLength) {
    const int64_t at = static_cast<int64_t>(axis.BmpToScrOffset) + d;
    if (at < static_cast<int64_t>(axis.Start.size())) return &axis.Start[static_cast<size_t>(at)];
  }
  return nullptr;
}

// A bitmap column outside the table, by arithmetic from the snapped view origin.
int32_t BmpToScrArithmetic(int32_t b, int32_t snapped, int32_t offset, double factor,
                           double inverse) {
  return Round((Round(-snapped * inverse) + static_cast<double>(b)) * factor + offset);
}

}  // namespace

void TPictavoView::SetZoomFactors() {
  ZoomFactorX = ZoomX / 100;
  InvZoomX = 100 / ZoomX;
  ZoomFactorY = ZoomY / 100;
  InvZoomY = 100 / ZoomY;
}

void TPictavoView::ComputeImageExtent() {
  ZoomedWidth = Round(ImageWidth * ZoomFactorX);
  ZoomedHeight = Round(ImageHeight * ZoomFactorY);
  OffsetX = 0;
  OffsetY = 0;
  if (GetComponentState().Contains(platform::csDesigning)) {
    ExtentWidth = std::min(ZoomedWidth, width());
    ExtentHeight = std::min(ZoomedHeight, height());
    return;
  }
  const int32_t viewWidth = GetViewWidth();
  const int32_t viewHeight = GetViewHeight();
  ExtentWidth = std::min(ZoomedWidth, viewWidth);
  ExtentHeight = std::min(ZoomedHeight, viewHeight);
  if (Center) {
    if (ExtentWidth < viewWidth) OffsetX = (viewWidth - ExtentWidth) / 2;
    if (ExtentHeight < viewHeight) OffsetY = (viewHeight - ExtentHeight) / 2;
  }
}

void TPictavoView::CalcVisibleRect() {
  const TVisibleSpan columns =
      VisibleSpan(SnapViewX(ViewX), ImageWidth, ZoomedWidth, ExtentWidth, ZoomX, ZoomFactorX);
  const TVisibleSpan rows =
      VisibleSpan(SnapViewY(ViewY), ImageHeight, ZoomedHeight, ExtentHeight, ZoomY, ZoomFactorY);
  SrcX = columns.Src;
  SrcWidth = columns.SrcLength;
  DstWidth = columns.DstLength;
  SrcY = rows.Src;
  SrcHeight = rows.SrcLength;
  DstHeight = rows.DstLength;
}

void TPictavoView::ComputeVisibleRect() { CalcVisibleRect(); }

void TPictavoView::UpdateZoomTables() {
  const bool keysDiffer = CacheZoomX != ZoomX || CacheZoomY != ZoomY ||
                          CacheDstWidth != DstWidth || CacheDstHeight != DstHeight ||
                          CacheImageWidth != ImageWidth || CacheImageHeight != ImageHeight;
  if (keysDiffer) {
    Cols.Clear();
    Rows.Clear();
    if (DstWidth <= 0 || DstHeight <= 0 || CurrentBitmap->GetWidth() == 0 ||
        CurrentBitmap->GetHeight() == 0)
      return;
    BuildAxis(Cols, ZoomedWidth, DstWidth, ImageWidth, ZoomX, ZoomFactorX, InvZoomX);
    BuildAxis(Rows, ZoomedHeight, DstHeight, ImageHeight, ZoomY, ZoomFactorY, InvZoomY);
    CacheZoomX = ZoomX;
    CacheZoomY = ZoomY;
    CacheDstWidth = DstWidth;
    CacheDstHeight = DstHeight;
    CacheImageWidth = ImageWidth;
    CacheImageHeight = ImageHeight;
  }
  if (Cols.Table.empty() || Rows.Table.empty()) return;
  PlaceWindows(Cols, SnapViewX(ViewX), DstWidth, SrcX, InvZoomX);
  PlaceWindows(Rows, SnapViewY(ViewY), DstHeight, SrcY, InvZoomY);
}

int32_t TPictavoView::SnapViewX(int32_t V) { return SnapAxis(Cols, V, ZoomedWidth); }

int32_t TPictavoView::SnapViewY(int32_t V) { return SnapAxis(Rows, V, ZoomedHeight); }

int32_t TPictavoView::XScr2Bmp(int32_t X) {
  return ScrToBmp(Cols, X - OffsetX, InvZoomX, SrcX);
}

int32_t TPictavoView::YScr2Bmp(int32_t Y) {
  return ScrToBmp(Rows, Y - OffsetY, InvZoomY, SrcY);
}

// The snapped view origin is looked up only where the table does not reach: the conversion
// runs for every point of an outline.
int32_t TPictavoView::XBmp2Scr(int32_t X) {
  if (const int32_t* screen = BmpToScrEntry(Cols, X - SrcX)) return *screen + OffsetX;
  return BmpToScrArithmetic(X, SnapViewX(ViewX), OffsetX, ZoomFactorX, InvZoomX);
}

int32_t TPictavoView::YBmp2Scr(int32_t Y) {
  if (const int32_t* screen = BmpToScrEntry(Rows, Y - SrcY)) return *screen + OffsetY;
  return BmpToScrArithmetic(Y, SnapViewY(ViewY), OffsetY, ZoomFactorY, InvZoomY);
}

void TPictavoView::GetMaxViewXY(int32_t& MaxX, int32_t& MaxY) {
  const int32_t viewWidth = GetViewWidth();
  const int32_t viewHeight = GetViewHeight();
  int32_t a = Trunc(ImageWidth * ZoomFactorX);
  int32_t b = Trunc(ImageHeight * ZoomFactorY);
  // An image larger than the view may scroll one bitmap pixel further.
  const bool wideX = a > viewWidth + 10;
  const bool wideY = b > viewHeight + 10;
  if (ZoomX != ZoomY) {
    if (wideX) a = Trunc((ImageWidth + 1.0) * ZoomFactorX);
    if (wideY) b = Trunc((ImageHeight + 1.0) * ZoomFactorY);
  } else if ((wideX || wideY) && ScrollBars != ssNone) {
    a = Trunc((ImageWidth + 1.0) * ZoomFactorX);
    b = Trunc((ImageHeight + 1.0) * ZoomFactorY);
  }
  MaxX = 0;
  MaxY = 0;
  if (a <= 0 || b <= 0) return;
  MaxX = a - viewWidth;
  MaxY = b - viewHeight;
  if (MaxX < 0 || XScr2Bmp(MaxX) == 0) MaxX = 0;
  if (MaxY < 0 || YScr2Bmp(MaxY) == 0) MaxY = 0;
  if (ZoomX != ZoomY) {
    if (a <= width()) MaxX = 0;
    if (b <= height()) MaxY = 0;
  } else if (a <= width() && b <= height()) {
    MaxX = 0;
    MaxY = 0;
  }
}

}  // namespace calmora

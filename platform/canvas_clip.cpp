// The canvas's clip region: set, narrowed and widened by rectangles, asked for its box, and kept
// by operations that write pixels directly through a guard that puts back what they changed
// outside it.
#include <algorithm>
#include <cstring>

#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/device_pixels.h"

namespace calmora::platform {

namespace {

TRegion BitmapArea(const TBitmap& bitmap) {
  return TRegion::FromRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
}

int32_t KindOf(const TRegion& region) {
  if (region.IsEmpty()) return NULLREGION;
  return region.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

TRegionRect TCanvas::ClipRect() const {
  const TRegionRect whole{0, 0, Bitmap_.GetWidth(), Bitmap_.GetHeight()};
  if (!Clip_) return whole;
  const std::vector<TRegionRect> rects = Clip_->Rects();
  if (rects.empty()) return TRegionRect{};
  TRegionRect box = rects.front();
  for (const TRegionRect& rect : rects) {
    box.Left = std::min(box.Left, rect.Left);
    box.Top = std::min(box.Top, rect.Top);
    box.Right = std::max(box.Right, rect.Right);
    box.Bottom = std::max(box.Bottom, rect.Bottom);
  }
  box.Left = std::max(box.Left, 0);
  box.Top = std::max(box.Top, 0);
  box.Right = std::min(box.Right, whole.Right);
  box.Bottom = std::min(box.Bottom, whole.Bottom);
  if (box.Left >= box.Right || box.Top >= box.Bottom) return TRegionRect{};
  return box;
}

int32_t TCanvas::IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!Clip_) Clip_ = std::make_unique<TRegion>(BitmapArea(Bitmap_));
  Clip_->Combine(TRegion::FromRect(left, top, right, bottom), RGN_AND);
  return KindOf(*Clip_);
}

int32_t TCanvas::ExcludeClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!Clip_) Clip_ = std::make_unique<TRegion>(BitmapArea(Bitmap_));
  // What is left of the clip: the clip without its part inside the rectangle.
  TRegion inside = *Clip_;
  inside.Combine(TRegion::FromRect(left, top, right, bottom), RGN_AND);
  Clip_->Combine(inside, RGN_XOR);
  return KindOf(*Clip_);
}

void TCanvas::SelectClipRegion(const TRegion* region) {
  if (region == nullptr) {
    Clip_.reset();
    return;
  }
  Clip_ = std::make_unique<TRegion>(*region);
  Clip_->Combine(BitmapArea(Bitmap_), RGN_AND);
}

bool TCanvas::CanDraw(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= Bitmap_.GetWidth() || y >= Bitmap_.GetHeight()) return false;
  return !Clip_ || Clip_->Contains(x, y);
}

TCanvasClipGuard::TCanvasClipGuard(TCanvas& canvas, int64_t left, int64_t top, int64_t right,
                                   int64_t bottom)
    : Canvas_(canvas) {
  TBitmap& bitmap = canvas.GetBitmap();
  if (canvas.GetClipRegion() == nullptr || StorageBitCount(bitmap.GetPixelFormat()) == 0) return;
  Left_ = static_cast<int32_t>(std::clamp<int64_t>(left, 0, bitmap.GetWidth()));
  Right_ = static_cast<int32_t>(std::clamp<int64_t>(right, 0, bitmap.GetWidth()));
  Top_ = static_cast<int32_t>(std::clamp<int64_t>(top, 0, bitmap.GetHeight()));
  Bottom_ = static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, bitmap.GetHeight()));
  if (Left_ >= Right_ || Top_ >= Bottom_ || bitmap.GetScanLine(0) == nullptr) {
    Right_ = Left_;
    return;
  }
  const auto rowLength = static_cast<size_t>(bitmap.GetRowLength());
  Saved_.resize(rowLength * static_cast<size_t>(Bottom_ - Top_));
  for (int32_t y = Top_; y < Bottom_; ++y)
    std::memcpy(Saved_.data() + rowLength * static_cast<size_t>(y - Top_), bitmap.GetScanLine(y),
                rowLength);
}

TCanvasClipGuard::~TCanvasClipGuard() {
  if (Saved_.empty()) return;
  const TRegion* clip = Canvas_.GetClipRegion();
  TBitmap& bitmap = Canvas_.GetBitmap();
  // The operation may not change the bitmap's size or format; if it did, nothing is restored.
  const auto rowLength = static_cast<size_t>(bitmap.GetRowLength());
  if (clip == nullptr || rowLength * static_cast<size_t>(Bottom_ - Top_) != Saved_.size() ||
      Right_ > bitmap.GetWidth() || Bottom_ > bitmap.GetHeight())
    return;
  const TPixelFormat format = bitmap.GetPixelFormat();
  const int32_t bits = StorageBitCount(format);
  const std::vector<TRegionRect> rects = clip->Rects();
  // Puts back [from, to) of row y.
  const auto restore = [&](int32_t y, int32_t from, int32_t to) {
    from = std::max(from, Left_);
    to = std::min(to, Right_);
    if (from >= to) return;
    const uint8_t* saved = Saved_.data() + rowLength * static_cast<size_t>(y - Top_);
    uint8_t* row = bitmap.GetScanLine(y);
    if (bits >= 8) {
      const size_t bytes = static_cast<size_t>(bits / 8);
      std::memcpy(row + bytes * static_cast<size_t>(from), saved + bytes * static_cast<size_t>(from),
                  bytes * static_cast<size_t>(to - from));
      return;
    }
    for (int32_t x = from; x < to; ++x) WriteIndex(row, x, format, ReadIndex(saved, x, format));
  };
  // The region's rectangles come in row bands, left to right within a band: a row's pieces
  // are those of the one band that holds it.
  size_t band = 0;
  for (int32_t y = Top_; y < Bottom_; ++y) {
    while (band < rects.size() && rects[band].Bottom <= y) ++band;
    int32_t x = Left_;
    for (size_t i = band; i < rects.size() && rects[i].Top <= y; ++i) {
      if (rects[i].Bottom <= y) continue;
      restore(y, x, rects[i].Left);
      x = std::max(x, rects[i].Right);
    }
    restore(y, x, Right_);
  }
}

}  // namespace calmora::platform

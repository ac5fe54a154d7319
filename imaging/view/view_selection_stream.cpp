// The selection stream (undo snapshots of the selection) and the stack of saved selections.
// Little-endian, field by field: mask width and height, the polygon's points and bounds,
// Selected, the current layer's position, the mask's bits per pixel, box and AllSet, then its
// rows as stored (bottom-up, 32-bit aligned). A stream is read whole and checked before the
// selection changes, so a short or lying one leaves the selection as it was.
#include <algorithm>
#include <limits>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/view/le_bytes.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"

namespace calmora {

namespace {

// Bytes of one stored mask row: 32-bit aligned.
int64_t MaskRowBytes(int64_t width, int64_t bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

// What is left of the move from the saved layer position to the current one once the part
// toward the origin (Done) is made. A move past the int32 range leaves every pixel of any
// plane behind, as the largest int32 move does.
int32_t RestOfMove(int32_t Saved, int32_t Done, int32_t Current) {
  constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{Saved} - Done - Current, -kMost, kMost));
}

}  // namespace

void TPictavoView::SaveSelectionToStream(TStream* Stream) {
  const TPVMask& mask = *SelectionMask;
  const TPVSelPolygon& poly = *CurrentPolygon;
  const TPVLayer& layer = *GetCurrentLayerObject();
  TLEBytes out;
  out.Put<int32_t>(mask.Width);
  out.Put<int32_t>(mask.Height);
  out.Put<int32_t>(static_cast<int32_t>(poly.Points.size()));
  for (const TPoint& p : poly.Points) {
    out.Put<int32_t>(p.x);
    out.Put<int32_t>(p.y);
  }
  out.Put<int32_t>(poly.Left);
  out.Put<int32_t>(poly.Top);
  out.Put<int32_t>(poly.Right);
  out.Put<int32_t>(poly.Bottom);
  out.PutBool(Selected);
  out.Put<int32_t>(layer.PosX);
  out.Put<int32_t>(layer.PosY);
  out.Put<int32_t>(mask.BitsPerPixel);
  out.Put<int32_t>(mask.BoxLeft);
  out.Put<int32_t>(mask.BoxTop);
  out.Put<int32_t>(mask.BoxRight);
  out.Put<int32_t>(mask.BoxBottom);
  out.PutBool(mask.AllSet);
  if (mask.Data != nullptr)
    out.PutRaw(mask.Data, static_cast<size_t>(mask.RowBytes) * static_cast<size_t>(mask.Height));
  Stream->WriteBuffer(out.Bytes.data(), static_cast<int32_t>(out.Bytes.size()));
}

bool TPictavoView::LoadSelectionFromStream(TStream* Stream, int32_t Mode) {
  // 1. Everything is read and checked first.
  TPVByteReader in(Stream);
  const int32_t savedWidth = in.ReadLE<int32_t>();
  const int32_t savedHeight = in.ReadLE<int32_t>();
  const int32_t count = in.ReadLE<int32_t>();
  if (in.Failed() || savedWidth < 0 || savedHeight < 0 || count < 0 || !in.CheckCount(count, 8))
    return false;
  std::vector<TPoint> points;
  points.reserve(static_cast<size_t>(count) + 64);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = in.ReadLE<int32_t>();
    const int32_t y = in.ReadLE<int32_t>();
    points.push_back({x, y});
  }
  TRect bounds;
  bounds.Left = in.ReadLE<int32_t>();
  bounds.Top = in.ReadLE<int32_t>();
  bounds.Right = in.ReadLE<int32_t>();
  bounds.Bottom = in.ReadLE<int32_t>();
  in.ReadByte();  // Selected: the mask decides below
  const int32_t savedX = in.ReadLE<int32_t>();
  const int32_t savedY = in.ReadLE<int32_t>();
  const int32_t bitsPerPixel = in.ReadLE<int32_t>();
  TRect box;
  box.Left = in.ReadLE<int32_t>();
  box.Top = in.ReadLE<int32_t>();
  box.Right = in.ReadLE<int32_t>();
  box.Bottom = in.ReadLE<int32_t>();
  const bool allSet = in.ReadByte() != 0;
  if (in.Failed() || (bitsPerPixel != 0 && bitsPerPixel != 1 && bitsPerPixel != 8)) return false;
  // A mask without data (no bits per pixel, or no pixels) stores no rows. A freed mask has no
  // size either, so a depth of 0 with pixels is a lie: its plane would be allocated with no
  // byte of the stream behind it.
  const bool hasPixels = savedWidth > 0 && savedHeight > 0;
  if (bitsPerPixel == 0 && hasPixels) return false;
  const bool hasRows = bitsPerPixel != 0 && hasPixels;
  const int64_t rowBytes = hasRows ? MaskRowBytes(savedWidth, bitsPerPixel) : 0;
  if (hasRows && !in.CheckCount(savedHeight, rowBytes)) return false;
  const int32_t bitmapWidth = CurrentBitmap->GetWidth();
  const int32_t bitmapHeight = CurrentBitmap->GetHeight();
  auto loaded = std::make_unique<TPVMask>();
  if (!loaded->Allocate(savedWidth, savedHeight, bitsPerPixel == 0 ? 1 : bitsPerPixel))
    return false;
  if (hasRows && !in.Read(loaded->Data, rowBytes * savedHeight)) return false;
  loaded->BoxLeft = box.Left;
  loaded->BoxTop = box.Top;
  loaded->BoxRight = box.Right;
  loaded->BoxBottom = box.Bottom;
  loaded->AllSet = allSet;
  // A box that does not fit the plane is not believed.
  if (!loaded->IsEmpty() && (box.Left < 0 || box.Top < 0 || box.Right >= savedWidth ||
                             box.Bottom >= savedHeight || box.Right < box.Left ||
                             box.Bottom < box.Top))
    loaded->RecomputeBox();

  // 2. The selection takes it.
  CurrentPolygon->Points = std::move(points);
  CurrentPolygon->Left = bounds.Left;
  CurrentPolygon->Top = bounds.Top;
  CurrentPolygon->Right = bounds.Right;
  CurrentPolygon->Bottom = bounds.Bottom;
  SelectionMask = std::move(loaded);
  TPVMask& mask = *SelectionMask;
  LockUpdate();
  if (Mode == 2) {
    // The current layer may have moved since: the mask goes through image coordinates. A
    // pixel stays when its image position is not left of or above the image's origin and it
    // lands on the current layer's bitmap. That is found with planes no larger than the saved
    // mask and the bitmap, whatever the positions: a layer far from the origin must not ask
    // for a plane reaching out to it.
    ClearPolygon();
    const TPVLayer& layer = *GetCurrentLayerObject();
    int32_t toImageX = std::min(savedX, 0), toImageY = std::min(savedY, 0);
    mask.Translate(toImageX, toImageY, true);
    const int32_t restX = RestOfMove(savedX, toImageX, layer.PosX);
    const int32_t restY = RestOfMove(savedY, toImageY, layer.PosY);
    int32_t backX = std::min(restX, 0), backY = std::min(restY, 0);
    mask.Translate(backX, backY, true);
    mask.Resize(bitmapWidth, bitmapHeight);
    int32_t onX = std::max(restX, 0), onY = std::max(restY, 0);
    mask.Translate(onX, onY, true);
    mask.CheckAllSet();
    mask.RecomputeBox();
  } else if (savedWidth != bitmapWidth || savedHeight != bitmapHeight) {
    if (!mask.IsEmpty()) {
      if (Mode == 1) {
        if (mask.BoxRight >= bitmapWidth) MoveSelectionBy(bitmapWidth - 1 - mask.BoxRight, 0);
        if (SelectionMask->BoxBottom >= bitmapHeight)
          MoveSelectionBy(0, bitmapHeight - 1 - SelectionMask->BoxBottom);
      }
      SelectionMask->Resize(bitmapWidth, bitmapHeight);
      SelectionMask->CheckAllSet();
      SelectionMask->RecomputeBox();
    } else {
      mask.Resize(bitmapWidth, bitmapHeight);
    }
  }
  // 3. An empty mask is no selection.
  if (SelectionMask->IsEmpty())
    Deselect();
  else
    Selected = true;
  CurrentPolygon->Visible = true;
  UnlockUpdate();
  Update();
  return true;
}

void TPictavoView::SaveSelection() {
  auto stream = std::make_unique<TMemoryStream>();
  SaveSelectionToStream(stream.get());
  SavedSelections.push_back(std::move(stream));
}

bool TPictavoView::RestoreSelection(bool Discard, int32_t Mode) {
  if (SavedSelections.empty()) return false;
  TMemoryStream* stream = SavedSelections.back().get();
  stream->SetPosition(0);
  const bool result = LoadSelectionFromStream(stream, Mode);
  if (Discard) SavedSelections.pop_back();
  return result;
}

}  // namespace calmora

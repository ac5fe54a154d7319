// Drawing the vector objects into an image of any format: straight into a 24-bit device bitmap,
// else through a 24-bit copy that goes back into the image's own format afterwards.
#include <cstdint>
#include <cstring>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/device_bitmap.h"

namespace calmora {

namespace {

// Formats with more than 8 bits of a channel, or another colour model, than the 24-bit copy
// the objects are drawn into: taking the whole copy back would round every pixel of them, so
// only the pixels the drawing changed are taken back.
bool KeepsUnchangedPixels(TPVPixelFormat Format) {
  return Format == pv16g || Format == pvRGB48 || Format == pv32f || Format == pvCMYK ||
         Format == pvCIELab;
}

// The pixels of Drawn that differ from Before, in Bitmap's format (Converted), written into
// Bitmap; all four have Bitmap's size, Before and Drawn are 24-bit.
void TakeChangedPixels(TPVBitmap& Bitmap, const TPVBitmap& Before, const TPVBitmap& Drawn,
                       const TPVBitmap& Converted) {
  const size_t pixelBytes = static_cast<size_t>(PixelFormatBits[Bitmap.GetPixelFormat()] / 8);
  const int32_t width = Bitmap.GetWidth();
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    const uint8_t* before = Before.GetScanline(y);
    const uint8_t* drawn = Drawn.GetScanline(y);
    const uint8_t* converted = Converted.GetScanline(y);
    uint8_t* row = Bitmap.GetScanline(y);
    if (before == nullptr || drawn == nullptr || converted == nullptr || row == nullptr) return;
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(x) * 3;
      if (std::memcmp(before + at, drawn + at, 3) == 0) continue;
      const size_t offset = static_cast<size_t>(x) * pixelBytes;
      std::memcpy(row + offset, converted + offset, pixelBytes);
    }
  }
}

}  // namespace

void TPictavoVect::SetDrawForExport(bool Value) {
  DrawForExport = Value;
  Update();
}

void TPictavoVect::CopyObjectsToBack(bool ForExport) {
  if (CurrentBitmap != nullptr) DrawObjectsToBitmap(*CurrentBitmap, ForExport, -1);
  Update();
  ImageChange();
}

void TPictavoVect::DrawObjectsToBitmap(TPVBitmap& Bitmap, bool ForExport, int32_t hobj) {
  // Both switches come back as they were, also when the drawing fails.
  struct TDrawingState {
    TPictavoVect& View;
    const bool Export, Fast;
    ~TDrawingState() {
      View.DrawForExport = Export;
      View.FastDraw = Fast;
    }
  } const saved{*this, DrawForExport, FastDraw};
  if (ForExport) DrawForExport = true;
  FastDraw = false;

  if (Bitmap.IsEmpty()) return;
  if (Bitmap.Location == pvTBitmap && Bitmap.GetPixelFormat() == pv24RGB) {
    if (platform::TBitmap* device = Bitmap.GetTBitmap())
      DrawObjectsEx(&Bitmap, true, *device, ObjAntialias, hobj);
    return;
  }
  const TPVPixelFormat format = Bitmap.GetPixelFormat();
  TPVBitmap work;
  if (!work.Assign(&Bitmap) || !work.SetPixelFormat(pv24RGB)) return;
  const bool exact = KeepsUnchangedPixels(format);
  TPVBitmap before;
  if (exact && !before.Assign(&work)) return;
  if (!work.SetLocation(pvTBitmap)) return;
  platform::TBitmap* device = work.GetTBitmap();
  if (device == nullptr) return;
  DrawObjectsEx(&Bitmap, true, *device, ObjAntialias, hobj);
  if (!work.SetLocation(pvMemory)) return;
  if (exact) {
    TPVBitmap converted;
    if (!converted.Assign(&work) || !converted.SetPixelFormat(format)) return;
    TakeChangedPixels(Bitmap, before, work, converted);
    return;
  }
  if (!work.SetPixelFormat(format)) return;
  Bitmap.Assign(&work);
}

}  // namespace calmora

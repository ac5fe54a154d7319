// Keyed stretched drawing, the "not implemented" stop and zero-filled blocks.
#include "gif/gif_support.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/graphic.h"
#include "platform/message_box.h"

namespace calmora::gif {

void DrawBitmapRectKeyed(TCanvas& canvas, int32_t dstX, int32_t dstY, int32_t dstWidth,
                         int32_t dstHeight, const TRect& source, TBitmap& bitmap,
                         uint32_t keyColor, const uint8_t* leaveOut) {
  // The rectangle's width and height are passed as sizes, so a source rectangle of zero width or
  // height draws the whole bitmap.
  DrawBitmapKeyed(canvas, bitmap, keyColor, dstX, dstY, dstWidth, dstHeight, source.Left,
                  source.Top, source.Width(), source.Height(), leaveOut);
}

void DrawBitmapKeyed(TCanvas& canvas, TBitmap& bitmap, uint32_t keyColor, int32_t dstX,
                     int32_t dstY, int32_t dstWidth, int32_t dstHeight, int32_t srcX,
                     int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                     const uint8_t* leaveOut) {
  if (bitmap.GetEmpty()) return;
  if (dstWidth < 1) dstWidth = bitmap.GetWidth();
  if (dstHeight < 1) dstHeight = bitmap.GetHeight();
  // A source size below 1 also resets both offsets to 0, so a left or top given with it is
  // dropped.
  if (srcWidth < 1 || srcHeight < 1) {
    srcX = 0;
    srcY = 0;
    srcWidth = bitmap.GetWidth();
    srcHeight = bitmap.GetHeight();
  }
  // Stretching a picture in colour drops pixels rather than blending them, keyed or not; a
  // monochrome one leaves the destination's mode as it was.
  if (!bitmap.GetMonochrome()) canvas.StretchMode = platform::COLORONCOLOR;
  TRect dest{dstX, dstY, dstX + dstWidth, dstY + dstHeight};
  TRect from{srcX, srcY, srcX + srcWidth, srcY + srcHeight};
  // The bitmap's own change event stays quiet while it is only read.
  TCanvas* own = bitmap.GetCanvas();
  auto saved = std::move(own->OnChange);
  own->OnChange = nullptr;
  struct Restore {
    TCanvas* canvas;
    std::function<void()>& saved;
    // The handler is put back on every exit from the function, including the early return after
    // the plain copy and any exception while drawing.
    ~Restore() { canvas->OnChange = std::move(saved); }
  } restore{own, saved};
  if (keyColor == platform::clNone && leaveOut == nullptr) {
    canvas.CopyRect(dest.Left, dest.Top, dest.Right, dest.Bottom, *own, from.Left, from.Top,
                    from.Right, from.Bottom);
    return;
  }
  // The pixel is read through the bitmap's own canvas, whose change event is silenced above.
  if (keyColor == platform::clDefault) keyColor = own->GetPixel(0, bitmap.GetHeight() - 1);
  // A monochrome bitmap is keyed on white even when clDefault has just read another colour.
  if (bitmap.GetMonochrome()) keyColor = 0xFFFFFF;
  // The top byte is masked off, so a flagged value such as PaletteRgbOf's 0x02000000 compares as
  // its plain RGB.
  platform::StretchDrawKeyed(canvas, dest, bitmap, from, keyColor & 0x00FFFFFF, leaveOut);
}

uint64_t BitmapStampOf(TBitmap& bitmap) {
  // FNV-1a over 64-bit words: each step is one-to-one in the running value, so a single
  // changed word always gives another stamp.
  constexpr uint64_t kPrime = 0x100000001B3;
  uint64_t stamp = 0xCBF29CE484222325;
  auto mix = [&stamp](uint64_t value) { stamp = (stamp ^ value) * kPrime; };
  // Width in the high half and height in the low half: a 3 x 5 bitmap mixes 0x0000000300000005.
  mix(uint64_t{static_cast<uint32_t>(bitmap.GetWidth())} << 32 |
      static_cast<uint32_t>(bitmap.GetHeight()));
  mix(bitmap.GetPixelFormat());
  for (int32_t i = 0; i < bitmap.GetColorTableLength(); ++i) {
    platform::TRGBQuad q = bitmap.GetColorTableEntry(i);
    // Each entry's reserved byte is left out, so entries that differ only there give the same
    // stamp.
    mix(q.rgbBlue | q.rgbGreen << 8 | q.rgbRed << 16);
  }
  const int64_t length = bitmap.GetRowLength();
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* row = bitmap.GetScanLine(y);
    int64_t at = 0;
    for (; at + 8 <= length; at += 8) {
      uint64_t word;
      std::memcpy(&word, row + at, 8);
      mix(word);
    }
    // A row's last bytes short of a word are zero-padded: a row length of 12 mixes one full word,
    // then 4 bytes and 4 zeros.
    if (at < length) {
      uint64_t word = 0;
      std::memcpy(&word, row + at, static_cast<size_t>(length - at));
      mix(word);
    }
  }
  return stamp;
}

void ShowNotImplemented() {
  platform::MessageBox(nullptr, "Function not yet implemented", "",
                       platform::MessageIcon::kInformation);
  // The abort follows the box, so the operation that called this never goes on.
  throw platform::EAbort("Operation aborted");
}

uint8_t* AllocZeroedBlock(int64_t size) {
  if (size <= 0) return nullptr;
  return static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
}

void FreeZeroedBlock(uint8_t*& block) {
  // The caller's pointer is nulled, and free of a null pointer does nothing, so a second call is
  // harmless.
  std::free(block);
  block = nullptr;
}

}  // namespace calmora::gif

// Small drawing and memory helpers of the GIF picture class and the colour reduction: a bitmap
// drawn stretched with one colour left out, the "not implemented" stop and zero-filled blocks.
#pragma once

#include <cstdint>

#include "platform/canvas.h"
#include "platform/device_bitmap.h"

namespace calmora::gif {

using platform::TBitmap;
using platform::TCanvas;
using platform::TRect;

// DrawBitmapKeyed with the source rectangle's left, top, width and height.
void DrawBitmapRectKeyed(TCanvas& canvas, int32_t dstX, int32_t dstY, int32_t dstWidth,
                         int32_t dstHeight, const TRect& source, TBitmap& bitmap,
                         uint32_t keyColor, const uint8_t* leaveOut = nullptr);
// Destination sizes below 1 become the bitmap's, a source size below 1 the whole bitmap. Key
// clNone: a plain stretched copy; clDefault: the bottom-left pixel's colour; a monochrome
// bitmap is keyed on white. A bitmap that is not monochrome leaves the canvas's stretch mode
// COLORONCOLOR. leaveOut, when given (top-down, one byte for each of the bitmap's
// pixels), names the pixels to leave out instead of the key colour.
void DrawBitmapKeyed(TCanvas& canvas, TBitmap& bitmap, uint32_t keyColor, int32_t dstX,
                     int32_t dstY, int32_t dstWidth, int32_t dstHeight, int32_t srcX,
                     int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                     const uint8_t* leaveOut = nullptr);
// A fingerprint of the bitmap's size, format, colour table and pixels: any one changed word
// of them changes it.
uint64_t BitmapStampOf(TBitmap& bitmap);
// The RGB value marked palette-relative.
inline uint32_t PaletteRgbOf(uint32_t color) { return (color & 0x00FFFFFF) | 0x02000000; }
// Shows "Function not yet implemented" through the message box, then the silent abort.
[[noreturn]] void ShowNotImplemented();
// A zero-filled block (null for a size of 0 or less, or when memory cannot be had).
uint8_t* AllocZeroedBlock(int64_t size);
void FreeZeroedBlock(uint8_t*& block);

}  // namespace calmora::gif

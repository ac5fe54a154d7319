// The pixel work of composing GIF frames on a canvas: keeping and putting back the area a frame
// covers, drawing a frame's opaque pixels, and the picture the composed canvas is shown as.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/core/bitmap/bitmap.h"

namespace calmora {

class TIOParamsVals;

// A copy of the canvas's pixels and alpha in the rectangle (cut to the canvas); null when the
// storage cannot be had. The canvas must be pv24RGB with an alpha plane.
std::unique_ptr<TPVBitmap> KeepCanvasArea(TPVBitmap& Canvas, int32_t X, int32_t Y, int32_t Width,
                                          int32_t Height);
// Puts a kept area back where it was taken, pixels and alpha.
void PutBackCanvasArea(TPVBitmap& Kept, TPVBitmap& Canvas, int32_t X, int32_t Y);

// GIF transparency is all or nothing: every pixel the frame's alpha does not clear is copied
// exactly at (X, Y) and becomes opaque on the canvas; the canvas stays under the others. The
// canvas must be pv24RGB; false when a row or its alpha plane cannot be had.
bool DrawOpaqueFramePixels(TPVBitmap& Frame, TPVBitmap& Canvas, int32_t X, int32_t Y);

// Makes Picture (a copy of the composed canvas) the frame as shown: in the frame's own format
// only when that format holds every colour of the picture, else as it is composed (pv24RGB);
// the record's size, layout and transparency then describe that picture. False when the conversion
// fails.
bool ShowComposedPicture(TPVBitmap& Picture, TPVPixelFormat FrameFormat, TIOParamsVals& Params);

}  // namespace calmora

// The view's background styles painted into an area of a canvas: hatched and solid brushes, the
// chessboard, diagonals, the sunken and shadowed frames around the image, the gradient, the
// photo-like frame, and the wallpaper over any of them.
#pragma once

#include <cstdint>

#include "imaging/base/defs.h"
#include "imaging/base/pixel_types.h"
#include "imaging/view/view_types.h"
#include "platform/canvas.h"
#include "platform/component.h"
#include "platform/device_bitmap.h"

namespace calmora {

// The area [X, X + W) x [Y, Y + H) and the image rectangle [L, R) x [T, B). Bitmap, when given,
// is the device bitmap behind Canvas: the chessboard writes its pixels directly and the shadows
// darken them. At design time the three shadowed styles paint the solid colour. WallPaper
// (null: none) is drawn from the canvas origin after the style.
void PaintViewBackground(platform::TComponentState State, platform::TCanvas& Canvas,
                         platform::TBitmap* Bitmap, TPVBackgroundStyle Style, TColor Color,
                         int32_t X, int32_t Y, int32_t W, int32_t H, int32_t L, int32_t T,
                         int32_t R, int32_t B, int32_t ChessboardSize,
                         platform::TBrushStyle ChessboardBrushStyle, TColor GradientEndColor,
                         platform::TBitmap* WallPaper, TPVWallPaperStyle WallPaperStyle);

}  // namespace calmora

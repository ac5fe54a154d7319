// The system icons a vector view can give an object as its bitmap. The platform has no icon
// resources to load, so the one the view asks for is a picture of our own, drawn here.
#pragma once

#include <cstdint>

namespace calmora {

namespace platform {
class TBitmap;
}

// The error sign, the picture of a new view's template bitmap.
inline constexpr int32_t IDI_HAND = 32513;

// Draws the icon at (0, 0) of a 24-bit bitmap, scaled to Width x Height and cut to the bitmap,
// the way a transparent icon is drawn: pixels outside its shape keep what the bitmap holds.
// False, and nothing drawn, for an icon it does not know or a bitmap that is not 24-bit.
bool DrawStockIcon(platform::TBitmap& Dest, int32_t Icon, int32_t Width, int32_t Height);

}  // namespace calmora

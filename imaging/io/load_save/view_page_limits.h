// How large a page the objects of a vector-object or combined file may be given. Their extent
// comes from corners stored in the file, so a few bytes can claim any size: the page is held
// to the bounds the camera-raw and JPEG 2000 readers put on what a file may announce.
#pragma once

#include <cstdint>

namespace calmora {

inline constexpr int32_t kViewPageMostSide = 65535;
inline constexpr int64_t kViewPageMostPixels = int64_t{1} << 28;

// Whether a page of these sides may be allocated for a file's objects.
constexpr bool ViewPageFits(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= kViewPageMostSide &&
         height <= kViewPageMostSide && int64_t{width} * height <= kViewPageMostPixels;
}

}  // namespace calmora

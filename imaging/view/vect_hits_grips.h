// What the vector view's hit tests and drags share: the grip codes of a selected object and
// the kinds whose corners are a start and an end point.
#pragma once

#include <cstdint>

#include "imaging/view/vect_objects.h"

namespace calmora::vect_grips {

// Grip codes as FindGripAt answers them: 1 and 2 the corners (a line's ends), 3 the body,
// 4 to 9 the other corners and the sides, 10 to 12 an angle's points.
inline constexpr int32_t kFirst = 1, kSecond = 2, kBody = 3;
inline constexpr int32_t kFirstAnglePoint = 10, kLastAnglePoint = 12;
inline constexpr int32_t kCount = 13;

// Which corner fields (X1, Y1, X2, Y2) a drag on each grip 0 to 9 moves.
inline constexpr bool kMovedCorners[10][4] = {
    {0, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 1, 1, 0},
    {1, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1},
};

// Lines, rulers and labelled lines: two end grips, no side grips.
inline bool IsLineKind(TPVVObjKind Kind) {
  return Kind == pvvkLine || Kind == pvvkRuler || Kind == pvvkLineLabel;
}

}  // namespace calmora::vect_grips

// An object record of a kind with its corners, the rest as a new record has it: what most
// tests of the vector objects start from.
#pragma once

#include <cstdint>

#include "imaging/view/vect_objects.h"

namespace calmora::test {

inline TPVVObject MakeObject(TPVVObjKind Kind, int32_t X1 = 0, int32_t Y1 = 0, int32_t X2 = 10,
                             int32_t Y2 = 10) {
  TPVVObject obj;
  obj.Kind = Kind;
  obj.X1 = X1;
  obj.Y1 = Y1;
  obj.X2 = X2;
  obj.Y2 = Y2;
  return obj;
}

}  // namespace calmora::test

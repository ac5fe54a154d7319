// Small tools shared by the bitmap_*.cpp files and not part of the bitmap's interface.
#pragma once

#include "imaging/core/bitmap/bitmap.h"

namespace calmora {

// The access this thread's row requests of the bitmap use: that of its innermost
// TPVDataAccessScope of the bitmap, else the bitmap's DataAccess. A scope without pvdWrite
// covers the bitmap's alpha plane as well.
TPVDataAccess ThreadDataAccess(const TPVBaseBitmap& bitmap);
void PushThreadDataAccess(const TPVBaseBitmap& bitmap, TPVDataAccess access);
void PopThreadDataAccess(const TPVBaseBitmap& bitmap);

// Gives the calling thread's row requests of a bitmap another DataAccess for the length of a
// scope, also when a file transfer raises. The bitmap's own setting is not touched: other
// threads may be reading the same bitmap meanwhile (three saves of one picture at once, each
// asking for read-only rows).
class TPVDataAccessScope {
 public:
  TPVDataAccessScope(const TPVBaseBitmap& bitmap, TPVDataAccess access) : bitmap_(bitmap) {
    PushThreadDataAccess(bitmap, access);
  }
  ~TPVDataAccessScope() { PopThreadDataAccess(bitmap_); }
  TPVDataAccessScope(const TPVDataAccessScope&) = delete;
  TPVDataAccessScope& operator=(const TPVDataAccessScope&) = delete;

 private:
  const TPVBaseBitmap& bitmap_;
};

}  // namespace calmora

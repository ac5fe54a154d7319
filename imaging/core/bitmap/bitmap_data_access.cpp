// The data access a thread's scopes give bitmaps: a short stack per thread, innermost last.
#include <algorithm>
#include <vector>

#include "imaging/core/bitmap/bitmap_internal.h"

namespace calmora {

namespace {

struct ThreadScope {
  const TPVBaseBitmap* Bitmap;
  TPVDataAccess Access;
  const TPVBaseBitmap* Plane;  // the alpha plane a read-only scope covers too, or null
};

std::vector<ThreadScope>& ThreadScopes() {
  thread_local std::vector<ThreadScope> scopes;
  return scopes;
}

// Removes the innermost scope entry of the bitmap; the plane it covered, or null.
const TPVBaseBitmap* PopEntry(const TPVBaseBitmap* bitmap) {
  auto& scopes = ThreadScopes();
  const auto innermost = std::find_if(scopes.rbegin(), scopes.rend(), [&](const ThreadScope& scope) {
    return scope.Bitmap == bitmap;
  });
  if (innermost == scopes.rend()) return nullptr;
  const TPVBaseBitmap* plane = innermost->Plane;
  scopes.erase(std::next(innermost).base());
  return plane;
}

}  // namespace

TPVDataAccess ThreadDataAccess(const TPVBaseBitmap& bitmap) {
  const auto& scopes = ThreadScopes();
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
    if (scope->Bitmap == &bitmap) return scope->Access;
  return bitmap.DataAccess;
}

void PushThreadDataAccess(const TPVBaseBitmap& bitmap, TPVDataAccess access) {
  // Who only reads a picture reads its alpha plane alongside (savers do): the plane's rows are
  // read-only too for the length of the scope.
  const auto* picture = dynamic_cast<const TPVBitmap*>(&bitmap);
  const TPVBaseBitmap* plane =
      !(access & pvdWrite) && picture != nullptr ? picture->AlphaBitmap.get() : nullptr;
  ThreadScopes().push_back({&bitmap, access, plane});
  if (plane != nullptr) ThreadScopes().push_back({plane, access, nullptr});
}

void PopThreadDataAccess(const TPVBaseBitmap& bitmap) {
  if (const TPVBaseBitmap* plane = PopEntry(&bitmap)) PopEntry(plane);
}

}  // namespace calmora

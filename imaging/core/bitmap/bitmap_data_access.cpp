// The data access a thread's scopes give bitmaps: a short stack per thread, innermost last.
#include <algorithm>
#include <utility>
#include <vector>

#include "imaging/core/bitmap/bitmap_internal.h"

namespace calmora {

namespace {

std::vector<std::pair<const TPVBaseBitmap*, TPVDataAccess>>& ThreadScopes() {
  thread_local std::vector<std::pair<const TPVBaseBitmap*, TPVDataAccess>> scopes;
  return scopes;
}

}  // namespace

TPVDataAccess ThreadDataAccess(const TPVBaseBitmap& bitmap) {
  const auto& scopes = ThreadScopes();
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
    if (scope->first == &bitmap) return scope->second;
  return bitmap.DataAccess;
}

void PushThreadDataAccess(const TPVBaseBitmap& bitmap, TPVDataAccess access) {
  ThreadScopes().emplace_back(&bitmap, access);
}

void PopThreadDataAccess(const TPVBaseBitmap& bitmap) {
  auto& scopes = ThreadScopes();
  const auto innermost = std::find_if(scopes.rbegin(), scopes.rend(),
                                      [&](const auto& scope) { return scope.first == &bitmap; });
  if (innermost != scopes.rend()) scopes.erase(std::next(innermost).base());
}

}  // namespace calmora

// A few read windows per thread, reused by the least recently used first.
#include "imaging/core/bitmap/read_row_windows.h"

#include <array>

namespace calmora {

namespace {

// Enough for a pass that reads a few file-stored bitmaps side by side (a picture, its alpha
// plane, a second picture) without the windows taking each other's place.
constexpr size_t kWindowsPerThread = 4;

struct ThreadWindows {
  std::array<TPVReadWindow, kWindowsPerThread> Windows;
  uint64_t Uses = 0;
};

ThreadWindows& ThisThreadsWindows() {
  thread_local ThreadWindows windows;
  return windows;
}

}  // namespace

TPVReadWindow& ThreadReadWindow(const TPVFileBuffer& store) {
  ThreadWindows& own = ThisThreadsWindows();
  TPVReadWindow* found = nullptr;
  TPVReadWindow* oldest = &own.Windows[0];
  for (TPVReadWindow& window : own.Windows) {
    if (window.Store == &store) {
      found = &window;
      break;
    }
    if (window.LastUse < oldest->LastUse) oldest = &window;
  }
  if (!found) {
    found = oldest;
    found->Store = &store;
    found->Identity = 0;
    found->RowCount = 0;
    found->PreviousCount = 0;
  }
  found->LastUse = ++own.Uses;
  return *found;
}

void DropThreadReadWindows(const TPVFileBuffer& store) {
  for (TPVReadWindow& window : ThisThreadsWindows().Windows)
    if (window.Store == &store) window = TPVReadWindow{};
}

}  // namespace calmora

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

// A plain pointer, so that reaching it costs no check of a thread-local object's set-up.
thread_local TPVReadWindow* LastUsed = nullptr;

}  // namespace

uint8_t* LastReadWindowRow(const TPVFileBuffer& store, int32_t row, int32_t rowBytes) {
  TPVReadWindow* window = LastUsed;
  if (window == nullptr || !window->IsCurrent(store) || row < window->FirstRow ||
      row >= window->FirstRow + window->RowCount)
    return nullptr;
  return window->Block.get() + static_cast<int64_t>(row - window->FirstRow) * rowBytes;
}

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
  }
  found->LastUse = ++own.Uses;
  LastUsed = found;
  return *found;
}

void DropThreadReadWindows(const TPVFileBuffer& store) {
  for (TPVReadWindow& window : ThisThreadsWindows().Windows)
    if (window.Store == &store) window = TPVReadWindow{};
}

}  // namespace calmora

// The windows of file rows behind the read-only row access of file-stored bitmaps. Each thread
// has windows of its own, so several threads can read one bitmap at once: a window is a copy
// of rows as the file held them, valid while the file has not changed since.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/core/bitmap/temp_file_store.h"

namespace calmora {

struct TPVReadWindow {
  const TPVFileBuffer* Store = nullptr;  // whose rows it holds (or last held)
  uint64_t Identity = 0;                 // the store's Identity and Changes when it was read
  uint64_t Changes = 0;
  // The rows it holds; once out of date, the rows it held, which the next window of a pass
  // continues. RowCount 0: none.
  int32_t FirstRow = 0;
  int32_t RowCount = 0;
  std::unique_ptr<uint8_t[]> Block;
  int64_t Capacity = 0;  // bytes of Block
  uint64_t LastUse = 0;

  // The rows are still what the store holds.
  bool IsCurrent(const TPVFileBuffer& store) const {
    return Store == &store && Identity == store.Identity && RowCount > 0 &&
           Changes == store.Changes.load(std::memory_order_acquire);
  }
};

// The row from the window this thread used last, when that window is the store's, current
// and holds the row; else null. The quick way for a pass and for pixel after pixel of one row.
uint8_t* LastReadWindowRow(const TPVFileBuffer& store, int32_t row, int32_t rowBytes);

// This thread's window for the store: the one that holds or last held its rows, else the one
// used least recently (emptied for it). It becomes the window used last.
TPVReadWindow& ThreadReadWindow(const TPVFileBuffer& store);

// Frees this thread's windows of the store (its file is closing). Other threads' windows of it
// are no longer current and are reused in time.
void DropThreadReadWindows(const TPVFileBuffer& store);

}  // namespace calmora

// Rows of a file-stored bitmap: the shared row window behind GetScanline for rows that may be
// written, each thread's own windows for rows that are only read, and the rows held at once
// through MapRow until UnmapRow or UnmapAllRows.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/core/bitmap/read_row_windows.h"

namespace calmora {

namespace {

struct WindowSpan {
  int32_t First;
  int32_t Count;
};

// The rows of a new window for row: one, or twice the previous window's when row continues
// the pass it made upward or downward, never more than maxRows nor past the last row.
WindowSpan NextWindow(int32_t row, int32_t previousFirst, int32_t previousCount, int32_t maxRows,
                      int32_t height) {
  WindowSpan span{row, 1};
  if (previousCount > 0 && row == previousFirst + previousCount) {
    span.Count = static_cast<int32_t>(std::min<int64_t>(int64_t{previousCount} * 2, maxRows));
  } else if (previousCount > 0 && row == previousFirst - 1) {
    span.Count = static_cast<int32_t>(std::min<int64_t>(int64_t{previousCount} * 2, maxRows));
    span.First = std::max(0, row - span.Count + 1);
  }
  span.Count = std::min(span.Count, height - span.First);
  return span;
}

// A buffer of at least bytes, kept when it is large enough.
void EnsureCapacity(std::unique_ptr<uint8_t[]>& block, int64_t& capacity, int64_t bytes) {
  if (capacity >= bytes) return;
  block.reset();  // a failing new below must not leave a freed block behind
  capacity = 0;
  block.reset(new uint8_t[static_cast<size_t>(bytes)]);
  capacity = bytes;
}

}  // namespace

uint8_t* TPVBitmap::FileScanline(int32_t row, TPVDataAccess access) const {
  if (!(access & pvdWrite)) return ReadFileRow(row);
  TPVFileBuffer& file = *Storage.FileStore;
  if (!file.IsOpen() || RowBytes < 1) return nullptr;
  // The row may be written through the pointer: what readers copied may be out of date.
  file.NoteChange();
  TPVRowWindow& window = Storage.CurrentRow;
  if (window.RowCount > 0 && window.Access == access && row >= window.FirstRow &&
      row < window.FirstRow + window.RowCount) {
    if (window.HandedLast < window.HandedFirst) {
      window.HandedFirst = window.HandedLast = row;
    } else if (row == window.HandedLast + 1) {
      window.HandedLast = row;
    } else if (row == window.HandedFirst - 1) {
      window.HandedFirst = row;
    } else if (row < window.HandedFirst || row > window.HandedLast) {
      FlushHandedRows();
      window.HandedFirst = window.HandedLast = row;
    }
    return Storage.CurrentRowBlock.get() + static_cast<int64_t>(row - window.FirstRow) * RowBytes;
  }

  ReleaseRowWindow(true);
  const WindowSpan span =
      NextWindow(row, window.PreviousFirst, window.PreviousCount, MaxWindowRows(), Height);
  const int64_t bytes = static_cast<int64_t>(span.Count) * RowBytes;
  EnsureCapacity(Storage.CurrentRowBlock, Storage.CurrentRowCapacity, bytes);
  uint8_t* block = Storage.CurrentRowBlock.get();
  if (access & pvdRead)
    file.ReadAt(static_cast<int64_t>(span.First) * RowBytes, block, bytes);
  else
    std::memset(block, 0, static_cast<size_t>(bytes));  // not read: start defined

  window.FirstRow = span.First;
  window.RowCount = span.Count;
  window.Access = access;
  window.HandedFirst = window.HandedLast = row;
  return block + static_cast<int64_t>(row - span.First) * RowBytes;
}

int32_t TPVBitmap::MaxWindowRows() const {
  return static_cast<int32_t>(std::clamp<int64_t>(RowWindowBytes / RowBytes, 1, Height));
}

// A row for reading only, from the calling thread's own window: nothing of the bitmap changes
// but, once per window, the shared window's rows that were handed out for writing, which reach
// the file first.
uint8_t* TPVBitmap::ReadFileRow(int32_t row) const {
  TPVFileBuffer& file = *Storage.FileStore;
  if (uint8_t* held = LastReadWindowRow(file, row, RowBytes)) return held;
  if (!file.IsOpen() || RowBytes < 1) return nullptr;
  TPVReadWindow& window = ThreadReadWindow(file);
  if (window.IsCurrent(file) && row >= window.FirstRow && row < window.FirstRow + window.RowCount)
    return window.Block.get() + static_cast<int64_t>(row - window.FirstRow) * RowBytes;

  const WindowSpan span =
      NextWindow(row, window.FirstRow, window.RowCount, MaxWindowRows(), Height);
  window.RowCount = 0;  // until the rows are in
  const int64_t bytes = static_cast<int64_t>(span.Count) * RowBytes;
  EnsureCapacity(window.Block, window.Capacity, bytes);
  WriteBackForReaders();
  window.Identity = file.Identity;
  window.Changes = file.Changes.load(std::memory_order_acquire);
  file.ReadAt(static_cast<int64_t>(span.First) * RowBytes, window.Block.get(), bytes);
  window.FirstRow = span.First;
  window.RowCount = span.Count;
  return window.Block.get() + static_cast<int64_t>(row - span.First) * RowBytes;
}

// Rows handed out for writing reach the file before it is read for a reader; readers of one
// bitmap take turns at this, as only they may run at once.
void TPVBitmap::WriteBackForReaders() const {
  const std::lock_guard<std::mutex> readers(Storage.FileStore->ReadersLock);
  if (Storage.CurrentRow.RowCount > 0) ReleaseRowWindow(true);
}

// Writes the run of rows handed out since the last write-back, when the window may write.
void TPVBitmap::FlushHandedRows() const {
  TPVRowWindow& window = Storage.CurrentRow;
  const int32_t first = window.HandedFirst;
  const int32_t last = window.HandedLast;
  window.HandedLast = window.HandedFirst - 1;
  if (window.RowCount == 0 || !(window.Access & pvdWrite) || last < first) return;
  Storage.FileStore->WriteAt(
      static_cast<int64_t>(first) * RowBytes,
      Storage.CurrentRowBlock.get() + static_cast<int64_t>(first - window.FirstRow) * RowBytes,
      static_cast<int64_t>(last - first + 1) * RowBytes);
}

// Ends the window (writing back what it handed out when asked); the window is gone even when
// the write fails.
void TPVBitmap::ReleaseRowWindow(bool writeBack) const {
  if (Storage.CurrentRow.RowCount == 0) return;
  struct Ending {
    TPVRowWindow& window;
    ~Ending() {
      const int32_t first = window.FirstRow, count = window.RowCount;
      window = TPVRowWindow{};
      window.PreviousFirst = first;
      window.PreviousCount = count;
    }
  } ending{Storage.CurrentRow};
  if (writeBack) FlushHandedRows();
}

uint8_t* TPVBitmap::MapRow(int32_t row) {
  if (Location != pvFile) return GetScanline(row);
  TPVFileBuffer& file = *Storage.FileStore;
  if (row < 0 || row >= Height || !file.IsOpen()) return nullptr;
  ReleaseRowWindow(true);
  uint8_t* block =
      file.Map(ThreadDataAccess(*this), static_cast<int64_t>(row) * RowBytes, RowBytes);
  Storage.HeldRowPointers.push_back(block);
  Storage.HeldRowNumbers.push_back(row);
  return block;
}

void TPVBitmap::UnmapRow(int32_t row) {
  if (Location != pvFile) return;
  std::vector<uint8_t*>& pointers = Storage.HeldRowPointers;
  std::vector<int32_t>& numbers = Storage.HeldRowNumbers;
  const auto found = std::find(numbers.begin(), numbers.end(), row);
  if (found == numbers.end()) return;
  const auto index = found - numbers.begin();
  uint8_t* block = pointers[index];
  pointers.erase(pointers.begin() + index);
  numbers.erase(found);
  Storage.FileStore->Unmap(block);
}

void TPVBitmap::UnmapAllRows() {
  ReleaseRowWindow(true);
  std::vector<uint8_t*>& pointers = Storage.HeldRowPointers;
  while (!pointers.empty()) {
    uint8_t* block = pointers.back();
    pointers.pop_back();
    Storage.HeldRowNumbers.pop_back();
    Storage.FileStore->Unmap(block);
  }
}

}  // namespace calmora

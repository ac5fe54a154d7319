// Rows of a file-stored bitmap read by several threads at once, as one in memory is: through
// the read-only access, through read-only scopes on the writable access, and through copies;
// and, on one thread, reads that see what was written before them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_internal.h"
#include "tests/imaging/support/bitmap_patterns.h"
#include "tests/support/own_process.h"

namespace calmora::test {
namespace {

constexpr int32_t kWidth = 1500;
constexpr int32_t kHeight = 1000;
constexpr int32_t kSeed = 5;

// How each thread reads the shared picture.
enum class Reading { kReadOnlyRows, kReadOnlyScope, kCopyToFile, kCopyToMemory };

struct ThreadCase {
  const char* Name;
  Storage Where;
  int Threads;
  Reading How;
};

std::string CaseName(const ::testing::TestParamInfo<ThreadCase>& info) { return info.param.Name; }

bool RowIsPattern(const uint8_t* row, int32_t y, int32_t bytes, int32_t seed = kSeed) {
  if (row == nullptr) return false;
  for (int32_t i = 0; i < bytes; ++i)
    if (row[i] != PatternByte(y, i, seed)) return false;
  return true;
}

// The rows of the picture one thread finds wrong. Threads walk the rows in different orders
// (down, up, by jumps), so their windows cover different rows at the same time.
int32_t WrongRows(TPVBitmap& picture, int thread, Reading how) {
  const int32_t bytes = PixelBytes(kWidth, pv24RGB);
  auto rowAt = [&](int32_t k) {
    switch (thread % 3) {
      case 0: return k;
      case 1: return kHeight - 1 - k;
      default: return static_cast<int32_t>((int64_t{k} * 7919) % kHeight);
    }
  };
  int32_t wrong = 0;
  switch (how) {
    case Reading::kReadOnlyRows: {
      const TPVBitmap& readOnly = picture;
      for (int32_t k = 0; k < kHeight; ++k)
        if (!RowIsPattern(readOnly.GetScanline(rowAt(k)), rowAt(k), bytes)) ++wrong;
      break;
    }
    case Reading::kReadOnlyScope: {
      // What the writers of the codecs do: ask for read-only rows of the writable access, of
      // the picture and of its alpha plane.
      const TPVDataAccessScope readOnly(picture, pvdRead);
      TPVBitmap& alpha = *picture.AlphaBitmap;
      for (int32_t k = 0; k < kHeight; ++k) {
        if (!RowIsPattern(picture.GetScanline(rowAt(k)), rowAt(k), bytes)) ++wrong;
        if (!RowIsPattern(alpha.GetScanline(rowAt(k)), rowAt(k), kWidth, kSeed + 1)) ++wrong;
      }
      if (picture.DataAccess != (pvdRead | pvdWrite)) ++wrong;  // the setting is the picture's
      break;
    }
    case Reading::kCopyToFile:
    case Reading::kCopyToMemory: {
      TPVBitmap copy;
      Prepare(copy, how == Reading::kCopyToFile ? Storage::File : Storage::MemoryBlock);
      if (!copy.Assign(&picture)) return kHeight;
      for (int32_t k = 0; k < kHeight; ++k)
        if (!RowIsPattern(std::as_const(copy).GetScanline(rowAt(k)), rowAt(k), bytes)) ++wrong;
      break;
    }
  }
  return wrong;
}

class OnePictureManyReaders : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(OnePictureManyReaders, EveryThreadReadsEveryRowRight) {
  const ThreadCase& c = GetParam();
  // A fault in a file-stored case may crash: it then costs this case only.
  if (c.Where == Storage::File && !InOwnProcess()) return;
  TempFolderScope temp;
  TPVBitmap picture;
  Prepare(picture, c.Where);
  ASSERT_TRUE(picture.Allocate(kWidth, kHeight, pv24RGB));
  ASSERT_EQ(StorageOf(picture), c.Where);
  // The last rows written are still in the row windows when the readers start.
  WritePattern(picture, kSeed);
  auto plane = std::make_unique<TPVBitmap>();
  Prepare(*plane, c.Where);
  ASSERT_TRUE(plane->Allocate(kWidth, kHeight, pv8g));
  WritePattern(*plane, kSeed + 1);
  picture.AttachAlphaChannel(std::move(plane));

  std::vector<std::atomic<int32_t>> wrong(static_cast<size_t>(c.Threads));
  std::vector<std::thread> readers;
  std::atomic<int> ready{0};
  for (int t = 0; t < c.Threads; ++t) {
    readers.emplace_back([&, t] {
      ++ready;
      while (ready < c.Threads) std::this_thread::yield();  // all start together
      wrong[static_cast<size_t>(t)] = WrongRows(picture, t, c.How);
    });
  }
  for (std::thread& reader : readers) reader.join();
  for (int t = 0; t < c.Threads; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
  // And afterwards on this thread, as before.
  EXPECT_EQ(WrongRows(picture, 0, Reading::kReadOnlyRows), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Storages, OnePictureManyReaders,
    ::testing::Values(
        ThreadCase{"Memory_2_rows", Storage::MemoryBlock, 2, Reading::kReadOnlyRows},
        ThreadCase{"Memory_4_scopes", Storage::MemoryBlock, 4, Reading::kReadOnlyScope},
        ThreadCase{"File_2_rows", Storage::File, 2, Reading::kReadOnlyRows},
        ThreadCase{"File_4_rows", Storage::File, 4, Reading::kReadOnlyRows},
        ThreadCase{"File_2_scopes", Storage::File, 2, Reading::kReadOnlyScope},
        ThreadCase{"File_4_scopes", Storage::File, 4, Reading::kReadOnlyScope},
        ThreadCase{"File_4_copies_to_file", Storage::File, 4, Reading::kCopyToFile},
        ThreadCase{"File_4_copies_to_memory", Storage::File, 4, Reading::kCopyToMemory}),
    CaseName);

// On one thread a read sees every write made before it, through the row window, a held row or
// a copy, however the reads and writes alternate.
TEST(FileRowsOfOneThread, AReadSeesWhatWasWrittenBeforeIt) {
  TempFolderScope temp;
  TPVBitmap picture;
  Prepare(picture, Storage::File);
  ASSERT_TRUE(picture.Allocate(64, 300, pv8g));
  WritePattern(picture, kSeed);
  const TPVBitmap& readOnly = picture;
  ASSERT_EQ(readOnly.GetScanline(10)[0], PatternByte(10, 0, kSeed));

  picture.GetScanline(10)[0] = 0xA1;  // row 10 is in this thread's read window already
  EXPECT_EQ(readOnly.GetScanline(10)[0], 0xA1);
  EXPECT_EQ(readOnly.GetScanline(11)[0], PatternByte(11, 0, kSeed));
  picture.GetScanline(11)[1] = 0xA2;
  picture.GetScanline(250)[2] = 0xA3;  // the window moves on; row 11 went to the file
  EXPECT_EQ(readOnly.GetScanline(11)[1], 0xA2);
  EXPECT_EQ(readOnly.GetScanline(250)[2], 0xA3);

  uint8_t* held = picture.MapRow(12);
  held[3] = 0xA4;
  picture.UnmapRow(12);
  EXPECT_EQ(readOnly.GetScanline(12)[3], 0xA4);

  picture.GetScanline(13)[4] = 0xA5;
  TPVBitmap copy;
  Prepare(copy, Storage::File);
  ASSERT_TRUE(copy.Assign(&picture));
  EXPECT_EQ(std::as_const(copy).GetScanline(13)[4], 0xA5);
  EXPECT_EQ(std::as_const(copy).GetScanline(10)[0], 0xA1);

  // The copy changes, the picture does not.
  copy.GetScanline(10)[0] = 0xB1;
  EXPECT_EQ(std::as_const(copy).GetScanline(10)[0], 0xB1);
  EXPECT_EQ(readOnly.GetScanline(10)[0], 0xA1);

  // A read-only scope's rows take no writes back, as with a read-only DataAccess.
  {
    const TPVDataAccessScope readOnlyRows(picture, pvdRead);
    picture.GetScanline(20)[0] = 0xC1;
    picture.GetScanline(200)[0] = 0xC2;
  }
  picture.GetScanline(0);  // moves every window
  EXPECT_EQ(readOnly.GetScanline(20)[0], PatternByte(20, 0, kSeed));
  EXPECT_EQ(picture.DataAccess, pvdRead | pvdWrite);
}

}  // namespace
}  // namespace calmora::test

// The temporary-file pixel store: free-space rule on TempFolder's file system, mapped blocks
// and their access modes, chunked copies, checked transfers on a full file system, and no
// "IMG" file left behind after close or after the process is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/temp_file_store.h"
#include "tests/imaging/support/bitmap_patterns.h"

namespace calmora {
namespace {

using test::TempFolderScope;

// FakeFreeSpace reports g_free as the free space and records the folder it was asked about in
// g_askedFolder.
int64_t g_free = 0;
std::string g_askedFolder;
int64_t FakeFreeSpace(const std::string& folder) {
  g_askedFolder = folder;
  return g_free;
}


class TempFileStore : public ::testing::Test {
 protected:
  TempFolderScope temp_;
};

TEST_F(TempFileStore, LeavesTheReservedSpaceFreeOnTheFoldersFileSystem) {
  // With 999 bytes above the reserve, 999 is the largest size that still leaves the reserve free,
  // so 1000 fails.
  g_free = TPVFileBuffer::kReservedDiskSpace + 999;
  test::FreeSpaceScope free(FakeFreeSpace);
  TPVFileBuffer store;
  EXPECT_FALSE(store.CreateFile("IMG", 1000));
  EXPECT_FALSE(store.IsOpen());
  EXPECT_EQ(g_askedFolder, TempFolder) << "the folder's own file system is asked";
  EXPECT_TRUE(store.CreateFile("IMG", 999));
  EXPECT_TRUE(store.IsOpen());
  EXPECT_EQ(store.TempStream->GetSize(), 999);
}

TEST_F(TempFileStore, TheFileIsGoneFromTheFolderFromTheStart) {
  TPVFileBuffer store;
  ASSERT_TRUE(store.CreateFile("IMG", 4096));
  // The name begins with TempFolder plus "IMG-" and ends in ".tmp", yet the folder is empty at
  // once, because the file is unlinked while it is still open.
  EXPECT_EQ(store.TempFileName.rfind(TempFolder + "IMG-", 0), 0u) << store.TempFileName;
  EXPECT_EQ(store.TempFileName.substr(store.TempFileName.size() - 4), ".tmp");
  EXPECT_TRUE(temp_.Entries().empty());
  const std::string name = store.TempFileName;
  store.Close();
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST_F(TempFileStore, FailsInAMissingFolder) {
  const std::string saved = TempFolder;
  // A folder that does not exist. TempFolder is restored before the next expectation so that later
  // tests see the real folder.
  TempFolder = temp_.Folder() + "/missing/";
  TPVFileBuffer store;
  EXPECT_FALSE(store.CreateFile("IMG", 10));
  TempFolder = saved;
  // Constructing the stream directly raises EInOutError rather than reporting failure.
  EXPECT_THROW(TPVTemporaryFileStream(temp_.Folder() + "/missing/x.tmp"), EInOutError);
}

TEST_F(TempFileStore, TheStreamStartsEmptyOverAFileThatHeldData) {
  const std::string name = temp_.Folder() + "/old.tmp";
  ASSERT_TRUE(test::WriteFileBytes(name, "left over"));
  // Opening a name that already exists starts at size 0 and removes the name from the folder.
  TPVTemporaryFileStream stream(name);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST_F(TempFileStore, MappedBlocksFollowTheirAccess) {
  TPVFileBuffer store;
  ASSERT_TRUE(store.CreateFile("IMG", 64));
  const std::vector<uint8_t> ones(16, 1);
  store.WriteAt(0, ones.data(), 16);

  // A read mapping is filled from the file. The memset changes only that copy, which is dropped on
  // Unmap.
  uint8_t* reading = store.Map(pvdRead, 0, 16);
  EXPECT_EQ(reading[7], 1) << "filled from the file";
  std::memset(reading, 5, 16);
  EXPECT_EQ(store.FindMapped(reading), 0);
  store.Unmap(reading);  // read-only: not written back
  // FindMapped gives the block's index, or -1 once the block is gone.
  EXPECT_EQ(store.FindMapped(reading), -1);
  uint8_t check[16];
  store.ReadAt(0, check, 16);
  EXPECT_EQ(check[3], 1);

  uint8_t* writing = store.Map(pvdWrite, 16, 16);
  std::memset(writing, 7, 16);
  store.Unmap(writing);  // written back
  store.ReadAt(16, check, 16);
  EXPECT_EQ(check[15], 7);

  // Two read-write blocks, 32-39 and 40-47. UnmapAll writes both back, so check[0] comes from the
  // first and check[15] from the second.
  uint8_t* first = store.Map(pvdRead | pvdWrite, 32, 8);
  uint8_t* second = store.Map(pvdRead | pvdWrite, 40, 8);
  std::memset(first, 3, 8);
  std::memset(second, 4, 8);
  store.UnmapAll();
  EXPECT_TRUE(store.MappedBlocks.empty());
  store.ReadAt(32, check, 16);
  EXPECT_EQ(check[0], 3);
  EXPECT_EQ(check[15], 4);
}

TEST_F(TempFileStore, CopiesBetweenFilesInChunks) {
  // 2,500,000 minus two 1,048,576-byte chunks leaves 402,848 bytes.
  const int64_t size = 2500000;  // two whole chunks and 402,848 bytes
  TPVFileBuffer source, target;
  ASSERT_TRUE(source.CreateFile("IMG", size));
  ASSERT_TRUE(target.CreateFile("IMG", size));
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // The i / 1000 term breaks the repeat of i * 7, so a chunk copied to the wrong offset would not
  // match.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 1000);
  source.WriteAt(0, bytes.data(), size);
  uint8_t* pending = target.Map(pvdWrite, 0, 4);  // copies unmap everything first
  std::memset(pending, 0xEE, 4);
  source.CopyTo(target, 0, size);
  std::vector<uint8_t> copied(static_cast<size_t>(size));
  target.ReadAt(0, copied.data(), size);
  EXPECT_EQ(copied, bytes);
  EXPECT_TRUE(target.MappedBlocks.empty());
}

TEST_F(TempFileStore, ShortReadsAreErrors) {
  TPVFileBuffer store;
  ASSERT_TRUE(store.CreateFile("IMG", 100));
  uint8_t buffer[200];
  // Bytes 50 to 150 reach past the 100-byte file; the Map of 90 to 110 does as well and is left
  // unregistered.
  EXPECT_THROW(store.ReadAt(50, buffer, 100), EInOutError);
  EXPECT_THROW(store.Map(pvdRead, 90, 20), EInOutError);
  EXPECT_TRUE(store.MappedBlocks.empty());
}

// A file system that takes no more bytes past a limit, as a full disk does.
class FileSizeLimitScope {
 public:
  // Lowers the soft RLIMIT_FSIZE and ignores SIGXFSZ, so a write past the limit fails with an
  // error instead of killing the process. The destructor restores both.
  explicit FileSizeLimitScope(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimitScope() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

TEST_F(TempFileStore, AFullDiskIsAnErrorNotSilentLoss) {
  TPVFileBuffer store;
  // The 4 MiB file is created before the limit is lowered.
  ASSERT_TRUE(store.CreateFile("IMG", 4 << 20));
  std::vector<uint8_t> bytes(4096, 9);
  {
    FileSizeLimitScope full(1 << 20);
    EXPECT_NO_THROW(store.WriteAt(0, bytes.data(), 4096));
    // Starting 100 bytes below the limit, only 100 of the 4096 bytes fit, and the short write must
    // raise.
    EXPECT_THROW(store.WriteAt((1 << 20) - 100, bytes.data(), 4096), EInOutError);  // short
    EXPECT_THROW(store.WriteAt(2 << 20, bytes.data(), 4096), EInOutError);
    // The write-only map reads nothing; the failing write-back comes on Unmap.
    uint8_t* block = store.Map(pvdWrite, 3 << 20, 4096);
    EXPECT_THROW(store.Unmap(block), EInOutError);
    EXPECT_TRUE(store.MappedBlocks.empty()) << "the block is freed all the same";
  }

  // Through a file-stored bitmap: the write-back of its rows reports the failure.
  TPVBitmap bitmap;
  bitmap.FileThreshold = 0;
  // A threshold of 0 forces file storage. 1024 times 2048 is 2 MiB, past the 1 MiB limit, so
  // writing back the later rows must fail.
  ASSERT_TRUE(bitmap.Allocate(1024, 2048, pv8g));  // 2 MiB
  ASSERT_EQ(bitmap.Location, pvFile);
  FileSizeLimitScope full(1 << 20);
  EXPECT_THROW(
      {
        for (int32_t y = 0; y < bitmap.Height; ++y) std::memset(bitmap.GetScanline(y), 1, 1024);
        bitmap.UnmapAllRows();
      },
      EInOutError);
}

// Each transfer names its own position: the stream's stays where it was, and threads that
// read different places of one file at once each get their own bytes.
TEST_F(TempFileStore, TransfersNameTheirOwnPositions) {
  constexpr int64_t kSize = 1 << 20, kChunk = 4096;
  TPVFileBuffer store;
  ASSERT_TRUE(store.CreateFile("IMG", kSize));
  std::vector<uint8_t> bytes(kSize);
  for (int64_t i = 0; i < kSize; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / kChunk);
  store.WriteAt(0, bytes.data(), kSize);
  // The stream's position is set to 123 so that the end can show that ReadAt left it alone.
  ASSERT_EQ(store.TempStream->Seek(123, soBeginning), 123);
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      std::vector<uint8_t> chunk(kChunk);
      for (int64_t k = 0; k < kSize / kChunk; ++k) {
        // 5 is coprime to 256, so each thread visits all 256 chunks once, each thread in its own
        // order.
        const int64_t at = ((k * 5 + t * 61) % (kSize / kChunk)) * kChunk;
        store.ReadAt(at, chunk.data(), kChunk);
        if (std::memcmp(chunk.data(), bytes.data() + at, kChunk) != 0) ++wrong;
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(store.TempStream->Seek(0, soCurrent), 123);
}

int64_t RefusingWrite(platform::FileHandle, const void*, int64_t, int64_t) {
  errno = ENOSPC;
  return -1;
}

// A write that fails under the store (the seam that stands for a full disk) raises, naming
// the file.
TEST_F(TempFileStore, AWriteFailingUnderTheStoreRaises) {
  TPVFileBuffer store;
  ASSERT_TRUE(store.CreateFile("IMG", 4096));
  // For its scope, the store's write function is replaced by one that fails with ENOSPC.
  test::ScopedOverride<TPVFileBufferWrite> refusing(FileBufferWrite, RefusingWrite);
  std::vector<uint8_t> bytes(16, 1);
  try {
    store.WriteAt(0, bytes.data(), 16);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& error) {
    // The error message names the store's file.
    EXPECT_EQ(std::string(error.what()), "Unable to write " + store.TempFileName);
  }
}

TEST_F(TempFileStore, NoPixelFileOutlivesAKilledProcess) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // In the child, a 256 by 256 RGB bitmap with threshold 0 goes to a temporary file; the child
    // reports 'F' or 'M' through the pipe and then waits.
    BitmapFileThreshold = 0;
    TPVBitmap bitmap(256, 256, pv24RGB);
    const char state = bitmap.Location == pvFile && bitmap.Storage.FileStore->IsOpen() ? 'F' : 'M';
    // _exit leaves the child without running atexit handlers or the test framework's teardown.
    if (write(ready[1], &state, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char state = 0;
  // This blocking read returns only once the child's bitmap exists.
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  close(ready[0]);
  EXPECT_EQ(state, 'F') << "the child keeps its pixels in a temporary file";
  EXPECT_TRUE(temp_.Entries().empty()) << "unlinked while the child still uses it";
  // SIGKILL gives the child no chance to clean up, so an empty folder afterwards means the file
  // was unlinked beforehand.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(temp_.Entries().empty());
}

TEST_F(TempFileStore, BitmapsWithAZeroThresholdLeaveNoFile) {
  // The global threshold is saved and restored so that later tests keep the usual placement.
  const int64_t saved = BitmapFileThreshold;
  BitmapFileThreshold = 0;
  {
    TPVBitmap a(64, 64, pv24RGB);
    TPVBitmap b(64, 64, pv8g);
    EXPECT_EQ(a.Location, pvFile);
    EXPECT_EQ(b.Location, pvFile);
    // Assign between two file-stored bitmaps must not leave a visible file behind.
    a.Assign(&b);
    EXPECT_TRUE(temp_.Entries().empty());
  }
  BitmapFileThreshold = saved;
  EXPECT_TRUE(temp_.Entries().empty());
}

}  // namespace
}  // namespace calmora

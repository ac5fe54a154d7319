// The JPEG layer's memory manager: every block that decoding or encoding asks of libjpeg's
// pools comes from AllocHybrid and goes back to it, the whole-image buffers of progressive
// and optimised files included, and the pixels and bytes stay as djpeg and cjpeg make them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "imaging/base/allocators.h"
#include "imaging/codecs/jpeg/jpeg_glue.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/jpeg/jpeg_test_support.h"

namespace calmora {
namespace {

using test::BitmapPixels;
using test::PnmPixels;
using test::TestPicture;

// The blocks the layer took from AllocHybrid while a log was open.
struct BlockLog {
  std::map<const uint8_t*, int64_t> Held;
  int32_t Taken = 0;
  int64_t Largest = 0;
  bool ReturnedUnknown = false;
  bool LargeNotGlobal = false;  // a block from the heap limit on without the global tag
};

BlockLog* openLog = nullptr;

void Note(void* block, int64_t bytes, bool taken) {
  const auto* start = static_cast<const uint8_t*>(block);
  if (taken) {
    openLog->Held[start] = bytes;
    ++openLog->Taken;
    openLog->Largest = std::max(openLog->Largest, bytes);
    // AllocHybrid's tag byte, just before the block: 1 for a zero-filled global block.
    if (bytes >= kHybridHeapLimit && start[-1] != 1) openLog->LargeNotGlobal = true;
  } else if (openLog->Held.erase(start) == 0) {
    openLog->ReturnedUnknown = true;
  }
}

class OpenBlockLog {
 public:
  explicit OpenBlockLog(BlockLog& log) {
    openLog = &log;
    jpeg_testing::SetHybridBlockHook(Note);
  }
  ~OpenBlockLog() {
    jpeg_testing::SetHybridBlockHook(nullptr);
    openLog = nullptr;
  }
  OpenBlockLog(const OpenBlockLog&) = delete;
  OpenBlockLog& operator=(const OpenBlockLog&) = delete;
};

struct MemoryCase {
  const char* Name;
  const char* CjpegOptions;
  bool Encode;         // our writer against cjpeg; else our reader against djpeg
  bool WholeImage;     // the coding keeps the whole image's coefficients: a block of a megabyte
};

class JpegHybridMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(JpegHybridMemory, EveryBlockComesFromAndGoesBackToTheHybridAllocator) {
  CALMORA_REQUIRE_TOOL("cjpeg");
  CALMORA_REQUIRE_TOOL("djpeg");
  const MemoryCase& c = GetParam();
  test::ScratchFolder folder;
  // 960 x 720: each whole-image plane of coefficients takes well over a megabyte.
  const PnmPixels picture = TestPicture(960, 720);
  const std::string theirs = test::Cjpeg(folder, picture, c.CjpegOptions);
  ASSERT_FALSE(theirs.empty());
  BlockLog log;
  if (c.Encode) {
    TPVBitmap bitmap;
    test::FillBitmap(bitmap, picture);
    TIOParamsVals params(nullptr);
    params.JPEG_ColorSpace = 2;
    params.JPEG_ChromaSubsampling = 1;  // 2 x 2, cjpeg's default
    params.JPEG_Quality = 75;
    params.JPEG_Progressive = std::string(c.CjpegOptions).find("-progressive") != std::string::npos;
    params.JPEG_OptimalHuffman = std::string(c.CjpegOptions).find("-optimize") != std::string::npos;
    std::string ours;
    {
      const OpenBlockLog open(log);
      ours = test::WriteBytes(bitmap, params);
    }
    ASSERT_FALSE(ours.empty());
    // Equal to cjpeg's past the JFIF header, whose density differs by design.
    const auto scan = [](const std::string& jpeg) { return jpeg.substr(jpeg.find("\xFF\xDB")); };
    EXPECT_TRUE(scan(ours) == scan(theirs));
  } else {
    const PnmPixels expected = test::Djpeg(folder, theirs, "");
    ASSERT_GT(expected.Width, 0);
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    test::ReadOutcome outcome;
    {
      const OpenBlockLog open(log);
      outcome = test::ReadBytes(theirs, bitmap, params);
    }
    ASSERT_FALSE(outcome.Aborting);
    EXPECT_TRUE(BitmapPixels(bitmap).Samples == expected.Samples);
  }
  EXPECT_GT(log.Taken, 1);
  EXPECT_TRUE(log.Held.empty()) << log.Held.size() << " blocks kept";
  EXPECT_FALSE(log.ReturnedUnknown);
  EXPECT_FALSE(log.LargeNotGlobal);
  if (c.WholeImage) {
    EXPECT_GE(log.Largest, kHybridHeapLimit);
  } else {
    EXPECT_LT(log.Largest, kHybridHeapLimit);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codings, JpegHybridMemory,
    testing::Values(MemoryCase{"DecodeBaseline", "", false, false},
                    MemoryCase{"DecodeProgressive", "-progressive", false, true},
                    MemoryCase{"EncodeBaseline", "", true, false},
                    MemoryCase{"EncodeOptimised", "-optimize", true, true},
                    MemoryCase{"EncodeProgressive", "-progressive", true, true}),
    [](const testing::TestParamInfo<MemoryCase>& one) { return one.param.Name; });

// A flat-API record on a JPEG's bytes with its header read (memory limit 0: libjpeg's own),
// destroyed and freed at the end of its scope.
struct FlatRecord {
  FlatRecord(const std::string& jpeg, long memoryLimit)
      : Stream(jpeg.data(), static_cast<int64_t>(jpeg.size())),
        Info(JPEGAllocDecompress()),
        Errors(JPEGCreateErrorManager(Info)) {
    JPEGCreateDecompress(Info);
    if (memoryLimit > 0) Info->mem->max_memory_to_use = memoryLimit;
    JPEGSetStreamSource(Info, &Stream);
    EXPECT_EQ(JPEGReadHeader(Info, true), JPEG_HEADER_OK);
  }
  ~FlatRecord() {
    JPEGDestroyDecompress(Info);
    JPEGFreeDecompress(Info);
    JPEGFreeErrorManager(Errors);
  }
  FlatRecord(const FlatRecord&) = delete;
  FlatRecord& operator=(const FlatRecord&) = delete;

  TPVMemStream Stream;
  jpeg_decompress_struct* const Info;
  JPEGErrorManager* const Errors;
};

// The flat API's sample rows lie in a block from AllocHybrid, which the record's destruction
// returns.
TEST(JpegHybridMemory, FlatApiRowsLieInAHybridBlock) {
  CALMORA_REQUIRE_TOOL("cjpeg");
  test::ScratchFolder folder;
  const std::string jpeg = test::Cjpeg(folder, TestPicture(37, 21), "");
  ASSERT_FALSE(jpeg.empty());
  BlockLog log;
  const OpenBlockLog open(log);
  {
    const FlatRecord record(jpeg, 0);
    EXPECT_TRUE(JPEGStartDecompress(record.Info));
    uint8_t** rows = JPEGAllocSampleArray(record.Info, JPOOL_IMAGE, 37 * 3, 2);
    const auto row = reinterpret_cast<uintptr_t>(rows[1]);
    bool inside = false;
    for (const auto& [start, bytes] : log.Held) {
      const auto first = reinterpret_cast<uintptr_t>(start);
      inside = inside || (row > first && row + 37 * 3 <= first + static_cast<uint64_t>(bytes));
    }
    EXPECT_TRUE(inside);
  }
  EXPECT_TRUE(log.Held.empty());
}

// Without a backing store, whole-image buffers beyond max_memory_to_use fail as a codec
// error, as libjpeg's own manager fails them; within it they decode. Nothing is kept either way.
TEST(JpegHybridMemory, WholeImageBuffersKeepWithinTheMemoryLimit) {
  CALMORA_REQUIRE_TOOL("cjpeg");
  test::ScratchFolder folder;
  const std::string jpeg = test::Cjpeg(folder, TestPicture(480, 360), "-progressive");
  ASSERT_FALSE(jpeg.empty());
  for (const long limit : {200000L, 20000000L}) {
    SCOPED_TRACE(limit);
    BlockLog log;
    const OpenBlockLog open(log);
    {
      const FlatRecord record(jpeg, limit);
      bool started = false;
      try {
        started = JPEGStartDecompress(record.Info);
      } catch (const EPVJpegException&) {
      }
      EXPECT_EQ(started, limit > 200000L);
    }
    EXPECT_TRUE(log.Held.empty());
  }
}

}  // namespace
}  // namespace calmora

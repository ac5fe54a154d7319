// The adapters the I/O component names for icons and cursors: reads answer the directory's
// count (0 after a failure), parameter queries ignore alpha, the save writes the leading sizes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/imaging/codecs/ico/ico_test_support.h"

namespace calmora {
namespace {

using test::IconImageLayout;

// Both kinds get the same three-image bytes, with only the type word differing; each is read
// fully, then for parameters only, then cut short.
TEST(IconForIO, ReadsAnswerTheDirectoryCount) {
  const IconImageLayout layout{.Width = 6, .Height = 4, .BitCount = 8};
  for (const uint16_t type : {1, 2}) {
    const std::string bytes =
        test::IconFile(type, {test::IconEntryOf(layout), test::IconEntryOf(layout),
                              test::IconEntryOf(layout)});
    const auto read = type == 1 ? ReadICOForIO : ReadCURForIO;
    TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    std::unique_ptr<TPVMask> mask;
    TPVProgressRecord progress;
    // The answer is the directory's count, 3, though the bitmap holds a single image.
    EXPECT_EQ(read(stream, bitmap, params, false, progress, mask), 3) << type;
    EXPECT_NE(mask, nullptr) << type;
    EXPECT_EQ(bitmap.GetWidth(), 6) << type;

    stream.SetPosition(0);
    TPVBitmap none;
    std::unique_ptr<TPVMask> queried;
    // Parameters only: the answer is still 3, but no bitmap and no mask are produced.
    EXPECT_EQ(read(stream, none, params, true, progress, queried), 3) << type;
    EXPECT_EQ(queried, nullptr) << type;
    EXPECT_TRUE(none.IsEmpty()) << type;

    // The header and three entries take 6 + 3 x 16 = 54 bytes, so 60 bytes leave 6 of the first
    // image's 40-byte header.
    const std::string cut = bytes.substr(0, 60);  // within the first image
    TPVMemStream damaged(cut.data(), static_cast<int64_t>(cut.size()));
    bool aborting = false;
    progress.Aborting = &aborting;
    // After the failure the answer is 0 and the flag behind Aborting is set.
    EXPECT_EQ(read(damaged, bitmap, params, false, progress, mask), 0) << type;
    EXPECT_TRUE(aborting) << type;
  }
}

TEST(IconForIO, APlainBitmapCountsOne) {
  const IconImageLayout layout{.Width = 3, .Height = 2, .BitCount = 24, .HeaderHeight = 2,
                           .AndBits = false};
  // This is a bitmap file header: signature, size, a reserved zero, then pixel offset 54, which is
  // 14 header bytes plus 40 information bytes. HeaderHeight 2 states the real height, not an
  // icon's doubled one.
  std::string bytes = "BM";
  test::AppendLE(bytes, 54 + 3 * 4, 4);
  test::AppendLE(bytes, 0, 4);
  test::AppendLE(bytes, 54, 4);
  bytes += test::IconImageBytes(layout);
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  std::unique_ptr<TPVMask> mask;
  TPVProgressRecord progress;
  // The icon adapter takes a plain bitmap as well and counts it as one image.
  EXPECT_EQ(ReadICOForIO(stream, bitmap, params, false, progress, mask), 1);
  EXPECT_EQ(bitmap.GetWidth(), 3);
}

TEST(IconForIO, TheSaveWritesTheLeadingSizes) {
  TPVBitmap source;
  source.Allocate(10, 10, pv24RGB);
  source.Fill(0);
  TIOParamsVals params(nullptr);
  // Entries at the same index pair sizes with bit counts: 16 x 16 at 32 bits, and 32 x 24 at 4
  // bits.
  params.ICO_Sizes[0] = TICOSize{16, 16};
  params.ICO_Sizes[1] = TICOSize{32, 24};
  params.ICO_Sizes[3] = TICOSize{48, 48};  // after the first zero entry: not written
  params.ICO_BitCounts[0] = 32;
  params.ICO_BitCounts[1] = 4;
  TMemoryStream stream;
  TPVProgressRecord progress;
  WriteICOForIO(stream, source, params, progress, nullptr);
  const std::string bytes(static_cast<const char*>(stream.GetMemory()),
                          static_cast<size_t>(stream.GetSize()));
  ASSERT_GT(bytes.size(), 38u);
  // Byte 4 is the image count's low byte; byte 6 opens the first entry with its width, and byte 22
  // opens the second.
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(bytes[6], 16);
  EXPECT_EQ(bytes[6 + 16], 32);
  EXPECT_EQ(bytes[6 + 16 + 1], 24);
  // The save leaves the caller's size list untouched.
  EXPECT_EQ(params.ICO_Sizes[3], (TICOSize{48, 48}));
}

}  // namespace
}  // namespace calmora

// ReadTIFFForIO, the I/O component's reader: loads with the mask and the page from the record,
// parameter reads that ignore alpha, the page count answered, and offsets counted from the
// stream's position (data behind a header arrives as a stream from there).
#include <gtest/gtest.h>

#include "tests/imaging/codecs/tiff/tiff_test_files.h"

namespace calmora::test {
namespace {

using namespace tiff;

std::string TwoPages() {
  TIFFBuilder b;
  b.Image(2, 1, 8, 4, 2, {std::string("\x10\x20\x30\x40\x50\x60\x70\x80", 8)}, 1);
  b.Image(3, 1, 8, 1, 1, {std::string("\x01\x02\x03", 3)}, 1);
  return std::string(12, 'h') + b.Build();
}

TEST(ReadTIFFForIO, LoadsThePageWithItsMaskAndAnswersThePageCount) {
  const std::string bytes = TwoPages();
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.Seek(12, soBeginning);
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  std::unique_ptr<TPVMask> mask;
  EXPECT_EQ(ReadTIFFForIO(stream, bitmap, params, false, progress, mask), 2);
  ASSERT_FALSE(aborting);
  EXPECT_EQ(bitmap.GetPixelAsRGB(1, 0), (TPVRGB{0x70, 0x60, 0x50}));
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->GetPixel(1, 0), 0x80);

  stream.Seek(12, soBeginning);
  params.TIFF_ImageIndex = 1;
  TPVBitmap none;
  std::unique_ptr<TPVMask> noMask;
  EXPECT_EQ(ReadTIFFForIO(stream, none, params, true, progress, noMask), 2);
  EXPECT_FALSE(aborting);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_FALSE(noMask);
  EXPECT_EQ(params.Width, 3);
  EXPECT_EQ(params.ImageCount, 2);
}

}  // namespace
}  // namespace calmora::test

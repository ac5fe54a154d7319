// P6 files whose widths fall on and off the red-blue exchange's steps, read and written with
// the pixels' bytes in the file's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imaging/codecs/pnm/pnm_test_files.h"

namespace calmora::test {
namespace {

std::vector<uint8_t> Bytes(int32_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return bytes;
}

TEST(PXMRows, P6RowsOfEveryBlockRemainderReadAndWriteInFileOrder) {
  for (const int32_t width : {15, 16, 17, 31, 32, 33, 47, 50}) {
    SCOPED_TRACE(width);
    constexpr int32_t kHeight = 3;
    const std::vector<uint8_t> raster = Bytes(3 * width * kHeight);
    const std::string header = "P6 " + std::to_string(width) + " 3 255\n";
    const std::string file = header + std::string(raster.begin(), raster.end());

    TPVBitmap bitmap;
    TIOParamsVals params(nullptr);
    ASSERT_FALSE(ReadPXMBytes(file, bitmap, params).Aborting);
    std::vector<int64_t> samples(raster.begin(), raster.end());
    EXPECT_EQ(BitmapSamples(bitmap), samples);

    TIOParamsVals writeParams(nullptr);
    EXPECT_EQ(WriteBytes(PNMCodec::kPXM, bitmap, writeParams), file);
  }
}

}  // namespace
}  // namespace calmora::test

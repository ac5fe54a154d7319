// The red-blue exchange of 8-bit P6 rows, copied and in place, over every row length up to
// three of its sixteen-pixel blocks and a part block, and P6 files of such widths read and
// written with the pixels' bytes in the file's order.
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

std::vector<uint8_t> Exchanged(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out(pixels);
  for (size_t i = 0; i + 2 < out.size(); i += 3) std::swap(out[i], out[i + 2]);
  return out;
}

TEST(PXMRows, ExchangesRedAndBlueOfEveryPixelAndNothingPast) {
  for (int32_t width = 0; width <= 51; ++width) {
    SCOPED_TRACE(width);
    const std::vector<uint8_t> source = Bytes(3 * width);
    // A guard byte past the row must stay as it was.
    std::vector<uint8_t> copied(3 * width + 1, 0xA5);
    CopySwapPXMRow(copied.data(), source.data(), width);
    EXPECT_EQ(copied.back(), 0xA5);
    copied.pop_back();
    EXPECT_EQ(copied, Exchanged(source));

    std::vector<uint8_t> inPlace = source;
    inPlace.push_back(0x5A);
    CopySwapPXMRow(inPlace.data(), inPlace.data(), width);
    EXPECT_EQ(inPlace.back(), 0x5A);
    inPlace.pop_back();
    EXPECT_EQ(inPlace, Exchanged(source));
  }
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

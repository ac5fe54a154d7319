// Both codes that ask for Deflate (9 and 10) give Deflate-coded strips for every layout the
// writer makes, one sample (grey, palette) or three, and libtiff reads each file back as the
// picture saved.
#include <gtest/gtest.h>

#include <string>

#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/tiff/tiff_write_tools.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

// Neither dimension is a power of two.
constexpr int32_t kWidth = 37;
constexpr int32_t kHeight = 23;

// The pictures of the table, and the samples the record asks for.
struct Layout {
  const char* Name;
  int32_t Samples;
  TPVRGB (*Colour)(int32_t x, int32_t y);
};
const Layout kLayouts[] = {
    {"grey ramp", 1,
     [](int32_t x, int32_t y) {
       // The level steps by 7 across and 3 down, wrapping at 256.
       const auto level = static_cast<uint8_t>((x * 7 + y * 3) % 256);
       return TPVRGB{level, level, level};
     }},
    {"40-colour palette", 1,
     [](int32_t x, int32_t y) {
       // The index repeats every 40, so the picture holds at most 40 colours.
       const int32_t i = (x + y * 3) % 40;
       return TPVRGB{static_cast<uint8_t>(i * 6), static_cast<uint8_t>(255 - i * 5),
                     static_cast<uint8_t>(i * 37 % 256)};
     }},
    {"many colours", 3,
     [](int32_t x, int32_t y) {
       return TPVRGB{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                     static_cast<uint8_t>(x * y % 256)};
     }},
};

// Each layout is written with code 9 and with code 10, then checked both in the bytes and as
// libtiff decodes them.
TEST(TIFFDeflateRequest, CodesNineAndTenGiveDeflateForEveryLayout) {
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  CALMORA_REQUIRE_TOOL("tiffinfo");
  ScratchFolder folder("calmora-tiff-deflate");
  for (const Layout& layout : kLayouts) {
    TPVBitmap picture;
    ASSERT_TRUE(picture.Allocate(kWidth, kHeight, pv24RGB));
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) picture.SetPixel24(x, y, layout.Colour(x, y));
    for (const uint8_t code : {uint8_t{9}, uint8_t{10}}) {
      SCOPED_TRACE(std::string(layout.Name) + ", code " + std::to_string(code));
      TIOParamsVals params(nullptr);
      params.TIFF_Compression = code;
      params.SamplesPerPixel = layout.Samples;
      params.BitsPerSample = 8;
      const std::string bytes = WriteTIFFBytes(&picture, params);
      ASSERT_FALSE(bytes.empty());
      const WrittenTIFF written = ParseWrittenTIFF(bytes);
      ASSERT_EQ(written.First.count(259), 1u);
      // The low 16 bits hold the SHORT value of tag 259, Compression; either of TIFF's two Deflate
      // values passes.
      const uint32_t compression = written.First.at(259).Value & 0xFFFF;
      EXPECT_TRUE(compression == 8 || compression == 32946) << compression;
      // Tag 277, SamplesPerPixel, must match the samples asked for.
      EXPECT_EQ(written.First.at(277).Value & 0xFFFF, static_cast<uint32_t>(layout.Samples));
      // The code asked for is left in params unchanged.
      EXPECT_EQ(params.TIFF_Compression, code);

      const std::string path =
          folder.File(std::string(layout.Name) + "-" + std::to_string(code) + ".tif");
      ASSERT_TRUE(WriteFileBytes(path, bytes));
      EXPECT_EQ(TiffinfoComplaints(path), "");
      const std::vector<uint8_t> rgba = Tiff2RGBA(path);
      // tiff2rgba gives 4 bytes per pixel, so the picture needs 37 × 23 × 4 bytes.
      ASSERT_EQ(rgba.size(), size_t{kWidth} * kHeight * 4);
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
          const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
          const TPVRGB want = layout.Colour(x, y);
          // The bytes are in red, green, blue order, so they are passed reversed to the blue-first
          // TPVRGB.
          ASSERT_EQ((TPVRGB{p[2], p[1], p[0]}), want) << x << "," << y;
        }
    }
  }
}

}  // namespace
}  // namespace calmora::test

// ReadTIFFStream on JPEG, old-style JPEG and fax pages whose size tags claim far more pixels
// than their data can give: refused with the abort flag before any storage is asked for (the
// bitmap stays empty, no large block is allocated), in memory and in temporary-file storage;
// and large pages whose data does back their size still load.
#include <gtest/gtest.h>

#include "tests/imaging/codecs/tiff/tiff_jpeg_test_data.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/support/largest_allocation.h"
#include "tests/support/scoped_override.h"

namespace calmora::test {
namespace {

using namespace tiff;

// A page of Width x Height whose data is the given strips (or tiles of Tile x Tile).
struct Claim {
  const char* Name;
  uint16_t Compression;
  int32_t Width, Height;
  std::vector<std::string> Chunks;
  int32_t Tile = 0;      // 0: strips
  int32_t RowsPerStrip = 0;  // 0: the height
  bool Bilevel = false;
  int32_t T4Options = 0;  // bit 0: Group 3 data coded two-dimensionally
};

std::string ClaimFile(const Claim& c) {
  TIFFBuilder b;
  TIFFDirectory& d = c.Bilevel ? b.Image(c.Width, c.Height, 1, 1, 0, c.Chunks, c.Height)
                               : b.Image(c.Width, c.Height, 8, 3, 2, c.Chunks, c.Height);
  b.Shorts(d, kTagCompression, {c.Compression});
  if (c.RowsPerStrip > 0) b.Longs(d, kTagRowsPerStrip, {uint32_t(c.RowsPerStrip)});
  if (c.T4Options != 0) b.Longs(d, kTagT4Options, {uint32_t(c.T4Options)});
  if (c.Tile > 0) {
    d.Fields.erase(kTagRowsPerStrip);
    d.Tiled = true;
    b.Longs(d, kTagTileWidth, {uint32_t(c.Tile)});
    b.Longs(d, kTagTileLength, {uint32_t(c.Tile)});
  }
  return b.Build();
}

std::vector<Claim> Unbacked() {
  const std::string jpeg = JPEGStrip(16, 90);
  // Fax data of a few rows: whatever it codes, it cannot stand for 12,000 rows.
  const std::string fax(420, '\0');
  return {
      {"jpeg_strip", kCompressionJPEG, 12000, 12000, {jpeg}},
      {"jpeg_strips_of_16_rows", kCompressionJPEG, 12000, 12000, {jpeg, jpeg, jpeg}, 0, 16},
      {"jpeg_tile", kCompressionJPEG, 12000, 12000, {jpeg}, 16},
      {"jpeg_16_wide_strips", kCompressionJPEG, 3000, 3000,
       std::vector<std::string>(188, jpeg), 0, 16},
      {"old_jpeg_strip", kCompressionOldJPEG, 12000, 12000, {jpeg}},
      {"fax_rle", kCompressionCCITTRLE, 12000, 12000, {fax}, 0, 0, true},
      {"fax_g3", kCompressionCCITTFax3, 12000, 12000, {fax}, 0, 0, true},
      {"fax_g4", kCompressionCCITTFax4, 12000, 12000, {fax}, 0, 0, true},
      {"fax_g4_tile", kCompressionCCITTFax4, 12000, 12000, {fax}, 16, 0, true},
      // Two-dimensional data codes a row equal to the one above in a bit, no less: 2,000 bytes
      // hold at most 16,000 such rows, not 120,000.
      {"fax_g3_2d", kCompressionCCITTFax3, 12000, 12000, {fax}, 0, 0, true, 1},
      {"fax_g4_rows_past_their_bits", kCompressionCCITTFax4, 9921, 120000,
       {std::string(2000, '\0')}, 0, 0, true},
      {"fax_g3_2d_rows_past_their_bits", kCompressionCCITTFax3, 9921, 120000,
       {std::string(2000, '\0')}, 0, 0, true, 1},
      {"unknown_compression", 99, 12000, 12000, {fax}},
  };
}

TEST(TIFFClaims, SizesTheDataCannotHoldAreRefusedBeforeStorage) {
  for (const Claim& c : Unbacked()) {
    const std::string file = ClaimFile(c);
    for (const bool inFile : {false, true}) {
      const std::string what = std::string(c.Name) + (inFile ? " in a file" : " in memory");
      const auto storage =
          ScopedOverride<int64_t>(BitmapFileThreshold, inFile ? 0 : int64_t{1} << 40);
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      const bool watched = LargestAllocation::Available();
      if (watched) LargestAllocation::Start();
      const TIFFReadResult result = ReadTIFFBytes(file, bitmap, params);
      const size_t largest = watched ? LargestAllocation::Stop() : 0;
      EXPECT_TRUE(result.Aborting) << what;
      EXPECT_TRUE(bitmap.IsEmpty()) << what;
      EXPECT_TRUE(result.Mask == nullptr || result.Mask->Width == 0) << what;
      EXPECT_LT(largest, size_t{1} << 22) << what;
      // The tags are still reported.
      EXPECT_EQ(params.Width, c.Width) << what;
    }
  }
}

// 2400 x 2400 colour is beyond the size decoded whatever the data holds: strips of 240 rows and
// tiles of 256 x 256 whose frames cover the page, and fax pages of a byte or more per row.
TEST(TIFFClaims, LargePagesWhoseDataCoversThemLoad) {
  const std::string strip = JPEGStrip(240, 60, 2400), tile = JPEGStrip(256, 60, 256);
  const std::string rows(12000, '\0');  // a byte per row: end-of-line codes alone take more
  const Claim backed[] = {
      {"jpeg_strips", kCompressionJPEG, 2400, 2400, std::vector<std::string>(10, strip), 0, 240},
      {"jpeg_tiles", kCompressionJPEG, 2400, 2400, std::vector<std::string>(100, tile), 256},
      {"old_jpeg_strips", kCompressionOldJPEG, 2400, 2400, std::vector<std::string>(10, strip), 0,
       240},
      {"fax_rle", kCompressionCCITTRLE, 12000, 12000, {rows}, 0, 0, true},
  };
  for (const Claim& c : backed) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const TIFFReadResult result = ReadTIFFBytes(ClaimFile(c), bitmap, params);
    EXPECT_FALSE(result.Aborting) << c.Name;
    EXPECT_EQ(bitmap.GetWidth(), c.Width) << c.Name;
    EXPECT_EQ(bitmap.GetHeight(), c.Height) << c.Name;
  }
}

}  // namespace
}  // namespace calmora::test

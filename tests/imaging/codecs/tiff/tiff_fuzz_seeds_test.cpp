// The seeds of the TIFF fuzz targets: small hand-made files in both byte orders and libtiff's
// tiffcp rewrites of them in every compression and layout it writes, and EXIF payloads around
// them. Each loads cleanly, and fuzz/corpus/<target> holds exactly these bytes
// (CALMORA_WRITE_FUZZ_SEEDS=1 writes them anew). Beside them, for the load target: differenced
// YCbCr pairs in Deflate data, and pages whose JPEG or fax data cannot back their size.
#include <gtest/gtest.h>

#include "tests/imaging/codecs/tiff/tiff_jpeg_test_data.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/support/fuzz_seed_corpus.h"

namespace calmora::test {
namespace {

using namespace tiff;

// Copies each char of Text into one byte unchanged, so a seed's bytes equal the built file's
// string exactly.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Byte i is (i * 29 + i / 7) & 0xFF; for example, i = 8 gives 232 + 1 = 233. The output is fixed
// for each length, so seeds rebuilt on any run match the corpus byte for byte.
std::string Pattern(size_t bytes) {
  std::string out;
  for (size_t i = 0; i < bytes; ++i) out += static_cast<char>((i * 29 + i / 7) & 0xFF);
  return out;
}

// An RGB image of 24 x 10 in two strips, with EXIF and GPS directories.
std::string RGBFile(bool little) {
  TIFFBuilder b(little);
  // The strips hold 24 x 3 x 6 = 432 and 24 x 3 x 4 = 288 bytes: six rows of three-byte pixels,
  // then the remaining four of the ten.
  TIFFDirectory& d = b.Image(24, 10, 8, 3, 2, {Pattern(24 * 3 * 6), Pattern(24 * 3 * 4)}, 6);
  b.Rationals(d, kTagXResolution, {{72, 1}});
  // The count includes the terminating zero byte.
  b.Ascii(d, kTagSoftware, std::string("seed\0", 5));
  TIFFDirectory& exif = b.Add();
  b.Rationals(exif, kTagExposureTime, {{1, 125}});
  b.Raw(exif, kTagExifVersion, kTypeUndefined, 4, "0231");
  return b.BuildLinked(kTagExifIFD, 1);
}

std::string BilevelFile() {
  TIFFBuilder b;
  // At one bit a pixel, a 32-pixel row takes 4 bytes, so Pattern(32) fills all eight rows.
  b.Image(32, 8, 1, 1, 0, {Pattern(32)}, 8);
  return b.Build();
}

std::string PaletteFile() {
  TIFFBuilder b;
  // Twelve 4-bit pixels take 6 bytes a row, and six rows take 36 bytes.
  TIFFDirectory& d = b.Image(12, 6, 4, 1, 3, {Pattern(36)}, 6);
  std::vector<uint32_t> map;
  // 48 entries are three runs of 16, one for each of the 2^4 values a 4-bit pixel can take. The
  // values wrap at 65536; for example, i = 14 gives 70000 - 65536 = 4464.
  for (int i = 0; i < 48; ++i) map.push_back(i * 5000 % 65536);
  b.Shorts(d, kTagColorMap, map);
  return b.Build();
}

struct Rewrite {
  const char* Name;
  const char* Source;  // rgb, bilevel or palette
  const char* Options;
};

// Name becomes the seed's file name, and Source picks which file in the scratch folder tiffcp
// reads.
const Rewrite kRewrites[] = {
    {"lzw_predictor", "rgb", "-c lzw:2"},   {"deflate", "rgb", "-c zip"},
    {"packbits_tiles", "rgb", "-c packbits -t -w 16 -l 16"},
    {"planar", "rgb", "-p separate"},      {"g3_2d", "bilevel", "-c g3:2d"},
    {"g4", "bilevel", "-c g4"},            {"palette_lzw", "palette", "-c lzw"},
};

SeedFiles TIFFSeeds() {
  SeedFiles seeds;
  seeds.emplace_back("rgb_ii.tif", Bytes(RGBFile(true)));
  seeds.emplace_back("rgb_mm.tif", Bytes(RGBFile(false)));
  seeds.emplace_back("bilevel.tif", Bytes(BilevelFile()));
  seeds.emplace_back("palette.tif", Bytes(PaletteFile()));
  // tiffcp reads and writes files, so each source is written out first. Only the little-endian RGB
  // file serves as a source.
  ScratchFolder folder("tiff-seeds");
  const std::pair<const char*, std::string> sources[] = {
      {"rgb", RGBFile(true)}, {"bilevel", BilevelFile()}, {"palette", PaletteFile()}};
  for (const auto& [name, bytes] : sources) WriteFileBytes(folder.File(name), bytes);
  for (const Rewrite& r : kRewrites) {
    const std::string out = folder.File(std::string(r.Name) + ".tif");
    const std::string command =
        std::string("tiffcp ") + r.Options + " " + folder.File(r.Source) + " " + out;
    // On failure the command is logged, and the output file is still read into the seeds.
    EXPECT_EQ(RunTool(command).Status, 0) << command;
    seeds.emplace_back(std::string(r.Name) + ".tif", Bytes(ReadFileBytes(out)));
  }
  return seeds;
}

TEST(TIFFFuzzSeeds, CorporaHoldTheSeedFiles) {
  // The seeds include tiffcp's rewrites, so they cannot be built without it.
  CALMORA_REQUIRE_TOOL("tiffcp");
  const SeedFiles seeds = TIFFSeeds();
  for (const auto& [name, bytes] : seeds) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const std::string file(bytes.begin(), bytes.end());
    // A seed must load without the abort flag and give a non-empty bitmap before the corpora are
    // checked against it.
    EXPECT_FALSE(ReadTIFFBytes(file, bitmap, params).Aborting) << name;
    EXPECT_FALSE(bitmap.IsEmpty()) << name;
  }
  ExpectSeedCorpus("tiff", seeds);
  ExpectSeedCorpus("tiff_params", seeds);
  ExpectSeedCorpus("tiff_thumbnail", seeds);

  SeedFiles payloads;
  for (const auto& [name, bytes] : seeds) {
    // The six bytes "Exif" and two zeros go in front of the TIFF bytes, forming the payload
    // ReadExifBlock is given.
    std::vector<uint8_t> payload = Bytes(std::string("Exif\0\0", 6));
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    payloads.emplace_back(name + ".exif", payload);
    TIOParamsVals params(nullptr);
    EXPECT_TRUE(ReadExifBlock(payload.data(), static_cast<int64_t>(payload.size()), params));
  }
  ExpectSeedCorpus("exif_block", payloads);
}

// Pairs of YCbCr pixels (two bytes a pixel) differenced three bytes apart, Deflate-coded.
std::string YCbCrDeflatePredictorFile() {
  // Four rows of 64 two-byte pixels make 128 bytes a row.
  const std::string rows = Pattern(4 * 64 * 2);
  std::string differences = rows;
  // Each byte becomes its difference from the byte three before it in the same row; for example,
  // differences[5] = rows[5] - rows[2]. The first three bytes of a row stay as they are, and i
  // stops at 3, so the unsigned index never wraps.
  for (size_t row = 0; row < 4; ++row)
    for (size_t i = 127; i >= 3; --i)
      differences[row * 128 + i] = static_cast<char>(rows[row * 128 + i] - rows[row * 128 + i - 3]);
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(64, 4, 8, 3, 6, {Deflated(differences)}, 4);
  b.Shorts(d, kTagCompression, {kCompressionDeflate});
  b.Shorts(d, kTagPredictor, {2});
  b.Shorts(d, kTagYCbCrSubsampling, {2, 1});
  return b.Build();
}

// A 12000 x 12000 page whose only strip or tile is Data.
std::string ClaimingFile(uint16_t compression, const std::string& data, bool tiled, int32_t bits) {
  TIFFBuilder b;
  // A 1-bit page gets one sample and 0, and any other depth gets three samples and 2. With 12000
  // rows per strip, one strip spans the whole page.
  TIFFDirectory& d = b.Image(12000, 12000, bits, bits == 1 ? 1 : 3, bits == 1 ? 0 : 2, {data},
                             12000);
  b.Shorts(d, kTagCompression, {compression});
  if (tiled) {
    // Rows per strip is dropped and 16 x 16 tiles are declared instead, so Data becomes the first
    // tile.
    d.Fields.erase(kTagRowsPerStrip);
    d.Tiled = true;
    b.Longs(d, kTagTileWidth, {16});
    b.Longs(d, kTagTileLength, {16});
  }
  return b.Build();
}

TEST(TIFFFuzzSeeds, LoadCorpusHoldsDifferencedPairsAndUnbackedClaims) {
  // A single 16-row JPEG strip, whose bytes cannot back a 12000 x 12000 page.
  const std::string jpeg = JPEGStrip(16, 90);
  const SeedFiles refused = {
      {"jpeg-strip-claims-12000.tif", Bytes(ClaimingFile(kCompressionJPEG, jpeg, false, 8))},
      {"jpeg-tile-claims-12000.tif", Bytes(ClaimingFile(kCompressionJPEG, jpeg, true, 8))},
      {"ojpeg-strip-claims-12000.tif", Bytes(ClaimingFile(kCompressionOldJPEG, jpeg, false, 8))},
      {"g4-claims-12000.tif", Bytes(ClaimingFile(kCompressionCCITTFax4, Pattern(420), false, 1))},
  };
  for (const auto& [name, bytes] : refused) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    EXPECT_TRUE(ReadTIFFBytes(std::string(bytes.begin(), bytes.end()), bitmap, params).Aborting)
        << name;
    // A refused page must leave the bitmap empty as well as set the abort flag.
    EXPECT_TRUE(bitmap.IsEmpty()) << name;
  }
  const std::string pairs = YCbCrDeflatePredictorFile();
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  // The differenced pair file must load; only then is it added beside the refused ones.
  EXPECT_FALSE(ReadTIFFBytes(pairs, bitmap, params).Aborting);
  SeedFiles seeds = refused;
  seeds.emplace_back("ycbcr-deflate-predictor.tif", Bytes(pairs));
  ExpectSeedCorpus("tiff", seeds);
}

}  // namespace
}  // namespace calmora::test

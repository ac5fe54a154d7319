// The seeds of the JPEG 2000 fuzz target: small files of our writer (RGB JP2, grey code
// stream, 1-bit code stream, the same bits with alpha as JP2, RGB at ratio 4). Each reads
// cleanly, and fuzz/corpus/jpeg2000 holds exactly these bytes (CALMORA_WRITE_FUZZ_SEEDS=1 writes
// them anew).
#include <gtest/gtest.h>

#include "tests/imaging/codecs/jpeg2000/jpeg2000_test_files.h"
#include "tests/support/fuzz_seed_corpus.h"

namespace calmora::test {
namespace {

TEST(JPEG2000FuzzSeeds, CorpusHoldsTheWritersFiles) {
  TPVBitmap colour;
  ASSERT_TRUE(colour.Allocate(20, 14, pv24RGB));
  for (int32_t y = 0; y < 14; ++y) {
    auto* row = reinterpret_cast<TPVRGB*>(colour.GetScanline(y));
    for (int32_t x = 0; x < 20; ++x)
      row[x] = TPVRGB{static_cast<uint8_t>(x * 12), static_cast<uint8_t>(y * 17),
          static_cast<uint8_t>(x * y)};
  }
  // Every byte of every row is set: a byte left as allocated would put whatever memory held
  // into the seed, and the committed file would match only by chance.
  TPVBitmap bits;
  ASSERT_TRUE(bits.Allocate(20, 14, pv1g));
  for (int32_t y = 0; y < 14; ++y)
    for (int32_t i = 0; i < bits.RowBytes; ++i)
      bits.GetScanline(y)[i] = static_cast<uint8_t>(0x5A + y + 29 * i);
  // The same bits with see-through pixels: grey and alpha components.
  TPVBitmap seeThrough;
  ASSERT_TRUE(seeThrough.Assign(&bits));
  seeThrough.AttachAlphaChannel(TPVBitmap::CreateAlpha(20, 14, pvMemory));
  for (int32_t y = 0; y < 14; ++y)
    for (int32_t x = 0; x < 20; ++x)
      seeThrough.AlphaBitmap->GetScanline(y)[x] = (x + y) % 3 == 0 ? 0 : 255;
  seeThrough.AlphaBitmap->Opaque = false;
  struct Seed {
    const char* Name;
    TPVBitmap* Bitmap;
    uint8_t ColourSpace;
    double Rate;
    int32_t Format;
  };
  const Seed kSeeds[] = {{"rgb.jp2", &colour, 1, 1.0, 0},
                         {"grey.j2k", &colour, 0, 1.0, 1},
                         {"bits.j2k", &bits, 0, 1.0, 1},
                         {"bits_alpha.jp2", &seeThrough, 0, 1.0, 0},
                         {"rgb_ratio4.j2k", &colour, 1, 0.25, 1}};
  SeedFiles seeds;
  for (const Seed& s : kSeeds) {
    SCOPED_TRACE(s.Name);
    TIOParamsVals params(nullptr);
    params.J2000_ColorSpace = s.ColourSpace;
    params.J2000_Rate = s.Rate;
    bool aborting = true;
    const std::string bytes = WriteJ2KBytes(*s.Bitmap, params, s.Format, &aborting);
    ASSERT_FALSE(aborting);
    EXPECT_FALSE(ReadJ2KBytes(bytes).Aborting);
    seeds.push_back({s.Name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
  ExpectSeedCorpus("jpeg2000", seeds);
}

}  // namespace
}  // namespace calmora::test

// The seeds of the CCITT decoder fuzz target: strips of a small page in every coding and fill
// order from our encoders and from libtiff, and a hand-made row in uncompressed mode, each
// behind the target's three bytes of coding and width. fuzz/corpus/ccitt holds exactly these
// bytes (CALMORA_WRITE_FUZZ_SEEDS=1 writes them anew).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imaging/codecs/tiff/ccitt_test_files.h"
#include "tests/support/fuzz_seed_corpus.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

// The fuzz target's framing: coding (0 RLE, 1 G3 1D, 2 G3 2D, 3 G4) | fill order 2 as bit 2,
// then the width - 1 little-endian.
std::vector<uint8_t> Framed(int32_t coding, int32_t fill, int32_t width, const std::string& strip) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(coding | (fill == 2 ? 4 : 0)),
                                static_cast<uint8_t>((width - 1) & 0xFF),
                                static_cast<uint8_t>((width - 1) >> 8)};
  bytes.insert(bytes.end(), strip.begin(), strip.end());
  return bytes;
}

int32_t FuzzCoding(CCITTCoding coding) {
  switch (coding) {
    case CCITTCoding::RLE: return 0;
    case CCITTCoding::G3OneD: return 1;
    case CCITTCoding::G3TwoD: return 2;
    case CCITTCoding::G4: return 3;
  }
  return 0;
}

TEST(CCITTFuzzSeeds, CorpusHoldsTheSeeds) {
  CALMORA_REQUIRE_TOOL("tiffcp");
  const BilevelPicture page = MakeFaxPage(45, 10, 21);
  SeedFiles seeds;
  for (CCITTCoding coding :
       {CCITTCoding::RLE, CCITTCoding::G3OneD, CCITTCoding::G3TwoD, CCITTCoding::G4})
    for (int32_t fill : {1, 2})
      seeds.emplace_back(std::string("ours_") + NameOf(coding) + "_fill" + std::to_string(fill),
                         Framed(FuzzCoding(coding), fill, page.Width,
                                EncodeCCITTStrip(page, 0, page.Height, coding, fill)));

  ScratchFolder folder("ccitt-seeds");
  ASSERT_TRUE(WriteFileText(folder.File("page.tif"), UncompressedTIFF(page)));
  const struct {
    const char* Name;
    const char* Options;
    int32_t Coding;
    int32_t Fill;
  } libtiff[] = {{"libtiff_g3_2d_fill", "-c g3:2d:fill", 2, 1},
                 {"libtiff_g4_lsb2msb", "-c g4 -f lsb2msb", 3, 2}};
  for (const auto& made : libtiff) {
    const std::string out = folder.File(std::string(made.Name) + ".tif");
    ASSERT_EQ(RunTool(std::string("tiffcp ") + made.Options + " " +
                      ShellQuoted(folder.File("page.tif")) + " " + ShellQuoted(out))
                  .Status,
              0);
    TIFFStrips tiff;
    ASSERT_TRUE(ParseTIFFStrips(ReadFileText(out), tiff));
    ASSERT_EQ(tiff.Strips.size(), 1u);
    seeds.emplace_back(made.Name, Framed(made.Coding, made.Fill, page.Width, tiff.Strips[0]));
  }
  // Uncompressed mode, then V0 (the row the decoder test spells out).
  const std::vector<uint8_t> uncompressed =
      StreamBytes("0000001111" "1" "00001" "000001" "00000001" "1" "1", 1);
  seeds.emplace_back("hand_uncompressed_mode",
                     Framed(3, 1, 16, std::string(uncompressed.begin(), uncompressed.end())));
  ExpectSeedCorpus("ccitt", seeds);
}

}  // namespace
}  // namespace calmora::test

// The seeds of the BMP fuzz target: small files made by netpbm and ImageMagick in every layout
// they write, hand-made run-length files with deltas and bit-field files. Each loads cleanly,
// and fuzz/corpus/bmp holds exactly these bytes (CALMORA_WRITE_FUZZ_SEEDS=1 writes them anew).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imaging/codecs/bmp/bmp_test_files.h"
#include "tests/support/fuzz_seed_corpus.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

// One outside command that writes a seed: Name also names the seed file once .bmp is appended,
// Source picks which prepared picture is fed in, and Command runs after IN and OUT are replaced by
// quoted paths.
struct SeedTool {
  const char* Name;
  const char* Source;   // c16, bw, rgb or alpha
  const char* Command;  // IN and OUT stand for the files
};

// Each entry becomes one seed, in this order, so adding or removing an entry changes the set that
// ExpectSeedCorpus compares against the files kept in the corpus.
const SeedTool kSeedTools[] = {
    {"ppm_1bit", "bw", "ppmtobmp -bpp 1 -windows IN > OUT"},
    {"ppm_4bit_os2", "c16", "ppmtobmp -bpp 4 -os2 IN > OUT"},
    {"ppm_8bit", "c16", "ppmtobmp -bpp 8 -windows IN > OUT"},
    {"ppm_24bit_os2", "rgb", "ppmtobmp -bpp 24 -os2 IN > OUT"},
    {"magick_bmp3_rgb", "rgb", "convert IN BMP3:OUT"},
    {"magick_bmp3_rle8", "c16", "convert IN -type Palette -compress RLE BMP3:OUT"},
    {"magick_bmp2_palette", "c16", "convert IN -type Palette BMP2:OUT"},
    {"magick_bmp5_palette", "c16", "convert IN -type Palette BMP:OUT"},
    {"magick_bmp5_rgb565", "rgb", "convert IN -define bmp:subtype=RGB565 BMP:OUT"},
    {"magick_bmp5_alpha", "alpha", "convert IN BMP:OUT"},
};

// Copies the characters of a byte string one for one into a vector, the form that SeedFiles
// entries hold.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(BMPFuzzSeeds, CorpusHoldsTheReferenceFiles) {
  // If either tool is missing, the macro skips the test rather than letting it produce a partial
  // seed set.
  CALMORA_REQUIRE_TOOL("ppmtobmp");
  CALMORA_REQUIRE_TOOL("convert");
  ScratchFolder folder("bmp-seeds");
  const auto c16 = MakePattern(12, 7, 16);
  const auto bw = MakePattern(13, 7, 2);
  const auto rgb = MakePattern(11, 6, 0);
  ASSERT_TRUE(SavePNM(*c16, folder.File("c16.ppm")));
  ASSERT_TRUE(SavePNM(*bw, folder.File("bw.ppm")));
  ASSERT_TRUE(SavePNM(*rgb, folder.File("rgb.ppm")));
  // Alpha varies with position, for example (1,1) gives 23 + 7 = 30, so the alpha seed carries
  // distinct alpha values. The picture with this channel is saved as PAM, which is why Source
  // alpha maps to a .pam file.
  TPVBitmap* alpha = rgb->GetAlphaChannel();
  for (int32_t y = 0; y < rgb->Height; ++y)
    for (int32_t x = 0; x < rgb->Width; ++x) alpha->GetScanline(y)[x] = (x * 23 + y * 7) % 256;
  ASSERT_TRUE(SavePNM(*rgb, folder.File("alpha.pam")));

  SeedFiles seeds;
  for (const SeedTool& tool : kSeedTools) {
    const std::string source = folder.File(std::string(tool.Source) +
                                           (std::string(tool.Source) == "alpha" ? ".pam" : ".ppm"));
    const std::string out = folder.File(std::string(tool.Name) + ".bmp");
    std::string command = tool.Command;
    // Only the first IN and the first OUT are replaced, so each command must hold each placeholder
    // once, with IN before any other capital IN. If a command lacks one, find returns npos and
    // replace throws.
    command.replace(command.find("IN"), 2, ShellQuoted(source));
    command.replace(command.find("OUT"), 3, ShellQuoted(out));
    // A nonzero exit status fails the test and prints the command that was run.
    ASSERT_EQ(RunTool(command, false).Status, 0) << command;
    seeds.emplace_back(std::string(tool.Name) + ".bmp", Bytes(ReadFileBytes(out)));
  }
  // Compression 2 is paired with 4 bits here and Compression 1 with 8 bits below, the same pairing
  // that RunLengthFile makes in the hostile tests.
  HandMadeBMP rle4;
  rle4.Width = 7;
  rle4.Height = 3;
  rle4.BitCount = 4;
  rle4.Compression = 2;
  rle4.ColorsUsed = 16;
  for (int32_t i = 0; i < 16; ++i) rle4.Table.push_back(PatternColor(i));
  rle4.Pixels = BMPBytes().U8(4).U8(0x12).U8(0).U8(3).U8(0x34).U8(0x50).U8(0).U8(0)
                    .U8(0).U8(2).U8(3).U8(0).U8(3).U8(0x9A).U8(0).U8(0).U8(7).U8(0xEF)
                    .U8(0).U8(1).Bytes();
  seeds.emplace_back("hand_rle4_delta.bmp", Bytes(BuildBMP(rle4)));
  // Copies width, height, the 16-entry table and ColorsUsed from rle4, so only the bit count, the
  // compression and the command bytes differ.
  HandMadeBMP rle8 = rle4;
  rle8.BitCount = 8;
  rle8.Compression = 1;
  rle8.Pixels = BMPBytes().U8(3).U8(1).U8(0).U8(3).U8(2).U8(3).U8(4).U8(0).U8(0).U8(0)
                    .U8(0).U8(2).U8(2).U8(1).U8(9).U8(5).U8(0).U8(1).Bytes();
  seeds.emplace_back("hand_rle8_delta.bmp", Bytes(BuildBMP(rle8)));
  // Bit fields: 5-6-5 masks between the header and a colour table, and 32-bit masks in unusual
  // places with an alpha mask of their own.
  HandMadeBMP fields;
  fields.Width = 3;
  fields.Height = 2;
  fields.BitCount = 16;
  fields.Compression = 3;
  fields.Masks = {0xF800, 0x07E0, 0x001F};
  fields.ColorsUsed = 4;
  fields.Table = {PatternColor(1), PatternColor(2), PatternColor(3), PatternColor(4)};
  // Each row is 3 pixels of 2 bytes, 6 bytes, and the trailing zero word pads it to 8. Two rows
  // make eight words.
  fields.Pixels = BMPBytes().U16(0xF800).U16(0x07E0).U16(0x001F).U16(0)
                      .U16(0xFFFF).U16(0x1234).U16(0x8421).U16(0).Bytes();
  seeds.emplace_back("hand_16bit_fields_table.bmp", Bytes(BuildBMP(fields)));
  // Keeps the 3x2 size and the 4-entry table. The fourth mask, 0x0000000F, is the alpha one. Three
  // pixels of 4 bytes make 12 bytes per row with no padding, hence six words.
  fields.Compression = 6;
  fields.BitCount = 32;
  fields.Masks = {0xFF000000, 0x00000FF0, 0x00FF0000, 0x0000000F};
  fields.Pixels = BMPBytes().U32(0x12345678).U32(0x9ABCDEF0).U32(0x0F1E2D3C)
                      .U32(0xFFFFFFFF).U32(0x00000000).U32(0x80808080).Bytes();
  seeds.emplace_back("hand_32bit_alpha_fields.bmp", Bytes(BuildBMP(fields)));

  // Every seed, outside or hand made, must decode without aborting and yield pixels before the
  // corpus is compared.
  for (const auto& [name, bytes] : seeds) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    EXPECT_FALSE(ReadBMPBytes(BytesOf(bytes), bitmap, params).Aborting) << name;
    EXPECT_FALSE(bitmap.IsEmpty()) << name;
  }
  ExpectSeedCorpus("bmp", seeds);
}

}  // namespace
}  // namespace calmora::test

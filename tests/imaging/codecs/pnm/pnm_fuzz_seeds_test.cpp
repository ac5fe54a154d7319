// The seeds of the any-map and wireless bitmap fuzz targets: small files netpbm and ImageMagick
// make in every form and depth. Each loads cleanly, and fuzz/corpus/pnm and fuzz/corpus/wbmp
// hold exactly these bytes (CALMORA_WRITE_FUZZ_SEEDS=1 writes them anew).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imaging/codecs/pnm/pnm_test_files.h"
#include "tests/support/fuzz_seed_corpus.h"

namespace calmora::test {
namespace {

// A plain colour map of 6 x 4 pixels with samples up to maxval.
std::string PlainColour(int64_t maxval) {
  std::string text = "P3\n# seed\n6 4\n" + std::to_string(maxval) + "\n";
  for (int64_t i = 0; i < 6 * 4 * 3; ++i) text += std::to_string((i * 7919) % (maxval + 1)) + " ";
  return text + "\n";
}

struct SeedTool {
  const char* Name;
  int64_t Maxval;       // of the plain colour source
  const char* Command;  // IN and OUT stand for the files
};

const SeedTool kPNMSeeds[] = {
    {"p1.pbm", 255, "ppmtopgm IN | pgmtopbm -threshold | pnmtoplainpnm > OUT"},
    {"p2_max15.pgm", 15, "ppmtopgm IN | pnmtoplainpnm > OUT"},
    {"p3_max1000.ppm", 1000, "pnmtoplainpnm IN > OUT"},
    {"p4.pbm", 255, "ppmtopgm IN | pgmtopbm -threshold > OUT"},
    {"p5.pgm", 255, "ppmtopgm IN > OUT"},
    {"p5_max1000.pgm", 1000, "ppmtopgm IN > OUT"},
    {"p6.ppm", 255, "ppmtoppm < IN > OUT"},
    {"p6_max15.ppm", 15, "ppmtoppm < IN > OUT"},
    {"p6_max65535.ppm", 65535, "ppmtoppm < IN > OUT"},
};

const SeedTool kWBMPSeeds[] = {
    {"netpbm.wbmp", 255, "ppmtopgm IN | pgmtopbm -threshold | pbmtowbmp > OUT"},
    {"magick.wbmp", 255, "/usr/bin/convert IN -threshold 50% wbmp:OUT"},
};

SeedFiles MakeSeeds(const ScratchFolder& folder, const SeedTool* tools, size_t count) {
  SeedFiles seeds;
  for (size_t i = 0; i < count; ++i) {
    const SeedTool& tool = tools[i];
    const std::string source = folder.File("source" + std::to_string(tool.Maxval) + ".ppm");
    EXPECT_TRUE(WriteFileBytes(source, PlainColour(tool.Maxval)));
    const std::string out = folder.File(tool.Name);
    std::string command = tool.Command;
    command.replace(command.find("IN"), 2, ShellQuoted(source));
    command.replace(command.find("OUT"), 3, ShellQuoted(out));
    EXPECT_EQ(RunTool(command, false).Status, 0) << command;
    const std::string bytes = ReadFileBytes(out);
    seeds.emplace_back(tool.Name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  return seeds;
}

TEST(PNMFuzzSeeds, CorporaHoldTheReferenceFiles) {
  CALMORA_REQUIRE_TOOL("pnmtoplainpnm");
  CALMORA_REQUIRE_TOOL("pbmtowbmp");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  ScratchFolder folder("pnm-seeds");
  const SeedFiles pnm = MakeSeeds(folder, kPNMSeeds, std::size(kPNMSeeds));
  const SeedFiles wbmp = MakeSeeds(folder, kWBMPSeeds, std::size(kWBMPSeeds));
  for (const auto& [corpus, seeds] : {std::pair{PNMCodec::kPXM, &pnm}, {PNMCodec::kWBMP, &wbmp}}) {
    for (const auto& [name, bytes] : *seeds) {
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      const std::string file(bytes.begin(), bytes.end());
      EXPECT_FALSE(ReadBytes(corpus, file, bitmap, params).Aborting) << name;
      EXPECT_EQ(bitmap.Width, 6) << name;
    }
  }
  ExpectSeedCorpus("pnm", pnm);
  ExpectSeedCorpus("wbmp", wbmp);
}

}  // namespace
}  // namespace calmora::test

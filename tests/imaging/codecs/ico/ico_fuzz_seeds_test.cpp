// The seeds of the icon and cursor fuzz targets: small icons that pamtowinicon and ImageMagick
// write, and icons and cursors of our builder in every depth and under 24-bit AND masks. Each
// loads cleanly, and fuzz/corpus/ico and fuzz/corpus/cur hold exactly these bytes
// (CALMORA_WRITE_FUZZ_SEEDS=1 writes them anew).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/imaging/codecs/ico/ico_test_support.h"
#include "tests/support/fuzz_seed_corpus.h"

namespace calmora::test {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

struct SeedTool {
  const char* Name;
  int32_t Colors;  // of the 9 x 5 source; 0: every pixel its own
  const char* Command;
};

const SeedTool kSeedTools[] = {
    {"pamtowinicon_1bit", 2, "pamtowinicon IN > OUT"},
    {"pamtowinicon_4bit", 16, "pamtowinicon IN > OUT"},
    {"pamtowinicon_8bit", 40, "pamtowinicon IN > OUT"},
    {"pamtowinicon_32bit", 0, "pamtowinicon IN > OUT"},
    {"magick_auto_resize", 0, "/usr/bin/convert IN -define icon:auto-resize=16 ico:OUT"},
};

TEST(IconFuzzSeeds, CorporaHoldTheReferenceAndBuiltFiles) {
  CALMORA_REQUIRE_TOOL("pamtowinicon");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  ScratchFolder folder("ico-seeds");
  SeedFiles icons;
  for (const SeedTool& tool : kSeedTools) {
    TPVBitmap source;
    source.Allocate(9, 5, pv24RGB);
    TPVBitmap* alpha = source.GetAlphaChannel();
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < 9; ++x) {
        const int32_t i = tool.Colors ? (x + 3 * y) % tool.Colors : x * 9 + y;
        source.SetPixel24(x, y, TPVRGB{uint8_t(i * 6), uint8_t(255 - i * 5), uint8_t(i * 3)});
        alpha->GetScanline(y)[x] = (x + y) % 4 == 0 ? 0 : 255;
      }
    }
    ASSERT_TRUE(SavePNM(source, folder.File("in.pam")));
    std::string command = tool.Command;
    command.replace(command.find("IN"), 2, ShellQuoted(folder.File("in.pam")));
    command.replace(command.find("OUT"), 3, ShellQuoted(folder.File("out.ico")));
    ASSERT_EQ(RunTool(command + " 2>/dev/null", false).Status, 0) << command;
    icons.emplace_back(std::string(tool.Name) + ".ico",
                       Bytes(ReadFileBytes(folder.File("out.ico"))));
  }
  SeedFiles cursors;
  for (const int32_t bits : {1, 4, 8, 24, 32}) {
    const IconImageLayout layout{.Width = 6, .Height = 4, .BitCount = bits,
                             .Alpha = bits == 32 ? IconAlpha::kZero : IconAlpha::kOpaque,
                             .BlackWhite = bits == 1};
    IconEntryLayout entry = IconEntryOf(layout);
    icons.emplace_back("built_" + std::to_string(bits) + "bit.ico",
                       Bytes(IconFile(1, {entry})));
    entry.Word4 = 2;
    entry.Word6 = 3;
    cursors.emplace_back("built_" + std::to_string(bits) + "bit.cur",
                         Bytes(IconFile(2, {entry})));
  }
  // True colour under an AND mask whose rows are padded to 32 bits, whole and cut inside the
  // mask (which is then not applied).
  for (const auto& [width, height] : {std::pair{13, 7}, std::pair{21, 9}}) {
    const IconImageLayout layout{.Width = width, .Height = height, .BitCount = 24};
    IconEntryLayout entry = IconEntryOf(layout);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string icon = IconFile(1, {entry});
    icons.emplace_back("and_mask_24bit_" + size + ".ico", Bytes(icon));
    icons.emplace_back("and_mask_24bit_" + size + "_cut.ico",
                       Bytes(icon.substr(0, icon.size() - 5)));
    entry.Word4 = 2;
    entry.Word6 = 3;
    cursors.emplace_back("and_mask_24bit_" + size + ".cur", Bytes(IconFile(2, {entry})));
  }
  for (const SeedFiles* seeds : {&icons, &cursors}) {
    for (const auto& [name, bytes] : *seeds) {
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      const IconRead read =
          ReadIconBytes(std::string(bytes.begin(), bytes.end()), bitmap, params,
                        seeds == &icons ? IconKind::kIcon : IconKind::kCursor);
      EXPECT_FALSE(read.Aborting) << name;
      EXPECT_FALSE(bitmap.IsEmpty()) << name;
    }
  }
  ExpectSeedCorpus("ico", icons);
  ExpectSeedCorpus("cur", cursors);
}

}  // namespace
}  // namespace calmora::test

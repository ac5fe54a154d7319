// Black-and-white and grey GIFs with a transparent colour, loaded through the I/O component and
// saved in every format that holds transparency: read back by a reference reader (OpenJPEG for
// JPEG 2000, ImageMagick for the PSD layer and the others), exactly the source's pixels are
// transparent and every other pixel keeps its grey level.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/gif/gif_test_support.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// Odd sides, so that one-bit rows end inside a byte.
constexpr int32_t kWidth = 13;
constexpr int32_t kHeight = 11;

struct TransparentGIF {
  const char* Name;
  int32_t Bits;                 // of the GIF's table
  std::vector<uint8_t> Levels;  // grey of each table entry
  uint8_t Transparent;          // the table entry that is see-through
  TPVPixelFormat LoadsAs;       // the picture the component makes of it
};

// Two black-and-white pictures (either colour see-through) and one of sixteen greys.
const TransparentGIF kSources[] = {
    {"white_see_through", 1, {0, 255}, 1, pv1g},
    {"black_see_through", 1, {0, 255}, 0, pv1g},
    {"sixteen_greys", 4, {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255},
     5, pv24RGB},
};

struct Target {
  const char* Extension;
  bool GreyJPEG2000;  // the record asks JPEG 2000 for one grey component
};

const Target kTargets[] = {{"jp2", false}, {"jp2", true}, {"psd", false},
                           {"png", false}, {"tif", false}, {"tga", false}};

// An irregular scatter of see-through pixels; the others run through the table's opaque
// entries.
std::string WriteSource(const ScratchFolder& folder, const TransparentGIF& source) {
  std::vector<TPVRGB> table;
  for (const uint8_t level : source.Levels) table.push_back(TPVRGB{level, level, level});
  const auto entries = static_cast<int32_t>(source.Levels.size());
  std::vector<uint8_t> indices;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      auto index = static_cast<uint8_t>((x * 7 + y * 3) % entries);
      if (index == source.Transparent) index = static_cast<uint8_t>((index + 1) % entries);
      if ((x * 3 + y * 5) % 7 < 3) index = source.Transparent;
      indices.push_back(index);
    }
  const std::string path = folder.File(std::string(source.Name) + ".gif");
  const std::string gif = HandGif(kWidth, kHeight, table, indices,
                                  TransparentIndexBlock(source.Transparent), source.Bits);
  EXPECT_TRUE(WriteFileBytes(path, gif));
  return path;
}

// The reference reader's 8-bit pixels of a file, with its alpha (a file without any reads as
// opaque); of a PSD its first layer, which holds the transparency.
void ReadBack(const std::string& path, TPVBitmap& bitmap) {
  const std::string extension = path.substr(path.rfind('.') + 1);
  // OpenJPEG names any netpbm output .pnm, and writes PAM there when there is alpha.
  const std::string pam = path + ".back." + (extension == "jp2" ? "pnm" : "pam");
  const std::string command =
      extension == "jp2"
          ? "opj_decompress -i " + ShellQuoted(path) + " -o " + ShellQuoted(pam) + " > /dev/null"
          : "/usr/bin/convert " + ShellQuoted(path + (extension == "psd" ? "[1]" : "")) +
                " -auto-orient -type TrueColorAlpha -depth 8 pam:" + ShellQuoted(pam);
  const ToolResult result = RunTool(command + " < /dev/null");
  ASSERT_EQ(result.Status, 0) << command << "\n" << result.Output;
  std::string why;
  ASSERT_TRUE(LoadPNM(pam, bitmap, &why)) << path << ": " << why;
}

// The same alpha at every pixel, and the same grey wherever the source is opaque.
void ExpectSameTransparencyAndGreys(TPVBitmap& saved, TPVBitmap& source,
                                    const std::string& what) {
  ASSERT_EQ(saved.GetWidth(), kWidth) << what;
  ASSERT_EQ(saved.GetHeight(), kHeight) << what;
  int32_t differences = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint8_t alpha = source.GetAlpha(x, y);
      const TPVRGB ours = saved.GetPixelAsRGB(x, y);
      const TPVRGB theirs = source.GetPixelAsRGB(x, y);
      if (saved.GetAlpha(x, y) == alpha && (alpha == 0 || ours == theirs)) continue;
      if (++differences <= 3)
        ADD_FAILURE() << what << " at " << x << "," << y << ": alpha "
                      << int(saved.GetAlpha(x, y)) << " grey " << int(ours.r) << " against alpha "
                      << int(alpha) << " grey " << int(theirs.r);
    }
  EXPECT_EQ(differences, 0) << what;
}

class TransparentGreyThroughIO : public ::testing::Test {
 public:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

 protected:
  ScratchFolder folder_{"calmora-transparent-grey-io"};
};

TEST_F(TransparentGreyThroughIO, EverySaveKeepsTheSeeThroughPixelsAndTheGreys) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  CALMORA_REQUIRE_TOOL("opj_decompress");
  for (const TransparentGIF& source : kSources) {
    SCOPED_TRACE(source.Name);
    const std::string gif = WriteSource(folder_, source);
    TPVBitmap expected;
    ASSERT_NO_FATAL_FAILURE(ReadBack(gif, expected));
    int32_t seeThrough = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) seeThrough += expected.GetAlpha(x, y) == 0 ? 1 : 0;
    ASSERT_GT(seeThrough, 0);
    ASSERT_LT(seeThrough, kWidth * kHeight);
    for (const Target& target : kTargets) {
      const std::string saved =
          gif + (target.GreyJPEG2000 ? ".grey." : ".saved.") + target.Extension;
      TPVBitmap picture;
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&picture);
      io.LoadFromFile(Wide(gif));
      ASSERT_FALSE(io.Aborting);
      ASSERT_EQ(int(picture.GetPixelFormat()), int(source.LoadsAs));
      ASSERT_TRUE(picture.HasAlphaChannel());
      if (target.GreyJPEG2000) io.Params->J2000_ColorSpace = 0;
      io.SaveToFile(Wide(saved));
      ASSERT_FALSE(io.Aborting) << saved;
      TPVBitmap back;
      ASSERT_NO_FATAL_FAILURE(ReadBack(saved, back));
      ExpectSameTransparencyAndGreys(back, expected, saved);
    }
  }
}

}  // namespace
}  // namespace calmora::test

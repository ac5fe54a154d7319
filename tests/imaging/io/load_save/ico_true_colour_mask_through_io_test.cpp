// 24-bit icons and cursors through the I/O component: the AND mask loads as the alpha channel
// that ImageMagick reads from the file, hidden pixels keep their stored colour, and a PNG saved
// from the load keeps the transparency, as ImageMagick reads it back.
#include <gtest/gtest.h>

#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/ico/ico_test_support.h"
#include "tests/imaging/support/alpha_compare.h"
#include "tests/imaging/support/package_test_files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

class TrueColourIconMaskThroughIO : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }
  ScratchFolder folder_{"calmora-ico24-io"};
};

struct MaskCase {
  const char* Name;
  IconImageLayout Layout;
  bool Cursor;
};

// Odd widths, so the AND rows are padded to 32 bits; one mask that hides nothing.
const MaskCase kMaskCases[] = {
    {"icon 13 x 7", {.Width = 13, .Height = 7, .BitCount = 24}, false},
    {"icon 21 x 9", {.Width = 21, .Height = 9, .BitCount = 24}, false},
    {"cursor 21 x 9", {.Width = 21, .Height = 9, .BitCount = 24}, true},
    {"icon hiding nothing", {.Width = 13, .Height = 7, .BitCount = 24, .AndBits = false}, false},
};

TEST_F(TrueColourIconMaskThroughIO, TheAndMaskLoadsAsAlphaAndSurvivesAPNGSave) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const MaskCase& c : kMaskCases) {
    SCOPED_TRACE(c.Name);
    const IconImageLayout& layout = c.Layout;
    IconEntryLayout entry = IconEntryOf(layout);
    if (c.Cursor) {
      entry.Word4 = 3;  // the hot spot
      entry.Word6 = 4;
    }
    const std::string source = folder_.File(c.Cursor ? "source.cur" : "source.ico");
    ASSERT_TRUE(WriteFileBytes(source, IconFile(c.Cursor ? 2 : 1, {entry})));
    TPVBitmap reference;
    ASSERT_TRUE(LoadThroughImageMagick((c.Cursor ? "cur:" : "ico:") + source + "[0]", reference));

    TPVBitmap loaded;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&loaded);
    io.LoadFromFile(Wide(source));
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params->FileType, c.Cursor ? kFormatCUR : kFormatICO);
    // An icon that hides nothing brings no alpha channel; a cursor always brings its mask.
    EXPECT_EQ(loaded.HasAlphaChannel(), layout.AndBits || c.Cursor);
    for (int32_t y = 0; y < layout.Height; ++y) {
      for (int32_t x = 0; x < layout.Width; ++x) {
        ASSERT_EQ(loaded.GetPixel24(x, y), IconTrueColorAt(x, y)) << x << "," << y;
        ASSERT_EQ(loaded.GetAlpha(x, y), IconAndBitAt(layout, x, y) ? 0 : 255) << x << "," << y;
      }
    }
    ExpectSameAlphaAndShownColours(loaded, reference, "the load against ImageMagick");

    const std::string saved = folder_.File("saved.png");
    io.SaveToFile(Wide(saved));
    ASSERT_FALSE(io.Aborting);
    TPVBitmap back;
    ASSERT_TRUE(LoadThroughImageMagick(saved, back));
    ExpectSameAlphaAndShownColours(back, reference, "the PNG saved from the load");
  }
}

}  // namespace
}  // namespace calmora::test

// Icons and cursors through the I/O component: an icon saved by extension loads back by content
// with its transparency as the alpha channel, the default save gives one 64-pixel image, and a
// cursor loads by its extension with its hot spot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/ico/ico_test_support.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

// Copies each byte into one UTF-16 code unit, so the result reads as the same text for ASCII
// paths.
std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

class IconsThroughIO : public ::testing::Test {
 protected:
  // The I/O unit is set up before each test and finalized after it, so every TPictavoIO a test
  // builds lives between the two calls.
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }
  ScratchFolder folder_{"calmora-icons-io"};
};

// Saves through a component attached to the bitmap, with the sizes given (none: the defaults).
void SaveIcon(TPVBitmap& bitmap, const std::string& path, TICOSize size = {},
              int32_t bitCount = 0) {
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&bitmap);
  // A zero width means the caller gave no size. The component's own sizes and bit counts then
  // stand, and the default-save test expects them to give one 64 x 64 image.
  if (size.Width > 0) {
    // Every slot is reset before the first is filled, so no default size stays beside the given
    // one.
    io.Params->ICO_Sizes = {};
    io.Params->ICO_Sizes[0] = size;
    io.Params->ICO_BitCounts[0] = bitCount;
  }
  io.SaveToFile(Wide(path));
  // An ASSERT in a void helper only returns from the helper, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test.
  ASSERT_FALSE(io.Aborting);
}

void PaintWithAlpha(TPVBitmap& bitmap, int32_t width, int32_t height) {
  ASSERT_TRUE(bitmap.Allocate(width, height, pv24RGB));
  // The bitmap is allocated as 24-bit RGB, and the alpha plane fetched here is filled byte by byte
  // in the loop.
  TPVBitmap* alpha = bitmap.GetAlphaChannel();
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      bitmap.SetPixel24(x, y, IconTrueColorAt(x, y));
      // Alpha ramps as (7x + 3y) mod 256, for example 7*2 + 3*1 = 17 at (2,1) and 0 at (0,0), so
      // the picture holds both fully transparent and partly transparent pixels.
      alpha->GetScanline(y)[x] = static_cast<uint8_t>((x * 7 + y * 3) % 256);
    }
  }
}

TEST_F(IconsThroughIO, AnIconSavedByExtensionLoadsBackByContentWithItsAlpha) {
  TPVBitmap original;
  PaintWithAlpha(original, 61, 37);
  const std::string path = folder_.Path() + "/picture.ico";
  ASSERT_NO_FATAL_FAILURE(SaveIcon(original, path, TICOSize{61, 37}, 32));
  // The copy's extension names no format, so LoadFromFileAuto has to find the ICO type from the
  // bytes.
  const std::string hidden = folder_.Path() + "/picture.data";
  std::filesystem::copy_file(path, hidden);
  TPVBitmap loaded;
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&loaded);
  io.LoadFromFileAuto(Wide(hidden));
  ASSERT_FALSE(io.Aborting);
  EXPECT_EQ(io.Params->FileType, kFormatICO);
  ASSERT_EQ(loaded.GetWidth(), 61);
  ASSERT_EQ(loaded.GetHeight(), 37);
  ASSERT_TRUE(loaded.HasAlphaChannel());
  for (int32_t y = 0; y < 37; ++y) {
    for (int32_t x = 0; x < 61; ++x) {
      ASSERT_EQ(loaded.GetAlpha(x, y), original.GetAlpha(x, y)) << x << "," << y;
      // Colour is compared only where alpha is nonzero; the colour of a fully transparent pixel is
      // left unchecked.
      if (original.GetAlpha(x, y) == 0) continue;
      ASSERT_EQ(loaded.GetPixel24(x, y), original.GetPixel24(x, y)) << x << "," << y;
    }
  }
}

TEST_F(IconsThroughIO, TheDefaultSaveWritesOne64PixelImage) {
  TPVBitmap original;
  PaintWithAlpha(original, 20, 10);
  const std::string path = folder_.Path() + "/default.ico";
  ASSERT_NO_FATAL_FAILURE(SaveIcon(original, path));
  TPVBitmap untouched;
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&untouched);
  // ParamsFromFile fills Params from the file while the attached bitmap stays empty, as the last
  // check confirms.
  io.ParamsFromFile(Wide(path));
  EXPECT_FALSE(io.Aborting);
  EXPECT_EQ(io.Params->FileType, kFormatICO);
  EXPECT_EQ(io.Params->Width, 64);
  EXPECT_EQ(io.Params->Height, 64);
  // The 20 x 10 source comes out as a 64 x 64 image at 8 bits per sample.
  EXPECT_EQ(io.Params->BitsPerSample, 8);
  EXPECT_TRUE(untouched.IsEmpty());
}

TEST_F(IconsThroughIO, ACursorLoadsByItsExtension) {
  const IconImageLayout layout{.Width = 12, .Height = 9, .BitCount = 4};
  IconEntryLayout entry = IconEntryOf(layout);
  // In a cursor's entry these two words hold the hot spot, which the load reports as CUR_XHotSpot
  // 5 and CUR_YHotSpot 6.
  entry.Word4 = 5;
  entry.Word6 = 6;
  const std::string path = folder_.Path() + "/pointer.cur";
  // Type 2 in the header makes the file a cursor, and LoadFromFile is given the .cur path.
  ASSERT_TRUE(WriteFileBytes(path, IconFile(2, {entry})));
  TPVBitmap loaded;
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&loaded);
  io.LoadFromFile(Wide(path));
  ASSERT_FALSE(io.Aborting);
  EXPECT_EQ(io.Params->FileType, kFormatCUR);
  EXPECT_EQ(io.Params->CUR_XHotSpot, 5);
  EXPECT_EQ(io.Params->CUR_YHotSpot, 6);
  ASSERT_EQ(loaded.GetWidth(), 12);
  ASSERT_TRUE(loaded.HasAlphaChannel());
  for (int32_t y = 0; y < layout.Height; ++y) {
    for (int32_t x = 0; x < layout.Width; ++x) {
      // A set AND-mask bit marks a transparent pixel, loaded as alpha 0; any other pixel loads as
      // 255 with its 4-bit colour.
      const bool transparent = IconAndBitAt(layout, x, y);
      ASSERT_EQ(loaded.GetAlpha(x, y), transparent ? 0 : 255) << x << "," << y;
      if (!transparent) {
        ASSERT_EQ(loaded.GetPixel24(x, y), IconColorAt(layout, x, y));
      }
    }
  }
}

// The index a component keeps from an earlier load may lie past a later file's entries: that
// load fails, whether the component held another icon's picture or none.
TEST_F(IconsThroughIO, AnIndexPastTheEntriesFailsTheLoad) {
  // The same loads run once for icons (type 1) and once for cursors (type 2).
  for (const uint16_t type : {1, 2}) {
    SCOPED_TRACE(type == 1 ? "icon" : "cursor");
    const std::string extension = type == 1 ? ".ico" : ".cur";
    std::vector<IconEntryLayout> entries;
    for (int32_t i = 0; i < 10; ++i)
      entries.push_back(IconEntryOf(IconImageLayout{.Width = 48, .Height = 48, .BitCount = 8}));
    const std::string many = folder_.Path() + "/ten" + extension;
    const std::string one = folder_.Path() + "/one" + extension;
    ASSERT_TRUE(WriteFileBytes(many, IconFile(type, entries)));
    ASSERT_TRUE(WriteFileBytes(one, IconFile(type, {entries[0]})));
    // Icons and cursors keep separate index fields, so the lambda picks the one matching the type.
    const auto setIndex = [type](TPictavoIO& io, int32_t index) {
      (type == 1 ? io.Params->ICO_ImageIndex : io.Params->CUR_ImageIndex) = index;
    };

    TPVBitmap loaded;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&loaded);
    // Index 2 exists among the ten entries, so this load succeeds and leaves the index set on the
    // component.
    setIndex(io, 2);
    io.LoadFromFile(Wide(many));
    ASSERT_FALSE(io.Aborting);
    ASSERT_EQ(loaded.GetWidth(), 48);
    // The same component, still holding index 2, now reads a file whose only entry is index 0, so
    // the load aborts.
    io.LoadFromFile(Wide(one));
    EXPECT_TRUE(io.Aborting) << "entry 2 of a one-entry file";

    TPVBitmap fresh;
    TPictavoIO other(nullptr);
    other.SetAttachedBitmap(&fresh);
    // A fresh component with index 12, past entries 0 to 9, fails and leaves its bitmap empty.
    setIndex(other, 12);
    other.LoadFromFile(Wide(many));
    EXPECT_TRUE(other.Aborting) << "entry 12 of a ten-entry file";
    EXPECT_TRUE(fresh.IsEmpty());
  }
}

}  // namespace
}  // namespace calmora::test

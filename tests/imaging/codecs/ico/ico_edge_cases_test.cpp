// The icon and cursor readers on the layouts that decide which image is read and what its
// pixels and parameters become: a "BM" file, long directories, entries without a size,
// zero alpha, 1-bit transparency over white, hot spots, data behind other bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/base/bit_helpers.h"
#include "imaging/core/dpi_globals.h"
#include "tests/imaging/codecs/ico/ico_test_support.h"

namespace calmora {
namespace {

using test::IconEntryLayout;
using test::IconFile;
using test::IconImageLayout;
using test::IconKind;

// What the layout's image decodes to: every pixel's colour where opaque (and everywhere in a
// 24-bit image, whose hidden pixels keep theirs), and its transparency.
void ExpectDecodeOf(const IconImageLayout& layout, TPVBitmap& bitmap, const TPVMask* mask,
                    const std::string& what) {
  // The size checks are assertions, so a bitmap of the wrong size stops the check before any pixel
  // outside it is read.
  ASSERT_EQ(bitmap.GetWidth(), layout.Width) << what;
  ASSERT_EQ(bitmap.GetHeight(), layout.Height) << what;
  for (int32_t y = 0; y < layout.Height; ++y) {
    for (int32_t x = 0; x < layout.Width; ++x) {
      // Transparency comes from the alpha channel only for a 32-bit image whose alpha is not all
      // zero, where alpha 0 means hidden. A 32-bit image with all-zero alpha, and every other
      // depth, takes it from the AND mask bit instead.
      const bool transparent = layout.BitCount == 32 && layout.Alpha != test::IconAlpha::kZero
                                   ? test::IconAlphaAt(layout, x, y) == 0
                                   : test::IconAndBitAt(layout, x, y);
      // A missing mask counts as alpha 255 everywhere, so a read that gives no mask passes only
      // when the layout hides no pixel.
      const int32_t alpha = mask ? mask->GetPixel(x, y) : 255;
      // Varied alpha must come through value for value, not rounded to 0 or 255 like the AND-mask
      // cases below.
      if (layout.BitCount == 32 && layout.Alpha == test::IconAlpha::kVaried) {
        ASSERT_EQ(alpha, test::IconAlphaAt(layout, x, y)) << what << " at " << x << "," << y;
      } else {
        ASSERT_EQ(alpha, transparent ? 0 : 255) << what << " at " << x << "," << y;
      }
      // Hidden pixels are compared only in 24-bit images. At other depths they may be given other
      // colours, such as the background in TransparentIndexedPixelsTakeTheBackground.
      if (!transparent || layout.BitCount == 24) {
        ASSERT_EQ(bitmap.GetPixelAsRGB(x, y), test::IconColorAt(layout, x, y))
            << what << " at " << x << "," << y;
      }
    }
  }
}

// Only the size and the depth are set here; every other field keeps its default member value.
IconImageLayout Sized(int32_t width, int32_t height, int32_t bits = 4) {
  return IconImageLayout{.Width = width, .Height = height, .BitCount = bits};
}

// A 24-bit bitmap with a BMP file header in front is given to the icon reader. It must come out as
// the same picture, with the parameters of a BMP read.
TEST(ReadICOStream, APlainBitmapGoesToTheBMPReader) {
  // The header height is the plain 4, as a BMP stores it, and no AND mask follows the rows.
  const IconImageLayout layout{.Width = 6, .Height = 4, .BitCount = 24, .HeaderHeight = 4,
                           .AndBits = false};
  const std::string image = test::IconImageBytes(layout);
  std::string bytes = "BM";
  // The file size field: the 14-byte file header plus the image bytes.
  test::AppendLE(bytes, 14 + image.size(), 4);
  test::AppendLE(bytes, 0, 4);
  // The pixel offset 54 is the 14-byte file header plus a 40-byte information header; a 24-bit
  // image has no colour table in between.
  test::AppendLE(bytes, 54, 4);
  bytes += image;
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  const test::IconRead read = test::ReadIconBytes(bytes, bitmap, params);
  EXPECT_FALSE(read.Aborting);
  ExpectDecodeOf(layout, bitmap, read.Mask.get(), "BM");
  EXPECT_EQ(params.BitsPerSample, 8);
  EXPECT_EQ(params.SamplesPerPixel, 3);
}

TEST(ReadICOStream, TwentyEntriesRecordSixteenSizesAndStillReachTheSeventeenth) {
  std::vector<IconEntryLayout> entries;
  // Entry i is i + 1 wide, 8-bit when i is odd and 4-bit when it is even. Index 17 is therefore 18
  // wide and 8-bit, which is the expected Sized(18, 2, 8).
  for (int32_t i = 0; i < 20; ++i)
    entries.push_back(test::IconEntryOf(Sized(i + 1, 2, i % 2 ? 8 : 4)));
  const std::string bytes = IconFile(1, entries);
  TIOParamsVals params(nullptr);
  params.ICO_ImageIndex = 17;
  TPVBitmap bitmap;
  const test::IconRead read = test::ReadIconBytes(bytes, bitmap, params);
  EXPECT_FALSE(read.Aborting);
  ExpectDecodeOf(Sized(18, 2, 8), bitmap, read.Mask.get(), "image 17");
  // Only the first 16 entries are checked in ICO_Sizes and ICO_BitCounts, even though the read
  // reached entry 17.
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(params.ICO_Sizes[i], (TICOSize{i + 1, 2})) << i;
    EXPECT_EQ(params.ICO_BitCounts[i], i % 2 ? 8 : 4) << i;
  }
}

// The unsized entry (width and height 0) sits in position 1 or 2. The index always asks for it.
TEST(ReadICOStream, AnEntryWithoutSizeIsNeverChosenByIndex) {
  IconEntryLayout unsized = test::IconEntryOf(Sized(20, 10));
  unsized.Width = 0;
  unsized.Height = 0;
  const IconEntryLayout first = test::IconEntryOf(Sized(8, 8));
  const IconEntryLayout last = test::IconEntryOf(Sized(9, 5, 8));
  struct Case {
    const char* Name;
    std::vector<IconEntryLayout> Entries;
    IconImageLayout Expected;
  };
  const Case cases[] = {
      {"the last entry instead", {first, unsized, last}, Sized(9, 5, 8)},
      // The last entry is the unsized one: its size comes from its information header.
      {"the last entry is it", {first, last, unsized}, Sized(20, 10)},
  };
  for (const Case& c : cases) {
    TIOParamsVals params(nullptr);
    // In the first case the unsized entry is at 1 and the decode is the last entry, 9 x 5. In the
    // second it is at 2 and is itself decoded at 20 x 10.
    params.ICO_ImageIndex = c.Entries[1].Width == 0 ? 1 : 2;
    TPVBitmap bitmap;
    const test::IconRead read = test::ReadIconBytes(IconFile(1, c.Entries), bitmap, params);
    EXPECT_FALSE(read.Aborting) << c.Name;
    ExpectDecodeOf(c.Expected, bitmap, read.Mask.get(), c.Name);
    // An unsized entry is recorded as an empty TICOSize, not as the size its header gives.
    EXPECT_EQ(params.ICO_Sizes[1], (c.Entries[1].Width == 0 ? TICOSize{} : TICOSize{9, 5}))
        << c.Name;
  }
}

TEST(ReadICOStream, TransparencyOfTrueColourImages) {
  struct Case {
    const char* Name;
    IconImageLayout Layout;
    IconKind Kind;
    bool MaskExpected;
  };
  // Each case pairs a depth and alpha kind with whether a mask must exist. Opaque icons get none,
  // while cursors always get one, even when every pixel is opaque.
  const Case cases[] = {
      {"alpha all zero: the AND mask", {.BitCount = 32, .Alpha = test::IconAlpha::kZero},
       IconKind::kIcon, true},
      {"real alpha: the AND mask ignored", {.BitCount = 32, .Alpha = test::IconAlpha::kVaried},
       IconKind::kIcon, true},
      {"opaque icon: no mask", {.BitCount = 32, .AndBits = false}, IconKind::kIcon, false},
      {"opaque cursor: a mask", {.BitCount = 32, .AndBits = false}, IconKind::kCursor, true},
      {"opaque 8-bit cursor: a mask", {.BitCount = 8, .AndBits = false}, IconKind::kCursor, true},
      // 24-bit images take their transparency from the AND mask, at widths whose mask rows
      // are padded to 32 bits.
      {"24-bit icon, 13 wide: the AND mask", {.Width = 13, .Height = 7, .BitCount = 24},
       IconKind::kIcon, true},
      {"24-bit icon, 21 wide: the AND mask", {.Width = 21, .Height = 9, .BitCount = 24},
       IconKind::kIcon, true},
      {"24-bit cursor, 21 wide: the AND mask", {.Width = 21, .Height = 9, .BitCount = 24},
       IconKind::kCursor, true},
      {"24-bit icon hiding nothing: no mask", {.Width = 13, .BitCount = 24, .AndBits = false},
       IconKind::kIcon, false},
      {"24-bit cursor hiding nothing: a mask", {.Width = 13, .BitCount = 24, .AndBits = false},
       IconKind::kCursor, true},
  };
  for (const Case& c : cases) {
    // The directory's type field is 1 for an icon and 2 for a cursor.
    const std::string bytes =
        IconFile(c.Kind == IconKind::kIcon ? 1 : 2, {test::IconEntryOf(c.Layout)});
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const test::IconRead read = test::ReadIconBytes(bytes, bitmap, params, c.Kind);
    EXPECT_FALSE(read.Aborting) << c.Name;
    EXPECT_EQ(read.Mask != nullptr, c.MaskExpected) << c.Name;
    ExpectDecodeOf(c.Layout, bitmap, read.Mask.get(), c.Name);
  }
}

// For a 1-bit black-and-white image, pixels under the AND mask have their colour bit flipped only
// when the background is exactly white.
TEST(ReadICOStream, OneBitTransparencyOverWhiteInvertsTheColourBit) {
  const IconImageLayout layout{.Width = 12, .Height = 5, .BitCount = 1, .BlackWhite = true};
  const std::string bytes = IconFile(1, {test::IconEntryOf(layout)});
  for (const TPVRGB background : {TPVRGB{255, 255, 255}, TPVRGB{0, 0, 0}, TPVRGB{9, 200, 30}}) {
    TIOParamsVals params(nullptr);
    params.ICO_Background = background;
    TPVBitmap bitmap;
    const test::IconRead read = test::ReadIconBytes(bytes, bitmap, params);
    // The image stays 1-bit grey rather than being widened, so the bit itself is checked.
    ASSERT_EQ(bitmap.GetPixelFormat(), pv1g);
    const bool white = background == TPVRGB{255, 255, 255};
    for (int32_t y = 0; y < layout.Height; ++y) {
      for (int32_t x = 0; x < layout.Width; ++x) {
        const int32_t stored = test::IconIndexAt(layout, x, y);
        const bool andBit = test::IconAndBitAt(layout, x, y);
        // Example: stored 0 under an AND bit gives 1 over white, and stays 0 over black or (9,
        // 200, 30).
        const int32_t expected = andBit && white ? 1 - stored : stored;
        EXPECT_EQ(GetBit(bitmap.GetScanline(y), x) != 0 ? 1 : 0, expected) << x << "," << y;
        // The mask marks AND pixels as hidden whatever the background.
        EXPECT_EQ(read.Mask->GetPixel(x, y), andBit ? 0 : 255);
      }
    }
  }
}

TEST(ReadICOStream, TransparentIndexedPixelsTakeTheBackground) {
  const IconImageLayout layout{.Width = 7, .Height = 3, .BitCount = 4};
  const TPVRGB background{1, 2, 3};
  for (const IconKind kind : {IconKind::kIcon, IconKind::kCursor}) {
    TIOParamsVals params(nullptr);
    // Both backgrounds are set, so the icon reader and the cursor reader each find theirs.
    params.ICO_Background = background;
    params.CUR_Background = background;
    TPVBitmap bitmap;
    test::ReadIconBytes(IconFile(kind == IconKind::kIcon ? 1 : 2, {test::IconEntryOf(layout)}),
                        bitmap, params, kind);
    for (int32_t y = 0; y < layout.Height; ++y)
      for (int32_t x = 0; x < layout.Width; ++x)
        if (test::IconAndBitAt(layout, x, y)) {
          // Only pixels under the AND mask are checked. Each must hold exactly the background
          // colour.
          EXPECT_EQ(bitmap.GetPixel24(x, y), background);
        }
  }
}

TEST(ReadCURStream, TheHotSpotComesFromTheEntryAndIsNoBitCount) {
  const IconImageLayout layout{.Width = 10, .Height = 6, .BitCount = 4};
  IconEntryLayout entry = test::IconEntryOf(layout);
  // In a cursor entry these two words are the hot spot. Read as an icon's bit-count word, 9 would
  // be no valid depth, so BitsPerSample must come from the information header.
  entry.Word4 = 3;
  entry.Word6 = 9;
  // A colour count that is no power of two: the table still has an entry for every index.
  entry.ColorCount = 3;
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  const test::IconRead read =
      test::ReadIconBytes(IconFile(2, {entry}), bitmap, params, IconKind::kCursor);
  EXPECT_FALSE(read.Aborting);
  EXPECT_EQ(params.CUR_XHotSpot, 3);
  EXPECT_EQ(params.CUR_YHotSpot, 9);
  EXPECT_EQ(params.BitsPerSample, 4);
  // The table has 2^4 = 16 entries even though the entry's colour count says 3.
  EXPECT_EQ(params.ColorMapCount, 16);
  ExpectDecodeOf(layout, bitmap, read.Mask.get(), "cursor");
}

TEST(ReadICOStream, IconDataBehindOtherBytesCountOffsetsFromTheirStart) {
  const IconImageLayout layout{.Width = 5, .Height = 9, .BitCount = 8};
  const std::string icon = IconFile(1, {test::IconEntryOf(Sized(3, 3)), test::IconEntryOf(layout)});
  // 100 filler bytes stand before the icon. Every offset in its directory must be taken from byte
  // 100, not from the start of the data.
  const std::string bytes = std::string(100, '\x55') + icon;
  for (const IconKind kind : {IconKind::kIcon, IconKind::kCursor}) {
    std::string data = bytes;
    // Byte 102 is the directory's type field, rewritten to match the reader under test.
    data[100 + 2] = kind == IconKind::kIcon ? 1 : 2;
    TIOParamsVals params(nullptr);
    params.ICO_ImageIndex = 1;
    params.CUR_ImageIndex = 1;
    TPVBitmap bitmap;
    // The last argument is 100, the position the read starts from.
    const test::IconRead read = test::ReadIconBytes(data, bitmap, params, kind, false, false, 100);
    EXPECT_FALSE(read.Aborting);
    ExpectDecodeOf(layout, bitmap, read.Mask.get(), "at 100");
    TPVMemStream stream(data.data(), static_cast<int64_t>(data.size()));
    // Detection is also checked from position 100, where the directory begins.
    stream.SetPosition(100);
    EXPECT_TRUE(kind == IconKind::kIcon ? IsICOStream(&stream) : IsCURStream(&stream));
  }
}

TEST(ReadICOStream, Parameters) {
  struct Case {
    const char* Name;
    IconImageLayout Layout;
    IconKind Kind;
    int32_t Bits, Samples, Dpi;
  };
  const Case cases[] = {
      {"1-bit icon", {.BitCount = 1, .PixelsPerMetre = 3937}, IconKind::kIcon, 1, 1, 100},
      {"8-bit icon", {.BitCount = 8, .PixelsPerMetre = 2835}, IconKind::kIcon, 8, 1, 72},
      {"24-bit icon", {.BitCount = 24}, IconKind::kIcon, 8, 3, -1},
      {"32-bit icon", {.BitCount = 32}, IconKind::kIcon, 8, 4, -1},
      {"32-bit cursor", {.BitCount = 32}, IconKind::kCursor, 32, 1, -1},
  };
  for (const Case& c : cases) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const test::IconRead read = test::ReadIconBytes(
        IconFile(c.Kind == IconKind::kIcon ? 1 : 2, {test::IconEntryOf(c.Layout)}), bitmap, params,
        c.Kind, true);
    EXPECT_FALSE(read.Aborting) << c.Name;
    // With the parameters-only flag, nothing is decoded into the bitmap.
    EXPECT_TRUE(bitmap.IsEmpty()) << c.Name << ": parameters only";
    EXPECT_EQ(params.Width, c.Layout.Width) << c.Name;
    EXPECT_EQ(params.OriginalHeight, c.Layout.Height) << c.Name;
    EXPECT_EQ(params.BitsPerSample, c.Bits) << c.Name;
    EXPECT_EQ(params.SamplesPerPixel, c.Samples) << c.Name;
    EXPECT_EQ(params.DpiX, c.Dpi < 0 ? DefaultDpiX : c.Dpi) << c.Name;
    EXPECT_EQ(params.DpiY, c.Dpi < 0 ? DefaultDpiY : c.Dpi) << c.Name;
    // Depths up to 8 report a table of 2^bits entries; deeper images report none.
    EXPECT_EQ(params.ColorMapCount, c.Layout.BitCount <= 8 ? 1 << c.Layout.BitCount : 0) << c.Name;
  }
}

// Each case changes the image layout or the entry, then checks which bit count and size the reader
// settles on.
TEST(ReadICOStream, BitCountAndSizeFromHeaderOrColourCount) {
  struct Case {
    const char* Name;
    std::function<void(IconImageLayout&, IconEntryLayout&)> Change;
    IconImageLayout Expected;
  };
  const Case cases[] = {
      {"entry bit count only", [](IconImageLayout& s, IconEntryLayout& e) {
         s.HeaderBitCount = 0;
         e.Word6 = 8;
       }, Sized(11, 7, 8)},
      {"colour count only", [](IconImageLayout& s, IconEntryLayout& e) {
         s.HeaderBitCount = 0;
         e.Word6 = 0;
         e.ColorCount = 16;
       }, Sized(11, 7, 4)},
      // An entry size other than the header's: the header's, when it is a plausible one.
      {"header width wins", [](IconImageLayout&, IconEntryLayout& e) { e.Width = 5; },
       Sized(11, 7, 4)},
  };
  for (const Case& c : cases) {
    // The layout starts as the expected result, and Change may clear its header bit count.
    IconImageLayout layout = c.Expected;
    IconEntryLayout entry;
    c.Change(layout, entry);
    const IconEntryLayout built = test::IconEntryOf(layout);
    entry.Image = built.Image;
    // The width is taken from the built entry unless Change set one of zero or more, as the
    // header-width case does with 5. Against a header width of 11, the decode must still be 11
    // wide.
    if (entry.Width < 0) entry.Width = built.Width;
    // The height always comes from the built entry, so only the width and the depth fields vary
    // between cases.
    entry.Height = built.Height;
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const test::IconRead read = test::ReadIconBytes(IconFile(1, {entry}), bitmap, params);
    EXPECT_FALSE(read.Aborting) << c.Name;
    ExpectDecodeOf(c.Expected, bitmap, read.Mask.get(), c.Name);
  }
}

// There is no such image to give: the read fails and changes nothing else, for icons and
// cursors, reading pixels or only the parameters.
TEST(ReadICOStream, AnIndexOutsideTheDirectoryFailsAndChangesNothing) {
  for (const uint16_t type : {1, 2}) {
    const std::string bytes = IconFile(type, {test::IconEntryOf(Sized(4, 4))});
    const test::IconKind kind = type == 1 ? test::IconKind::kIcon : test::IconKind::kCursor;
    for (const bool paramsOnly : {false, true}) {
      // -1 lies below the directory, 1 is one past its single entry, and 70000 lies beyond what a
      // 16-bit count can hold.
      for (const int32_t index : {-1, 1, 70000}) {
        SCOPED_TRACE(std::to_string(type) + (paramsOnly ? " params only " : " pixels ") +
                     std::to_string(index));
        TIOParamsVals params(nullptr);
        params.ICO_ImageIndex = index;
        params.CUR_ImageIndex = index;
        // 77 is a marker value: it must survive the failed read untouched.
        params.Width = 77;
        TPVBitmap bitmap;
        const test::IconRead read = test::ReadIconBytes(bytes, bitmap, params, kind, paramsOnly);
        EXPECT_TRUE(read.Aborting);
        EXPECT_TRUE(bitmap.IsEmpty());
        EXPECT_EQ(read.Mask, nullptr);
        EXPECT_EQ(params.Width, 77);
        // ICO_Sizes[0] must still be {64, 64}, so the directory of the refused file was not
        // recorded either.
        EXPECT_EQ(params.ICO_Sizes[0], (TICOSize{64, 64}));
      }
    }
  }
}

// A true-colour image needs no mask to be whole: a file that ends inside its AND mask keeps
// every pixel opaque instead of hiding the part read, and nothing is read past the end.
TEST(ReadICOStream, ATrueColourMaskCutShortIsNotApplied) {
  const IconImageLayout layout{.Width = 21, .Height = 9, .BitCount = 24};
  IconImageLayout opaque = layout;
  opaque.AndBits = false;
  const std::string whole = IconFile(1, {test::IconEntryOf(layout)});
  // Each AND row of 21 bits is padded to 32 bits, 4 bytes, so the 9 rows make 36 bytes.
  const size_t maskBytes = 4 * 9;
  // Cuts of 1, 4, 35 and 36 bytes all end inside the AND mask or exactly at its start, never in
  // the colour rows.
  for (const size_t missing : {size_t{1}, size_t{4}, maskBytes - 1, maskBytes}) {
    for (const IconKind kind : {IconKind::kIcon, IconKind::kCursor}) {
      std::string bytes = whole.substr(0, whole.size() - missing);
      // Byte 2 is the type field, set to match the reader under test.
      bytes[2] = kind == IconKind::kIcon ? 1 : 2;
      const std::string what = std::to_string(missing) + " bytes missing, " +
                               (kind == IconKind::kIcon ? "icon" : "cursor");
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      const test::IconRead read = test::ReadIconBytes(bytes, bitmap, params, kind);
      EXPECT_FALSE(read.Aborting) << what;
      // A cursor still gets a mask, but the expected decode is the fully opaque layout.
      EXPECT_EQ(read.Mask != nullptr, kind == IconKind::kCursor) << what;
      ExpectDecodeOf(opaque, bitmap, read.Mask.get(), what);
    }
  }
}

TEST(ReadICOStream, IgnoringAlphaGivesNoMask) {
  for (const int32_t bits : {1, 4, 8, 24, 32}) {
    // Varied alpha is given at every depth, so a mask would appear here if alpha were honoured.
    const IconImageLayout layout{.BitCount = bits, .Alpha = test::IconAlpha::kVaried};
    for (const IconKind kind : {IconKind::kIcon, IconKind::kCursor}) {
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      const test::IconRead read = test::ReadIconBytes(
          IconFile(kind == IconKind::kIcon ? 1 : 2, {test::IconEntryOf(layout)}), bitmap, params,
          kind, false, true);
      EXPECT_FALSE(read.Aborting) << bits;
      EXPECT_EQ(read.Mask, nullptr) << bits;
      EXPECT_EQ(bitmap.GetWidth(), layout.Width) << bits;
    }
  }
}

}  // namespace
}  // namespace calmora

// Drawing a bitmap stretched with one colour left out: which colour is the key, the sizes that
// stand for the bitmap's own, and the stretch mode it leaves on the destination.
#include "gif/gif_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace calmora::gif {
namespace {

using platform::clDefault;
using platform::clNone;

// Colours hold red in the low byte and blue in the high byte, so kRed is 0x0000FF and kBlue is
// 0xFF0000.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kGreen = 0x00FF00;

// A 24-bit bitmap of the colours, row by row.
void Fill(TBitmap& bitmap, int32_t width, const std::vector<uint32_t>& colors) {
  // Integer division drops colours past the last whole row: six colours at width 3 give height 2.
  const auto height = static_cast<int32_t>(colors.size()) / width;
  bitmap.SetPixelFormat(platform::pf24bit);
  bitmap.SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      bitmap.GetCanvas()->SetPixel(x, y, colors[static_cast<size_t>(y * width + x)]);
    }
  }
}

// A 24-bit target of one colour.
void Plain(TBitmap& target, int32_t width, int32_t height, uint32_t color) {
  target.SetPixelFormat(platform::pf24bit);
  target.SetSize(width, height);
  target.GetCanvas()->Brush.Color = color;
  target.GetCanvas()->FillRect(0, 0, width, height);
}

// Reads top row first, left to right, the same order Fill takes, so expected lists read like the
// Fill lists.
std::vector<uint32_t> Pixels(TBitmap& target) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < target.GetHeight(); ++y) {
    for (int32_t x = 0; x < target.GetWidth(); ++x) {
      pixels.push_back(target.GetCanvas()->GetPixel(x, y));
    }
  }
  return pixels;
}

// Pixel 3 of the 3 x 2 bitmap (bottom-left) is red, so the default key is red; the top-left blue
// being drawn shows the key is not taken from the top.
TEST(DrawBitmapKeyed, TheDefaultKeyIsTheBottomLeftPixelsColour) {
  // Top-left blue, bottom-left red: every red pixel is left out, the blue one is drawn.
  TBitmap bitmap;
  Fill(bitmap, 3, {kBlue, kRed, kWhite,  //
                   kRed, kWhite, kRed});
  TBitmap target;
  Plain(target, 3, 2, kYellow);
  // Source and destination are both 3 x 2 at the origin, so each source pixel lands on the target
  // pixel in the same place.
  DrawBitmapKeyed(*target.GetCanvas(), bitmap, clDefault, 0, 0, 3, 2, 0, 0, 3, 2);
  EXPECT_EQ(Pixels(target), (std::vector<uint32_t>{kBlue, kYellow, kWhite,  //
                                                   kYellow, kWhite, kYellow}));
}

TEST(DrawBitmapKeyed, AMonochromeBitmapIsKeyedOnWhiteWhateverTheKey) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(platform::pf1bit);
  bitmap.SetSize(4, 1);
  ASSERT_TRUE(bitmap.GetMonochrome());
  // Pixels 0 and 2 are never set; the expected list shows them drawn black, while the two white
  // ones leave the green target showing.
  bitmap.GetCanvas()->SetPixel(1, 0, kWhite);
  bitmap.GetCanvas()->SetPixel(3, 0, kWhite);
  // Black, red and the default key give the same result, so a monochrome bitmap's key ignores the
  // one passed.
  for (uint32_t key : {kBlack, kRed, clDefault}) {
    SCOPED_TRACE(key);
    TBitmap target;
    Plain(target, 4, 1, kGreen);
    DrawBitmapKeyed(*target.GetCanvas(), bitmap, key, 0, 0, 4, 1, 0, 0, 4, 1);
    EXPECT_EQ(Pixels(target), (std::vector<uint32_t>{kBlack, kGreen, kBlack, kGreen}));
  }
}

// Width and Height are passed as the destination size; DrawnWidth and DrawnHeight are the size the
// drawing covers once a value below one is replaced by the bitmap's own 2.
struct SizeCase {
  const char* Name;
  int32_t Width;
  int32_t Height;
  uint32_t Key;
  int32_t DrawnWidth;  // what the destination becomes
  int32_t DrawnHeight;
};

TEST(DrawBitmapKeyed, ADestinationSizeBelowOneIsTheBitmapsOwn) {
  // 2 x 2: red, blue / white, blue, keyed (when keyed) on white.
  TBitmap bitmap;
  Fill(bitmap, 2, {kRed, kBlue, kWhite, kBlue});
  const SizeCase cases[] = {
      {"0 x 0, plain", 0, 0, clNone, 2, 2},
      {"-3 x -1, plain", -3, -1, clNone, 2, 2},
      {"0 x 0, keyed", 0, 0, kWhite, 2, 2},
      {"width 0, height 4, keyed", 0, 4, kWhite, 2, 4},
      {"width 4, height -1, plain", 4, -1, clNone, 4, 2},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap target;
    Plain(target, 6, 6, kYellow);
    // The destination starts at 1, 1 on a 6 x 6 yellow target, so the covered area is offset by
    // one from the corner.
    DrawBitmapKeyed(*target.GetCanvas(), bitmap, c.Key, 1, 1, c.Width, c.Height, 0, 0, 2, 2);
    std::vector<uint32_t> expected;
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 6; ++x) {
        const bool inside = x >= 1 && x < 1 + c.DrawnWidth && y >= 1 && y < 1 + c.DrawnHeight;
        if (!inside) {
          expected.push_back(kYellow);
          continue;
        }
        // Nearest-source mapping: with DrawnHeight 4, target rows 1 and 2 give (y - 1) * 2 / 4 = 0
        // and rows 3 and 4 give 1, so each source row covers two target rows.
        const int32_t sx = (x - 1) * 2 / c.DrawnWidth;
        const int32_t sy = (y - 1) * 2 / c.DrawnHeight;
        const uint32_t color = bitmap.GetCanvas()->GetPixel(sx, sy);
        // A source pixel equal to the key leaves the yellow background; every other pixel is
        // copied.
        expected.push_back(color == c.Key ? kYellow : color);
      }
    }
    EXPECT_EQ(Pixels(target), expected);
  }
}

TEST(DrawBitmapKeyed, ABitmapInColourLeavesTheDestinationStretchingColourOnColour) {
  TBitmap colour;
  Fill(colour, 2, {kRed, kBlue});
  TBitmap monochrome;
  monochrome.SetPixelFormat(platform::pf1bit);
  monochrome.SetSize(2, 1);
  ASSERT_TRUE(monochrome.GetMonochrome());
  struct ModeCase {
    const char* Name;
    TBitmap* Bitmap;
    uint32_t Key;
    int32_t Mode;
  };
  const ModeCase cases[] = {
      {"colour, keyed", &colour, kRed, platform::COLORONCOLOR},
      {"colour, default key", &colour, clDefault, platform::COLORONCOLOR},
      {"colour, plain", &colour, clNone, platform::COLORONCOLOR},
      {"monochrome, keyed", &monochrome, kBlack, platform::HALFTONE},
      {"monochrome, plain", &monochrome, clNone, platform::HALFTONE},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap target;
    Plain(target, 4, 4, kYellow);
    // Starting at HALFTONE makes a change visible: colour bitmaps must leave COLORONCOLOR whatever
    // the key, monochrome ones leave HALFTONE as it was.
    target.GetCanvas()->StretchMode = platform::HALFTONE;
    // Only the stretch mode left behind is checked, not the pixels drawn.
    DrawBitmapKeyed(*target.GetCanvas(), *c.Bitmap, c.Key, 0, 0, 4, 4, 0, 0, 0, 0);
    EXPECT_EQ(target.GetCanvas()->StretchMode, c.Mode);
  }
}

}  // namespace
}  // namespace calmora::gif

// True-colour bitmaps with a transparent colour, assigned to the GIF picture class and saved:
// ImageMagick finds exactly the pixels of that colour transparent, whether the picture has
// more colours than the masks of the popular-colour reduction can count, more than a palette
// holds, or few enough to be kept whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::gif {
namespace {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

constexpr Rgb kGreen{0, 255, 0};
constexpr uint32_t kGreenKey = 0x00FF00;

struct Case {
  const char* Name;
  Rgb (*ColorOf)(int32_t x, int32_t y);
  bool KeepsEveryColour;  // few colours: the other pixels come back exact
};

// Everything but the key colour itself; pixels close to it too, which a coarsened mask or a
// nearest entry could take for it.
Rgb NotKey(Rgb p) { return p == kGreen ? Rgb{0, 254, 0} : p; }

const Case kCases[] = {
    {"thousands of colours",
     [](int32_t x, int32_t y) {
       if (x >= 112 && y < 40) return kGreen;
       if (x >= 100) return NotKey(Rgb{uint8_t(y % 4), uint8_t(248 + x % 8), uint8_t(y % 2)});
       return NotKey(Rgb{uint8_t(x * 2), uint8_t(y * 4), uint8_t((x * y) % 256)});
     },
     false},
    {"hundreds of colours and a few key pixels",
     [](int32_t x, int32_t y) {
       if (x % 60 == 0 && y % 40 == 0) return kGreen;
       return NotKey(Rgb{uint8_t(x % 30 * 8), uint8_t(y % 20 * 12), 90});
     },
     false},
    {"a hundred colours",
     [](int32_t x, int32_t y) {
       if (y < 10) return kGreen;
       return Rgb{uint8_t(x % 10 * 25), uint8_t(y % 10 * 25), 200};
     },
     true},
    {"no pixel of the key colour",
     [](int32_t x, int32_t y) { return NotKey(Rgb{uint8_t(x * 2), uint8_t(y * 4), 7}); }, false},
};

constexpr int32_t kWidth = 128;
constexpr int32_t kHeight = 64;

TEST(GifKeyColour, ExactlyThePixelsOfTheKeyColourAreTransparent) {
  CALMORA_REQUIRE_TOOL("convert");
  test::ScratchFolder folder("calmora-gif-key");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    TBitmap bitmap;
    bitmap.SetPixelFormat(platform::pf24bit);
    bitmap.SetSize(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
      uint8_t* row = bitmap.GetScanLine(y);
      for (int32_t x = 0; x < kWidth; ++x) {
        const Rgb p = c.ColorOf(x, y);
        row[3 * x] = p.b;
        row[3 * x + 1] = p.g;
        row[3 * x + 2] = p.r;
      }
    }
    bitmap.SetTransparentColor(kGreenKey);
    bitmap.SetTransparent(true);
    TGIFImage image;
    image.Assign(&bitmap);
    const std::string path = folder.File("keyed.gif");
    {
      TFileStream stream(path, fmCreate);
      image.SaveToStream(stream);
    }
    const test::ToolResult read =
        test::RunTool("convert " + test::ShellQuoted(path) + " rgba:-", false);
    ASSERT_EQ(read.Status, 0);
    ASSERT_EQ(read.Output.size(), size_t{4} * kWidth * kHeight);
    size_t wrong = 0;
    size_t changed = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const auto* q = reinterpret_cast<const uint8_t*>(read.Output.data()) +
                        4 * (size_t(y) * kWidth + size_t(x));
        const Rgb p = c.ColorOf(x, y);
        const bool transparent = q[3] == 0;
        wrong += transparent != (p == kGreen);
        if (!transparent) changed += !(Rgb{q[0], q[1], q[2]} == p);
      }
    EXPECT_EQ(wrong, 0u);
    if (c.KeepsEveryColour) {
      EXPECT_EQ(changed, 0u);
    }
    // The frame still names the colour.
    EXPECT_EQ(image.Frame(0)->KeyColor, kGreenKey);
  }
}

}  // namespace
}  // namespace calmora::gif

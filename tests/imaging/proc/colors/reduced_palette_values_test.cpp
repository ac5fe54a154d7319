// Colour reduction judged by the colours its pictures keep, over a table of small pictures made
// here and 2, 16 and 256 colours: pictures of no more colours come back exact through the
// in-place reduction and the pv8p conversion; pure white and black survive wherever the
// palette has room, as they do in ImageMagick; each box splitter entry is the mean of the
// pixels it takes, by a model computed here; and a pv8p conversion asked for no colours gives
// the 256-colour result.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "imaging/base/color_helpers.h"
#include "imaging/proc/colors/color_reduction.h"
#include "imaging/proc/colors/quantizer.h"
#include "tests/imaging/proc/colors/color_tool_bitmaps.h"
#include "tests/imaging/proc/colors/palette_means_model.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

using test::FillRGB;
using test::NewBitmap;
using test::RGBAt;
using test::Storage;

constexpr TPVRGB kWhite{255, 255, 255};
constexpr TPVRGB kBlack{0, 0, 0};

// Mid-tones only, so that white and black are far from every other colour.
TPVRGB MidTone(int32_t x, int32_t y) {
  return MakeRGB(static_cast<uint8_t>(60 + (x * 5) % 130), static_cast<uint8_t>(60 + (y * 7) % 130),
                 static_cast<uint8_t>(60 + ((x + y) * 3) % 130));
}

struct Picture {
  const char* Name;
  int32_t Width;
  int32_t Height;
  TPVRGB (*ColorOf)(int32_t x, int32_t y);
};

const Picture kPictures[] = {
    {"white and black bars beside many colours", 96, 48,
     [](int32_t x, int32_t y) { return x < 16 ? kWhite : x < 32 ? kBlack : MidTone(x, y); }},
    {"one colour", 50, 40, [](int32_t, int32_t) { return MakeRGB(200, 30, 90); }},
    {"two colours", 50, 40,
     [](int32_t x, int32_t) { return x < 20 ? MakeRGB(250, 102, 46) : MakeRGB(83, 192, 68); }},
    {"sixteen colours", 32, 32,
     [](int32_t x, int32_t y) {
       const int32_t tile = (y / 8) * 4 + x / 8;
       return MakeRGB(static_cast<uint8_t>(tile * 17), static_cast<uint8_t>(255 - tile * 13),
                      static_cast<uint8_t>((tile * 71) % 256));
     }},
    {"grey ramp of 221 levels", 221, 4,
     [](int32_t x, int32_t) { return MakeRGB(uint8_t(x), uint8_t(x), uint8_t(x)); }},
    {"white drawing of few colours", 64, 48,
     [](int32_t x, int32_t y) {
       if (y == 24) return kBlack;
       if (x > 8 && x < 20 && y > 4 && y < 40) return MakeRGB(220, 40, 40);
       if (x > 30 && x < 50 && y > 30) return MakeRGB(40, 90, 200);
       if ((x - 40) * (x - 40) + (y - 12) * (y - 12) < 49) return MakeRGB(250, 200, 0);
       return kWhite;
     }},
};

std::unique_ptr<TPVBitmap> Made(const Picture& picture) {
  auto bitmap = NewBitmap(Storage::MemoryBlock, picture.Width, picture.Height, pv24RGB);
  FillRGB(*bitmap, picture.ColorOf);
  return bitmap;
}

size_t ColourCount(const Picture& picture) {
  std::set<int32_t> colours;
  for (int32_t y = 0; y < picture.Height; ++y)
    for (int32_t x = 0; x < picture.Width; ++x) colours.insert(SwapRedBlue(picture.ColorOf(x, y)));
  return colours.size();
}

// What each pixel shows after a reduction, row by row.
using Shown = std::vector<TPVRGB>;

Shown ReducedInPlace(const Picture& picture, int32_t colours) {
  auto bitmap = Made(picture);
  std::vector<TPVRGB> palette(static_cast<size_t>(colours));
  ReduceColors24(*bitmap, colours, palette.data(), nullptr, nullptr);
  Shown shown;
  for (int32_t y = 0; y < picture.Height; ++y)
    for (int32_t x = 0; x < picture.Width; ++x) shown.push_back(RGBAt(*bitmap, x, y));
  return shown;
}

Shown ConvertedToPalette(const Picture& picture, int32_t colours) {
  auto bitmap = Made(picture);
  bitmap->PaletteColorsUsed = colours;
  EXPECT_TRUE(bitmap->SetPixelFormat(pv8p));
  Shown shown;
  for (int32_t y = 0; y < picture.Height; ++y)
    for (int32_t x = 0; x < picture.Width; ++x)
      shown.push_back(bitmap->GetPaletteColor(bitmap->GetScanline(y)[x]));
  return shown;
}

struct Path {
  const char* Name;
  Shown (*Reduce)(const Picture&, int32_t);
};
const Path kPaths[] = {{"in place", ReducedInPlace}, {"pv8p conversion", ConvertedToPalette}};

TEST(ReducedPaletteValues, PicturesThatFitComeBackExactAndWhiteAndBlackStayWhereThereIsRoom) {
  for (const Picture& picture : kPictures) {
    const size_t count = ColourCount(picture);
    for (const int32_t colours : {2, 16, 256}) {
      for (const Path& path : kPaths) {
        SCOPED_TRACE(std::string(picture.Name) + " at " + std::to_string(colours) + " by " +
                     path.Name);
        const Shown shown = path.Reduce(picture, colours);
        ASSERT_EQ(shown.size(), size_t(picture.Width) * size_t(picture.Height));
        size_t changed = 0;
        size_t extremesChanged = 0;
        for (int32_t y = 0; y < picture.Height; ++y)
          for (int32_t x = 0; x < picture.Width; ++x) {
            const TPVRGB was = picture.ColorOf(x, y);
            const TPVRGB now = shown[size_t(y) * size_t(picture.Width) + size_t(x)];
            changed += now != was;
            extremesChanged += (was == kWhite || was == kBlack) && now != was;
          }
        if (count <= size_t(colours)) {
          EXPECT_EQ(changed, 0u);
        }
        // Two entries leave the bars no room beside the mid-tones.
        if (colours >= 16) {
          EXPECT_EQ(extremesChanged, 0u);
        }
      }
    }
  }
}

// The entries of the box splitter, asked for at every size, against the mean of the pixels
// each of them takes.
TEST(ReducedPaletteValues, EveryBoxSplitterEntryIsTheMeanOfItsPixels) {
  test::ScopedOverride<int32_t> boxes(QuantizerAlgorithm, 1);
  for (const Picture& picture : kPictures) {
    auto bitmap = Made(picture);
    for (const int32_t colours : {2, 16, 256}) {
      if (ColourCount(picture) <= size_t(colours)) continue;  // the exact path serves these
      SCOPED_TRACE(std::string(picture.Name) + " at " + std::to_string(colours));
      std::vector<TPVRGB> palette(256);
      const TPVQuantizer quantizer(*bitmap, palette.data(), colours);
      if (quantizer.IsGrey) continue;  // the grey ramp serves grey pictures
      ASSERT_TRUE(quantizer.MedianCut());
      test::ExpectEntriesAreTheMeansOfTheirPixels(*bitmap, quantizer, palette.data(), colours);
    }
  }
}

TEST(ReducedPaletteValues, ImageMagickKeepsTheBarsWhiteAndBlackAsWeDo) {
  CALMORA_REQUIRE_TOOL("convert");
  test::ScratchFolder folder("calmora-reduced-palette");
  const Picture& picture = kPictures[0];
  auto bitmap = Made(picture);
  const std::string source = folder.File("bars.ppm");
  const std::string reduced = folder.File("bars-16.ppm");
  ASSERT_TRUE(test::SavePNM(*bitmap, source));
  ASSERT_EQ(test::RunTool("convert " + test::ShellQuoted(source) + " -dither None -colors 16 " +
                          test::ShellQuoted(reduced))
                .Status,
            0);
  auto theirs = test::LoadStored(reduced, Storage::MemoryBlock);
  ASSERT_EQ(theirs->GetPixelFormat(), pv24RGB);
  const Shown ours = ReducedInPlace(picture, 16);
  for (int32_t y = 0; y < picture.Height; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const TPVRGB was = picture.ColorOf(x, y);
      ASSERT_EQ(RGBAt(*theirs, x, y), was) << x << "," << y;
      ASSERT_EQ(ours[size_t(y) * size_t(picture.Width) + size_t(x)], was) << x << "," << y;
    }
}

TEST(ReducedPaletteValues, APv8pConversionAskedForNoColoursGivesTheDefault256) {
  for (const Picture& picture : {kPictures[0], kPictures[5]}) {
    SCOPED_TRACE(picture.Name);
    const Shown wanted = ConvertedToPalette(picture, 256);
    for (const int32_t colours : {0, -3}) EXPECT_EQ(ConvertedToPalette(picture, colours), wanted);
  }
}

}  // namespace
}  // namespace calmora

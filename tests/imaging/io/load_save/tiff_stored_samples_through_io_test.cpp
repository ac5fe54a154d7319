// How TIFF samples are stored, loaded through the I/O component: bytes with their bits the
// other way round (FillOrder 2) at every depth and compression give the picture of their
// FillOrder 1 twin and of libtiff; IEEE float samples are refused, never shown as integers;
// grey with associated alpha is divided back by it, grey with unassociated alpha is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/imaging/codecs/tiff/unpremultiply_model.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

using namespace tiff;

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// Odd sides, so that rows of 1 and 4 bits end inside a byte.
constexpr int32_t kWidth = 37;
constexpr int32_t kHeight = 23;

struct Loaded {
  bool Aborting = false;
  int32_t Finishes = 0;
  int32_t BitsPerSample = 0;
  int32_t SamplesPerPixel = 0;
};

Loaded Load(const std::string& path, TPVBitmap& bitmap) {
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&bitmap);
  Loaded loaded;
  io.OnFinishWork = [&loaded](TObject*) { ++loaded.Finishes; };
  io.LoadFromFile(Wide(path));
  loaded.Aborting = io.Aborting;
  loaded.BitsPerSample = io.Params->BitsPerSample;
  loaded.SamplesPerPixel = io.Params->SamplesPerPixel;
  return loaded;
}

// The bitmap's stored bytes, row by row.
std::string RowBytes(TPVBitmap& bitmap) {
  std::string bytes;
  const size_t length = static_cast<size_t>((int64_t{bitmap.GetWidth()} * bitmap.GetBitCount() + 7) / 8);
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    bytes.append(reinterpret_cast<const char*>(bitmap.GetScanline(y)), length);
  return bytes;
}

class TIFFStoredSamplesThroughIO : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }
  ScratchFolder folder_{"calmora-tiff-samples"};
};

struct StoredLayout {
  const char* Name;
  const char* Options;  // ImageMagick's, from the pattern to the layout
  int32_t Bits;
  int32_t Samples;
};

const StoredLayout kLayouts[] = {
    {"bilevel", "-colorspace gray -threshold 50% -depth 1", 1, 1},
    {"grey4", "-colorspace gray -depth 4", 4, 1},
    {"grey8", "-colorspace gray -depth 8", 8, 1},
    {"rgb8", "-type truecolor -depth 8", 8, 3},
};

const char* const kCompressions[] = {"none", "lzw", "packbits", "zip"};

TEST_F(TIFFStoredSamplesThroughIO, ReversedFillOrderGivesTheSamePictureAsItsTwinAndLibtiff) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("tiffcp");
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  const std::string pattern = folder_.File("pattern.ppm");
  ASSERT_TRUE(WriteFileBytes(pattern, PatternPPM(kWidth, kHeight)));
  for (const StoredLayout& layout : kLayouts) {
    const std::string base = folder_.File(std::string(layout.Name) + ".tif");
    ASSERT_EQ(RunTool("convert " + ShellQuoted(pattern) + " " + layout.Options + " " +
                      ShellQuoted(base))
                  .Status,
              0);
    for (const char* compression : kCompressions) {
      SCOPED_TRACE(std::string(layout.Name) + ", " + compression);
      const std::string stem = folder_.File(std::string(layout.Name) + "_" + compression);
      const std::string forward = stem + "_msb.tif", reversed = stem + "_lsb.tif";
      const std::string c = std::string(" -c ") + compression + " ";
      ASSERT_EQ(RunTool("tiffcp -f msb2lsb" + c + ShellQuoted(base) + " " + ShellQuoted(forward))
                    .Status,
                0);
      ASSERT_EQ(RunTool("tiffcp -f lsb2msb" + c + ShellQuoted(base) + " " + ShellQuoted(reversed))
                    .Status,
                0);
      TPVBitmap twin, picture;
      ASSERT_FALSE(Load(forward, twin).Aborting);
      const Loaded loaded = Load(reversed, picture);
      EXPECT_FALSE(loaded.Aborting);
      if (loaded.Aborting) continue;
      EXPECT_EQ(loaded.BitsPerSample, layout.Bits);
      EXPECT_EQ(loaded.SamplesPerPixel, layout.Samples);
      ASSERT_EQ(picture.GetPixelFormat(), twin.GetPixelFormat());
      ASSERT_EQ(picture.GetWidth(), kWidth);
      ASSERT_EQ(picture.GetHeight(), kHeight);
      EXPECT_EQ(RowBytes(picture), RowBytes(twin));

      const std::string reference = ReferenceRGBA(reversed);
      ASSERT_EQ(reference.size(), size_t{kWidth} * kHeight * 4);
      picture.SetPixelFormat(pv24RGB);
      int32_t differences = 0;
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
          const auto* expected = reinterpret_cast<const uint8_t*>(&reference[(size_t(y) * kWidth + x) * 4]);
          const TPVRGB got = picture.GetPixel24(x, y);
          if ((got.r != expected[0] || got.g != expected[1] || got.b != expected[2]) &&
              ++differences <= 3)
            ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(got.r) << " " << int(got.g)
                          << " " << int(got.b) << ", libtiff " << int(expected[0]) << " "
                          << int(expected[1]) << " " << int(expected[2]);
        }
      EXPECT_EQ(differences, 0);
    }
  }
}

// Half floats as ImageMagick writes them, and full floats: refused with one finish event; the
// record still describes the file.
TEST_F(TIFFStoredSamplesThroughIO, FloatSamplesAreRefusedNeverReadAsIntegers) {
  CALMORA_REQUIRE_TOOL("convert");
  const std::string pattern = folder_.File("pattern.ppm");
  ASSERT_TRUE(WriteFileBytes(pattern, PatternPPM(kWidth, kHeight)));
  struct FloatCase {
    const char* Name;
    const char* Options;
    int32_t Bits, Samples;
  };
  const FloatCase cases[] = {{"half_grey", "-colorspace gray -depth 16", 16, 1},
                             {"half_rgb", "-type truecolor -depth 16", 16, 3},
                             {"float_rgb", "-type truecolor -depth 32", 32, 3}};
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder_.File(std::string(c.Name) + ".tif");
    // ImageMagick warns of a tag it sets for floats and says so in its exit status, but writes
    // the file all the same.
    RunTool("convert " + ShellQuoted(pattern) + " " + c.Options +
            " -define quantum:format=floating-point -compress none " + ShellQuoted(path));
    ASSERT_FALSE(ReadFileBytes(path).empty());
    TPVBitmap picture;
    const Loaded loaded = Load(path, picture);
    EXPECT_TRUE(loaded.Aborting);
    EXPECT_EQ(loaded.Finishes, 1);
    EXPECT_EQ(loaded.BitsPerSample, c.Bits);
    EXPECT_EQ(loaded.SamplesPerPixel, c.Samples);
  }
}

// Integer samples keep loading whether or not SampleFormat says so.
TEST_F(TIFFStoredSamplesThroughIO, UnsignedIntegerSamplesLoadAsBefore) {
  for (const bool tagged : {false, true}) {
    SCOPED_TRACE(tagged ? "SampleFormat 1" : "no SampleFormat");
    TIFFBuilder b;
    std::string strip;
    for (int32_t x = 0; x < kWidth; ++x) strip += b.U16(static_cast<uint32_t>(x * 1777));
    TIFFDirectory& d = b.Image(kWidth, 1, 16, 1, 1, {strip}, 1);
    if (tagged) b.Shorts(d, kTagSampleFormat, {1});
    const std::string path = folder_.File(tagged ? "tagged.tif" : "untagged.tif");
    ASSERT_TRUE(WriteFileBytes(path, b.Build()));
    TPVBitmap picture;
    ASSERT_FALSE(Load(path, picture).Aborting);
    for (int32_t x = 0; x < kWidth; ++x)
      ASSERT_EQ(picture.GetPixel24(x, 0).g, static_cast<uint8_t>((x * 1777) >> 8)) << x;
  }
}

// Grey and alpha pairs as stored: each alpha met (0 and 255 among them), greys up to it, and a
// grey above its alpha that only a broken writer stores.
const uint8_t kGreyAlpha[][2] = {{0, 0},    {40, 0},    {0, 1},     {1, 1},    {1, 2},
                                 {30, 64},  {64, 64},   {64, 128},  {100, 128}, {120, 153},
                                 {0, 200},  {199, 200}, {200, 100}, {0, 255},  {77, 255},
                                 {255, 255}};

TEST_F(TIFFStoredSamplesThroughIO, GreyWithAssociatedAlphaIsDividedBackByIt) {
  CALMORA_REQUIRE_TOOL("convert");
  const int32_t width = static_cast<int32_t>(std::size(kGreyAlpha));
  for (const uint32_t kind : {1u, 2u}) {
    const bool associated = kind == 1;
    SCOPED_TRACE(associated ? "associated" : "unassociated");
    TIFFBuilder b;
    std::string strip;
    for (const auto& pair : kGreyAlpha) strip += std::string{char(pair[0]), char(pair[1])};
    TIFFDirectory& d = b.Image(width, 1, 8, 2, 1, {strip}, 1);
    b.Shorts(d, kTagExtraSamples, {kind});
    const std::string path = folder_.File(associated ? "associated.tif" : "unassociated.tif");
    ASSERT_TRUE(WriteFileBytes(path, b.Build()));
    TPVBitmap picture;
    const Loaded loaded = Load(path, picture);
    ASSERT_FALSE(loaded.Aborting);
    EXPECT_EQ(loaded.BitsPerSample, 8);
    EXPECT_EQ(loaded.SamplesPerPixel, 2);
    ASSERT_TRUE(picture.HasAlphaChannel());
    // ImageMagick's own reading, un-premultiplied where the file says so.
    const std::string raw = path + ".graya";
    ASSERT_EQ(RunTool("convert " + ShellQuoted(path) + " -depth 8 RGBA:" + ShellQuoted(raw)).Status,
              0);
    const std::string reference = ReadFileBytes(raw);
    ASSERT_EQ(reference.size(), size_t(width) * 4);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t grey = kGreyAlpha[x][0], alpha = kGreyAlpha[x][1];
      const uint32_t expected = associated ? ModelUnpremultiply(grey, alpha, 255) : grey;
      const TPVRGB got = picture.GetPixel24(x, 0);
      EXPECT_EQ(got.r, expected) << "pixel " << x;
      EXPECT_EQ(got.g, expected) << "pixel " << x;
      EXPECT_EQ(got.b, expected) << "pixel " << x;
      EXPECT_EQ(picture.GetAlpha(x, 0), alpha) << "pixel " << x;
      // Where the stored grey fits under its alpha, libtiff's readers agree within 1.
      if (alpha > 0 && grey <= alpha) {
        EXPECT_NEAR(int(got.g), int(uint8_t(reference[size_t(x) * 4])), 1) << "pixel " << x;
      }
      EXPECT_EQ(uint8_t(reference[size_t(x) * 4 + 3]), alpha) << "pixel " << x;
    }
  }
}

}  // namespace
}  // namespace calmora::test

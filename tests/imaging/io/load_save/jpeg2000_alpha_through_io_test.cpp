// JPEG 2000 transparency loaded back through the I/O component: transparent PNG files saved by
// us as JP2 and J2K, and files opj_compress makes with an opacity component, load with the
// alpha and colours opj_decompress reads from the same file; opaque pictures stay opaque.
#include <gtest/gtest.h>

#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "tests/imaging/codecs/jpeg2000/jpeg2000_test_files.h"
#include "tests/imaging/support/transparent_png.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

class JPEG2000AlphaThroughIO : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  // The component's picture of the file.
  void Load(const std::string& file, TPVBitmap& picture) {
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture);
    io.LoadFromFile(Wide(file));
    ASSERT_FALSE(io.Aborting) << file;
  }

  // The picture loaded from the file against opj_decompress's samples of it: the same colours
  // everywhere, and the alpha of the reference's opacity (the last of two or four channels).
  // A file without one loads opaque, without an alpha plane.
  void ExpectLoadedAsOpenJPEGReadsIt(const std::string& file, bool transparent) {
    const std::string decoded = file + ".pnm";
    RunIn(folder_, "opj_decompress -i " + ShellQuoted(file) + " -o " + ShellQuoted(decoded) +
                       " > /dev/null");
    NetpbmImage reference;
    ASSERT_TRUE(ParseNetpbm(ReadFileBytes(decoded), reference)) << decoded;
    const bool referenceAlpha = reference.Depth == 2 || reference.Depth == 4;
    ASSERT_EQ(referenceAlpha, transparent) << file;
    int32_t bits = 0;
    while ((uint32_t{1} << bits) <= reference.MaxValue) ++bits;
    TPVBitmap picture;
    Load(file, picture);
    ASSERT_EQ(picture.GetWidth(), reference.Width);
    ASSERT_EQ(picture.GetHeight(), reference.Height);
    if (!transparent) {
      EXPECT_FALSE(picture.HasAlphaChannel()) << file;
    }
    const bool grey = reference.Depth <= 2;
    for (int32_t y = 0; y < reference.Height; ++y)
      for (int32_t x = 0; x < reference.Width; ++x) {
        const TPVRGB colour = picture.GetPixelAsRGB(x, y);
        const uint8_t wanted[3] = {TopByte(reference.At(x, y, 0), bits),
                                   TopByte(reference.At(x, y, grey ? 0 : 1), bits),
                                   TopByte(reference.At(x, y, grey ? 0 : 2), bits)};
        ASSERT_EQ(colour.r, wanted[0]) << file << " at " << x << "," << y;
        ASSERT_EQ(colour.g, wanted[1]) << file << " at " << x << "," << y;
        ASSERT_EQ(colour.b, wanted[2]) << file << " at " << x << "," << y;
        const uint8_t alpha = referenceAlpha
                                  ? TopByte(reference.At(x, y, reference.Depth - 1), bits)
                                  : uint8_t{255};
        ASSERT_EQ(picture.GetAlpha(x, y), alpha) << file << " at " << x << "," << y;
      }
  }

  ScratchFolder folder_{"calmora-jpeg2000-alpha"};
};

struct Source {
  const char* Kind;  // a kind of transparent_png.h
  bool Transparent;
};
const Source kSources[] = {
    {"rgba8", true},           {"greyAlpha8", true},   {"rgba16", true},
    {"palette8Transparency", true}, {"rgbaOpaque", false},
};

TEST_F(JPEG2000AlphaThroughIO, OurOwnFilesLoadTheAlphaTheyHold) {
  CALMORA_REQUIRE_TOOL("opj_decompress");
  for (const Source& source : kSources) {
    const std::string png = MakeTransparentPNG(folder_, source.Kind);
    ASSERT_FALSE(png.empty());
    TPVBitmap picture;
    Load(png, picture);
    for (const std::string extension : {"jp2", "j2k"}) {
      SCOPED_TRACE(std::string(source.Kind) + "." + extension);
      const std::string saved = folder_.File(std::string(source.Kind) + "." + extension);
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&picture);
      io.SaveToFile(Wide(saved));
      ASSERT_FALSE(io.Aborting);
      ExpectLoadedAsOpenJPEGReadsIt(saved, source.Transparent);
    }
  }
}

TEST_F(JPEG2000AlphaThroughIO, OpenJPEGsOwnFilesLoadTheAlphaTheyHold) {
  CALMORA_REQUIRE_TOOL("opj_compress");
  CALMORA_REQUIRE_TOOL("opj_decompress");
  // An RGB picture without alpha beside the PNG files.
  std::string ppm = "P6\n7 5\n255\n";
  for (int i = 0; i < 7 * 5 * 3; ++i) ppm.push_back(static_cast<char>(i * 7));
  ASSERT_TRUE(WriteFileBytes(folder_.File("opaque.ppm"), ppm));
  const std::pair<std::string, bool> kMade[] = {
      {MakeTransparentPNG(folder_, "rgba8"), true},
      {MakeTransparentPNG(folder_, "greyAlpha8"), true},
      {folder_.File("opaque.ppm"), false},
  };
  for (const auto& [source, transparent] : kMade) {
    ASSERT_FALSE(source.empty());
    for (const std::string extension : {"jp2", "j2k"}) {
      const std::string made = source + ".openjpeg." + extension;
      SCOPED_TRACE(made);
      // One resolution: the 7 x 5 picture has no room for wavelet levels.
      RunIn(folder_, "opj_compress -n 1 -i " + ShellQuoted(source) + " -o " + ShellQuoted(made) +
                         " > /dev/null");
      ExpectLoadedAsOpenJPEGReadsIt(made, transparent);
    }
  }
}

}  // namespace
}  // namespace calmora::test

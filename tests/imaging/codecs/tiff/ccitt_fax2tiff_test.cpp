// ReadTIFFStream on fax files that libtiff's fax2tiff makes from pbmtog3's raw Group 3 data:
// every output scheme and fill order fax2tiff writes decodes to tiff2rgba's pixels, and its
// rows to the picture pbmtog3 was given.
#include <gtest/gtest.h>

#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/imaging/support/pnm.h"

namespace calmora::test {
namespace {

// A 1-bit picture with runs of many lengths and diagonals, so vertical, pass and horizontal
// codes all occur.
std::string FaxPBM(int32_t width, int32_t height) {
  std::string out = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  for (int32_t y = 0; y < height; ++y) {
    std::string row(static_cast<size_t>((width + 7) / 8), '\0');
    for (int32_t x = 0; x < width; ++x)
      if ((x * x + 3 * y) % 7 < 3 || x == y || (x / 9 + y / 5) % 4 == 0)
        row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
    out += row;
  }
  return out;
}

struct FaxCase {
  const char* Name;
  const char* Options;  // fax2tiff's output options
};

const FaxCase kCases[] = {
    {"Group 3 1D", "-5"},
    {"Group 3 1D, first bit high", "-5 -m"},
    {"Group 3 2D", "-6"},
    {"Group 3 2D, first bit high", "-6 -m"},
    {"Group 3 2D, not EOL-aligned", "-6 -p"},
    {"Group 3 1D, not EOL-aligned", "-5 -p"},
    {"Group 3 2D, 4 rows a strip", "-6 -r 4"},
    {"Group 4", "-8"},
    {"Group 4, first bit high", "-8 -m"},
    {"Group 4, 7 rows a strip", "-8 -r 7"},
    {"LZW", "-z"},
};

TEST(CCITTFax2tiff, FilesDecodeAsTiff2rgbaAndAsThePicture) {
  CALMORA_REQUIRE_TOOL("pbmtog3");
  CALMORA_REQUIRE_TOOL("fax2tiff");
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  CALMORA_REQUIRE_TOOL("convert");
  const int32_t width = 203, height = 37;
  ScratchFolder folder("tiff-fax2tiff");
  const std::string pbm = folder.File("in.pbm");
  ASSERT_TRUE(WriteFileBytes(pbm, FaxPBM(width, height)));
  TPVBitmap picture;
  ASSERT_TRUE(LoadPNM(pbm, picture));
  for (const char* input : {"", "-align8"}) {
    const std::string raw = folder.File("in.g3");
    ASSERT_EQ(RunTool("pbmtog3 -nofixedwidth " + std::string(input) + " " + pbm + " > " + raw +
                      " 2>/dev/null")
                  .Status,
              0);
    for (const FaxCase& c : kCases) {
      const std::string what = std::string(c.Name) + (*input ? " from aligned rows" : "");
      const std::string file = folder.File("fax.tif");
      ASSERT_EQ(RunTool("fax2tiff -M " + std::string(*input ? "-A " : "") + "-X " +
                        std::to_string(width) + " " + c.Options + " -o " + file + " " + raw +
                        " >/dev/null 2>&1")
                    .Status,
                0)
          << what;
      const std::string reference = ReferenceRGBA(file);
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      ASSERT_FALSE(ReadTIFFBytes(ReadFileBytes(file), bitmap, params).Aborting) << what;
      ASSERT_EQ(bitmap.GetWidth(), width) << what;
      // fax2tiff counts the end-of-page codes as rows of their own.
      ASSERT_GE(bitmap.GetHeight(), height) << what;
      ASSERT_EQ(reference.size(), size_t(width) * bitmap.GetHeight() * 4) << what;
      for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t ours = bitmap.GetPixelAsRGB(x, y).g;
          ASSERT_EQ(ours, uint8_t(reference[(size_t(y) * width + x) * 4 + 1]))
              << what << ": tiff2rgba at " << x << "," << y;
          if (y < height) {
            ASSERT_EQ(ours, picture.GetPixelAsRGB(x, y).g)
                << what << ": picture at " << x << "," << y;
          }
        }
    }
  }
}

}  // namespace
}  // namespace calmora::test

// A fax page read while the CCITT decode trees are not built (before the library's set-up, or
// after its clean-up) fails in every coding, instead of passing for a white page whose rows
// were never decoded.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/imaging/codecs/tiff/ccitt_test_files.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"

namespace calmora::test {
namespace {

// Each test starts with the trees built and leaves them built, as the library's set-up would,
// whatever it freed on the way.
class CCITTPageWithoutTrees : public ::testing::Test {
 protected:
  void SetUp() override { BuildCCITTDecodeTrees(); }
  void TearDown() override { BuildCCITTDecodeTrees(); }
};

// The whole page through the TIFF reader, without the test helper that builds missing trees.
bool PageReadAborts(const std::string& file, TPVBitmap& bitmap) {
  TPVMemStream stream(file.data(), static_cast<int64_t>(file.size()));
  TIOParamsVals params(nullptr);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  int32_t pages = 0;
  std::unique_ptr<TPVMask> mask;
  ReadTIFFStream(bitmap, &stream, pages, params, progress, false, mask, true, false, false);
  return aborting;
}

TEST_F(CCITTPageWithoutTrees, EveryCodingSetsTheAbortFlag) {
  const BilevelPicture page = MakeFaxPage(97, 23, 5);
  for (const CCITTCoding coding :
       {CCITTCoding::RLE, CCITTCoding::G3OneD, CCITTCoding::G3TwoD, CCITTCoding::G4}) {
    for (const int32_t fill : {1, 2}) {
      SCOPED_TRACE(std::string(NameOf(coding)) + " fill " + std::to_string(fill));
      const std::string file = EncodeCCITTFile(page, coding, fill, 8);
      BuildCCITTDecodeTrees();
      TPVBitmap decoded;
      // The same file reads with the trees: only their absence makes the read below fail.
      ASSERT_FALSE(PageReadAborts(file, decoded));
      ASSERT_EQ(decoded.GetWidth(), page.Width);
      ASSERT_EQ(decoded.GetHeight(), page.Height);
      FreeCCITTDecodeTrees();
      TPVBitmap blank;
      EXPECT_TRUE(PageReadAborts(file, blank));
    }
  }
}

}  // namespace
}  // namespace calmora::test

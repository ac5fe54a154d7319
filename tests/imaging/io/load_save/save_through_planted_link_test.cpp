// A picture saved by root under a name that is a link another user planted in a shared sticky
// folder (as /tmp) is refused with the system's reason, and the file the link names keeps every
// byte; the controls (root's own links, another user's links in that user's own folders) are
// followed and that file gets the picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "tests/support/planted_links.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

enum SaveResult { kSaved = 0, kAborted = 1, kRaised = 2, kRefusedWithReason = 3 };

class SaveThroughPlantedLink : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links to two users";
    InitIOUnit();
    initialised_ = true;
    // A gradient: any picture will do, as long as its file is not empty.
    ASSERT_TRUE(picture_.Allocate(40, 30, pv24RGB));
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x)
        picture_.SetPixel24(
            x, y, TPVRGB{static_cast<uint8_t>(6 * x), static_cast<uint8_t>(8 * y), 99});
  }
  void TearDown() override {
    if (initialised_) FinalizeIOUnit();
  }

  std::string Named(const std::string& stem) const { return stem + "." + GetParam(); }

  int Save(const std::string& path) {
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture_);
    try {
      io.SaveToFile(Wide(path));
    } catch (const EFCreateError& error) {
      const bool permission =
          std::string(error.what()).find(platform::SystemErrorText(EACCES)) != std::string::npos;
      return permission ? kRefusedWithReason : kRaised;
    } catch (...) {
      return kRaised;
    }
    return io.Aborting ? kAborted : kSaved;
  }

  bool initialised_ = false;
  TPVBitmap picture_;
};

TEST_P(SaveThroughPlantedLink, AnotherUsersLinkInASharedStickyFolderIsNeverFollowed) {
  ScratchFolder plainFolder{"calmora-plain"};
  const std::string plainFile = plainFolder.File(Named("plain"));
  ASSERT_EQ(Save(plainFile), kSaved);
  const std::string plain = ReadFileBytes(plainFile);
  const std::string earlier(2345, 'e');
  PlantedLinks links(Named("picture"));
  for (const PlantedLinkCase& planted : PlantedLinkCases()) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(planted.What) + (existing ? ", to a file" : ", to no file yet"));
      links.Arrange(planted, existing ? earlier : "");
      const int result = Save(links.Saved(planted));
      if (planted.Refused) {
        EXPECT_EQ(result, kRefusedWithReason);
        EXPECT_TRUE(ReadFileBytes(links.Named()) == (existing ? earlier : ""));
        EXPECT_TRUE(links.LeftAsArranged(planted, existing));
      } else {
        EXPECT_EQ(result, kSaved);
        EXPECT_TRUE(ReadFileBytes(links.Named()) == plain);
        EXPECT_TRUE(links.LeftAsArranged(planted, true));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TwoFormats, SaveThroughPlantedLink, ::testing::Values("png", "bmp"),
                         [](const ::testing::TestParamInfo<const char*>& format) {
                           return std::string(format.param);
                         });

}  // namespace
}  // namespace calmora::test

// Saves that cannot put a new file beside the old one and rename it: a file the user may write
// in a folder closed to new names or, in a sticky folder, of another user, and a link that leads
// nowhere. In every format a save that a cap on file sizes stops part way changes nothing;
// without the cap it gives the bytes of a plain save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/unprivileged_child.h"

namespace calmora::test {
namespace {

namespace fs = std::filesystem;

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// The file with the clock's part blanked: PostScript and PDF files carry the second they were
// written in ("%%CreationDate: ..." up to the line's end, "/CreationDate (D:...)").
std::string WithoutCreationDate(std::string bytes) {
  const std::string key = "CreationDate";
  for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at)) {
    for (at += key.size(); at < bytes.size() && bytes[at] != '\n' && bytes[at] != ')'; ++at)
      bytes[at] = '#';
  }
  return bytes;
}

// Whole files compared without printing them: the sizes tell the story of a cut file.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (WithoutCreationDate(actual) == WithoutCreationDate(expected))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual.size() << " bytes, not the " << expected.size()
                                       << " expected";
}

// The formats that save a 240 x 180 true-colour picture, by extension.
const char* const kFormats[] = {"png", "jpg", "tif", "gif", "bmp", "ico", "pcx", "tga", "ppm",
                                "pgm", "pbm", "wbmp", "ps",  "pdf", "psd", "jp2", "j2k", "dcx"};

// Smaller than every one of those files, so that the cap stops each save part way.
constexpr rlim_t kCap = 1000;

enum SaveResult { kSaved = 0, kAborted = 1, kRaised = 2, kCapRefused = 3, kRefusedWithReason = 4 };

class SaveWithoutANewName : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    InitIOUnit();
    // Noise, so that no format compresses the picture below the cap.
    ASSERT_TRUE(picture_.Allocate(240, 180, pv24RGB));
    uint32_t seed = 91;
    for (int32_t y = 0; y < 180; ++y)
      for (int32_t x = 0; x < 240; ++x) {
        seed = seed * 1664525u + 1013904223u;
        picture_.SetPixel24(x, y, TPVRGB{static_cast<uint8_t>(seed >> 24),
                                         static_cast<uint8_t>(seed >> 16),
                                         static_cast<uint8_t>(seed >> 8)});
      }
    // The scratch folder reachable by the child; one folder open to anyone, one closed.
    ASSERT_EQ(chmod(scratch_.Path().c_str(), 0755), 0);
    for (const std::string& folder : {open_, closed_}) {
      fs::create_directory(folder);
      ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    }
    fs::create_directory(sticky_);
    ASSERT_EQ(chmod(sticky_.c_str(), 01777), 0);
    plain_ = PlainSave(scratch_.File(Named("plain")));
    ASSERT_GT(plain_.size(), kCap);
  }
  void TearDown() override {
    chmod(closed_.c_str(), 0755);
    FinalizeIOUnit();
  }

  std::string Named(const std::string& stem) const { return stem + "." + GetParam(); }

  // Saves the picture under that name in this process and answers the file's bytes.
  std::string PlainSave(const std::string& path) {
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture_);
    io.SaveToFile(Wide(path));
    EXPECT_FALSE(io.Aborting);
    return ReadFileBytes(path);
  }

  // Saves the picture under that name in a child that is not root, with its files capped at
  // `cap` bytes when that is not 0.
  int SaveInChild(const std::string& path, rlim_t cap) {
    return RunUnprivileged([&] {
      if (cap != 0 && !CapFileSize(cap)) return static_cast<int>(kCapRefused);
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&picture_);
      try {
        io.SaveToFile(Wide(path));
      } catch (const EFCreateError& error) {
        // The system's reason for a file the user may not write.
        const bool permission = std::string(error.what()).find(platform::SystemErrorText(EACCES)) !=
                                std::string::npos;
        return static_cast<int>(permission ? kRefusedWithReason : kRaised);
      } catch (...) {
        return static_cast<int>(kRaised);
      }
      return static_cast<int>(io.Aborting ? kAborted : kSaved);
    });
  }

  // A file of this process's user holding earlier_, of that mode.
  void PlaceEarlier(const std::string& path, mode_t mode) {
    ASSERT_TRUE(WriteFileBytes(path, earlier_));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  // Saves over `kept` (holding earlier_, mode 0666) in the child: a save the cap stops part
  // way keeps every byte, a whole one gives the bytes of a plain save, and the file keeps its
  // owner and mode.
  void ExpectSavedInPlace(const std::string& kept) {
    struct stat before {};
    ASSERT_EQ(stat(kept.c_str(), &before), 0);
    const int capped = SaveInChild(kept, kCap);
    EXPECT_TRUE(capped == kAborted || capped == kRaised) << capped;
    EXPECT_TRUE(SameBytes(ReadFileBytes(kept), earlier_));

    EXPECT_EQ(SaveInChild(kept, 0), kSaved);
    EXPECT_TRUE(SameBytes(ReadFileBytes(kept), plain_));
    struct stat after {};
    ASSERT_EQ(stat(kept.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
  }

  TPVBitmap picture_;
  const std::string earlier_ = std::string(4321, 'e');
  ScratchFolder scratch_{"calmora-no-new-name"};
  const std::string open_ = scratch_.File("open");
  const std::string closed_ = scratch_.File("closed");
  const std::string sticky_ = scratch_.File("sticky");  // root's, as /tmp
  std::string plain_;  // the bytes of a plain save of the picture in this format
};

TEST_P(SaveWithoutANewName, InAClosedFolderAFailedSaveKeepsEveryByte) {
  const std::string kept = closed_ + "/" + Named("kept");
  PlaceEarlier(kept, 0666);
  ASSERT_EQ(chmod(closed_.c_str(), 0555), 0);
  ExpectSavedInPlace(kept);
  EXPECT_EQ(EntriesOf(closed_), std::vector<std::string>{Named("kept")});
}

TEST_P(SaveWithoutANewName, ThroughALinkThatLeadsNowhereAFailedSaveMakesNoFile) {
  const std::string link = open_ + "/" + Named("picture");
  const std::string named = open_ + "/" + Named("named");
  fs::create_symlink(Named("named"), link);

  const int capped = SaveInChild(link, kCap);
  EXPECT_TRUE(capped == kAborted || capped == kRaised) << capped;
  EXPECT_FALSE(fs::exists(fs::symlink_status(named)));
  EXPECT_EQ(EntriesOf(open_), std::vector<std::string>{Named("picture")});

  EXPECT_EQ(SaveInChild(link, 0), kSaved);
  EXPECT_TRUE(SameBytes(ReadFileBytes(named), plain_));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link).string(), Named("named"));
  EXPECT_EQ(EntriesOf(open_), (std::vector<std::string>{Named("named"), Named("picture")}));
}

// In a sticky folder the system lets no file of the user take the name of another user's file,
// which the user may still write when it is open to all: the save goes into it in place. A file
// closed to the user is refused with the system's reason, as anywhere.
TEST_P(SaveWithoutANewName, InAStickyFolderAnotherUsersFileIsSavedInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to leave a file of another user";
  const std::string kept = sticky_ + "/" + Named("kept");
  PlaceEarlier(kept, 0666);
  ExpectSavedInPlace(kept);

  const std::string closed = sticky_ + "/" + Named("closed");
  PlaceEarlier(closed, 0644);
  EXPECT_EQ(SaveInChild(closed, 0), kRefusedWithReason);
  EXPECT_TRUE(SameBytes(ReadFileBytes(closed), earlier_));
  EXPECT_EQ(EntriesOf(sticky_), (std::vector<std::string>{Named("closed"), Named("kept")}));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, SaveWithoutANewName, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<const char*>& format) {
                           return std::string(format.param);
                         });

}  // namespace
}  // namespace calmora::test

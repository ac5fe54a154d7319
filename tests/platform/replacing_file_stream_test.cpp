// TReplacingFileStream: the target changes only on commit, in one rename, keeping its
// permissions; links, special files and the failures of creation behave as a created file's
// would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

namespace fs = std::filesystem;

int PermissionsOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

class ReplacingFileStreamTest : public ::testing::Test {
 protected:
  // Writes text through a replacing stream of the name, committed or not.
  static bool Save(const std::string& path, const std::string& text, bool commit) {
    TReplacingFileStream stream(path);
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    return !commit || stream.Commit();
  }

  test::ScratchFolder scratch_{"calmora-replace"};
  const std::string target_ = scratch_.File("picture.png");
};

TEST_F(ReplacingFileStreamTest, TheTargetChangesOnlyOnCommit) {
  ASSERT_TRUE(test::WriteFileBytes(target_, "old"));
  {
    TReplacingFileStream stream(target_);
    stream.WriteBuffer("new bytes", 9);
    EXPECT_EQ(test::ReadFileBytes(target_), "old");
    ASSERT_TRUE(stream.Commit());
    EXPECT_EQ(test::ReadFileBytes(target_), "new bytes");
  }
  EXPECT_EQ(scratch_.Entries(), std::vector<std::string>{"picture.png"});
  ASSERT_TRUE(Save(target_, "abandoned", false));
  EXPECT_EQ(test::ReadFileBytes(target_), "new bytes");
  EXPECT_EQ(scratch_.Entries(), std::vector<std::string>{"picture.png"});
}

TEST_F(ReplacingFileStreamTest, ANewNameAppearsOnlyOnCommitWithTheUsualPermissions) {
  ASSERT_TRUE(Save(target_, "abandoned", false));
  EXPECT_TRUE(scratch_.Entries().empty());
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_TRUE(Save(target_, "made", true));
  EXPECT_EQ(test::ReadFileBytes(target_), "made");
  EXPECT_EQ(PermissionsOf(target_), static_cast<int>(0666 & ~mask));
}

TEST_F(ReplacingFileStreamTest, TheReplacedFilesPermissionsAreKept) {
  for (const int permissions : {0600, 0640, 0604, 0666, 0700}) {
    SCOPED_TRACE(permissions);
    ASSERT_TRUE(test::WriteFileBytes(target_, "old"));
    ASSERT_EQ(::chmod(target_.c_str(), static_cast<mode_t>(permissions)), 0);
    ASSERT_TRUE(Save(target_, "new", true));
    EXPECT_EQ(PermissionsOf(target_), permissions);
    EXPECT_EQ(test::ReadFileBytes(target_), "new");
  }
}

TEST_F(ReplacingFileStreamTest, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
  const std::string real = scratch_.File("real.png");
  ASSERT_TRUE(test::WriteFileBytes(real, "old"));
  fs::create_symlink("real.png", target_);
  ASSERT_TRUE(Save(target_, "new", true));
  EXPECT_TRUE(fs::is_symlink(target_));
  EXPECT_EQ(test::ReadFileBytes(real), "new");
  // A link that leads nowhere makes the file it names, as an open would.
  const std::string dangling = scratch_.File("dangling.png");
  fs::create_symlink("made.png", dangling);
  ASSERT_TRUE(Save(dangling, "made", true));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(test::ReadFileBytes(scratch_.File("made.png")), "made");
}

TEST_F(ReplacingFileStreamTest, APipeIsWrittenThroughItsName) {
  const std::string pipe = scratch_.File("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  {
    TReplacingFileStream stream(pipe);
    EXPECT_TRUE(stream.Commit());
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(scratch_.Entries(), std::vector<std::string>{"pipe"});
}

TEST_F(ReplacingFileStreamTest, WhatCannotBeCreatedRaisesAndChangesNothing) {
  // A missing folder, a folder of that name.
  EXPECT_THROW(TReplacingFileStream(scratch_.File("missing/picture.png")), EFCreateError);
  fs::create_directory(scratch_.File("folder"));
  EXPECT_THROW(TReplacingFileStream(scratch_.File("folder")), EFCreateError);
  EXPECT_THROW(TReplacingFileStream(""), EFCreateError);
  // A file that may not be written is not replaced behind its permissions' back (root may
  // write anything).
  if (::geteuid() != 0) {
    ASSERT_TRUE(test::WriteFileBytes(target_, "read only"));
    ASSERT_EQ(::chmod(target_.c_str(), 0444), 0);
    EXPECT_THROW(TReplacingFileStream stream(target_), EFCreateError);
    EXPECT_EQ(test::ReadFileBytes(target_), "read only");
    EXPECT_EQ(PermissionsOf(target_), 0444);
  }
  for (const std::string& name : scratch_.Entries())
    EXPECT_TRUE(name == "folder" || name == "picture.png") << name;
}

// A folder closed to new names around a file open to writing: the file is still saved, in
// place (root may add names anywhere, so there is nothing to see then).
TEST_F(ReplacingFileStreamTest, AFileInAClosedFolderIsWrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may add names to any folder";
  ASSERT_TRUE(test::WriteFileBytes(target_, "old"));
  ASSERT_EQ(::chmod(scratch_.Path().c_str(), 0555), 0);
  const bool saved = Save(target_, "new", true);
  ASSERT_EQ(::chmod(scratch_.Path().c_str(), 0755), 0);
  EXPECT_TRUE(saved);
  EXPECT_EQ(test::ReadFileBytes(target_), "new");
  EXPECT_EQ(scratch_.Entries(), std::vector<std::string>{"picture.png"});
}

TEST_F(ReplacingFileStreamTest, TheMessageNamesTheTarget) {
  try {
    TReplacingFileStream stream(scratch_.File("missing/picture.png"));
    FAIL() << "no exception";
  } catch (const EFCreateError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("Cannot create file \"" + scratch_.File("missing/picture.png") + "\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace calmora

// TReplacingFileStream: the target changes only on commit, in one rename or, in a folder closed
// to new names, in place once its new length is secured, keeping its permissions; links,
// special files and the failures of creation behave as a created file's would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/unprivileged_child.h"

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
}

// A link that leads nowhere: the file it names appears, whole, only on commit, in the folder its
// text points into (relative texts count from the link's folder), through a chain of links too.
TEST_F(ReplacingFileStreamTest, ALinkThatLeadsNowhereMakesItsFileOnlyOnCommit) {
  fs::create_directory(scratch_.File("other"));
  const std::string named = scratch_.File("other/named.png");
  const std::string hop = scratch_.File("hop.png");
  fs::create_symlink("other/named.png", hop);
  for (const std::string& text : {std::string("other/named.png"), named, std::string("hop.png")}) {
    SCOPED_TRACE(text);
    fs::remove(target_);
    fs::create_symlink(text, target_);
    ASSERT_TRUE(Save(target_, "abandoned", false));
    EXPECT_FALSE(fs::exists(fs::symlink_status(named)));
    EXPECT_TRUE(test::EntriesOf(scratch_.File("other")).empty());
    ASSERT_TRUE(Save(target_, "made", true));
    EXPECT_EQ(test::ReadFileBytes(named), "made");
    EXPECT_TRUE(fs::is_symlink(target_));
    EXPECT_EQ(fs::read_symlink(target_).string(), text);
    EXPECT_EQ(test::EntriesOf(scratch_.File("other")),
              std::vector<std::string>{"named.png"});
    fs::remove(named);
  }
  EXPECT_EQ(scratch_.Entries(), (std::vector<std::string>{"hop.png", "other", "picture.png"}));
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

// A file open to writing in a folder closed to new names (to a user who is not root: root may
// add names anywhere) is rewritten in place, and only on a commit that secured its new length:
// a cap on file sizes that the new bytes pass refuses the commit, a cap that stops the writing
// stops the save, and the file keeps every byte.
class ClosedFolderTest : public ReplacingFileStreamTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(scratch_.Path().c_str(), 0755), 0);  // reachable by the child
    fs::create_directory(folder_);
  }
  void TearDown() override { ::chmod(folder_.c_str(), 0755); }

  // The file holding `old`, writable by anyone, in the folder closed to new names.
  void PlaceOld(const std::string& old) {
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    ASSERT_TRUE(test::WriteFileBytes(file_, old));
    ASSERT_EQ(::chmod(file_.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
  }

  const std::string folder_ = scratch_.File("closed");
  const std::string file_ = scratch_.File("closed/picture.png");
};

enum ChildResult { kCommitted = 0, kRefused = 1, kWriteFailed = 2 };

TEST_F(ClosedFolderTest, TheFileChangesOnlyOnACommitThatSecuredItsLength) {
  const std::string shorter(3000, 's'), longer(5000, 'l');
  struct Case {
    const char* What;
    const std::string& Old;
    const std::string& New;
    rlim_t CapBeforeWriting, CapBeforeCommit;  // 0: none
    bool Commit;
    ChildResult Expected;
  };
  const Case cases[] = {
      {"grows", shorter, longer, 0, 0, true, kCommitted},
      {"shrinks", longer, shorter, 0, 0, true, kCommitted},
      {"shrinks below the cap", longer, shorter, 0, 4000, true, kCommitted},
      {"not committed", shorter, longer, 0, 0, false, kCommitted},
      {"past the cap", shorter, longer, 0, 4000, true, kRefused},
      {"stopped while writing", longer, shorter, 1000, 0, true, kWriteFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    PlaceOld(c.Old);
    const int result = test::RunUnprivileged([&] {
      if (c.CapBeforeWriting != 0 && !test::CapFileSize(c.CapBeforeWriting)) return 99;
      TReplacingFileStream stream(file_);
      if (stream.Write(c.New.data(), static_cast<int32_t>(c.New.size())) !=
          static_cast<int32_t>(c.New.size()))
        return static_cast<int>(kWriteFailed);
      if (c.CapBeforeCommit != 0 && !test::CapFileSize(c.CapBeforeCommit)) return 99;
      return static_cast<int>(!c.Commit || stream.Commit() ? kCommitted : kRefused);
    });
    EXPECT_EQ(result, c.Expected);
    const bool replaced = c.Commit && c.Expected == kCommitted;
    const std::string now = test::ReadFileBytes(file_);
    EXPECT_TRUE(now == (replaced ? c.New : c.Old)) << now.size() << " bytes";
    EXPECT_EQ(PermissionsOf(file_), 0666);
    EXPECT_EQ(test::EntriesOf(folder_), std::vector<std::string>{"picture.png"});
  }
}

// A link that leads nowhere into a closed folder: its file cannot be made, and the attempt
// raises as creating it would, before anything is written.
TEST_F(ClosedFolderTest, ALinkThatLeadsNowhereIntoItRaises) {
  PlaceOld("");
  fs::create_symlink("closed/named.png", target_);
  const int result = test::RunUnprivileged([&] {
    try {
      TReplacingFileStream stream(target_);
      return 0;
    } catch (const EFCreateError&) {
      return 1;
    }
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(test::EntriesOf(folder_), std::vector<std::string>{"picture.png"});
  EXPECT_TRUE(fs::is_symlink(target_));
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

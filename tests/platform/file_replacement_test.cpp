// PlanReplacement and FileReplacement where a rename onto the file would be refused: in a sticky
// folder (as /tmp) another user's file that anyone may write is rewritten in place, keeping its
// owner, mode and every byte of a failed save; the plan's answer is checked against the kernel's.
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/replacement_plan.h"
#include "tests/support/planted_links.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/unprivileged_child.h"

namespace calmora::platform {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = test::kUnprivilegedId;

struct Owned {
  uid_t Owner = kRoot;
  mode_t Mode = 0;
};

Owned OwnerAndMode(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {static_cast<uid_t>(-1), 0};
  return {info.st_uid, info.st_mode & 07777};
}

class StickyFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only root can leave a file of another user in a folder: the child is nobody.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to two users";
    ASSERT_EQ(::chmod(scratch_.Path().c_str(), 0755), 0);  // reachable by the child
    fs::create_directory(folder_);
    ASSERT_EQ(::chmod(folder_.c_str(), 01777), 0);
  }

  // The file holding `bytes`, of that owner and mode.
  void Place(const std::string& bytes, uid_t owner, mode_t mode) {
    ASSERT_TRUE(test::WriteFileBytes(file_, bytes));
    ASSERT_EQ(::chown(file_.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(file_.c_str(), mode), 0);
  }

  test::ScratchFolder scratch_{"calmora-sticky"};
  const std::string folder_ = scratch_.File("sticky");
  const std::string file_ = scratch_.File("sticky/picture.txt");
};

// What the child found: the plan's way (or its refusal), and whether the kernel let a file of
// the child's own take the name by a rename.
int PlanAndRename(const std::string& file, const std::string& own) {
  const ReplacementPlan plan = PlanReplacement(file);
  if (plan.Target != file) return 90;
  const int planned = plan.Error == EACCES ? 3 : plan.Error != 0 ? 4 : static_cast<int>(plan.Way);
  if (!test::WriteFileBytes(own, "own")) return 91;
  const bool renamed = ::rename(own.c_str(), file.c_str()) == 0;
  const int renameError = errno;
  ::unlink(own.c_str());
  if (!renamed && renameError != EPERM && renameError != EACCES) return 92;
  return planned * 10 + (renamed ? 1 : 0);
}

TEST_F(StickyFolderTest, ARenameTheSystemWouldRefuseIsPlannedAsACopyInPlace) {
  constexpr int kRename = static_cast<int>(ReplacementWay::kRename) * 10;
  constexpr int kOverwrite = static_cast<int>(ReplacementWay::kOverwrite) * 10;
  constexpr int kRefused = 30;
  constexpr int kRenamed = 1;
  struct Case {
    const char* What;
    uid_t FileOwner;
    mode_t FileMode;
    uid_t FolderOwner;
    mode_t FolderMode;
    int Expected;
  };
  const Case cases[] = {
      {"root's file open to all", kRoot, 0666, kRoot, 01777, kOverwrite},
      {"the user's own file", kNobody, 0644, kRoot, 01777, kRename + kRenamed},
      {"in the user's own folder", kRoot, 0666, kNobody, 01777, kRename + kRenamed},
      {"root's file closed to others", kRoot, 0644, kRoot, 01777, kRefused},
      {"a folder that is not sticky", kRoot, 0666, kRoot, 0777, kRename + kRenamed},
  };
  const std::string own = scratch_.File("sticky/own.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_EQ(::chown(folder_.c_str(), c.FolderOwner, c.FolderOwner), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), c.FolderMode), 0);
    Place("old", c.FileOwner, c.FileMode);
    EXPECT_EQ(test::RunUnprivileged([&] { return PlanAndRename(file_, own); }), c.Expected);
  }
  // Root may rename over anyone's file there.
  ASSERT_EQ(::chown(folder_.c_str(), kRoot, kRoot), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 01777), 0);
  Place("old", kNobody, 0666);
  EXPECT_EQ(PlanAndRename(file_, own), kRename + kRenamed);
}

enum ChildResult {
  kCommitted = 0,
  kCreateRefused = 1,
  kCommitRefused = 2,
  kStagedBeside = 3,
  kStagedWithoutTheSuffix = 4,
  kNotWritten = 5,
  kStagingLeft = 6,
  kCapRefused = 7,
};

// Writes `bytes` through a replacement of `file` in the child, capped at `cap` bytes when that
// is not 0 (the cap is set once the bytes are staged, so that only the copy meets it), committed
// or not.
int ReplaceInChild(const std::string& file, const std::string& bytes, rlim_t cap, bool commit) {
  return test::RunUnprivileged([&] {
    std::string staging;
    int result = kCommitted;
    {
      FileReplacement replacement;
      std::string error;
      if (!replacement.Create(file, ".txt", error)) return static_cast<int>(kCreateRefused);
      staging = replacement.TemporaryPath();
      if (fs::path(staging).parent_path() == fs::path(file).parent_path())
        return static_cast<int>(kStagedBeside);
      if (fs::path(staging).extension() != ".txt") return static_cast<int>(kStagedWithoutTheSuffix);
      if (!test::WriteFileBytes(staging, bytes)) return static_cast<int>(kNotWritten);
      if (cap != 0 && !test::CapFileSize(cap)) return static_cast<int>(kCapRefused);
      if (commit && !replacement.Commit(error)) result = kCommitRefused;
    }
    return fs::exists(fs::symlink_status(staging)) ? static_cast<int>(kStagingLeft) : result;
  });
}

TEST_F(StickyFolderTest, AnotherUsersFileOpenToAllIsRewrittenInPlaceKeepingOwnerAndMode) {
  const std::string old(3000, 'o'), shorter(1000, 's'), longer(5000, 'l');
  struct Case {
    const char* What;
    const std::string& New;
    rlim_t Cap;
    bool Commit;
    ChildResult Expected;
  };
  const Case cases[] = {
      {"grows", longer, 0, true, kCommitted},
      {"shrinks", shorter, 0, true, kCommitted},
      {"not committed", longer, 0, false, kCommitted},
      {"past a cap on file sizes", longer, 4000, true, kCommitRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Place(old, kRoot, 0666);
    EXPECT_EQ(ReplaceInChild(file_, c.New, c.Cap, c.Commit), c.Expected);
    const bool replaced = c.Commit && c.Expected == kCommitted;
    const std::string now = test::ReadFileBytes(file_);
    EXPECT_TRUE(now == (replaced ? c.New : old)) << now.size() << " bytes";
    const Owned owned = OwnerAndMode(file_);
    EXPECT_EQ(owned.Owner, kRoot);
    EXPECT_EQ(owned.Mode, 0666u);
    EXPECT_EQ(test::EntriesOf(folder_), std::vector<std::string>{"picture.txt"});
  }
}

TEST_F(StickyFolderTest, AFileTheUserMayNotWriteIsRefusedWithTheSystemsReason) {
  Place("old", kRoot, 0644);
  const std::string expected = SystemErrorText(EACCES);
  const int result = test::RunUnprivileged([&] {
    FileReplacement replacement;
    std::string error;
    if (replacement.Create(file_, ".txt", error)) return 1;
    return error == expected ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(test::ReadFileBytes(file_), "old");
  EXPECT_EQ(test::EntriesOf(folder_), std::vector<std::string>{"picture.txt"});
}

TEST(FileReplacementTest, ALinkLoopIsRefusedWithTheSystemsReason) {
  test::ScratchFolder scratch{"calmora-replacement"};
  fs::create_symlink("b.txt", scratch.File("a.txt"));
  fs::create_symlink("a.txt", scratch.File("b.txt"));
  FileReplacement replacement;
  std::string error;
  EXPECT_FALSE(replacement.Create(scratch.File("a.txt"), ".txt", error));
  EXPECT_EQ(error, SystemErrorText(ELOOP));
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A link another user planted in a shared sticky folder may lead a save of root's to any file of
// root's; the kernel guards such links only where the machine's sysctl says so, and never when
// the chain is walked by hand. The plan refuses them wherever they stand on the way.
TEST(PlantedLinkTest, APlanNeverFollowsAnotherUsersLinkInASharedStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links to two users";
  test::PlantedLinks links("thesis.odt");
  for (const test::PlantedLinkCase& planted : test::PlantedLinkCases()) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(planted.What) + (existing ? ", to a file" : ", to no file yet"));
      links.Arrange(planted, existing ? "earlier" : "");
      const std::string saved = links.Saved(planted);
      const ReplacementPlan plan = PlanReplacement(saved);
      if (planted.Refused) {
        EXPECT_EQ(plan.Error, EACCES);
        FileReplacement replacement;
        std::string error;
        EXPECT_FALSE(replacement.Create(saved, ".odt", error));
        EXPECT_EQ(error, SystemErrorText(EACCES));
      } else {
        EXPECT_EQ(plan.Error, 0);
        EXPECT_EQ(fs::weakly_canonical(plan.Target), fs::weakly_canonical(links.Named()));
      }
      EXPECT_EQ(test::ReadFileBytes(links.Named()), existing ? "earlier" : "");
      EXPECT_TRUE(links.LeftAsArranged(planted, existing));
    }
  }
}

// Between the plan and the open in place, the name may be given to a link or to another file:
// the open refuses both, and what now stands under the name, or behind it, is left alone. A file
// is opened as a copy in place opens it, a pipe as a save straight through the name does.
TEST(PlannedTargetTest, AnOpenInPlaceReachesOnlyTheFileThePlanFound) {
  test::ScratchFolder scratch{"calmora-planned"};
  const std::string target = scratch.File("target");
  const std::string elsewhere = scratch.File("elsewhere");
  const std::string swapped = scratch.File("swapped");
  enum class Swap { kNone, kLink, kFile };
  struct Case {
    const char* What;
    bool Pipe;
    Swap Swapped;
    int Expected;  // errno, or 0 when opened
  };
  const Case cases[] = {
      {"a file left as planned", false, Swap::kNone, 0},
      {"a file swapped for a link", false, Swap::kLink, ELOOP},
      {"a file swapped for another file", false, Swap::kFile, EAGAIN},
      {"a pipe left as planned", true, Swap::kNone, 0},
      {"a pipe swapped for a link", true, Swap::kLink, ELOOP},
      {"a pipe swapped for another file", true, Swap::kFile, EAGAIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(target);
    ASSERT_TRUE(c.Pipe ? ::mkfifo(target.c_str(), 0666) == 0
                       : test::WriteFileBytes(target, "planned"));
    ASSERT_TRUE(test::WriteFileBytes(elsewhere, "elsewhere"));
    ReplacementPlan plan = PlanReplacement(target);
    ASSERT_EQ(plan.Error, 0);
    ASSERT_EQ(plan.Way, c.Pipe ? ReplacementWay::kThrough : ReplacementWay::kRename);
    if (c.Swapped == Swap::kLink) fs::create_symlink(elsewhere, swapped);
    if (c.Swapped == Swap::kFile) {
      ASSERT_TRUE(test::WriteFileBytes(swapped, "swapped"));
    }
    if (c.Swapped != Swap::kNone) {
      ASSERT_EQ(::rename(swapped.c_str(), target.c_str()), 0);
    }
    if (c.Pipe) {
      errno = 0;
      const int file = OpenPlannedTarget(plan);
      EXPECT_EQ(file < 0 ? errno : 0, c.Expected);
      if (file >= 0) ::close(file);
    } else {
      // As planned for a user who may not rename onto the file.
      plan.Way = ReplacementWay::kOverwrite;
      FileReplacement replacement;
      std::string error;
      EXPECT_EQ(replacement.Create(plan, ".txt", error), c.Expected == 0);
      EXPECT_EQ(error, c.Expected == 0 ? "" : SystemErrorText(c.Expected));
    }
    EXPECT_EQ(test::ReadFileBytes(elsewhere), "elsewhere");
    if (c.Swapped == Swap::kFile) {
      EXPECT_EQ(test::ReadFileBytes(target), "swapped");
    }
    if (c.Swapped == Swap::kLink) {
      EXPECT_TRUE(fs::is_symlink(target));
    }
    EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"elsewhere", "target"}));
  }
}

}  // namespace
}  // namespace calmora::platform

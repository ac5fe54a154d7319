// Both stabilising passes with the real ffmpeg on a tiny shaky clip: the output exists
// and is a readable video, also through a link that stands under its name (unless another user
// planted it in a shared sticky folder); a failure of the engine's own is reported with its
// message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/media_probe.h"
#include "app/stabilise_passes.h"
#include "tests/app/support/fake_engine.h"
#include "tests/app/support/test_clips.h"
#include "tests/support/outside_tool.h"
#include "tests/support/planted_links.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

namespace fs = std::filesystem;
using test::FakeEngine;

class CountingProgress : public StabiliseProgress {
 public:
  bool CancelRequested() override { return false; }
  void SetFileGauge(int position) override {
    FileGauge = position;
    ++Reports;
  }
  void SetOverallGauge(int position) override { OverallGauge = position; }
  void SetStatus(const std::string& text) override { Status = text; }
  int FileGauge = -1, OverallGauge = -1, Reports = 0;
  std::string Status;
};

class RealPassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CALMORA_REQUIRE_TOOL("ffmpeg");
    CALMORA_REQUIRE_TOOL("ffprobe");
    ASSERT_TRUE(engine_.LinkRealEngine());
    previousDirectory_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.Path());
    input_ = folder_.File("shaky clip.mp4");
    test::ClipOptions options;
    options.Audio = true;
    std::string log;
    ASSERT_TRUE(test::MakeShakyClip(input_, options, &log)) << log;
    std::string code, text;
    ASSERT_TRUE(ProbeMediaInfo(code, input_, info_, text)) << code;
    info_.filepath = input_;
    job_.Info = &info_;
    job_.Settings = {"5", "15", "6", "0.3", "10"};
    job_.OutputFolder = folder_.Path() + "/out";
    std::filesystem::create_directories(job_.OutputFolder);
  }
  void TearDown() override {
    if (!previousDirectory_.empty()) std::filesystem::current_path(previousDirectory_);
  }

  FakeEngine engine_;
  test::ScratchFolder folder_{"calmora-real-passes"};
  std::filesystem::path previousDirectory_;
  std::string input_;
  Tffinfo info_;
  StabiliseJob job_;
  CountingProgress progress_;
};

TEST_F(RealPassesTest, AShakyClipIsStabilisedIntoTheOutputFolder) {
  std::string error;
  ASSERT_TRUE(RunStabilisePasses(error, job_, progress_)) << error;
  const std::string output = job_.OutputFolder + "/shaky clip.mp4";
  test::ProbedVideo video;
  ASSERT_TRUE(test::ProbeWithFfprobe(output, &video));
  EXPECT_EQ(video.Width, 160);
  EXPECT_EQ(video.Height, 120);
  EXPECT_NEAR(video.Seconds, 2.0, 0.2);
  EXPECT_TRUE(std::filesystem::exists("client_calmora.trf"));
  EXPECT_GT(progress_.Reports, 0);
  EXPECT_GE(progress_.FileGauge, 50);
  EXPECT_EQ(progress_.Status.rfind("Process ", 0), 0u) << progress_.Status;
}

TEST_F(RealPassesTest, ConvertingWritesTheOtherContainer) {
  job_.ConvertFormat = true;
  job_.VideoFormat = "*.MKV";
  std::string error;
  ASSERT_TRUE(RunStabilisePasses(error, job_, progress_)) << error;
  EXPECT_TRUE(test::ProbeWithFfprobe(job_.OutputFolder + "/shaky clip.mkv"));
}

TEST_F(RealPassesTest, AnOutputFolderThatCannotBeWrittenFailsWithTheEnginesMessage) {
  // A folder path running through a plain file: the engine says "Not a directory",
  // which is none of the texts the passes look for, and exits with a failure.
  job_.OutputFolder = input_;
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
  EXPECT_TRUE(test::ProbeWithFfprobe(input_));  // the input is untouched
}

TEST_F(RealPassesTest, AMissingOutputFolderGivesNoSuchFile) {
  job_.OutputFolder = folder_.Path() + "/does/not/exist";
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "Cannot write \"" + job_.OutputFolder + "/shaky clip.mp4\": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(job_.OutputFolder));
}

// The output's name stands as a link into another folder, as a user keeps results elsewhere.
class LinkedOutputTest : public RealPassesTest {
 protected:
  void SetUp() override {
    RealPassesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(results_);
  }

  // The link, to the earlier result `earlier` or, when that is empty, to no file yet.
  void PlaceLink(const std::string& earlier) {
    fs::remove(link_);
    fs::remove(named_);
    fs::create_symlink(kLinkText, link_);
    if (!earlier.empty()) {
      ASSERT_TRUE(test::WriteFileBytes(named_, earlier));
    }
  }

  // The link is as it was, and the two folders hold nothing but it and the file it names.
  void ExpectLinkAndNothingElse(bool named) {
    std::error_code notALink;
    EXPECT_EQ(fs::read_symlink(link_, notALink).string(), kLinkText);
    EXPECT_EQ(test::EntriesOf(job_.OutputFolder), std::vector<std::string>{"shaky clip.mp4"});
    EXPECT_EQ(test::EntriesOf(results_),
              named ? std::vector<std::string>{"kept.mp4"} : std::vector<std::string>{});
  }

  static constexpr const char* kLinkText = "../results/kept.mp4";
  const std::string results_ = folder_.File("results");
  const std::string link_ = folder_.File("out/shaky clip.mp4");
  const std::string named_ = results_ + "/kept.mp4";
};

TEST_F(LinkedOutputTest, TheFileTheLinkNamesGetsTheWholeCopyAndTheLinkStays) {
  const int frames = test::DecodedFrameCount(input_);
  ASSERT_GT(frames, 0);
  for (const char* earlier : {"an earlier result", ""}) {
    SCOPED_TRACE(*earlier != '\0' ? "to an earlier result" : "to no file yet");
    PlaceLink(earlier);
    std::string error;
    ASSERT_TRUE(RunStabilisePasses(error, job_, progress_)) << error;
    EXPECT_EQ(test::DecodedFrameCount(named_), frames);
    ExpectLinkAndNothingElse(true);
  }
}

TEST_F(LinkedOutputTest, ADiskThatFillsDuringTheTransformFailsAndKeepsTheEarlierResult) {
  // A size limit ends the engine's writes as a full disk does (in blocks of 512 bytes).
  const std::string ffmpeg = test::ShellQuoted(test::ToolPath("ffmpeg"));
  engine_.OnEveryRun(test::FakeScript().Raw("exec " + ffmpeg + " \"$@\""));
  engine_.On(FakeEngine::Run::kTransform, test::FakeScript()
                                              .Raw("trap '' XFSZ; ulimit -f 20")
                                              .Raw("exec " + ffmpeg + " \"$@\""));
  const std::string earlier = test::ReadFileBytes(input_);
  for (const std::string& before : {earlier, std::string()}) {
    SCOPED_TRACE(before.empty() ? "to no file yet" : "to an earlier result");
    PlaceLink(before);
    std::string error;
    EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_TRUE(test::ReadFileBytes(named_) == before);
    ExpectLinkAndNothingElse(!before.empty());
  }
}

// An output name that is a link another user planted in a shared sticky folder is reported as
// not written, with the system's reason, and the file the link names keeps every byte of an
// earlier result; root's own links there, and another user's links in that user's own
// folders, are followed as above.
TEST_F(RealPassesTest, AnotherUsersLinkInASharedStickyFolderIsNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links to two users";
  const int frames = test::DecodedFrameCount(input_);
  ASSERT_GT(frames, 0);
  const std::string earlier = test::ReadFileBytes(input_);
  test::PlantedLinks links("shaky clip.mp4");
  for (const test::PlantedLinkCase& planted : test::PlantedLinkCases()) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(planted.What) + (existing ? ", to a result" : ", to no file yet"));
      links.Arrange(planted, existing ? earlier : "");
      job_.OutputFolder = links.Folder(planted);
      std::string error;
      const bool done = RunStabilisePasses(error, job_, progress_);
      if (planted.Refused) {
        EXPECT_FALSE(done);
        EXPECT_EQ(error, "Cannot write \"" + links.Saved(planted) + "\": Permission denied");
        EXPECT_TRUE(test::ReadFileBytes(links.Named()) == (existing ? earlier : ""));
        EXPECT_TRUE(links.LeftAsArranged(planted, existing));
      } else {
        EXPECT_TRUE(done) << error;
        EXPECT_EQ(test::DecodedFrameCount(links.Named()), frames);
        EXPECT_TRUE(links.LeftAsArranged(planted, true));
      }
    }
  }
}

}  // namespace
}  // namespace calmora

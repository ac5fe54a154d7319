// RunStabilisePasses against fake engines: command lines, gauges and status line, the
// engine's error texts, Cancel, failed transform passes and unreadable progress records.
#include "app/stabilise_passes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "app/pass_commands.h"
#include "tests/app/support/fake_engine.h"
#include "tests/support/process_state.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/own_process.h"

namespace calmora {
namespace {

using test::FakeEngine;
using test::FakeProgressRecord;
using test::FakeScript;

// Stands in for the progress window: it keeps every gauge position and status line in the order
// the runner sends them. Cancel can be fixed up front, follow the first status, or be set from
// OnStatus.
class RecordingProgress : public StabiliseProgress {
 public:
  // With CancelAfterStatus the runner sees no cancel until at least one status line has been
  // recorded, so the first report always gets through.
  bool CancelRequested() override { return Cancel || (CancelAfterStatus && !Statuses.empty()); }
  // Any position outside 0 to 100 fails the test at the moment it is sent, not only when the
  // vectors are compared afterwards.
  void SetFileGauge(int position) override {
    EXPECT_GE(position, 0);
    EXPECT_LE(position, 100);
    FileGauge.push_back(position);
  }
  void SetOverallGauge(int position) override {
    EXPECT_GE(position, 0);
    EXPECT_LE(position, 100);
    OverallGauge.push_back(position);
  }
  void SetStatus(const std::string& text) override {
    Statuses.push_back(text);
    // The callback runs after the text is pushed, so it can read Statuses.back() to tell an
    // Analyze line from a Process line.
    if (OnStatus) OnStatus();
  }

  // Read on every CancelRequested call, so setting it later, from OnStatus or a Qt timer, takes
  // effect at the runner's next check.
  bool Cancel = false;
  bool CancelAfterStatus = false;
  std::function<void()> OnStatus;
  // Every position the runner sends, in order, so tests can compare whole sequences as well as the
  // last value.
  std::vector<int> FileGauge, OverallGauge;
  std::vector<std::string> Statuses;
};

// The transform pass writes a file of its own beside `output`, with the output's
// extension, which takes the output's name once it is whole and is then gone.
void ExpectWrittenThrough(const std::string& written, const std::string& output) {
  namespace fs = std::filesystem;
  // The temporary file sits in the output's own folder, so it can take the output's name within
  // that folder.
  EXPECT_EQ(fs::path(written).parent_path(), fs::path(output).parent_path()) << written;
  // rfind with position 0 matches only at the start, so this checks that the name begins with
  // ".calmora-".
  EXPECT_EQ(fs::path(written).filename().string().rfind(".calmora-", 0), 0u) << written;
  EXPECT_EQ(fs::path(written).extension(), fs::path(output).extension()) << written;
  // The temporary name must be gone once the run returns, having taken the output's name.
  EXPECT_FALSE(fs::exists(written)) << written;
  EXPECT_TRUE(fs::exists(output)) << output;
}

class StabilisePassesTest : public ::testing::Test {
 protected:
  // Each test starts with a real input file, an empty "out" folder and a job filled in as the
  // window would fill it.
  StabilisePassesTest() : folder_("calmora_passes") {
    input_ = folder_.File("clip.avi");
    test::WriteFileBytes(input_, "input video");
    outputFolder_ = folder_.Path() + "/out";
    std::filesystem::create_directories(outputFolder_);
    info_.filepath = input_;
    // Two seconds is the divisor for every gauge: a record at 00:00:00.50 is a quarter of a pass.
    info_.duration = "00:00:02.00";
    // With video_bitrate set the transform gets "-b:v 291k". With it cleared the overall 374 is
    // used, and with both cleared there is no -b:v at all.
    info_.bitrate = "374";
    info_.video_bitrate = "291";
    job_.Info = &info_;
    // The first four values become shakiness, accuracy, stepsize and mincontrast of vidstabdetect,
    // in that order. The fifth becomes smoothing of vidstabtransform.
    job_.Settings = {"5", "15", "6", "0.3", "10"};
    job_.OutputFolder = outputFolder_;
    // Without ConvertFormat this is not applied: the output keeps the input's ".avi".
    job_.VideoFormat = "*.MP4";
    // The engine keeps its transform file in the current directory: make that ours.
    previousDirectory_ = std::filesystem::current_path();
    // The fixture's folder becomes the current directory, so a client_calmora.trf left by one test
    // stays in that test's scratch folder.
    std::filesystem::current_path(folder_.Path());
  }
  // Restored so that later tests and the scratch folder's removal do not run inside a folder that
  // is being deleted.
  ~StabilisePassesTest() override { std::filesystem::current_path(previousDirectory_); }

  // Pass output with the given times, a carriage return after each record, each record
  // in a read of its own.
  static FakeScript Records(std::initializer_list<const char*> times) {
    FakeScript script;
    // The banner comes before any record, so a runner that took it for an error or a progress
    // record would fail the tests below.
    script.Print("Press [q] to stop, [?] for help\n");
    // WaitUntilRead holds each record back until the runner has read what came before, so each
    // record arrives in a separate read.
    for (const char* time : times) script.WaitUntilRead().Print(FakeProgressRecord(time));
    return script;
  }

  // Scripted per pass with On or BehaveLikeWorkingEngine; tests read back the argument lists it
  // was run with through Calls and CallsWith.
  FakeEngine engine_;
  test::ScratchFolder folder_;
  std::filesystem::path previousDirectory_;
  std::string input_, outputFolder_;
  Tffinfo info_;
  StabiliseJob job_;
  RecordingProgress progress_;
};

TEST_F(StabilisePassesTest, AWorkingEngineRunsBothPassesWithBothGaugesMoving) {
  engine_.BehaveLikeWorkingEngine();
  // On success the runner leaves the error text untouched rather than clearing it.
  std::string error = "as passed";
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "as passed");
  // The analysis, the transform, and the probe that reads the written file back.
  ASSERT_EQ(engine_.CallCount(), 3);
  const auto calls = engine_.Calls();
  EXPECT_EQ(calls[0], (std::vector<std::string>{
                          "-i", input_, "-y", "-vf",
                          "vidstabdetect=shakiness=5:accuracy=15:stepsize=6:mincontrast=0.3:"
                          "result=client_calmora.trf",
                          "-f", "null", "-"}));
  // The temporary output name is chosen by the runner, so it is taken from the call itself and
  // checked by shape afterwards.
  const std::string written = calls[1].back();
  EXPECT_EQ(calls[1], (std::vector<std::string>{
                          "-i", input_, "-b:v", "291k", "-q:v", "0", "-c:a", "copy", "-y", "-vf",
                          "vidstabtransform=input=client_calmora.trf:smoothing=10,"
                          "unsharp=5:5:1.0:5:5:0.0",
                          written}));
  // The probe reads the temporary file before it takes the output's name, so a file that cannot be
  // read back never replaces anything.
  EXPECT_EQ(calls[2], (std::vector<std::string>{"-i", written}));
  ExpectWrittenThrough(written, outputFolder_ + "/clip.avi");
  EXPECT_EQ(test::ReadFileBytes(outputFolder_ + "/clip.avi"), "stabilised video");
  // Records at 0.5, 1, 1.5 and 2 s of 2 s in each pass: V = 25, 50, 75, 100.
  EXPECT_EQ(progress_.FileGauge, (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100}));
  EXPECT_EQ(progress_.OverallGauge, progress_.FileGauge);  // one file
  // One status per record: four records in the analysis and four in the transform.
  ASSERT_EQ(progress_.Statuses.size(), 8u);
  EXPECT_EQ(progress_.Statuses.front(), "Analyze 00:00:00.50 ......");
  EXPECT_EQ(progress_.Statuses[3], "Analyze 00:00:02.00 ......");
  EXPECT_EQ(progress_.Statuses.back(), "Process 00:00:02.00 ......");
}

// The overall gauge is fileGauge/FileCount plus FileIndex*100/FileCount, in integers. For file 2
// of 3 that is 12/3+66=70 at first and 100/3+66=99 at the end, so rounding stops it short of 100.
TEST_F(StabilisePassesTest, TheLastOfThreeFilesEndsTheOverallGaugeAt99) {
  engine_.BehaveLikeWorkingEngine();
  job_.FileIndex = 2;
  job_.FileCount = 3;
  std::string error;
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(progress_.FileGauge.back(), 100);
  EXPECT_EQ(progress_.OverallGauge.back(), 99);
  EXPECT_EQ(progress_.OverallGauge.front(), 12 / 3 + 200 / 3);
}

// The error text is cut between reads ("No su" and "ch file…"), so the runner must match across
// the join, not within each read. It reports the short form "No such file".
TEST_F(StabilisePassesTest, EngineErrorTextsEndTheCallEvenSplitOverTwoReads) {
  engine_.On(
      FakeEngine::Run::kAnalysis,
      FakeScript()
          .Print(input_ + ": No su")
          .WaitUntilRead()
          .Print("ch file or directory\n")
          .Exit(1));
  // This transform would succeed, so an empty vidstabtransform list shows it was the analysis
  // error alone that ended the run.
  engine_.On(FakeEngine::Run::kTransform, Records({"00:00:01.00"}).WriteOutput("x"));
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "No such file");
  EXPECT_TRUE(engine_.CallsWith("vidstabtransform").empty());
}

// Both texts are cut to their key phrase: the file and line after "Assertion failed" are dropped,
// and so is the "!" after "Conversion failed".
TEST_F(StabilisePassesTest, AssertionAndConversionFailuresAreReportedAsWritten) {
  engine_.On(FakeEngine::Run::kAnalysis,
             Records({"00:00:01.00"}).Print("Assertion failed at x.c:12\n"));
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "Assertion failed");

  // The engine works again, with only the transform replaced, so the second failure comes from the
  // transform pass.
  engine_.BehaveLikeWorkingEngine();
  engine_.On(FakeEngine::Run::kTransform,
             Records({"00:00:01.00"})
                 .Print("Error initializing output stream 0:0 -- \nConversion failed!\n")
                 .Exit(1));
  error.clear();
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "Conversion failed");
}

// Nothing is scripted for any pass, so the engine cannot start. The error is then the code "032",
// not an engine text.
TEST_F(StabilisePassesTest, AnEngineThatCannotStartGivesThePassCode) {
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "032");
}

// A cancel seen before any report ends the run at once: false, an empty error, no gauge moved and
// no transform started.
TEST_F(StabilisePassesTest, CancelBeforeTheFirstReportReturnsFalseWithNoText) {
  engine_.BehaveLikeWorkingEngine();
  progress_.Cancel = true;
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "");
  EXPECT_TRUE(engine_.CallsWith("vidstabtransform").empty());
  EXPECT_TRUE(progress_.FileGauge.empty());
}

// A cancel after the first report counts as the user stopping the run, not as a failure. The
// engine, asleep for a minute, must be stopped and the transform never started.
TEST_F(StabilisePassesTest, CancelAfterTheFirstReportStopsTheEngineAndReturnsTrue) {
  // The fake writes its own process id here, so the test can check that the stopped engine process
  // really ended.
  const std::string pidFile = folder_.File("analysis_pid");
  engine_.On(FakeEngine::Run::kAnalysis, FakeScript()
                                             .Raw("echo $$ > '" + pidFile + "'")
                                             .Print(FakeProgressRecord("00:00:00.50"))
                                             .Sleep(60));
  engine_.On(FakeEngine::Run::kTransform, Records({"00:00:01.00"}).WriteOutput("x"));
  progress_.CancelAfterStatus = true;
  std::string error;
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_));
  EXPECT_TRUE(test::ProcessInFileIsGone(pidFile));
  EXPECT_EQ(error, "");
  EXPECT_TRUE(engine_.CallsWith("vidstabtransform").empty());
  EXPECT_EQ(progress_.Statuses, (std::vector<std::string>{"Analyze 00:00:00.50 ......"}));
}

TEST_F(StabilisePassesTest, CancelArrivesThroughTheGuiWhileTheEngineWorks) {
  // Qt allows only one QCoreApplication per process, so this runs only when the test has a process
  // of its own.
  if (!test::InOwnProcess()) return;  // it makes an application object of its own
  int argc = 1;
  char name[] = "passes_test";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  engine_.On(FakeEngine::Run::kAnalysis, Records({"00:00:00.50"}).Sleep(60));
  // The Cancel click arrives as a GUI event once the first report is on screen; only the
  // events the runner pumps can deliver it.
  progress_.OnStatus = [this] { QTimer::singleShot(0, [this] { progress_.Cancel = true; }); };
  std::string error;
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_));
  EXPECT_TRUE(engine_.CallsWith("vidstabtransform").empty());
}

// Several lines follow the first record: a container complaint, the line that names the real
// failure, a blank line and a final record. The reported error is the last line that is not blank
// and not a record.
TEST_F(StabilisePassesTest, ATransformPassThatExitsWithAFailureFailsWithItsLastErrorLine) {
  engine_.BehaveLikeWorkingEngine();
  engine_.On(FakeEngine::Run::kTransform,
             Records({"00:00:00.50"})
                 .Print("[webm @ 0x55] Only VP8 or VP9 video is supported for WebM.\n")
                 .Print("/out/clip.webm: Not a directory\n\n")
                 .Print(FakeProgressRecord("00:00:00.90", true))
                 .Exit(1));
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "/out/clip.webm: Not a directory");
}

// Three ways a transform can end without a usable result: exit 0 with only a message, an empty
// output, and output data with a non-zero exit.
TEST_F(StabilisePassesTest, ATransformPassThatWritesNothingFails) {
  engine_.BehaveLikeWorkingEngine();
  engine_.On(FakeEngine::Run::kTransform,
             Records({"00:00:02.00"}).Print("encoder gave up\n").Exit(0));
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "encoder gave up");

  // An output file of zero bytes counts as no output.
  engine_.On(FakeEngine::Run::kTransform, FakeScript().WriteOutput("").Exit(0));
  error.clear();
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "No output file was written.");

  engine_.On(FakeEngine::Run::kTransform, FakeScript().WriteOutput("data").Exit(3));
  error.clear();
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "The engine stopped with exit status 3.");
}

// Each case leaves a motion file or none. In every case the transform must not run, and each
// failure gets its own text.
TEST_F(StabilisePassesTest, AnAnalysisThatFailsOrIsKilledStopsBeforeTheTransform) {
  // Each analysis leaves at most partial motion data; transforming with it would pass a
  // partly stabilised video for a result.
  struct Case {
    const char* Name;
    FakeScript Analysis;
    const char* Error;
  };
  // Writes a short motion file into the current directory, so these failures cannot be told apart
  // by a missing transform file alone.
  const std::string partialMotion = "printf 'VID.STAB 1' > client_calmora.trf";
  const Case cases[] = {
      {"exits with a failure",
       Records({"00:00:01.00"}).Raw(partialMotion).Print("too low contrast\n").Exit(1),
       "too low contrast"},
      {"exits with a failure and no message",
       FakeScript().Print(FakeProgressRecord("00:00:01.00")).Raw(partialMotion).Exit(2),
       "The engine stopped with exit status 2."},
      // The signal is named, not the unrelated line printed before the records.
      {"killed", Records({"00:00:01.00"}).Raw(partialMotion).WaitUntilRead().Raw("kill -KILL $$"),
       "The engine ended by signal 9"},
      {"terminated",
       Records({"00:00:01.00"}).Raw(partialMotion).WaitUntilRead().Raw("kill -TERM $$"),
       "The engine ended by signal 15"},
      {"leaves no transform file",
       FakeScript().Print(FakeProgressRecord("00:00:02.00", true)).Exit(0),
       "No transform file was written."},
  };
  engine_.BehaveLikeWorkingEngine();
  for (const Case& c : cases) {
    // Cleared so that each case's CallsWith check sees only that case's calls.
    engine_.ClearCalls();
    engine_.On(FakeEngine::Run::kAnalysis, c.Analysis);
    // A fresh recorder per case, so statuses from the case before cannot change CancelRequested.
    progress_ = RecordingProgress();
    std::string error;
    EXPECT_FALSE(RunStabilisePasses(error, job_, progress_)) << c.Name;
    EXPECT_EQ(error, c.Error) << c.Name;
    EXPECT_TRUE(engine_.CallsWith("vidstabtransform").empty()) << c.Name;
  }
}

// A motion file already in place before the analysis started must not pass as this analysis's
// result.
TEST_F(StabilisePassesTest, ATransformFileLeftByAnEarlierRunDoesNotCount) {
  engine_.BehaveLikeWorkingEngine();
  engine_.On(FakeEngine::Run::kAnalysis,
             FakeScript().Print(FakeProgressRecord("00:00:02.00", true)).Exit(0));
  ASSERT_TRUE(
      test::WriteFileBytes(folder_.File("client_calmora.trf"), "VID.STAB 1 of another run"));
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "No transform file was written.");
  EXPECT_TRUE(engine_.CallsWith("vidstabtransform").empty());
}

// The same probe script lets the next test pass, so the failure here comes from the lack of any
// progress record, and the error text is left as it was given.
TEST_F(StabilisePassesTest, NoReportInEitherPassGivesFalseWithTheTextAsPassed) {
  engine_.On(FakeEngine::Run::kAnalysis,
             FakeScript().Print("working\n").Raw("printf 'motion' > client_calmora.trf"));
  engine_.On(FakeEngine::Run::kTransform, FakeScript().Print("working\n").WriteOutput("video"));
  engine_.On(FakeEngine::Run::kProbe, FakeScript().Print(test::FakeProbeOutput("video")).Exit(1));
  std::string error = "as passed";
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "as passed");
}

// The first record has time=N/A, and the second lacks the fields a full record carries. Both are
// dropped, so 00:00:00.40 is never reported, and the third gives 1 s of 2 s: 50/2 = 25.
TEST_F(StabilisePassesTest, UnreadableRecordsAreSkippedWithoutStoppingTheRun) {
  engine_.On(FakeEngine::Run::kAnalysis,
             FakeScript()
                 .Print("frame=    0 fps=0.0 q=0.0 size=N/A time=N/A bitrate=N/A speed=N/A    \r")
                 .WaitUntilRead()
                 .Print("frame=   10 fps=0.0 q=0.0 size=N/A time=00:00:00.40 speed=1x    \r")
                 .WaitUntilRead()
                 .Print(FakeProgressRecord("00:00:01.00"))
                 .Raw("printf 'motion' > client_calmora.trf"));
  engine_.On(FakeEngine::Run::kTransform, Records({"00:00:02.00"}).WriteOutput("video"));
  engine_.On(FakeEngine::Run::kProbe, FakeScript().Print(test::FakeProbeOutput("video")).Exit(1));
  std::string error;
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(progress_.FileGauge, (std::vector<int>{25, 100}));
  EXPECT_EQ(progress_.Statuses,
            (std::vector<std::string>{"Analyze 00:00:01.00 ......", "Process 00:00:02.00 ......"}));
}

// With no usable duration no gauge moves, but all eight status lines still arrive.
TEST_F(StabilisePassesTest, AZeroOrUnreadableDurationMovesNoGauge) {
  engine_.BehaveLikeWorkingEngine();
  for (const char* duration : {"00:00:00.00", "garbage"}) {
    info_.duration = duration;
    progress_ = RecordingProgress();
    std::string error;
    EXPECT_TRUE(RunStabilisePasses(error, job_, progress_)) << duration;
    EXPECT_TRUE(progress_.FileGauge.empty()) << duration;
    EXPECT_TRUE(progress_.OverallGauge.empty()) << duration;
    EXPECT_EQ(progress_.Statuses.size(), 8u) << duration;
  }
}

// When the output folder is the input's folder, the output gets "NEW_" in front of its name so the
// input is never overwritten. The audio is still copied.
TEST_F(StabilisePassesTest, WritingIntoTheInputsFolderAddsNewAndKeepsTheInput) {
  engine_.BehaveLikeWorkingEngine();
  job_.OutputFolder = folder_.Path();
  std::string error;
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_));
  const auto transform = engine_.CallsWith("vidstabtransform");
  ASSERT_EQ(transform.size(), 1u);
  ExpectWrittenThrough(transform[0].back(), folder_.File("NEW_clip.avi"));
  EXPECT_NE(std::find(transform[0].begin(), transform[0].end(), "copy"), transform[0].end());
}

// "out/.." is a different spelling of the input's folder. The runner must compare the folders
// themselves, not their spellings, to add "NEW_".
TEST_F(StabilisePassesTest, TheSameFileUnderAnotherSpellingIsNeverOverwritten) {
  engine_.BehaveLikeWorkingEngine();
  job_.OutputFolder = folder_.Path() + "/out/..";  // names the input's folder
  std::string error;
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_));
  const auto transform = engine_.CallsWith("vidstabtransform");
  ASSERT_EQ(transform.size(), 1u);
  ExpectWrittenThrough(transform[0].back(), folder_.Path() + "/out/../NEW_clip.avi");
}

// Converting takes the format's extension, ".mkv", and re-encodes the audio with "-q:a 0" instead
// of "-c:a copy". With video_bitrate cleared, the overall 374 is used.
TEST_F(StabilisePassesTest, ConvertingChangesTheExtensionAndReencodesTheAudio) {
  engine_.BehaveLikeWorkingEngine();
  info_.video_bitrate.clear();
  job_.ConvertFormat = true;
  job_.VideoFormat = "*.MKV";
  std::string error;
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_));
  const auto transform = engine_.CallsWith("vidstabtransform");
  ASSERT_EQ(transform.size(), 1u);
  EXPECT_EQ(transform[0], (std::vector<std::string>{
                              "-i", input_, "-b:v", "374k", "-q:v", "0", "-q:a", "0", "-y", "-vf",
                              "vidstabtransform=input=client_calmora.trf:smoothing=10,"
                              "unsharp=5:5:1.0:5:5:0.0",
                              transform[0].back()}));
  ExpectWrittenThrough(transform[0].back(), outputFolder_ + "/clip.mkv");
}

TEST_F(StabilisePassesTest, NoBitRateProbedMeansNoBitRateOption) {
  engine_.BehaveLikeWorkingEngine();
  info_.video_bitrate.clear();
  info_.bitrate.clear();
  std::string error;
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_));
  const auto transform = engine_.CallsWith("vidstabtransform");
  ASSERT_EQ(transform.size(), 1u);
  EXPECT_EQ(std::find(transform[0].begin(), transform[0].end(), "-b:v"), transform[0].end());
}

// Each case writes half a video under the temporary name and then dies, fails, stops at an error
// text or is cancelled. Afterwards no file may stand under the output name.
TEST_F(StabilisePassesTest, AFailedOrStoppedTransformLeavesNoFileUnderTheOutputName) {
  const std::string output = outputFolder_ + "/clip.avi";
  struct Case {
    const char* Name;
    FakeScript Transform;
    bool CancelAfterStatus;
  };
  const Case cases[] = {
      {"killed",
       Records({"00:00:01.00"}).WriteOutput("half a video").WaitUntilRead().Raw("kill -KILL $$"),
       false},
      {"failing",
       Records({"00:00:01.00"})
           .WriteOutput("half a video")
           .Print("No space left on device\n")
           .Exit(1),
       false},
      {"stopping at an error text",
       Records({"00:00:01.00"}).WriteOutput("half a video").Print("Conversion failed!\n").Sleep(60),
       false},
      {"cancelled",
       FakeScript().WriteOutput("half a video").Print(FakeProgressRecord("00:00:01.00")).Sleep(60),
       true},
  };
  engine_.BehaveLikeWorkingEngine();
  for (const Case& c : cases) {
    engine_.On(FakeEngine::Run::kTransform, c.Transform);
    progress_ = RecordingProgress();
    // The analysis reports before the transform starts: Cancel waits for a transform record.
    progress_.OnStatus = [this, &c] {
      // Cancel is set only once a transform status (one starting with "Process") has been
      // recorded, so the analysis always completes first.
      if (c.CancelAfterStatus && progress_.Statuses.back().rfind("Process", 0) == 0)
        progress_.Cancel = true;
    };
    std::string error;
    // The return value differs between cases; what is checked is that no output file is left
    // behind.
    RunStabilisePasses(error, job_, progress_);
    EXPECT_EQ(engine_.CallsWith("vidstabtransform").size(), 1u) << c.Name;
    EXPECT_FALSE(std::filesystem::exists(output)) << c.Name;
    engine_.ClearCalls();
  }
}

// Even a cancel, which returns true, must leave a file already under the output name unchanged.
// The temporary file is removed, leaving only that one entry.
TEST_F(StabilisePassesTest, CancelInTheTransformKeepsAnEarlierResultByteForByte) {
  const std::string output = outputFolder_ + "/clip.avi";
  ASSERT_TRUE(test::WriteFileBytes(output, "an earlier result"));
  engine_.BehaveLikeWorkingEngine();
  // As the real engine does with -y: the file it writes is emptied first.
  engine_.On(FakeEngine::Run::kTransform, FakeScript()
                                              .WriteOutput("half a video")
                                              .Print(FakeProgressRecord("00:00:01.00"))
                                              .Sleep(60));
  progress_.OnStatus = [this] {
    if (progress_.Statuses.back().rfind("Process", 0) == 0) progress_.Cancel = true;
  };
  std::string error;
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(test::ReadFileBytes(output), "an earlier result");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outputFolder_),
                          std::filesystem::directory_iterator()),
            1);
}

// A failed transform removes only its own temporary file, never the earlier file under the output
// name.
TEST_F(StabilisePassesTest, AFileThatStoodUnderTheOutputNameIsNeverRemoved) {
  const std::string output = outputFolder_ + "/clip.avi";
  ASSERT_TRUE(test::WriteFileBytes(output, "an earlier result"));
  engine_.BehaveLikeWorkingEngine();
  engine_.On(FakeEngine::Run::kTransform,
             Records({"00:00:01.00"}).Print("No space left on device\n").Exit(1));
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "No space left on device");
  EXPECT_TRUE(std::filesystem::exists(output));
}

// What the engine prints when the disk fills or a size limit stops its writes: it still
// exits with 0, and names the file it was writing (the last argument).
FakeScript UnfinishedOutput(const char* cause) {
  // The empty for loop leaves the last argument, the file the engine writes, in $last. Both
  // messages then name it on stderr, and the exit status is still 0.
  return FakeScript()
      .Print(FakeProgressRecord("00:00:01.00"))
      .WriteOutput("the first half of a video")
      .Raw(std::string("for last; do :; done; printf 'Error writing trailer of %s: ") + cause +
           "\\nvideo:70kB audio:0kB\\nError closing file %s: " + cause +
           "\\n' \"$last\" \"$last\" >&2")
      .Exit(0);
}

// The engine's messages name the temporary file, yet the expected errors name the output path. The
// runner therefore reports the failure under the output's name.
TEST_F(StabilisePassesTest, AnOutputTheEngineCouldNotFinishIsAFailureAndLeavesNothing) {
  const std::string output = outputFolder_ + "/clip.avi";
  struct Case {
    const char* Name;
    FakeScript Transform;
    FakeScript Probe;
    std::string Error;
  };
  const std::string readsBack = test::FakeProbeOutput("video");
  const Case cases[] = {
      {"disk full", UnfinishedOutput("No space left on device"), FakeScript().Print(readsBack),
       "Error writing trailer of " + output + ": No space left on device"},
      {"size limit", UnfinishedOutput("File too large"), FakeScript().Print(readsBack),
       "Error writing trailer of " + output + ": File too large"},
      // No word of a failure, but what was written is no video.
      {"unreadable",
       Records({"00:00:02.00"}).WriteOutput("junk"),
       FakeScript().Print("moov atom not found\nInvalid data found when processing input\n").Exit(1),
       "The stabilised copy \"" + output + "\" cannot be read back."},
  };
  // Every case runs both with and without an earlier result under the output name. The earlier
  // result must survive, and nothing must be added.
  for (const bool earlierResult : {false, true}) {
    for (const Case& c : cases) {
      engine_.BehaveLikeWorkingEngine();
      if (earlierResult) {
        ASSERT_TRUE(test::WriteFileBytes(output, "an earlier result"));
      }
      engine_.On(FakeEngine::Run::kTransform, c.Transform);
      engine_.On(FakeEngine::Run::kProbe, c.Probe);
      progress_ = RecordingProgress();
      std::string error;
      EXPECT_FALSE(RunStabilisePasses(error, job_, progress_)) << c.Name;
      EXPECT_EQ(error, c.Error) << c.Name;
      if (earlierResult) {
        EXPECT_EQ(test::ReadFileBytes(output), "an earlier result") << c.Name;
      } else {
        EXPECT_FALSE(std::filesystem::exists(output)) << c.Name;
      }
      // Nothing of the pass is left in the output folder.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outputFolder_),
                              std::filesystem::directory_iterator()),
                earlierResult ? 1 : 0)
          << c.Name;
      // Cleared so the next case starts without a file under the output name.
      std::filesystem::remove(output);
    }
  }
}

// 250 letters plus ".avi" make 254 characters; "NEW_" makes 258, past the 255-byte name limit of
// common file systems.
TEST_F(StabilisePassesTest, ANameTooLongForTheOutputFailsNamingItAndLeavesNothing) {
  // Written into its own folder the input gets "NEW_" in front, past the longest name.
  input_ = folder_.File(std::string(250, 'v') + ".avi");
  ASSERT_TRUE(test::WriteFileBytes(input_, "input video"));
  info_.filepath = input_;
  job_.OutputFolder = folder_.Path();
  const std::string output = folder_.File("NEW_" + std::string(250, 'v') + ".avi");
  engine_.BehaveLikeWorkingEngine();
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "Cannot write \"" + output + "\": File name too long");
  // The input is unchanged, and no ".calmora-" temporary file is left beside it.
  EXPECT_EQ(test::ReadFileBytes(input_), "input video");
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
    EXPECT_NE(entry.path().filename().string().rfind(".calmora-", 0), 0u) << entry.path();
}

// The motion file exists, but the engine reports it could not finish writing it. That line becomes
// the error, and the transform does not run.
TEST_F(StabilisePassesTest, AnAnalysisThatCouldNotWriteItsMotionDataFails) {
  engine_.BehaveLikeWorkingEngine();
  engine_.On(FakeEngine::Run::kAnalysis,
             Records({"00:00:02.00"})
                 .Raw("printf 'VID.STAB 1' > client_calmora.trf")
                 .Print("client_calmora.trf: No space left on device\n"));
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "client_calmora.trf: No space left on device");
  EXPECT_TRUE(engine_.CallsWith("vidstabtransform").empty());
}

// Replacing the earlier result keeps its mode 0640, and the folder still holds only one entry.
TEST_F(StabilisePassesTest, ADoneTransformReplacesAnEarlierResultKeepingItsPermissions) {
  const std::string output = outputFolder_ + "/clip.avi";
  ASSERT_TRUE(test::WriteFileBytes(output, "an earlier result"));
  std::filesystem::permissions(output, std::filesystem::perms(0640));
  engine_.BehaveLikeWorkingEngine();
  std::string error;
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_)) << error;
  EXPECT_EQ(test::ReadFileBytes(output), "stabilised video");
  EXPECT_EQ(std::filesystem::status(output).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outputFolder_),
                          std::filesystem::directory_iterator()),
            1);
}

// Both paths contain error phrases ("No such file", "Conversion failed"). Reads are cut inside
// those names, so only text the engine itself prints may count as an error.
TEST_F(StabilisePassesTest, FileNamesThatReadLikeErrorTextsAreNotTheEnginesWords) {
  // The engine echoes both paths; reads may cut them anywhere, here inside each name.
  input_ = folder_.File("No such file.avi");
  ASSERT_TRUE(test::WriteFileBytes(input_, "input video"));
  info_.filepath = input_;
  job_.OutputFolder = folder_.Path() + "/Conversion failed";
  std::filesystem::create_directories(job_.OutputFolder);
  const std::string output = job_.OutputFolder + "/No such file.avi";
  const std::string inputEcho = "Input #0, avi, from '" + input_ + "':\n";
  const std::string outputEcho = "Output #0, avi, to '" + output + "':\n";
  // The cut falls after "su", as in the split error text of the first error test. The phrase can
  // then only be matched by joining reads.
  const std::size_t inputCut = inputEcho.find("such") + 2;
  // The first "failed" is in the folder name, so the cut falls inside "Conversion fai|led".
  const std::size_t outputCut = outputEcho.find("failed") + 3;
  engine_.BehaveLikeWorkingEngine();
  engine_.On(FakeEngine::Run::kAnalysis, FakeScript()
                                             .Print(inputEcho.substr(0, inputCut))
                                             .WaitUntilRead()
                                             .Print(inputEcho.substr(inputCut))
                                             .Raw("printf 'motion' > client_calmora.trf")
                                             .WaitUntilRead()
                                             .Print(FakeProgressRecord("00:00:02.00", true)));
  engine_.On(FakeEngine::Run::kTransform, FakeScript()
                                              .Print(inputEcho)
                                              .Print(outputEcho.substr(0, outputCut))
                                              .WaitUntilRead()
                                              .Print(outputEcho.substr(outputCut))
                                              .WriteOutput("video")
                                              .WaitUntilRead()
                                              .Print(FakeProgressRecord("00:00:02.00", true)));
  std::string error;
  EXPECT_TRUE(RunStabilisePasses(error, job_, progress_)) << error;
  EXPECT_EQ(error, "");
  EXPECT_TRUE(std::filesystem::exists(output));
}

// The path itself contains "No such file", yet the real error that follows it is still found and
// cut to "No such file".
TEST_F(StabilisePassesTest, AnErrorAboutAnEchoedFileIsStillFound) {
  input_ = folder_.File("No such file.avi");
  info_.filepath = input_;
  engine_.On(FakeEngine::Run::kAnalysis,
             FakeScript().Print(input_ + ": No such file or directory\n").Exit(1));
  std::string error;
  EXPECT_FALSE(RunStabilisePasses(error, job_, progress_));
  EXPECT_EQ(error, "No such file");
}

}  // namespace
}  // namespace calmora

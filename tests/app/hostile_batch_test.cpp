// Hostile batches through the real windows and the real engine, as a new user or a damaged
// machine would run them: outputs that collide, an engine that dies or is killed in a
// pass, audio without video, list entries that are no files, Cancel while a probe hangs,
// a hand-edited settings file, a file named like an engine error, and a front end that is
// killed while its engine works. Whatever happens, no listed file changes, no engine is
// left running, and success is reported only for a batch that succeeded.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "app/main_block.h"
#include "app/settings_file.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "platform/message_pump.h"
#include "platform/process.h"
#include "tests/app/support/fake_engine.h"
#include "tests/app/support/settings_file_lock.h"
#include "tests/app/support/test_clips.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_state.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

namespace fs = std::filesystem;
using test::FakeEngine;
using test::FakeScript;
using Clock = std::chrono::steady_clock;

constexpr const char* kDone = "The process completed successfully!";
constexpr const char* kChooseAgain =
    " Please choose another output folder or remove one of these files from the list.";
// Set in the environment of the front end that NoEngineOutlivesAKilledFrontEnd kills.
constexpr const char* kToBeKilled = "CALMORA_FRONT_END_TO_BE_KILLED";

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The front end with the real engine behind a wrapper that records each call, a folder
// for inputs and one for outputs, and the dialogs answered by the test.
class HostileBatch : public ::testing::Test {
 public:
  void SetUp() override {
    CALMORA_REQUIRE_TOOL("ffmpeg");
    CALMORA_REQUIRE_TOOL("ffprobe");
    PreviousDir = fs::current_path();
    fs::create_directories(Inputs);
    fs::create_directories(Outputs);
    Engine.OnEveryRun(RealEngine(""));
    Windows = CreateFrontEndWindows();
    Main = Windows.Main.get();
    Progress = Windows.Progress.get();
    platform::SetOpenFilesHook(
        [this](const platform::OpenFilesRequest&, std::vector<std::string>& files) {
          files = ChosenFiles;
          return true;
        });
    platform::SetFolderHook([this](const platform::FolderRequest&, std::string& folder) {
      folder = OutputFolder;
      return true;
    });
    OutputFolder = Outputs;
  }
  void TearDown() override {
    platform::SetOpenFilesHook(nullptr);
    platform::SetFolderHook(nullptr);
    if (!PreviousDir.empty()) fs::current_path(PreviousDir);
    if (SettingsLock) fs::remove(SettingsFile::DefaultPath());
  }

  // The real engine, given `options` before its own arguments; with a `pidFile` it
  // writes its process id there first.
  static FakeScript RealEngine(const std::string& options, const std::string& pidFile = "") {
    FakeScript script;
    if (!pidFile.empty()) script.Raw("echo $$ > " + test::ShellQuoted(pidFile));
    return script.Raw("exec " + test::ShellQuoted(test::ToolPath("ffmpeg")) + " " + options +
                      " \"$@\"");
  }
  // A run of `run` that never ends by itself: the real engine at the clip's own pace,
  // looping the input, its process id in `pidFile`.
  void EndlessRealEngine(FakeEngine::Run run, const std::string& pidFile) {
    Engine.On(run, RealEngine("-re -stream_loop -1", pidFile));
  }

  // A shaky clip at `relative` below the inputs folder.
  std::string Clip(const std::string& relative, unsigned seed = 7) {
    const std::string path = Inputs + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    test::ClipOptions options;
    options.Seed = seed;
    std::string log;
    EXPECT_TRUE(test::MakeShakyClip(path, options, &log)) << log;
    return path;
  }
  // Two seconds of a tone and no picture, in a video container.
  std::string AudioOnly(const std::string& relative) {
    const std::string path = Inputs + "/" + relative;
    const test::ToolResult ffmpeg =
        test::RunTool("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440 -t 2 -c:a aac " +
                      test::ShellQuoted(path));
    EXPECT_EQ(ffmpeg.Status, 0) << ffmpeg.Output;
    return path;
  }

  // Adds files as the open dialog does.
  void List(const std::vector<std::string>& files) {
    ChosenFiles = files;
    Main->btn_addClick();
  }
  // Drops files on the list.
  void Drop(const std::vector<std::string>& paths) {
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    QMimeData data;
    data.setUrls(urls);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Main->ListView1->viewport(), &drop);
  }

  // Runs `action` once, at the first moment `ready` holds while the batch handles events.
  void OnceWhen(std::function<bool()> ready, std::function<void()> action) {
    Watch.setInterval(1);
    QObject::connect(&Watch, &QTimer::timeout, [this, ready, action] {
      if (!ready()) return;
      Watch.stop();
      action();
    });
    Watch.start();
  }
  bool StatusStartsWith(const char* prefix) const {
    return Progress->Label1->text().startsWith(QLatin1String(prefix));
  }
  // Lists a clip whose `run` never ends by itself and sends `signalNumber` to that
  // engine once the status line starts with `prefix`.
  void SignalEndlessEngine(FakeEngine::Run run, const char* prefix, int signalNumber) {
    List({Clip("clip.mp4")});
    const std::string pidFile = Dir.File("engine_pid");
    EndlessRealEngine(run, pidFile);
    const auto engineAtWork = [this, prefix, pidFile] {
      return StatusStartsWith(prefix) && test::ProcessIdInFile(pidFile) > 0;
    };
    OnceWhen(engineAtWork, [pidFile, signalNumber] {
      ::kill(static_cast<pid_t>(test::ProcessIdInFile(pidFile)), signalNumber);
    });
  }

  // Lists a clip whose transform never ends by itself and presses Cancel once it is at work.
  void CancelInTheTransform() {
    List({Clip("clip.mp4")});
    const std::string pidFile = Dir.File("engine_pid");
    EndlessRealEngine(FakeEngine::Run::kTransform, pidFile);
    OnceWhen([this, pidFile] {
               return StatusStartsWith("Process 0") && test::ProcessIdInFile(pidFile) > 0;
             },
             [this] { Progress->Button1->click(); });
    ExpectedMessages = {};
  }

  // Starts the batch with the start button; the call returns when the batch has ended.
  void Start() {
    Main->btn_fixClick();
    BatchEnded = Clock::now();
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return !Main->Timer_endmsg->isActive(); }));
    QCoreApplication::processEvents();
  }

  // The settings file beside the program, written for this test and removed after it.
  void WriteSettings(const std::string& text) {
    SettingsLock.emplace();
    ASSERT_TRUE(test::WriteFileBytes(SettingsFile::DefaultPath(), text));
  }

  FakeEngine Engine;
  test::ScratchFolder Dir;
  std::string Inputs = Dir.File("in");
  std::string Outputs = Dir.File("out");
  FrontEndWindows Windows;
  Tmain* Main = nullptr;
  Tprogress* Progress = nullptr;
  platform::MessageBoxLog Log;
  std::vector<std::string> ChosenFiles;
  std::string OutputFolder;
  std::vector<std::string> ExpectedMessages{kDone};
  Clock::time_point CancelledAt;
  Clock::time_point BatchEnded;
  QTimer Watch;
  std::optional<test::SettingsFileLock> SettingsLock;
  fs::path PreviousDir;
};

// One hostile batch: `Arrange` lists the files, sets up the engine and the output folder
// and says which messages the batch shows; `Check` looks at what else must hold.
struct HostileCase {
  const char* Name;
  std::function<void(HostileBatch&)> Arrange;
  std::function<void(HostileBatch&)> Check;
};

// The check of a batch stopped before its transform pass.
void NothingTransformed(HostileBatch& t) {
  EXPECT_TRUE(t.Engine.CallsWith("vidstabtransform=").empty());
  EXPECT_TRUE(fs::is_empty(t.Outputs));
}

const HostileCase kHostileCases[] = {
    {"AnOutputWouldReplaceAnotherListedInput",
     [](HostileBatch& t) {
       const std::string a = t.Clip("a/clip.mp4");
       const std::string b = t.Clip("b/clip.mp4", 2);
       t.List({a, b});
       t.OutputFolder = t.Inputs + "/b";
       t.ExpectedMessages = {"The output of \"" + a + "\" would replace the listed file \"" + b +
                             "\"." + kChooseAgain};
     },
     [](HostileBatch& t) { EXPECT_EQ(t.Engine.CallCount(), 0); }},

    {"TwoInputsOfOneNameIntoOneFolder",
     [](HostileBatch& t) {
       const std::string a = t.Clip("a/clip.mp4");
       const std::string b = t.Clip("b/clip.mp4", 2);
       // An earlier result under that name, not in the list: a batch would overwrite it.
       ASSERT_TRUE(test::WriteFileBytes(t.Outputs + "/clip.mp4", "an earlier result"));
       t.List({a, b});
       t.ExpectedMessages = {"\"" + a + "\" and \"" + b + "\" would both be written to \"" +
                             t.Outputs + "/clip.mp4\"." + kChooseAgain};
     },
     [](HostileBatch& t) {
       EXPECT_EQ(t.Engine.CallCount(), 0);
       EXPECT_TRUE(test::ReadFileBytes(t.Outputs + "/clip.mp4") == "an earlier result");
     }},

    {"TwoNamesConvertedToOne",
     [](HostileBatch& t) {
       const std::string avi = t.Clip("clip.avi");
       const std::string mp4 = t.Clip("clip.mp4", 2);
       t.List({avi, mp4});
       t.Main->cbk_videoformatconverting->setChecked(true);
       t.Main->cb_videoformat->setCurrentText(QStringLiteral("*.MP4"));
       t.ExpectedMessages = {"\"" + avi + "\" and \"" + mp4 + "\" would both be written to \"" +
                             t.Outputs + "/clip.mp4\"." + kChooseAgain};
     },
     [](HostileBatch& t) {
       EXPECT_EQ(t.Engine.CallCount(), 0);
       EXPECT_TRUE(fs::is_empty(t.Outputs));
     }},

    {"AnalysisDiesMidPass",
     [](HostileBatch& t) {
       t.List({t.Clip("clip.mp4")});
       t.Engine.On(FakeEngine::Run::kAnalysis,
                   FakeScript()
                       .Print(test::FakeProgressRecord("00:00:00.50"))
                       .Raw("printf 'VID.STAB 1\\n' > client_calmora.trf")
                       .WaitUntilRead()
                       .Raw("kill -KILL $$"));
       t.ExpectedMessages = {"Process error! The engine ended by signal 9"};
     },
     NothingTransformed},

    {"RealAnalysisKilledByItsPid",
     [](HostileBatch& t) {
       t.SignalEndlessEngine(FakeEngine::Run::kAnalysis, "Analyze", SIGKILL);
       t.ExpectedMessages = {"Process error! The engine ended by signal 9"};
     },
     NothingTransformed},

    {"RealAnalysisTerminatedByItsPid",
     [](HostileBatch& t) {
       t.SignalEndlessEngine(FakeEngine::Run::kAnalysis, "Analyze", SIGTERM);
       // The engine stops in order on SIGTERM and says so.
       t.ExpectedMessages = {"Process error! Exiting normally, received signal 15."};
     },
     NothingTransformed},

    {"AudioWithoutVideo",
     [](HostileBatch& t) {
       t.List({t.AudioOnly("tone.mp4")});
       t.ExpectedMessages = {"File load error! No video stream!"};
     },
     [](HostileBatch& t) {
       EXPECT_EQ(t.Engine.CallCount(), 2);  // the probe and its second attempt
       EXPECT_TRUE(fs::is_empty(t.Outputs));
     }},

    {"RealTransformKilledByItsPid",
     [](HostileBatch& t) {
       // "Process ......" stands there before any record; a record brings the time.
       t.SignalEndlessEngine(FakeEngine::Run::kTransform, "Process 0", SIGKILL);
       t.ExpectedMessages = {"Process error! The engine ended by signal 9"};
     },
     [](HostileBatch& t) {
       EXPECT_EQ(t.Engine.CallsWith("vidstabtransform=").size(), 1u);
       EXPECT_FALSE(fs::exists(t.Outputs + "/clip.mp4"));
     }},

    {"OutputDiskFullDuringTheTransform",
     [](HostileBatch& t) {
       t.List({t.Clip("first.mp4"), t.Clip("second.mp4", 2)});
       // A size limit ends the engine's writes as a full disk does: it says so, and exits
       // with 0 all the same. The limit is in blocks of 512 bytes.
       t.Engine.On(FakeEngine::Run::kTransform,
                   FakeScript().Raw("trap '' XFSZ; ulimit -f 20").Raw(
                       "exec " + test::ShellQuoted(test::ToolPath("ffmpeg")) + " \"$@\""));
       t.ExpectedMessages = {"Process error! Error writing trailer of " + t.Outputs +
                             "/first.mp4: File too large"};
     },
     [](HostileBatch& t) {
       EXPECT_EQ(t.Engine.CallsWith("vidstabtransform=").size(), 1u);
       EXPECT_TRUE(fs::is_empty(t.Outputs));
     }},

    {"CancelInTheTransformOverAnEarlierResult",
     [](HostileBatch& t) {
       ASSERT_TRUE(test::WriteFileBytes(t.Outputs + "/clip.mp4", "an earlier result"));
       t.CancelInTheTransform();
     },
     [](HostileBatch& t) {
       EXPECT_TRUE(test::ProcessInFileIsGone(t.Dir.File("engine_pid")));
       EXPECT_TRUE(test::ReadFileBytes(t.Outputs + "/clip.mp4") == "an earlier result");
       EXPECT_EQ(std::distance(fs::directory_iterator(t.Outputs), fs::directory_iterator()), 1);
     }},

    {"CancelInTheTransformUnderAFreeName",
     [](HostileBatch& t) {
       t.CancelInTheTransform();
     },
     [](HostileBatch& t) { EXPECT_TRUE(fs::is_empty(t.Outputs)); }},

    {"EntriesThatAreNoFilesNeverEnterTheList",
     [](HostileBatch& t) {
       const std::string odd = t.Inputs + "/odd";
       fs::create_directories(odd + "/x.mp4");
       ASSERT_EQ(::mkfifo((odd + "/pipe.mp4").c_str(), 0644), 0);
       const std::string refusal = "Cannot open file \"" + odd + "/pipe.mp4\". Not a regular file";
       t.List({odd + "/pipe.mp4"});
       t.Drop({odd + "/x.mp4", odd + "/pipe.mp4"});
       t.OutputFolder = odd;
       t.Main->btn_openfolderClick();
       EXPECT_EQ(t.Main->RowCount(), 0);
       t.ExpectedMessages = {refusal, refusal, "Please add files at first!"};
     },
     [](HostileBatch& t) { EXPECT_EQ(t.Engine.CallCount(), 0); }},

    {"CancelWhileAProbeHangs",
     [](HostileBatch& t) {
       t.List({t.Clip("clip.mp4")});
       const std::string pidFile = t.Dir.File("probe_pid");
       // As on a named pipe that nobody writes: the probe waits for ever.
       t.Engine.On(FakeEngine::Run::kProbe, FakeScript()
                                                .Raw("echo $$ > " + test::ShellQuoted(pidFile))
                                                .WaitForFile(t.Dir.File("never")));
       t.OnceWhen([pidFile] { return test::ProcessIdInFile(pidFile) > 0; },
                  [&t] {
                    t.CancelledAt = Clock::now();
                    t.Progress->Button1->click();
                  });
       t.ExpectedMessages = {};
     },
     [](HostileBatch& t) {
       EXPECT_TRUE(test::ProcessInFileIsGone(t.Dir.File("probe_pid")));
       EXPECT_LT(std::chrono::duration<double>(t.BatchEnded - t.CancelledAt).count(), 1.0);
       EXPECT_EQ(t.Engine.CallCount(), 1);
     }},

    {"CommentsAndOptionsInTheSettingsFile",
     [](HostileBatch& t) {
       t.WriteSettings("[options]\nshakiness=7 ; steadier\naccuracy=15 -an\nsmoothing=-an\n");
       t.Main->show();  // reads the settings file
       t.List({t.Clip("clip.mp4")});
     },
     [](HostileBatch& t) {
       const auto analysis = t.Engine.CallsWith("vidstabdetect=");
       ASSERT_EQ(analysis.size(), 1u);
       EXPECT_EQ(analysis[0][4],
                 "vidstabdetect=shakiness=5:accuracy=15:stepsize=6:mincontrast=0.3:"
                 "result=client_calmora.trf");
       const auto transform = t.Engine.CallsWith("vidstabtransform=");
       ASSERT_EQ(transform.size(), 1u);
       EXPECT_EQ(transform[0][transform[0].size() - 2],
                 "vidstabtransform=input=client_calmora.trf:smoothing=10,unsharp=5:5:1.0:5:5:0.0");
       EXPECT_TRUE(test::ProbeWithFfprobe(t.Outputs + "/clip.mp4"));
       t.Main->hide();
     }},

    {"AnAccuracyOutsideItsRangeInTheSettingsFile",
     [](HostileBatch& t) {
       t.WriteSettings("[options]\naccuracy=99\nshakiness=11\n");
       t.Main->show();  // reads the settings file
       t.List({t.Clip("clip.mp4")});
     },
     [](HostileBatch& t) {
       const auto analysis = t.Engine.CallsWith("vidstabdetect=");
       ASSERT_EQ(analysis.size(), 1u);
       EXPECT_EQ(analysis[0][4],
                 "vidstabdetect=shakiness=5:accuracy=15:stepsize=6:mincontrast=0.3:"
                 "result=client_calmora.trf");
       EXPECT_TRUE(test::ProbeWithFfprobe(t.Outputs + "/clip.mp4"));
       t.Main->hide();
     }},

    {"AGoodClipReplacesAnEarlierResult",
     [](HostileBatch& t) {
       ASSERT_TRUE(test::WriteFileBytes(t.Outputs + "/clip.mp4", "an earlier result"));
       t.List({t.Clip("clip.mp4")});
     },
     [](HostileBatch& t) {
       EXPECT_TRUE(test::ProbeWithFfprobe(t.Outputs + "/clip.mp4"));
       EXPECT_EQ(std::distance(fs::directory_iterator(t.Outputs), fs::directory_iterator()), 1);
     }},

    {"AFileNamedLikeAnEngineError",
     [](HostileBatch& t) { t.List({t.Clip("Conversion failed/No such file.mp4")}); },
     [](HostileBatch& t) { EXPECT_TRUE(test::ProbeWithFfprobe(t.Outputs + "/No such file.mp4")); }},
};

class HostileBatchTest : public HostileBatch, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileBatchTest, LosesNothingLeavesNoEngineAndReportsTheTruth) {
  const HostileCase& hostile = GetParam();
  hostile.Arrange(*this);
  std::map<std::string, std::string> listed;
  for (int row = 0; row < Main->RowCount(); ++row) {
    const std::string path = Main->RowCaption(row);
    if (IsRegularFile(path)) listed[path] = test::ReadFileBytes(path);
  }
  Start();
  EXPECT_EQ(Log.Texts(), ExpectedMessages);
  for (const auto& [path, bytes] : listed)
    EXPECT_TRUE(test::ReadFileBytes(path) == bytes) << path << " changed";
  EXPECT_EQ(test::ChildProcessCount(), 0);
  EXPECT_FALSE(Progress->isVisible());
  hostile.Check(*this);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileBatchTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& caseInfo) {
                           return std::string(caseInfo.param.Name);
                         });

// The front end that the next test kills: a batch whose analysis never ends by itself.
// It reports its engine's process id on standard output once the engine is at work.
TEST_F(HostileBatch, DISABLED_FrontEndToBeKilled) {
  if (std::getenv(kToBeKilled) == nullptr) GTEST_SKIP() << "runs only when started by a test";
  const std::string pidFile = Dir.File("engine_pid");
  EndlessRealEngine(FakeEngine::Run::kAnalysis, pidFile);
  List({Clip("clip.mp4")});
  OnceWhen([&] { return StatusStartsWith("Analyze") && test::ProcessIdInFile(pidFile) > 0; },
           [&] {
             std::printf("engine %ld\n", test::ProcessIdInFile(pidFile));
             std::fflush(stdout);
           });
  Start();
  ADD_FAILURE() << "the batch ended by itself";
}

TEST_F(HostileBatch, NoEngineOutlivesAKilledFrontEnd) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  platform::ChildProcess frontEnd;
  ASSERT_TRUE(frontEnd.CreatePipe());
  bool started = false;
  {
    // The killed front end cannot clean up: its temporary files go into our folder.
    const test::ScopedEnvironmentVariable tmpdir("TMPDIR", Dir.Path());
    const test::ScopedEnvironmentVariable toBeKilled(kToBeKilled, "1");
    // The child runs one chosen test, whichever shard this process is.
    const test::ScopedEnvironmentVariable shards("GTEST_TOTAL_SHARDS", std::nullopt);
    const test::ScopedEnvironmentVariable shard("GTEST_SHARD_INDEX", std::nullopt);
    started = frontEnd.Start(self, {self, "--gtest_also_run_disabled_tests",
                                    "--gtest_filter=HostileBatch.DISABLED_FrontEndToBeKilled"});
  }
  ASSERT_TRUE(started);

  // Its output until it names its engine; the bound only ends a broken test.
  std::string output;
  long engine = 0;
  const auto deadline = Clock::now() + std::chrono::minutes(2);
  while (engine == 0 && Clock::now() < deadline && !frontEnd.HasEnded()) {
    std::size_t available = 0;
    ASSERT_TRUE(frontEnd.Peek(available));
    if (available == 0) {
      platform::WaitForDataOrEvents(frontEnd.WaitableFd(), 1000);
      continue;
    }
    char buffer[512];
    std::size_t got = 0;
    ASSERT_TRUE(frontEnd.Read(buffer, sizeof buffer, got));
    output.append(buffer, got);
    const std::size_t at = output.find("engine ");
    if (at != std::string::npos && output.find('\n', at) != std::string::npos)
      engine = std::strtol(output.c_str() + at + 7, nullptr, 10);
  }
  ASSERT_GT(engine, 0) << output;

  frontEnd.Terminate();  // SIGKILL: the front end has no chance to stop its engine
  const bool engineGone = test::WaitUntilProcessEnds(engine, 30000);
  if (!engineGone) ::kill(static_cast<pid_t>(engine), SIGKILL);
  EXPECT_TRUE(engineGone) << "engine " << engine << " outlived the front end";
}

}  // namespace
}  // namespace calmora

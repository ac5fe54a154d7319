// The settings file: defaults, the five keys, trimmed writes, foreign keys kept, links kept,
// links another user planted in a shared sticky folder refused.
#include "app/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/application.h"
#include "platform/ini_file.h"
#include "tests/support/planted_links.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

TEST(SettingsFileTest, LiesBesideTheExecutable) {
  EXPECT_EQ(SettingsFile::DefaultPath(),
            platform::Application::ExecutableFolder() + "/calmora.ini");
}

TEST(SettingsFileTest, MissingFileOrKeysGiveTheDefaults) {
  test::ScratchFolder dir;
  SettingsFile missing(dir.File("calmora.ini"));
  const StabiliseSettings values = missing.Read();
  EXPECT_EQ(values.Shakiness, "5");
  EXPECT_EQ(values.Accuracy, "15");
  EXPECT_EQ(values.Stepsize, "6");
  EXPECT_EQ(values.Mincontrast, "0.3");
  EXPECT_EQ(values.Smoothing, "10");

  ASSERT_TRUE(test::WriteFileBytes(dir.File("calmora.ini"), "[options]\nshakiness=7\n"));
  const StabiliseSettings partly = SettingsFile(dir.File("calmora.ini")).Read();
  EXPECT_EQ(partly.Shakiness, "7");
  EXPECT_EQ(partly.Accuracy, "15");
}

TEST(SettingsFileTest, WritesTheFiveKeysTrimmedAndKeepsForeignOnes) {
  test::ScratchFolder dir;
  const std::string path = dir.File("calmora.ini");
  ASSERT_TRUE(test::WriteFileBytes(path, "[window]\nleft=3\n[options]\nextra=1\nshakiness=2\n"));
  SettingsFile file(path);
  file.Write({" 7 ", "12", "\t8", "0.25 ", "05"});
  EXPECT_EQ(test::ReadFileBytes(path),
            "[window]\nleft=3\n[options]\nextra=1\nshakiness=7\naccuracy=12\nstepsize=8\n"
            "mincontrast=0.25\nsmoothing=05\n");
  const StabiliseSettings back = file.Read();
  EXPECT_EQ(back.Shakiness, "7");
  EXPECT_EQ(back.Smoothing, "05");
}

TEST(SettingsFileTest, AValueThatIsNoPlainNumberReadsAsAMissingKey) {
  test::ScratchFolder dir;
  const std::string path = dir.File("calmora.ini");
  // Hand-edited values: a comment after the number, an engine option, a blank inside, an
  // empty value, a second point, a sign, a point where the value takes none.
  ASSERT_TRUE(test::WriteFileBytes(path,
                                   "[options]\n"
                                   "shakiness=7 ; steadier\n"
                                   "accuracy=-an\n"
                                   "stepsize=4 -f null\n"
                                   "mincontrast=0.2.5\n"
                                   "smoothing=\n"));
  StabiliseSettings values = SettingsFile(path).Read();
  EXPECT_EQ(values.Shakiness, "5");
  EXPECT_EQ(values.Accuracy, "15");
  EXPECT_EQ(values.Stepsize, "6");
  EXPECT_EQ(values.Mincontrast, "0.3");
  EXPECT_EQ(values.Smoothing, "10");

  ASSERT_TRUE(test::WriteFileBytes(path,
                                   "[options]\nshakiness=+7\naccuracy=1.5\nstepsize=  12  \n"
                                   "mincontrast=.25\nsmoothing=0015\n"));
  values = SettingsFile(path).Read();
  EXPECT_EQ(values.Shakiness, "5");
  EXPECT_EQ(values.Accuracy, "15");
  // Plain numbers stay as written (blanks around a value are the file's, not the value's).
  EXPECT_EQ(values.Stepsize, "12");
  EXPECT_EQ(values.Mincontrast, ".25");
  EXPECT_EQ(values.Smoothing, "0015");
}

// One value the options dialog would refuse, written beside a key of another name.
struct OutOfRange {
  const char* Key;
  const char* Value;
  std::string StabiliseSettings::*Field;
};

TEST(SettingsFileTest, AValueOutsideTheDialogsRangeReadsAsAMissingKey) {
  const OutOfRange cases[] = {
      {"shakiness", "0", &StabiliseSettings::Shakiness},
      {"shakiness", "11", &StabiliseSettings::Shakiness},
      {"accuracy", "0", &StabiliseSettings::Accuracy},
      {"accuracy", "16", &StabiliseSettings::Accuracy},
      {"accuracy", "99", &StabiliseSettings::Accuracy},
      {"stepsize", "0", &StabiliseSettings::Stepsize},
      {"stepsize", "000", &StabiliseSettings::Stepsize},
      {"mincontrast", "5", &StabiliseSettings::Mincontrast},
      {"mincontrast", "1.5", &StabiliseSettings::Mincontrast},
      {"mincontrast", "1.0001", &StabiliseSettings::Mincontrast},
      // Too long for the dialog's check to convert: outside, whatever its size.
      {"smoothing", "12345678901234567890", &StabiliseSettings::Smoothing},
      {"stepsize", "99999999999999999999999", &StabiliseSettings::Stepsize},
  };
  test::ScratchFolder dir;
  const std::string path = dir.File("calmora.ini");
  const StabiliseSettings defaults = DefaultSettings();
  for (const OutOfRange& c : cases) {
    ASSERT_TRUE(test::WriteFileBytes(path, std::string("[options]\n") + c.Key + "=" + c.Value +
                                               "\nshakiness_note=" + c.Value + " kept\n"));
    const StabiliseSettings values = SettingsFile(path).Read();
    EXPECT_EQ(values.*c.Field, defaults.*c.Field) << c.Key << "=" << c.Value;
    EXPECT_EQ(platform::TIniFile(path).ReadString("options", "shakiness_note", ""),
              std::string(c.Value) + " kept")
        << c.Key << "=" << c.Value;
  }
}

TEST(SettingsFileTest, ValuesAtTheEndsOfTheRangesReadBackAsWritten) {
  const StabiliseSettings tables[] = {
      {"10", "1", "32", "1", "0"},
      {"1", "15", "1", "0", "999"},
      {"010", "01", "0032", "1.0", "000"},
      {"5", "15", "6", "0.000", "10"},
  };
  test::ScratchFolder dir;
  const std::string path = dir.File("calmora.ini");
  for (const StabiliseSettings& written : tables) {
    SettingsFile(path).Write(written);
    const StabiliseSettings back = SettingsFile(path).Read();
    EXPECT_EQ(back.Shakiness, written.Shakiness);
    EXPECT_EQ(back.Accuracy, written.Accuracy);
    EXPECT_EQ(back.Stepsize, written.Stepsize);
    EXPECT_EQ(back.Mincontrast, written.Mincontrast);
    EXPECT_EQ(back.Smoothing, written.Smoothing);
  }
}

// As a dotfile manager keeps it, calmora.ini may be a symbolic link into another folder, made
// before the file there exists: the link keeps its text, and the file at the end of its chain
// gets the settings, beside the sections it had. A relative text counts from the folder of the
// link that holds it.
TEST(SettingsFileTest, ThroughALinkTheFileItNamesGetsTheSettings) {
  namespace fs = std::filesystem;
  test::ScratchFolder dir;
  for (const char* folder : {"program", "store", "dots"}) fs::create_directory(dir.File(folder));
  const std::string link = dir.File("program/calmora.ini");
  const std::string named = dir.File("store/calmora.ini");
  fs::create_symlink("../store/calmora.ini", dir.File("dots/hop.ini"));
  const std::string kTexts[] = {named, "../store/calmora.ini", "../dots/hop.ini"};
  const std::string kSettings =
      "[options]\nshakiness=7\naccuracy=12\nstepsize=8\nmincontrast=0.25\nsmoothing=20\n";
  for (const bool existing : {true, false}) {
    for (const std::string& text : kTexts) {
      SCOPED_TRACE(text + (existing ? " to an existing file" : " to no file yet"));
      fs::remove(link);
      fs::remove(named);
      fs::create_symlink(text, link);
      if (existing) {
        ASSERT_TRUE(test::WriteFileBytes(named, "[window]\nleft=3\n[options]\nshakiness=2\n"));
      }
      SettingsFile(link).Write({"7", "12", "8", "0.25", "20"});
      std::error_code notALink;
      EXPECT_EQ(fs::read_symlink(link, notALink).string(), text);
      EXPECT_EQ(test::ReadFileBytes(named), (existing ? "[window]\nleft=3\n" : "") + kSettings);
      EXPECT_EQ(SettingsFile(link).Read().Smoothing, "20");
      // Nothing else made on the way, no temporary file left.
      EXPECT_EQ(test::EntriesOf(dir.File("program")), std::vector<std::string>{"calmora.ini"});
      EXPECT_EQ(test::EntriesOf(dir.File("store")), std::vector<std::string>{"calmora.ini"});
      EXPECT_EQ(test::EntriesOf(dir.File("dots")), std::vector<std::string>{"hop.ini"});
    }
  }
}

// calmora.ini written by root through a link another user planted in a shared sticky folder
// fails as any refused write does, and the file the link names keeps every byte; root's own
// links there, and another user's links in that user's own folders, are followed as above.
TEST(SettingsFileTest, AnotherUsersLinkInASharedStickyFolderIsNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links to two users";
  test::PlantedLinks links("calmora.ini");
  const std::string earlier = "[window]\nleft=3\n[options]\nshakiness=2\n";
  const std::string kSettings =
      "[options]\nshakiness=7\naccuracy=12\nstepsize=8\nmincontrast=0.25\nsmoothing=20\n";
  for (const test::PlantedLinkCase& planted : test::PlantedLinkCases()) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(planted.What) + (existing ? ", to a file" : ", to no file yet"));
      links.Arrange(planted, existing ? earlier : "");
      const std::string saved = links.Saved(planted);
      const std::string before = existing ? earlier : "";
      if (planted.Refused) {
        try {
          SettingsFile(saved).Write({"7", "12", "8", "0.25", "20"});
          ADD_FAILURE() << "written";
        } catch (const platform::EIniFileException& error) {
          EXPECT_EQ(std::string(error.what()), "Unable to write to " + saved);
        }
        EXPECT_EQ(test::ReadFileBytes(links.Named()), before);
        EXPECT_TRUE(links.LeftAsArranged(planted, existing));
      } else {
        SettingsFile(saved).Write({"7", "12", "8", "0.25", "20"});
        const std::string kept = existing ? "[window]\nleft=3\n" : "";
        EXPECT_EQ(test::ReadFileBytes(links.Named()), kept + kSettings);
        EXPECT_TRUE(links.LeftAsArranged(planted, true));
      }
    }
  }
}

}  // namespace
}  // namespace calmora

// The in-place editor of text objects works in the code page the object is drawn in: it shows
// the object's bytes (made here by glibc's iconv from the intended text) as the intended
// letters, stores what is typed and pasted as that code page's bytes, leaves out what the code
// page cannot hold, gives back an unchanged text byte for byte, and fits an auto-sized box to
// the text as drawn. Western objects and objects without a font stay in code page 1252, also
// under a Russian system locale.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "imaging/view/pictavo_vect.h"
#include "imaging/view/text/pv_edit.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/font_names.h"
#include "platform/log_font.h"
#include "platform/system_info.h"
#include "tests/imaging/view/vect_text_edit_support.h"
#include "tests/support/iconv_text.h"
#include "tests/support/own_process.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scoped_override.h"
#include "tests/support/typed_text.h"

namespace calmora {
namespace {

using test::IconvEncoded;
using test::MakeObject;
using test::PasteByKeys;
using test::TypeByKeys;
using test::WithLetterInTheMiddle;

constexpr int32_t kPixels = 20;
constexpr int32_t kX1 = 10;

struct TEditCase {
  const char* Name;
  const char* CodePage;            // iconv's name for the code page the object is drawn in
  std::optional<uint8_t> Charset;  // none: the object has no font of its own
  const char* Text;                // UTF-8
  char32_t Foreign;                // a letter that code page cannot hold
};

void PrintTo(const TEditCase& c, std::ostream* out) { *out << c.Name; }

const TEditCase kCases[] = {
    {"Russian", "CP1251", platform::RUSSIAN_CHARSET, "Привет, мир", U'\u03B1'},
    {"Greek", "CP1253", platform::GREEK_CHARSET, "Γειά σου κόσμε", U'\u044F'},
    {"CentralEuropean", "CP1250", platform::EASTEUROPE_CHARSET, "Łódź, Żółć, Ďábel", U'\u03B1'},
    {"Turkish", "CP1254", platform::TURKISH_CHARSET, "Ağır işçi, Şişli", U'\u044F'},
    {"Baltic", "CP1257", platform::BALTIC_CHARSET, "Šiaulių žąsis, Rīga", U'\u044F'},
    {"WesternAnsi", "CP1252", platform::ANSI_CHARSET, "Café déjà vu – €5", U'\u044F'},
    {"WesternDefault", "CP1252", platform::DEFAULT_CHARSET, "Ñandú, Größe “ß”", U'\u03B1'},
    {"WithoutFont", "CP1252", std::nullopt, "Œuvre à Zürich", U'\u044F'},
};

// A text object at (10, 20)-(400, 50), in 20-pixel Arial of the character set when it has one.
TPVVObject TextObject(const std::string& Bytes, std::optional<uint8_t> Charset) {
  TPVVObject obj = MakeObject(pvvkText, kX1, 20, 400, 50, 0x000000, 0xFFFFFF);
  obj.Text.emplace(Bytes);
  if (Charset) {
    LOGFONTA font;
    font.lfHeight = -kPixels;
    font.lfCharSet = *Charset;
    std::strcpy(font.lfFaceName, "Arial");
    obj.Font.emplace(font);
  }
  return obj;
}

// Width as Qt measures a text in the face and height the object is drawn in.
int32_t QtWidth(const QString& Text) {
  QFont font(platform::InstalledFamilyFor("Arial"));
  font.setPixelSize(kPixels);
  return QFontMetrics(font).horizontalAdvance(Text);
}

// "Привет, мир" written in code page 1251, and those bytes read in code page 1252.
const char* const kCyrillicBytes = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";
const char* const kCyrillicReadAsWestern = "Ïðèâåò, ìèð";

class EditorCodePage : public ::testing::TestWithParam<TEditCase>, public test::TextEditingView {
 protected:
  // Enter ends the edit and writes the text back.
  void Enter() { QTest::keyClick(view->TextEdit, Qt::Key_Return); }
};

QString WithForeign(const TEditCase& c) { return WithLetterInTheMiddle(c.Text, c.Foreign); }

TEST_P(EditorCodePage, ShowsTheTextAsItIsDrawn) {
  const TEditCase& c = GetParam();
  Open(TextObject(IconvEncoded(c.CodePage, c.Text), c.Charset));
  EXPECT_EQ(view->TextEdit->text(), QString::fromUtf8(c.Text));
}

TEST_P(EditorCodePage, TypedTextIsStoredInTheCodePage) {
  const TEditCase& c = GetParam();
  const int32_t h = Open(TextObject("", c.Charset));
  TypeByKeys(view->TextEdit, WithForeign(c));
  Enter();
  EXPECT_EQ(TextOf(h), IconvEncoded(c.CodePage, c.Text));
}

TEST_P(EditorCodePage, PastedTextIsStoredInTheCodePage) {
  const TEditCase& c = GetParam();
  const int32_t h = Open(TextObject("<>", c.Charset));
  view->TextEdit->setCursorPosition(1);
  QGuiApplication::clipboard()->setText(WithForeign(c));
  PasteByKeys(view->TextEdit);
  Enter();
  EXPECT_EQ(TextOf(h), "<" + IconvEncoded(c.CodePage, c.Text) + ">");
}

// Every byte from the space up comes back from an edit that changed nothing, and from one
// whose change Esc undid: bytes the code page leaves unassigned too.
TEST_P(EditorCodePage, AnUnchangedEditKeepsEveryByte) {
  const TEditCase& c = GetParam();
  std::string all;
  for (int b = 32; b < 256; ++b) all.push_back(static_cast<char>(b));
  const int32_t unchanged = Open(TextObject(all, c.Charset));
  Enter();
  EXPECT_EQ(TextOf(unchanged), all);

  const int32_t undone = Open(TextObject(all, c.Charset));
  view->TextEdit->end(false);
  QTest::keyClick(view->TextEdit, Qt::Key_Z);
  QTest::keyClick(view->TextEdit, Qt::Key_Escape);
  EXPECT_EQ(TextOf(undone), all);
}

INSTANTIATE_TEST_SUITE_P(Scripts, EditorCodePage, ::testing::ValuesIn(kCases),
                         [](const auto& Param) { return std::string(Param.param.Name); });

// Typed into an auto-sized object, the text widens the box to its width as Qt measures the
// intended letters in Arial, plus one "M" while typing; ending the edit fits the box to the
// text. (A text without a font is written in the view's font.)
TEST_F(EditorCodePage, AnAutoSizedBoxFitsTheTypedText) {
  for (const TEditCase& c : kCases) {
    if (!c.Charset) continue;
    SCOPED_TRACE(c.Name);
    TPVVObject obj = TextObject("", c.Charset);
    obj.AutoSize = true;
    const int32_t h = Open(obj);
    const QString intended = QString::fromUtf8(c.Text);
    TypeByKeys(view->TextEdit, intended);
    EXPECT_EQ(view->GetObject(h)->X2, kX1 + QtWidth(intended) + QtWidth("M"));
    Enter();
    EXPECT_EQ(view->GetObject(h)->X2, kX1 + QtWidth(intended));
  }
}

// Baltic S and z with caron have their own bytes there, not code page 1252's 0x8A and 0x9E.
TEST_F(EditorCodePage, BalticCaronLettersTakeTheBalticBytes) {
  const int32_t h = Open(TextObject("", platform::BALTIC_CHARSET));
  TypeByKeys(view->TextEdit, QString::fromUtf8("Šž"));
  Enter();
  EXPECT_EQ(TextOf(h), "\xD0\xFE");
}

// Cyrillic bytes in a Western object or one without a font read as code page 1252 letters.
TEST_F(EditorCodePage, WesternObjectsShowTheWesternReading) {
  for (const std::optional<uint8_t> charset :
       {std::optional<uint8_t>(platform::ANSI_CHARSET),
        std::optional<uint8_t>(platform::DEFAULT_CHARSET), std::optional<uint8_t>()}) {
    Open(TextObject(kCyrillicBytes, charset));
    EXPECT_EQ(view->TextEdit->text(), QString::fromUtf8(kCyrillicReadAsWestern))
        << charset.value_or(255);
  }
}

// Under a Russian system locale the view's font takes the Russian character set when the
// editor opens, but objects without a font and Western ones keep reading and writing code
// page 1252; a Russian object reads its own letters. The locale is read once a process, so
// the test runs in a process started under it.
TEST(EditingUnderARussianLocale, WesternObjectsKeepCodePage1252) {
  test::ScopedEnvironmentVariable all("LC_ALL", "ru_RU.UTF-8");
  test::ScopedEnvironmentVariable messages("LC_MESSAGES", std::nullopt);
  test::ScopedEnvironmentVariable lang("LANG", "ru_RU.UTF-8");
  if (!test::InOwnProcess()) return;  // it needs the locale from its start
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int argc = 1;
  char name[] = "vect_text_edit_code_page_test";
  char* argv[] = {name, nullptr};
  const platform::Application application(argc, argv);
  ASSERT_TRUE(platform::ThreadLocaleIsRussian());
  test::TextEditingView editing;
  TPictavoVect* view = editing.view;
  for (const std::optional<uint8_t> charset :
       {std::optional<uint8_t>(platform::ANSI_CHARSET), std::optional<uint8_t>()}) {
    SCOPED_TRACE(charset ? "ANSI" : "without a font");
    view->GetCanvas()->Font.Charset = platform::DEFAULT_CHARSET;
    for (const bool typing : {false, true}) {
      const int32_t h = editing.Open(TextObject(kCyrillicBytes, charset));
      EXPECT_EQ(view->GetCanvas()->Font.Charset, platform::RUSSIAN_CHARSET);
      EXPECT_EQ(view->TextEdit->text(), QString::fromUtf8(kCyrillicReadAsWestern));
      view->TextEdit->end(false);
      // n with tilde has a byte in code page 1252, none in the Russian one.
      if (typing) TypeByKeys(view->TextEdit, QString::fromUtf8("ñ"));
      view->ResetMouseState();
      EXPECT_EQ(editing.TextOf(h), std::string(kCyrillicBytes) + (typing ? "\xF1" : ""));
    }
  }
  editing.Open(TextObject(kCyrillicBytes, platform::RUSSIAN_CHARSET));
  EXPECT_EQ(view->TextEdit->text(), QString::fromUtf8("Привет, мир"));
  view->ResetMouseState();
}

}  // namespace
}  // namespace calmora

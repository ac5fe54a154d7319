// The single-line edit control in a code page other than 1252: the text shown from its bytes,
// typed and pasted characters stored as that code page's bytes (the bytes made here by glibc's
// iconv), characters it cannot hold left out, and the very bytes given back while the text is
// unchanged, also those the code page leaves unassigned.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/code_pages.h"
#include "platform/edit_control.h"
#include "tests/support/iconv_text.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/typed_text.h"

namespace calmora::platform {
namespace {

using test::IconvEncoded;

struct TScriptCase {
  const char* Name;
  TTextCoding Coding;
  const char* CodePage;  // iconv's name
  const char* Text;      // UTF-8
  char32_t Foreign;      // a letter the code page cannot hold
};

void PrintTo(const TScriptCase& c, std::ostream* out) { *out << c.Name; }

const TScriptCase kScripts[] = {
    {"Cyrillic", tcCp1251, "CP1251", "Привет, мир", U'\u03B1'},
    {"Greek", tcCp1253, "CP1253", "Γειά σου κόσμε", U'\u044F'},
    {"CentralEuropean", tcCp1250, "CP1250", "Łódź, Żółć, Ďábel", U'\u03B1'},
    {"Turkish", tcCp1254, "CP1254", "Ağır işçi, Şişli", U'\u044F'},
    {"Baltic", tcCp1257, "CP1257", "Šiaulių žąsis, Rīga", U'\u044F'},
    {"Western", tcCp1252, "CP1252", "Café déjà vu – €5", U'\u044F'},
};

// An edit in a shown parent, focused, in the case's code page.
struct CodedEdit {
  explicit CodedEdit(TTextCoding Coding) {
    parent = std::make_unique<QWidget>();
    parent->resize(400, 60);
    edit = new TEdit(nullptr);
    edit->SetParentWidget(parent.get());
    edit->SetBounds(0, 0, 380, 24);
    edit->SetCoding(Coding);
    parent->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    edit->SetFocus();
  }
  std::unique_ptr<QWidget> parent;
  TEdit* edit;
};

class EditCodePage : public ::testing::TestWithParam<TScriptCase> {};

QString WithForeign(const TScriptCase& c) { return test::WithLetterInTheMiddle(c.Text, c.Foreign); }

TEST_P(EditCodePage, ShowsTheBytesAsTheCodePagesLetters) {
  const TScriptCase& c = GetParam();
  const std::string bytes = IconvEncoded(c.CodePage, c.Text);
  CodedEdit shown(c.Coding);
  shown.edit->SetText(bytes);
  EXPECT_EQ(shown.edit->text(), QString::fromUtf8(c.Text));
  EXPECT_EQ(shown.edit->GetText(), bytes);
}

TEST_P(EditCodePage, TypedLettersReachKeyPressAndTheTextAsTheCodePagesBytes) {
  const TScriptCase& c = GetParam();
  const std::string bytes = IconvEncoded(c.CodePage, c.Text);
  CodedEdit shown(c.Coding);
  std::string pressed;
  shown.edit->OnKeyPress = [&](TObject*, char& Key) { pressed.push_back(Key); };
  test::TypeByKeys(shown.edit, WithForeign(c));
  // The foreign letter is neither reported nor kept; the rest is.
  EXPECT_EQ(pressed, bytes);
  EXPECT_EQ(shown.edit->GetText(), bytes);
  EXPECT_EQ(shown.edit->text(), QString::fromUtf8(c.Text));
}

TEST_P(EditCodePage, PastedTextKeepsWhatTheCodePageHolds) {
  const TScriptCase& c = GetParam();
  CodedEdit shown(c.Coding);
  shown.edit->SetText("<>");
  shown.edit->setCursorPosition(1);
  QGuiApplication::clipboard()->setText(WithForeign(c));
  test::PasteByKeys(shown.edit);
  EXPECT_EQ(shown.edit->GetText(), "<" + IconvEncoded(c.CodePage, c.Text) + ">");
}

INSTANTIATE_TEST_SUITE_P(Scripts, EditCodePage, ::testing::ValuesIn(kScripts),
                         [](const auto& Param) { return std::string(Param.param.Name); });

TEST(EditCodePageBytes, BalticCaronLettersTakeTheBalticBytes) {
  CodedEdit shown(tcCp1257);
  test::TypeByKeys(shown.edit, QString::fromUtf8("Šž"));
  EXPECT_EQ(shown.edit->GetText(), "\xD0\xFE");
}

// Every byte from the space up, in every code page: several unassigned bytes read as the one
// replacement character, so only the bytes themselves can be given back. Changing the text
// then undoing the change gives them back too; a changed text leaves out the bytes without a
// character of their own.
TEST(EditCodePageBytes, AnUnchangedTextGivesBackEveryByte) {
  std::string all;
  for (int b = 32; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (const TTextCoding coding :
       {tcCp1252, tcCp874, tcCp1250, tcCp1251, tcCp1253, tcCp1254, tcCp1255, tcCp1256, tcCp1257}) {
    const int number = CodePageNumber(coding);
    CodedEdit shown(coding);
    shown.edit->SetText(all);
    EXPECT_EQ(shown.edit->GetText(), all) << number;
    EXPECT_EQ(shown.edit->text().toStdU16String(), CodePageText(coding, all)) << number;

    shown.edit->end(false);
    QTest::keyClick(shown.edit, Qt::Key_X);
    std::string kept;
    for (const char byte : all)
      if (CodePageCharacter(coding, static_cast<uint8_t>(byte)) != u'\uFFFD') kept += byte;
    EXPECT_EQ(shown.edit->GetText(), kept + "x") << number;

    shown.edit->Undo();
    EXPECT_EQ(shown.edit->GetText(), all) << number;
  }
}

// Another code page set after a text: the letters shown stay, their bytes are the new code
// page's.
TEST(EditCodePageBytes, ANewCodePageKeepsTheLettersShown) {
  CodedEdit shown(tcCp1251);
  shown.edit->SetText("\xE4\xE0");  // "да"
  shown.edit->SetCoding(tcCp1252);
  EXPECT_EQ(shown.edit->text(), QString::fromUtf8("да"));
  EXPECT_EQ(shown.edit->GetText(), "");
  shown.edit->SetText("\xE4\xE0");
  EXPECT_EQ(shown.edit->text(), QString::fromUtf8("äà"));
}

}  // namespace
}  // namespace calmora::platform

// The clipboard object: what is set while open lands when the outermost Close runs, nested
// openings land once, an opening that only reads leaves another program's data alone, Clear
// while open empties the clipboard, and 8-bit text read back leaves out what the code page
// cannot write.
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <string>

#include "platform/clipboard_formats.h"
#include "tests/support/qt_test_app.h"

namespace calmora::platform {
namespace {

QString SystemText() { return QGuiApplication::clipboard()->text(); }

TEST(ClipboardTest, SetWhileOpenLandsAtTheOutermostClose) {
  TClipboard clipboard;
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  clipboard.Open();
  clipboard.Open();
  clipboard.SetAsHandle(CF_TEXT, std::string("inner\0", 6));
  clipboard.Close();
  EXPECT_EQ(SystemText(), QStringLiteral("before"));  // still open once
  const uint32_t format = RegisterClipboardFormat("Calmora Clipboard Test");
  clipboard.SetAsHandle(format, std::string("\x01\x00\x02", 3));
  clipboard.Close();
  EXPECT_EQ(SystemText(), QStringLiteral("inner"));
  EXPECT_EQ(clipboard.GetAsHandle(format), std::string("\x01\x00\x02", 3));
  EXPECT_EQ(clipboard.GetAsHandle(CF_TEXT), std::string("inner\0", 6));
  clipboard.Close();  // one Close too many changes nothing
  EXPECT_EQ(SystemText(), QStringLiteral("inner"));
}

TEST(ClipboardTest, ReadingOpeningsLeaveAnotherProgramsData) {
  TClipboard clipboard;
  auto* mime = new QMimeData;
  mime->setText(QStringLiteral("theirs"));
  mime->setData(QStringLiteral("application/x-other-program"), QByteArray("\x07\x08", 2));
  QGuiApplication::clipboard()->setMimeData(mime);
  for (int round = 0; round < 2; ++round) {
    clipboard.Open();
    EXPECT_TRUE(clipboard.HasFormat(CF_TEXT));
    EXPECT_EQ(clipboard.GetAsHandle(CF_TEXT), std::string("theirs\0", 7));
    clipboard.Close();
  }
  const QMimeData* now = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->text(), QStringLiteral("theirs"));
  EXPECT_EQ(now->data(QStringLiteral("application/x-other-program")), QByteArray("\x07\x08", 2));
}

TEST(ClipboardTest, ClearWhileOpenEmptiesTheClipboardAtClose) {
  TClipboard clipboard;
  QGuiApplication::clipboard()->setText(QStringLiteral("old"));
  clipboard.Open();
  clipboard.Clear();
  EXPECT_EQ(SystemText(), QStringLiteral("old"));
  clipboard.Close();
  EXPECT_FALSE(clipboard.HasFormat(CF_TEXT));
}

TEST(ClipboardTest, TextReadBackLeavesOutCharactersWithoutAByte) {
  const struct {
    const char* what;
    QString text;
    std::string bytes;
  } cases[] = {
      {"ascii", QStringLiteral("abc"), std::string("abc\0", 4)},
      {"greek and euro", QString::fromUtf8("a\xCE\xB1" "b\xE2\x82\xAC"), std::string("ab\x80\0", 4)},
      {"nothing writable", QString::fromUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80"), std::string(1, '\0')},
      {"latin-1", QString::fromUtf8("\xC3\xA9\xC3\xBF"), std::string("\xE9\xFF\0", 3)},
  };
  TClipboard clipboard;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    QGuiApplication::clipboard()->setText(test.text);
    EXPECT_EQ(clipboard.GetAsHandle(CF_TEXT), test.bytes);
  }
}

}  // namespace
}  // namespace calmora::platform

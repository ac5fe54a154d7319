// The memo's clipboard: 8-bit text with CR LF and the private block with every character's
// record, pasted back whole; plain text pasted without CR; a private block too short for its
// text is not read.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>
#include <string>

#include "platform/clipboard.h"
#include "tests/imaging/view/text_control_support.h"

namespace calmora {
namespace {

using test::MakeFormat;
using test::ShownTextControl;

// Gives the control's text, or an empty string while the text slot holds no buffer, as in a
// control nothing has been typed into.
std::string TextOf(const TPVTextControl& c) {
  return c.TextBuffer->get() ? *c.TextBuffer->get() : std::string();
}

// Follows character i's entry in FormatIndex to its record in the shared Formats list; i must be a
// valid index into FormatIndex.
const TPVTextFormat& RecordOf(const TPVTextControl& c, int32_t i) {
  return *(*c.Formats->get())[static_cast<size_t>((*c.FormatIndex->get())[static_cast<size_t>(i)])];
}

// CurrentFormat is set first because each InsertChar gives the new character that format, as the
// per-character record checks below bear out.
void Insert(TPVTextControl& c, const std::string& text, const TPVTextFormat& format) {
  c.CurrentFormat = format;
  for (char ch : text) c.InsertChar(ch);
}

TEST(TextControlClipboardTest, CopyPutsCrLfTextAndOneRecordPerCharacter) {
  ShownTextControl shown;
  TPVTextControl& c = *shown.control;
  const TPVTextFormat a = MakeFormat("Arial", -12, 1, 0x0000FF, 0xFFFFFF, 0, 0);
  const TPVTextFormat b = MakeFormat("Courier New", -20, 4, 0x00FF00, 0x000000, 1, 2);
  // Two distinct formats give the per-character records a, a, b for "a\nb".
  Insert(c, "a\n", a);
  Insert(c, "b", b);
  c.SelStart = 0;
  c.SelEnd = 3;
  test::CtrlKey(&c, 'C');

  platform::TClipboard& clipboard = platform::Clipboard();
  // The 8-bit text has its line feed widened to CR LF and ends in a zero byte, so three characters
  // become five bytes.
  EXPECT_EQ(clipboard.GetAsHandle(platform::CF_TEXT), std::string("a\r\nb\0", 5));
  const std::string block = clipboard.GetAsHandle(TextMemoClipboardFormat);
  // The private block is the text with its bare LF and its zero byte (4 bytes), then one 280-byte
  // record per character: 4 + 3 × 280 = 844.
  ASSERT_EQ(block.size(), 844u);  // 281 * 3 + 1
  EXPECT_EQ(block.substr(0, 4), std::string("a\nb\0", 4));
  const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
  const TPVTextFormat expected[] = {a, a, b};
  for (int k = 0; k < 3; ++k) {
    // Record k starts after the text and its terminator, at byte 4 + 280 × k.
    const TPVTextFormat got = ReadTextFormat(bytes + 4 + 280 * k);
    EXPECT_TRUE(SameTextFormat(got, expected[k])) << k;
  }

  // Pasting restores every character with its own record.
  ShownTextControl other;
  TPVTextControl& d = *other.control;
  // A fresh control pastes from the private block, so the text keeps its bare LF and each
  // character gets back its own format rather than CurrentFormat.
  test::CtrlKey(&d, 'V');
  EXPECT_EQ(TextOf(d), "a\nb");
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameTextFormat(RecordOf(d, k), expected[k])) << k;
  // Characters 0 and 1 carry equal formats and so share one record counted twice; character 2's
  // record is counted once.
  EXPECT_EQ(RecordOf(d, 0).UseCount, 2);
  EXPECT_EQ(RecordOf(d, 2).UseCount, 1);

  // Cut takes the selection away.
  c.SelStart = 1;
  c.SelEnd = 3;
  // Cutting [1, 3) leaves "a" and first copies "\nb", which CF_TEXT holds as "\r\nb" plus the zero
  // byte.
  test::CtrlKey(&c, 'X');
  EXPECT_EQ(TextOf(c), "a");
  EXPECT_EQ(clipboard.GetAsHandle(platform::CF_TEXT), std::string("\r\nb\0", 4));
}

TEST(TextControlClipboardTest, PlainTextPastesWithoutCarriageReturns) {
  ShownTextControl shown;
  TPVTextControl& c = *shown.control;
  c.CurrentFormat = MakeFormat("Arial", -15, 0, 0, 0xFFFFFF, 0, 1);
  platform::TClipboard& clipboard = platform::Clipboard();
  clipboard.Open();
  clipboard.Clear();
  // Eight bytes including the terminator; on paste the CR before the LF is dropped while the tab
  // and the byte above 127 stay.
  clipboard.SetAsHandle(platform::CF_TEXT, std::string("x\r\ny\tz\xE9\0", 8));
  clipboard.Close();
  test::CtrlKey(&c, 'V');
  // Control characters other than CR are kept, as typed bytes are.
  EXPECT_EQ(TextOf(c), "x\ny\tz\xE9");
  // With no private block, every pasted character takes CurrentFormat, here height -15.
  for (int k = 0; k < c.TextLength; ++k) EXPECT_EQ(RecordOf(c, k).FontHeight, -15);
}

TEST(TextControlClipboardTest, ShortOrUnterminatedPrivateBlockFallsBackToText) {
  // Each block is offered beside CF_TEXT "plain" and none can be read; the first needs 3 + 2 × 280
  // = 563 bytes for "ab" and its zero but has 283, the second has no zero byte.
  const struct {
    const char* what;
    std::string block;
  } cases[] = {
      {"one record short", std::string("ab\0", 3) + std::string(280, '\0')},
      {"no terminator", std::string("abcdef")},
      {"empty", std::string()},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    ShownTextControl shown;
    TPVTextControl& c = *shown.control;
    platform::TClipboard& clipboard = platform::Clipboard();
    clipboard.Open();
    clipboard.Clear();
    clipboard.SetAsHandle(platform::CF_TEXT, std::string("plain\0", 6));
    clipboard.SetAsHandle(TextMemoClipboardFormat, test.block);
    clipboard.Close();
    test::CtrlKey(&c, 'V');
    // Every case must fall back to the CF_TEXT content.
    EXPECT_EQ(TextOf(c), "plain");
  }
}

// A copy with no selection must neither clear the clipboard nor replace "kept".
TEST(TextControlClipboardTest, CopyWithoutSelectionLeavesTheClipboard) {
  ShownTextControl shown;
  TPVTextControl& c = *shown.control;
  platform::Clipboard().SetAsHandle(platform::CF_TEXT, std::string("kept\0", 5));
  Insert(c, "abc", c.CurrentFormat);
  c.CopyToClipboard();
  EXPECT_EQ(platform::Clipboard().GetAsHandle(platform::CF_TEXT), std::string("kept\0", 5));
}

TEST(TextControlClipboardTest, PastingLeavesTheClipboardAsItWas) {
  ShownTextControl shown;
  TPVTextControl& c = *shown.control;
  // setMimeData takes ownership of mime, so it is not deleted here.
  auto* mime = new QMimeData;
  mime->setText(QStringLiteral("hi"));
  // A format from another program must survive the pastes, showing that a paste only reads the
  // clipboard.
  mime->setData(QStringLiteral("application/x-other-program"), QByteArray("\x05", 1));
  QGuiApplication::clipboard()->setMimeData(mime);
  test::CtrlKey(&c, 'V');
  // The second paste finds the same text, giving "hihi".
  test::CtrlKey(&c, 'V');
  EXPECT_EQ(TextOf(c), "hihi");
  const QMimeData* now = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->text(), QStringLiteral("hi"));
  EXPECT_EQ(now->data(QStringLiteral("application/x-other-program")), QByteArray("\x05", 1));
}

TEST(TextControlClipboardTest, PastedCharactersWithoutAByteAreLeftOut) {
  ShownTextControl shown;
  TPVTextControl& c = *shown.control;
  // a, Greek alpha (no byte), b, euro sign (0x80).
  QGuiApplication::clipboard()->setText(QString::fromUtf8("a\xCE\xB1" "b\xE2\x82\xAC"));
  test::CtrlKey(&c, 'V');
  EXPECT_EQ(TextOf(c), "ab\x80");
  // TextLength counts only the three bytes kept.
  EXPECT_EQ(c.TextLength, 3);
}

}  // namespace
}  // namespace calmora
